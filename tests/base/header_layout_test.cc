// The header's description: writing a header and reading it back through the tables is the
// identity on random headers, each field lands on exactly its own bytes, and every numeric
// key of the script stores, read back, what the script writer's value for it says.
#include "base/header_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/console.h"
#include "platform/memory_file_system.h"
#include "script/script_keywords.h"

namespace zrk {
namespace {

// The header offsets that are reserved: 6, 7 and 40 of every record.
bool Reserved(std::size_t at) {
  if (at < kCharRecordOffset) return false;
  const std::size_t rel = (at - kCharRecordOffset) % kCharRecordSize;
  return rel == 6 || rel == 7 || rel == 40;
}

// Every element of every field of `h`, in table order, as "name=value" lines.
std::string FieldValues(const ResourceHeader& h) {
  std::string out;
  for (const HeaderField& f : HeaderFields()) {
    for (int i = 0; i < f.count; ++i) out += ElementName(f, i) + "=" + std::to_string(f.get(h, i)) + "\n";
  }
  for (int k = 0; k < kMaxChars; ++k) {
    for (const RecordField& f : RecordFields()) {
      if (!f.reserved()) out += "Char" + std::to_string(k + 1) + " " + std::string(f.name) + "=" + std::to_string(f.get(h.CharRecord[k], 0)) + "\n";
    }
  }
  return out;
}

TEST(HeaderLayout, BytesReadAndWrittenBackAreTheSame) {
  std::mt19937 random(20261221);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::array<std::uint8_t, kHeaderSize> bytes{};
    for (std::size_t i = 0; i < kHeaderSize; ++i) bytes[i] = Reserved(i) ? 0 : static_cast<std::uint8_t>(random());
    EXPECT_EQ(WriteHeaderBytes(ReadHeaderBytes(bytes.data())), bytes);
  }
}

TEST(HeaderLayout, HeaderSetThroughTheTableReadsBackTheSame) {
  std::mt19937 random(4711);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    ResourceHeader h;
    for (const HeaderField& f : HeaderFields()) {
      for (int i = 0; i < f.count; ++i) f.set(h, i, static_cast<std::int32_t>(random()));
    }
    for (CharRecord& c : h.CharRecord) {
      for (const RecordField& f : RecordFields()) {
        if (!f.reserved()) f.set(c, 0, static_cast<std::int32_t>(random()));
      }
    }
    const auto bytes = WriteHeaderBytes(h);
    EXPECT_EQ(FieldValues(ReadHeaderBytes(bytes.data())), FieldValues(h));
    // Each element's bytes, read as the table says, hold the element's value.
    for (const HeaderField& f : HeaderFields()) {
      for (int i = 0; i < f.count; ++i) {
        EXPECT_EQ(ValueAt(f, bytes.data() + f.offset + f.size * i), f.get(h, i)) << ElementName(f, i);
      }
    }
    for (int k = 0; k < kMaxChars; ++k) {
      for (const RecordField& f : RecordFields()) {
        if (f.reserved()) continue;
        EXPECT_EQ(ValueAt(f, bytes.data() + kCharRecordOffset + kCharRecordSize * k + f.offset), f.get(h.CharRecord[k], 0))
            << f.name;
      }
    }
    for (std::size_t i = 0; i < kHeaderSize; ++i) {
      if (Reserved(i)) {
        EXPECT_EQ(bytes[i], 0) << i;
      }
    }
  }
}

// Setting one element to all ones changes exactly its own bytes of the written header.
TEST(HeaderLayout, EachElementLandsOnItsOwnBytes) {
  ResourceSet fresh;
  InitResourceSet(fresh);
  const auto base = WriteHeaderBytes(fresh.Header);
  const auto changed_bytes = [&](const ResourceHeader& h) {
    const auto bytes = WriteHeaderBytes(h);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < kHeaderSize; ++i) {
      if (bytes[i] != base[i]) at.push_back(i);
    }
    return at;
  };
  const auto span = [](std::size_t from, std::size_t n) {
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(from + i);
    return v;
  };
  for (const HeaderField& f : HeaderFields()) {
    for (int i = 0; i < f.count; ++i) {
      SCOPED_TRACE(ElementName(f, i) + " element " + std::to_string(i));
      ResourceHeader h = fresh.Header;
      f.set(h, i, ~f.get(h, i));
      EXPECT_EQ(changed_bytes(h), span(f.offset + std::size_t{f.size} * i, f.size));
    }
  }
  for (int k = 0; k < kMaxChars; ++k) {
    for (const RecordField& f : RecordFields()) {
      if (f.reserved()) continue;
      SCOPED_TRACE("Char" + std::to_string(k + 1) + " " + std::string(f.name));
      ResourceHeader h = fresh.Header;
      f.set(h.CharRecord[k], 0, ~f.get(h.CharRecord[k], 0));
      EXPECT_EQ(changed_bytes(h), span(kCharRecordOffset + kCharRecordSize * k + f.offset, f.size));
    }
  }
}

