// The format reference (docs/zrk-format.md) against the writer: every row of its header and
// character record tables must name a field that the writer puts at exactly that offset and
// size, the rows must cover every byte, and the defaults given must be those of a fresh set.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/resource_set.h"

namespace zrk {
namespace {

// One line of a layout table. In the header table the offset counts from the start of the header,
// in the character record table from the start of a record.
struct Row {
  int offset = 0;
  int size = 0;
  std::string type;
  std::string field;
  std::string default_value;
};

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  std::size_t e = s.find_last_not_of(' ');
  // A string of nothing but spaces has no first character to keep and gives an empty string.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The cells of a Markdown table row "| a | b |".
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  // Starts at 1 to step over the leading bar. A cell is stored when its closing bar is reached, so
  // text after the last bar is dropped: "| 0 | 20 |" gives "0" and "20".
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

std::string StripTicks(const std::string& s) {
  // The size test keeps a lone tick, which is both front and back, from being taken for a pair.
  if (s.size() >= 2 && s.front() == '`' && s.back() == '`') return s.substr(1, s.size() - 2);
  return s;
}

// The body rows of the table that follows the line "<!-- layout: NAME -->".
std::vector<std::vector<std::string>> TableAfter(const std::string& doc, const std::string& name) {
  std::istringstream in(doc);
  std::string line;
  const std::string marker = "<!-- layout: " + name + " -->";
  // Reads up to and including the marker. If the marker is absent the stream is used up, the next
  // loop adds nothing, and the callers' checks for an empty or short table fail.
  while (std::getline(in, line) && line != marker) {
  }
  std::vector<std::vector<std::string>> rows;
  int seen = 0;
  // The table must begin on the line right after the marker, and the first line without a leading
  // bar ends it.
  while (std::getline(in, line) && !line.empty() && line[0] == '|') {
    // The first line is the heading and the second the rule under it.
    if (++seen > 2) rows.push_back(Cells(line));
  }
  return rows;
}

std::vector<Row> LayoutTable(const std::string& doc, const std::string& name) {
  std::vector<Row> rows;
  for (const auto& cells : TableAfter(doc, name)) {
    EXPECT_EQ(cells.size(), 6u) << name;
    // A row of five cells is still usable, since the sixth is not read. A shorter one is dropped,
    // because cells[4] would not exist, and then also leaves a gap that ExpectTiling reports.
    if (cells.size() < 5) continue;
    rows.push_back({std::stoi(cells[0]), std::stoi(cells[1]), cells[2], StripTicks(cells[3]), cells[4]});
  }
  return rows;
}

std::string ReadDoc() {
  // If the file cannot be opened the result is an empty string, so the tests fail on their missing
  // tables.
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / "docs/zrk-format.md");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every bit of a field changed, so that every byte the writer puts it in differs.
template <typename T>
void Flip(T& v) {
  // The operator ~ works on a promoted int, and the cast cuts the result back to the field's type.
  // For example, 0x50 in a byte becomes 0xAF.
  v = static_cast<T>(~v);
}
template <typename T, std::size_t N>
void Flip(std::array<T, N>& a) {
  for (T& v : a) Flip(v);
}
void Flip(Palette& p) { Flip(p.Entry); }

using HeaderChange = std::function<void(ResourceHeader&)>;
using RecordChange = std::function<void(CharRecord&)>;

// Maps each field name, spelled as in the document, to a function that flips that field. A field
// added to the record needs an entry here, or the check that every field is documented will not
// cover it.
const std::map<std::string, RecordChange>& RecordFields() {
// The # turns the field name into the map key, so key and member cannot drift apart.
#define ZRK_FIELD(name)                         \
  {                                             \
#name, [](CharRecord & c) { Flip(c.name); } \
  }
  static const std::map<std::string, RecordChange> fields = {
      ZRK_FIELD(Pattern1Offset), ZRK_FIELD(Pattern2Offset), ZRK_FIELD(CurrentPatternOffset),
      ZRK_FIELD(SizeX),          ZRK_FIELD(SizeY),          ZRK_FIELD(DispMinY),
      ZRK_FIELD(DispMaxY),       ZRK_FIELD(DispX),          ZRK_FIELD(DispY),
      ZRK_FIELD(Pt1Time),        ZRK_FIELD(Pt2Time),        ZRK_FIELD(PatternTimer),
      ZRK_FIELD(CurrentPattern), ZRK_FIELD(Per255),         ZRK_FIELD(AnimeMode),
      ZRK_FIELD(Move1MaskX),     ZRK_FIELD(Move1MaskY),     ZRK_FIELD(Move2MaskX),
      ZRK_FIELD(Move2MaskY),     ZRK_FIELD(Move1AddX),      ZRK_FIELD(Move1AddY),
      ZRK_FIELD(Move2AddX),      ZRK_FIELD(Move2AddY),      ZRK_FIELD(VelocityX),
      ZRK_FIELD(VelocityY),      ZRK_FIELD(Speed),          ZRK_FIELD(Move1TimeMask),
      ZRK_FIELD(Move1TimeAdd),   ZRK_FIELD(Move2TimeMask),  ZRK_FIELD(Move2TimeAdd),
      ZRK_FIELD(MoveTimer),
  };
#undef ZRK_FIELD
  return fields;
}

const std::map<std::string, HeaderChange>& HeaderFields() {
#define ZRK_FIELD(name)                             \
  {                                                 \
#name, [](ResourceHeader & h) { Flip(h.name); } \
  }
  // A lambda builds the map because the indexed entries are added in loops. It runs once, on the
  // first call.
  static const std::map<std::string, HeaderChange> fields = [] {
    std::map<std::string, HeaderChange> f = {
        ZRK_FIELD(Signature),  ZRK_FIELD(Message),  ZRK_FIELD(MessageEnd), ZRK_FIELD(Desiner),
        ZRK_FIELD(DesinerEnd), ZRK_FIELD(CharNo),   ZRK_FIELD(CharNoCopy), ZRK_FIELD(Time),
        ZRK_FIELD(TimeCopy),   ZRK_FIELD(SetPalet), ZRK_FIELD(RetPalet),
    };
    // The plane table's entries are named after their planes.
    for (int i = 0; i < 3; ++i) {
      // Indexing the literal "BRG" gives the plane's letter, so index 0 is "PlaneSegment[B]". The
      // index is captured by value because the function is called long after the loop has ended.
      f[std::string("PlaneSegment[") + "BRG"[i] + "]"] = [i](ResourceHeader& h) {
        Flip(h.PlaneTable.PlaneSegment[i]);
      };
      f[std::string("PlaneOffset[") + "BRG"[i] + "]"] = [i](ResourceHeader& h) {
        Flip(h.PlaneTable.PlaneOffset[i]);
      };
    }
    for (int k = 0; k < kMaxChars; ++k) {
      f["CharRecord[" + std::to_string(k) + "]"] = [k](ResourceHeader& h) {
        // Flips all fields of one record together, so the header test can treat a record as a
        // single field.
        for (const auto& [name, change] : RecordFields()) change(h.CharRecord[k]);
      };
    }
    return f;
  }();
#undef ZRK_FIELD
  return fields;
}

ResourceHeader FreshHeader() {
  ResourceSet set;
  InitResourceSet(set);
  return set.Header;
}

// The header offsets at which the written bytes of `changed` differ from a fresh header's.
std::vector<int> ChangedOffsets(const ResourceHeader& changed) {
  // The result lists every byte a field occupies because Flip inverts all bits. A mere increment
  // of a 16-bit field could leave its high byte equal and hide it. Flipping the first plane
  // segment, at bytes 70 and 71, gives {70, 71}.
  const auto base = WriteHeaderBytes(FreshHeader());
  const auto bytes = WriteHeaderBytes(changed);
  std::vector<int> at;
  for (std::size_t i = 0; i < kHeaderSize; ++i) {
    if (bytes[i] != base[i]) at.push_back(static_cast<int>(i));
  }
  return at;
}

std::vector<int> Span(int offset, int size) {
  std::vector<int> v;
  for (int i = 0; i < size; ++i) v.push_back(offset + i);
  return v;
}

// Gives -1 for a type without a fixed size, such as "text". The header test then skips the size
// comparison, while the record test, which handles "reserved" beforehand, fails on it.
int TypeSize(const std::string& type) {
  static const std::map<std::string, int> sizes = {{"u8", 1},  {"s8", 1},       {"u16", 2},
                                                   {"s16", 2}, {"palette", 32}, {"record", 41}};
  auto it = sizes.find(type);
  return it == sizes.end() ? -1 : it->second;
}

// The number a default cell states ("180", "-100", "0xA800"), for the numeric types.
std::optional<long> DefaultNumber(const std::string& cell) {
  try {
    std::size_t used = 0;
    // Base 0 lets the prefix choose the base, so "0xA800" is read as hexadecimal and "180" as
    // decimal. A leading 0 would mean octal.
    long v = std::stol(cell, &used, 0);
    // Rejects a cell with anything after the number, such as "180 ms". A cell that does not start
    // with a number makes stol throw and also ends as nullopt.
    if (used == cell.size()) return v;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// The value of a numeric field as the bytes hold it.
long FieldValue(const std::uint8_t* p, const std::string& type) {
  if (type == "u8") return p[0];
  if (type == "s8") return static_cast<std::int8_t>(p[0]);
  // Words are stored low byte first. The bytes 9C FF form 0xFF9C, which is 65436 as u16 and -100
  // as s16.
  const auto v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
  return type == "s16" ? static_cast<std::int16_t>(v) : v;
}

// The bytes a text default describes: "`ZRK ...`", "32 spaces" or "16 × `$`".
std::optional<std::string> DefaultText(const std::string& cell) {
  // Text in ticks is taken literally, so spaces inside the ticks count as part of the default.
  if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') return StripTicks(cell);
  std::istringstream in(cell);
  int count = 0;
  std::string what;
  if (!(in >> count)) return std::nullopt;
  std::getline(in, what);
  what = Trim(what);
  if (what == "spaces") return std::string(count, ' ');
  // The multiplication sign is written as its two UTF-8 bytes, so the match does not depend on the
  // source encoding.
  const std::string times = "\xC3\x97 ";  // "× "
  if (what.rfind(times, 0) == 0) {
    // For "16 × `$`" the count is 16 and this leaves "$", which gives sixteen dollar signs. More
    // than one character between the ticks is not accepted.
    const std::string c = StripTicks(what.substr(times.size()));
    if (c.size() == 1) return std::string(count, c[0]);
  }
  return std::nullopt;
}

// Checks that `rows` tile 0..total without gaps or overlaps, in order.
void ExpectTiling(const std::vector<Row>& rows, int total) {
  int next = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    EXPECT_EQ(r.offset, next);
    EXPECT_GT(r.size, 0);
    // Continues from the offset the row states, not from the expected one, so a single wrong row
    // does not make all later rows fail too.
    next = r.offset + r.size;
  }
  EXPECT_EQ(next, total);
}

TEST(FormatDoc, HeaderTableMatchesTheWriter) {
  const std::vector<Row> rows = LayoutTable(ReadDoc(), "header");
  ASSERT_FALSE(rows.empty()) << "no header table in docs/zrk-format.md";
  ExpectTiling(rows, static_cast<int>(kHeaderSize));
  const auto fresh = WriteHeaderBytes(FreshHeader());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.field);
    auto it = HeaderFields().find(r.field);
    ASSERT_NE(it, HeaderFields().end()) << "the writer has no field " << r.field;
    // Text fields have no size of their own in TypeSize. Their length is checked through the
    // changed offsets and the default text.
    if (TypeSize(r.type) > 0) {
      EXPECT_EQ(r.size, TypeSize(r.type)) << r.type;
    }
    // Each row starts from a fresh header, so the changed bytes come from this one field. This
    // also proves that a copy field such as CharNoCopy is written from its own member and does not
    // follow CharNo.
    ResourceHeader h = FreshHeader();
    it->second(h);
    std::vector<int> want = Span(r.offset, r.size);
    if (r.type == "record") {
      // The reserved bytes of a record stay 0 whatever its fields hold.
      std::erase_if(want, [&](int at) {
        // `at` counts from the start of the header, so it is made relative to the record first. Of
        // the 41 bytes, 38 remain expected.
        const int rel = at - r.offset;
        return rel == 6 || rel == 7 || rel == 40;
      });
    }
    EXPECT_EQ(ChangedOffsets(h), want);
    if (r.type == "text") {
      const std::optional<std::string> text = DefaultText(r.default_value);
      ASSERT_TRUE(text) << "unreadable default: " << r.default_value;
      // The default must fill the field exactly: a text shorter or longer than r.size fails as
      // well.
      EXPECT_EQ(*text, std::string(fresh.begin() + r.offset, fresh.begin() + r.offset + r.size));
    } else if (r.type != "palette" && r.type != "record") {
      const std::optional<long> v = DefaultNumber(r.default_value);
      ASSERT_TRUE(v) << "unreadable default: " << r.default_value;
      EXPECT_EQ(FieldValue(fresh.data() + r.offset, r.type), *v);
    }
  }
  // The loop above proves that each row names a known field. This is the other direction: a
  // missing row counts 0 and a repeated one 2, and both fail.
  std::map<std::string, int> documented;
  for (const Row& r : rows) ++documented[r.field];
  for (const auto& [name, change] : HeaderFields()) EXPECT_EQ(documented[name], 1) << name;
}

TEST(FormatDoc, CharacterRecordTableMatchesTheWriter) {
  const std::vector<Row> rows = LayoutTable(ReadDoc(), "character-record");
  ASSERT_FALSE(rows.empty()) << "no character record table in docs/zrk-format.md";
  ExpectTiling(rows, static_cast<int>(kCharRecordSize));
  const auto fresh = WriteHeaderBytes(FreshHeader());
  for (int k = 0; k < kMaxChars; ++k) {
    // Rows count from the start of a record, while ChangedOffsets counts from the start of the
    // header. Adding this base converts one to the other.
    const int base = static_cast<int>(kCharRecordOffset + kCharRecordSize * k);
    for (const Row& r : rows) {
      SCOPED_TRACE("record " + std::to_string(k) + " " + r.field);
      if (r.type == "reserved") {
        // No field lands here, and every other field set at once leaves these bytes 0.
        ResourceHeader h = FreshHeader();
        // Flips every field of record k, so a field that reached into the reserved bytes would
        // leave something other than 0 there.
        HeaderFields().at("CharRecord[" + std::to_string(k) + "]")(h);
        const auto bytes = WriteHeaderBytes(h);
        for (int i = 0; i < r.size; ++i) EXPECT_EQ(bytes[base + r.offset + i], 0);
        continue;
      }
      auto it = RecordFields().find(r.field);
      ASSERT_NE(it, RecordFields().end()) << "the writer has no field " << r.field;
      EXPECT_EQ(r.size, TypeSize(r.type)) << r.type;
      ResourceHeader h = FreshHeader();
      it->second(h.CharRecord[k]);
      // Comparing the whole header also shows that a change in record k touches no other record.
      EXPECT_EQ(ChangedOffsets(h), Span(base + r.offset, r.size));
      const std::optional<long> v = DefaultNumber(r.default_value);
      ASSERT_TRUE(v) << "unreadable default: " << r.default_value;
      // Runs for every k, so all records must start with the same documented defaults.
      EXPECT_EQ(FieldValue(fresh.data() + base + r.offset, r.type), *v);
    }
  }
  // Every field the writer has is in the document.
  std::map<std::string, int> documented;
  for (const Row& r : rows) ++documented[r.field];
  for (const auto& [name, change] : RecordFields()) EXPECT_EQ(documented[name], 1) << name;
}

TEST(FormatDoc, DefaultPaletteTableMatchesTheCode) {
  const auto rows = TableAfter(ReadDoc(), "default-palette");
  std::map<int, long> entries;
  for (const auto& cells : rows) {
    ASSERT_EQ(cells.size(), 4u);
    // Each row holds two pairs of index and hexadecimal value, so i is 0 and then 2.
    for (int i = 0; i < 4; i += 2) entries[std::stoi(cells[i])] = std::stol(cells[i + 1], nullptr, 16);
  }
  // Keys in the map are unique, so an index listed twice leaves fewer than 16 entries and fails
  // here.
  ASSERT_EQ(entries.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i], kDefaultPalette.Entry[i]);
  }
}

}  // namespace
}  // namespace zrk
