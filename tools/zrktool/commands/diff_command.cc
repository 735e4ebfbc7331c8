// Comparing resource files: the header as a table of named byte ranges, the patterns as
// colour numbers read from both files at each character's offsets and sizes.
#include "zrktool/commands/diff_command.h"

#include <algorithm>

#include "base/byte_io.h"
#include "base/header_layout.h"
#include "base/pattern_block.h"
#include "zrktool/io/command_line.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/text/json_writer.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// Both reports are compared in three passes that fill one ResourceDifferences: header fields, then
// pattern blocks pixel by pixel, then the pattern area bytes the blocks leave over. The block pass
// must come before the last one, because it marks in each file which bytes it has accounted for.
// RunDiff loads the two files, hands them to DiffResources and prints the result through DiffText
// or DiffJson. Plain byte equality, settled first, decides the exit status, whatever the lists
// hold.
constexpr char kCommand[] = "diff";

using Kind = FieldKind;

// A named range of header bytes.
struct Field {
  std::string name;
  // Counted from the start of the file; for a character's field the start of its record is already
  // added.
  std::size_t offset;
  std::size_t size;
  Kind kind;
};

// The header's description as named ranges: a text whole, every other element on its own,
// the reserved bytes of a record together. The tables cover every byte, so that no
// difference can fall between fields.
std::vector<Field> HeaderFields() {
  std::vector<Field> fields;
  // The qualification is needed: inside this namespace the bare name would call this function
  // again, without end.
  for (const HeaderField& f : zrk::HeaderFields()) {
    if (f.kind == Kind::kText) {
      fields.push_back({std::string(f.name), f.offset, f.bytes(), f.kind});
      continue;
    }
    // Element i starts i sizes after the first, so a two-byte field at offset 20 with three
    // elements gives ranges at 20, 22 and 24.
    for (int i = 0; i < f.count; ++i) fields.push_back({ElementName(f, i), f.offset + std::size_t{f.size} * i, f.size, f.kind});
  }
  // Records of unused characters are listed too, so a change in one is still reported by name.
  for (int k = 0; k < kMaxChars; ++k) {
    const std::size_t at = kCharRecordOffset + kCharRecordSize * k;
    for (const RecordField& f : RecordFields()) {
      std::string name(f.name);
      // Reserved names count from the start of the record, not of the file: offset 6 with size 3
      // reads "reserved bytes 6-8".
      if (f.reserved()) {
        name = f.size == 1 ? "reserved byte " + std::to_string(f.offset)
                           : "reserved bytes " + std::to_string(f.offset) + "-" + std::to_string(f.offset + f.size - 1);
      }
      fields.push_back({"Char" + std::to_string(k + 1) + " " + name, at + f.offset, f.bytes(), f.kind});
    }
  }
  return fields;
}

// Text as it is stored, decoded from CP932, in double quotes with control bytes escaped.
std::string QuotedText(const std::uint8_t* bytes, std::size_t n) {
  std::string out = "\"";
  // Decoding comes before escaping because the second byte of a CP932 character can be 0x5C, which
  // would otherwise be taken for a backslash and split the character.
  for (char ch : Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes), n))) {
    const auto c = static_cast<unsigned char>(ch);
    // The backslash is escaped as well, so that text holding the four characters \x41 cannot be
    // mistaken for an escaped byte.
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      out += "\\x" + msg::HexDigits(c, 2);
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string FieldValue(const Field& f, const std::uint8_t* bytes) {
  const std::uint8_t* at = bytes + f.offset;
  // Any size but 1 is read as a 16-bit little-endian number; for a text the result goes unused.
  const unsigned value = f.size == 1 ? at[0] : GetU16Le(at);
  switch (f.kind) {
    case Kind::kText:
      return QuotedText(at, f.size);
    case Kind::kSigned:
      // The cast to the field's own width brings the sign back: byte 0xFF gives -1, and 0xFF38
      // gives -200.
      return std::to_string(f.size == 1 ? static_cast<int>(static_cast<std::int8_t>(value))
                                        : static_cast<int>(static_cast<std::int16_t>(value)));
    case Kind::kHex: {
      return "0x" + msg::HexDigits(value, f.size == 1 ? 2 : 4);
    }
    case Kind::kUnsigned:
      break;
  }
  return std::to_string(value);
}

// The colour number of pixel (x, y) of the block at `offset` with the given size, counting
// the padding bits of a row as pixels; -1 where the block has no such pixel or the file
// ends before it.
int PixelAt(const std::vector<std::uint8_t>& file, std::uint32_t offset, int width, int height, int x, int y) {
  // A block is three bit planes one after another, each `height` rows long, with the leftmost
  // pixel in the top bit of a byte. With 2 bytes a row and height 16, pixel (10, 2) of plane 1 is
  // in byte (16 + 2) * 2 + 1 = 37 of the block, shifted down by 5.
  const int row_bytes = BlockRowBytes(width);
  if (x >= row_bytes * 8 || y >= height) return -1;
  int colour = 0;
  for (int p = 0; p < 3; ++p) {
    // Summed in 64 bits, so that a large offset from the file cannot wrap round to a position
    // inside it.
    const std::uint64_t at = kHeaderSize + std::uint64_t{offset} +
                             (static_cast<std::uint64_t>(p) * height + y) * row_bytes + x / 8;
    // One missing plane makes the whole pixel missing, even when the planes before it were read.
    if (at >= file.size()) return -1;
    colour |= ((file[at] >> (7 - x % 8)) & 1) << p;
  }
  return colour;
}

// Marks the file bytes of a block as accounted for.
void Cover(std::vector<bool>& covered, std::uint32_t offset, int width, int height) {
  const std::uint64_t start = kHeaderSize + std::uint64_t{offset};
  // The end is cut to the file's size; a block that starts beyond it marks nothing.
  const std::uint64_t end = std::min<std::uint64_t>(start + BlockSize(width, height), covered.size());
  for (std::uint64_t i = start; i < end; ++i) covered[i] = true;
}

}  // namespace

