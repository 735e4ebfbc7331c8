// The script writer against the reader: the lines it writes for a header, read back, store
// every field that a key sets; and the lines themselves for a few headers.
#include "script/script_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/header_layout.h"
#include "platform/memory_file_system.h"
#include "script/script_reader.h"

namespace zrk {
namespace {

// Builds headers, has ScriptLines turn each into script lines and checks the result in two ways.
// The random rounds join the lines into an in-memory script, run ReadScript on it and compare the
// stored header with the first one, field by field, through the field tables. The fixed cases
// compare the joined text with a literal. Both use the same two-file plan and start from
// FreshHeader, so a round or case differs from a fresh header only in what it sets itself.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\n";
  return s;
}

// The header that the reader stores from `lines`.
ResourceHeader ReadBack(const std::vector<std::string>& lines) {
  MemoryFileSystem fs;
  const std::string text = Joined(lines);
  fs.files["s.zrc"] = std::vector<std::uint8_t>(text.begin(), text.end());
  ResourceSet set;
  InitResourceSet(set);
  BufferConsole console;
  // A failed read does not stop here: the header is returned as far as it was filled, so field
  // mismatches may follow this first failure, which carries the console text.
  EXPECT_EQ(ReadScript(set, "s.zrc", fs, console), 0) << console.out << console.err;
  return set.Header;
}

ScriptPlan TwoFiles() {
  ScriptPlan plan;
  plan.file_names = {"c1p1.pck", "c1p2.mag"};
  // In the expected texts below, {0, 1} and {1, 1} appear as Char1Pattern1 = FileName1 and
  // Char1Pattern2 = FileName2; the two pairs ending in 0 give no line.
  plan.uses = {{{0, 1}, {1, 1}, {0, 0}, {1, 0}}};
  return plan;
}

TEST(ScriptWriter, WhatItWritesTheReaderStoresBack) {
  // The fixed seed gives the same headers on each run, so a failing round can be found again by
  // its traced number.
  std::mt19937 random(2024);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    ResourceHeader h = FreshHeader();
    h.CharNo = h.CharNoCopy = static_cast<std::uint8_t>(1 + random() % kMaxChars);
    // Gives 60..65535: the remainder is at most 65475.
    h.Time = h.TimeCopy = static_cast<std::uint16_t>(60 + random() % (65536 - 60));
    for (std::uint16_t& e : h.SetPalet.Entry) e = static_cast<std::uint16_t>(random() & 0xFFF);
    for (std::uint16_t& e : h.RetPalet.Entry) e = static_cast<std::uint16_t>(random() & 0xFFF);
    // "Sea0" to "Sea999", without a blank, because a text with a blank does not survive a script
    // (see the third case below).
    const std::string message = "Sea" + std::to_string(random() % 1000);
    std::copy(message.begin(), message.end(), h.Message.begin());
    // Every character field that a numeric key sets, at any value its bytes can hold (those
    // of a key with a range: inside it).
    for (CharRecord& c : h.CharRecord) {
      for (const ScriptKey& key : CharacterKeys()) {
        const RecordField* f = FindRecordField(key.field);
        if (f == nullptr || key.rule == KeyRule::kNonZeroByte) continue;
        const std::int32_t span = f->size == 1 ? 256 : 65536;
        std::int32_t v = static_cast<std::int32_t>(random() % span);
        // Moves the draw into the signed range: 0..255 becomes -128..127 for one byte, 0..65535
        // becomes -32768..32767 for two.
        if (f->kind == FieldKind::kSigned) v -= span / 2;
        // A key with a narrower range than 16 bits replaces the draw by one from low to high, both
        // included.
        if (key.low > -32768 || key.high < 32767) v = key.low + static_cast<std::int32_t>(random() % (key.high - key.low + 1));
        f->set(c, 0, v);
        // One key stands for both fields, so they must hold the same value here; two different
        // values could not both come back.
        if (!key.copy.empty()) FindRecordField(key.copy)->set(c, 0, v);
      }
    }
    const ResourceHeader back = ReadBack(ScriptLines(h, TwoFiles()));
    for (const HeaderField& f : HeaderFields()) {
      if (f.reserved() || KeyForField(f.name) == nullptr) continue;
      for (int i = 0; i < f.count; ++i) EXPECT_EQ(f.get(back, i), f.get(h, i)) << ElementName(f, i);
    }
    // Runs past CharNo on purpose: characters not in use were filled too and must also come back.
    for (int j = 0; j < kMaxChars; ++j) {
      for (const RecordField& f : RecordFields()) {
        // Sizes are the probe's in a character in use; the pattern offsets the layout's.
        if (f.reserved() || KeyForField(f.name) == nullptr || f.computed) continue;
        EXPECT_EQ(f.get(back.CharRecord[j], 0), f.get(h.CharRecord[j], 0)) << "Char" << j + 1 << " " << f.name;
      }
    }
  }
}