TEST(HeaderLayout, TheKeyThatSetsAField) {
  const struct {
    const char* field;
    const char* key;  // "" when no key sets it
  } cases[] = {
      {"CharNo", "CharNo="},   {"CharNoCopy", "CharNo="},      {"Time", "Time="},       {"TimeCopy", "Time="},
      {"Message", "Message="}, {"SetPalet", "SetPalet="},      {"Pt1Time", "Pt1Time="}, {"PatternTimer", "Pt1Time="},
      {"DispX", "DispX="},     {"Move2TimeAdd", "Move2TimeAdd="}, {"Signature", ""},      {"MessageEnd", ""},
      {"PlaneSegment", ""},    {"VelocityX", ""},              {"MoveTimer", ""},       {"CurrentPattern", ""},
      {"Pattern1Offset", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const ScriptKey* key = KeyForField(c.field);
    EXPECT_EQ(key ? std::string(key->text) : "", c.key);
  }
}

// The byte values a field can hold, as its getter reads them.
std::vector<std::int32_t> Domain(std::uint8_t size, FieldKind kind) {
  std::vector<std::int32_t> values;
  if (size == 1) {
    for (int b = 0; b < 256; ++b) values.push_back(kind == FieldKind::kSigned ? static_cast<std::int8_t>(b) : b);
    return values;
  }
  for (std::int32_t v : {0, 1, 59, 60, 399, 400, 401, 640, 641, 32767, 32768, 65535}) {
    values.push_back(kind == FieldKind::kSigned ? static_cast<std::int16_t>(v) : v);
  }
  return values;
}

// Whether a value the key reads can store `stored` into a field of `size` bytes.
bool Expressible(const ScriptKey& key, std::int32_t stored, std::uint8_t size) {
  const auto in = [&](std::int32_t v) { return v >= key.low && v <= key.high; };
  if (key.rule == KeyRule::kNonZeroByte) return stored != 0;
  return in(stored) || (size == 1 && in(stored + 256)) || (size == 1 && in(stored - 256));
}

// The script writer's value for every stored value, read by the script reader, stores that
// value again; a value no script can store comes back as the nearest one that it can.
TEST(HeaderLayout, EveryNumericKeyReadsBackWhatItsWrittenValueSays) {
  MemoryFileSystem fs;
  int keys = 0;
  for (const ScriptKey& key : ScriptKeys()) {
    const bool numeric = key.rule == KeyRule::kNumber || key.rule == KeyRule::kWideNumber ||
                         key.rule == KeyRule::kNonZeroByte || key.rule == KeyRule::kCapped;
    if (!numeric) continue;
    ++keys;
    const bool global = key.family == KeyFamily::kGlobal;
    const RecordField* rf = global ? nullptr : FindRecordField(key.field);
    const HeaderField* hf = global ? FindHeaderField(key.field) : nullptr;
    ASSERT_TRUE(rf || hf) << key.text;
    const std::uint8_t size = rf ? rf->size : hf->size;
    const FieldKind kind = rf ? rf->kind : hf->kind;
    for (std::int32_t stored : Domain(size, kind)) {
      SCOPED_TRACE(std::string(key.text) + " stored " + std::to_string(stored));
      const std::int32_t value = ScriptValueFor(key, stored);
      ResourceSet set;
      InitResourceSet(set);
      const std::string line = (global ? "" : "Char3") + std::string(key.text) + std::to_string(value);
      BufferConsole console;
      const std::int16_t result = ApplyScriptLine(set, line, fs, console);
      if (key.rule == KeyRule::kNonZeroByte && stored == 0) {
        EXPECT_EQ(result, -2) << line;
        continue;
      }
      ASSERT_EQ(result, 0) << line;
      const std::int32_t got = rf ? rf->get(set.Header.CharRecord[2], 0) : hf->get(set.Header, 0);
      if (Expressible(key, stored, size)) {
        EXPECT_EQ(got, stored) << line;
      } else {
        // The nearest value the key accepts, as the field holds it.
        ResourceHeader want = set.Header;
        const std::int32_t nearest = std::clamp(stored, key.low, key.high);
        if (rf) {
          rf->set(want.CharRecord[2], 0, nearest);
          EXPECT_EQ(got, rf->get(want.CharRecord[2], 0)) << line;
        } else {
          hf->set(want, 0, nearest);
          EXPECT_EQ(got, hf->get(want, 0)) << line;
        }
      }
      if (!key.copy.empty()) {
        const std::int32_t copy = rf ? FindRecordField(key.copy)->get(set.Header.CharRecord[2], 0)
                                     : FindHeaderField(key.copy)->get(set.Header, 0);
        EXPECT_EQ(copy, got) << key.copy;
      }
    }
  }
  EXPECT_GT(keys, 0);
}

}  // namespace
}  // namespace zrk