ResourceDifferences DiffResources(const ResourceReport& a, const ResourceReport& b) {
  ResourceDifferences d;
  d.equal = a.bytes == b.bytes;
  if (d.equal) return d;
  for (const Field& f : HeaderFields()) {
    // This form of std::equal puts no bound on the second file, so both must hold the full header.
    if (!std::equal(a.bytes.begin() + f.offset, a.bytes.begin() + f.offset + f.size, b.bytes.begin() + f.offset)) {
      d.fields.push_back({f.name, FieldValue(f, a.bytes.data()), FieldValue(f, b.bytes.data())});
    }
  }

  // Kept per file, since the same pattern may lie at different offsets in the two.
  std::vector<bool> covered_a(a.bytes.size(), false);
  std::vector<bool> covered_b(b.bytes.size(), false);
  struct Compared {
    std::uint32_t oa, ob;
    int wa, ha, wb, hb;
  };
  std::vector<Compared> done;
  // Characters only one file uses have no partner to compare; their records show up among the
  // fields, and their pattern bytes are left to the last pass.
  const int chars = std::min(a.used_chars, b.used_chars);
  for (int j = 0; j < chars; ++j) {
    const CharRecord& ra = a.header.CharRecord[j];
    const CharRecord& rb = b.header.CharRecord[j];
    for (int pattern = 1; pattern <= 2; ++pattern) {
      const Compared c{PatternOffset(ra, pattern), PatternOffset(rb, pattern), ra.SizeX, ra.SizeY, rb.SizeX, rb.SizeY};
      Cover(covered_a, c.oa, c.wa, c.ha);
      Cover(covered_b, c.ob, c.wb, c.hb);
      // A block that several patterns show is compared once.
      if (std::any_of(done.begin(), done.end(), [&](const Compared& o) {
            // Offsets and sizes must match on both sides: a block shared in one file but split in
            // the other is compared with each of its partners. A shared block that differs is
            // reported under the first character and pattern that show it.
            return o.oa == c.oa && o.ob == c.ob && o.wa == c.wa && o.ha == c.ha && o.wb == c.wb && o.hb == c.hb;
          })) {
        continue;
      }
      done.push_back(c);
      BlockDifference diff{j + 1, pattern, c.oa, c.ob, c.wa, c.ha, c.wb, c.hb, 0, 0, 0, 0, 0};
      // The larger extent of the two is walked. With rows of 2 and 3 bytes that is 24 columns, and
      // columns 16 to 23 read as -1 on the narrower side, so they count as differing.
      const int w = 8 * std::max(BlockRowBytes(c.wa), BlockRowBytes(c.wb));
      const int h = std::max(c.ha, c.hb);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // Pixels missing on both sides are both -1 and count as equal.
          if (PixelAt(a.bytes, c.oa, c.wa, c.ha, x, y) == PixelAt(b.bytes, c.ob, c.wb, c.hb, x, y)) continue;
          // The first differing pixel sets the box; starting from the zeros would pin its left
          // edge to column 0. Rows run downwards, so y0 stays as set here and y1 is simply the
          // latest row.
          if (diff.pixels++ == 0) {
            diff.x0 = diff.x1 = x;
            diff.y0 = diff.y1 = y;
          }
          diff.x0 = std::min(diff.x0, x);
          diff.x1 = std::max(diff.x1, x);
          diff.y1 = y;
        }
      }
      if (diff.pixels > 0) d.blocks.push_back(diff);
    }
  }

  if (a.bytes.size() != b.bytes.size()) {
    d.other.push_back(msg::DiffFileSize(a.bytes.size(), b.bytes.size()));
  }
  // Pattern area bytes that no compared block holds in one of the files.
  std::uint64_t count = 0;
  std::uint64_t first = 0;
  const std::size_t end = std::max(a.bytes.size(), b.bytes.size());
  for (std::size_t i = kHeaderSize; i < end; ++i) {
    const bool in_a = i < a.bytes.size();
    const bool in_b = i < b.bytes.size();
    // Bytes that blocks hold in both files were already judged as pixels. Past the end of the
    // shorter file each byte counts, covered or not: if sizes 1000 and 1010 agree up to the
    // shorter end, the count is 10 and `first` is 1000.
    if (in_a && in_b && covered_a[i] && covered_b[i]) continue;
    if (in_a && in_b && a.bytes[i] == b.bytes[i]) continue;
    if (count++ == 0) first = i;
  }
  if (count > 0) d.other.push_back(msg::DiffLooseBytes(count, first));
  return d;
}