TEST(ScriptWriter, LinesForAFewHeaders) {
  struct Case {
    const char* name;
    void (*change)(ResourceHeader&);
    // With 1 here, the expected text says "position drawn at random" for Char1 and has no DispX
    // and DispY lines.
    unsigned drawn;
    std::string want;
  };
  const std::string fresh_files =
      "CharNo = 1\n\nFileName1 = c1p1.pck\nFileName2 = c1p2.mag\n\n; Char1: 0 x 0\n"
      "Char1Pattern1 = FileName1\nChar1Pattern2 = FileName2\n";
  const Case cases[] = {
      // The unplaced -100 is written as the nearest position a script can give.
      {"fresh, one character", [](ResourceHeader& h) { h.CharNo = 1; }, 0,
       fresh_files + "Char1DispX = 0\nChar1DispY = 0\n"},
      {"drawn position, a motion key and a byte past its range",
       [](ResourceHeader& h) {
         h.CharNo = 1;
         // The size of a character in use shows up only in the "16 x 8" remark, while Char2 beyond
         // CharNo in the next case gets a SizeX line.
         h.CharRecord[0].SizeX = 16;
         h.CharRecord[0].SizeY = 8;
         h.CharRecord[0].Move1AddX = -5;
         // A stored 0 is expected as 256, the byte past its range that the case name speaks of.
         h.CharRecord[0].Move1TimeAdd = 0;
       },
       1,
       "CharNo = 1\n\nFileName1 = c1p1.pck\nFileName2 = c1p2.mag\n\n; Char1: 16 x 8, position drawn at random\n"
       "Char1Pattern1 = FileName1\nChar1Pattern2 = FileName2\nChar1Move1AddX = -5\nChar1Move1TimeAdd = 256\n"},
      {"a text with a blank, a character beyond CharNo, the plane exchange",
       [](ResourceHeader& h) {
         h.CharNo = 1;
         h.Message[0] = 'N';
         h.Message[1] = ' ';
         h.Message[2] = 'S';
         h.CharRecord[1].SizeX = 4;
         // The expected text also holds a full SetPalet line, although this case never touches the
         // palette; the two cases above have none.
         h.PlaneTable.PlaneSegment[2] = 0xE000;
         h.PlaneTable.PlaneOffset[2] = 0;
       },
       1,
       "CharNo = 1\n; Message as stored, which no script can write = \"N S\"\nMessage = N\n"
       "SetPalet = 0x000,0x00F,0x0F0,0x0FF,0x000,0x00C,0x0C0,0x0CC,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xC0C,0xCCC\n"
       "XChangePlane = G\n\nFileName1 = c1p1.pck\nFileName2 = c1p2.mag\n\n; Char1: 0 x 0, position drawn at random\n"
       "Char1Pattern1 = FileName1\nChar1Pattern2 = FileName2\n\n; Char2: not shown (beyond CharNo), kept as stored\n"
       "Char2SizeX = 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceHeader h = FreshHeader();
    c.change(h);
    ScriptPlan plan = TwoFiles();
    plan.drawn = c.drawn;
    // Compares the whole text, so a changed order, blank line or space fails as well.
    EXPECT_EQ(Joined(ScriptLines(h, plan)), c.want);
  }
}

}  // namespace
}  // namespace zrk