std::string DiffText(const std::string& name_a, const std::string& name_b, const ResourceDifferences& d) {
  if (d.equal) return msg::DiffEqual(name_a, name_b);
  std::string out = msg::DiffSummary(name_a, name_b, d.fields.size(), d.blocks.size(), d.other.size());
  for (const FieldDifference& f : d.fields) out += "  " + f.field + ": " + f.a + " -> " + f.b + "\n";
  for (const BlockDifference& b : d.blocks) {
    out += "  " + msg::DiffBlockLine(b.character, b.pattern, b.offset_a, b.offset_b, b.width_a, b.height_a,
                                     b.width_b, b.height_b, b.pixels, b.x0, b.y0, b.x1, b.y1);
  }
  for (const std::string& line : d.other) out += "  " + line + "\n";
  return out;
}

std::string DiffJson(const std::string& name_a, const std::string& name_b, const ResourceDifferences& d) {
  JsonWriter json;
  json.BeginObject();
  json.Member("a", name_a);
  json.Member("b", name_b);
  json.MemberBool("equal", d.equal);
  // The three arrays are written even for equal files, where they are empty, so a reader meets the
  // same members either way.
  json.Key("fields");
  json.BeginArray();
  for (const FieldDifference& f : d.fields) {
    json.BeginObject();
    json.Member("field", f.field);
    // Values are passed as the text FieldValue made, numbers included.
    json.Member("a", f.a);
    json.Member("b", f.b);
    json.EndObject();
  }
  json.EndArray();
  json.Key("blocks");
  json.BeginArray();
  for (const BlockDifference& b : d.blocks) {
    json.BeginObject();
    json.Member("character", b.character);
    json.Member("pattern", b.pattern);
    json.Member("offset_a", b.offset_a);
    json.Member("offset_b", b.offset_b);
    json.Member("width_a", b.width_a);
    json.Member("height_a", b.height_a);
    json.Member("width_b", b.width_b);
    json.Member("height_b", b.height_b);
    json.Member("pixels", static_cast<std::int64_t>(b.pixels));
    json.Key("box");
    json.BeginArray();
    // Left, top, right, bottom, with the last two inclusive.
    for (int v : {b.x0, b.y0, b.x1, b.y1}) json.Int(v);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("other");
  json.BeginArray();
  for (const std::string& line : d.other) json.String(line);
  json.EndArray();
  json.EndObject();
  return json.Text();
}

int RunDiff(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"--json", false}};
  ParsedArgs parsed;
  // The two names are indexed below without a check of their own, so they rely on this call having
  // stopped for a wrong count.
  if (auto stop = ParseCommand({kCommand, kOptions, 2, msg::kTwoResourceFiles, {}}, args, msg::DiffHelp(),
                               parsed, console)) {
    return *stop;
  }
  ResourceReport a;
  ResourceReport b;
  // The pairs hold pointers, so each report is filled in place; if the first fails to load, the
  // second is not tried.
  for (auto [name, report] : {std::pair{&parsed.positional[0], &a}, std::pair{&parsed.positional[1], &b}}) {
    if (auto error = LoadResourceReport(kCommand, fs, *name, *report)) {
      console.Err(*error);
      return kExitTrouble;
    }
  }
  const ResourceDifferences d = DiffResources(a, b);
  const std::string& name_a = parsed.positional[0];
  const std::string& name_b = parsed.positional[1];
  console.Out(parsed.Has("--json") ? DiffJson(name_a, name_b, d) : DiffText(name_a, name_b, d));
  return d.equal ? kExitOk : kExitDiffer;
}

}  // namespace zrk::tool
