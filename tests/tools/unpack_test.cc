// zrktool unpack: compile -> unpack -> compile gives the identical file and unpack finds
// the seed, for the bundled example, hand-made cases and generated scripts; files no
// script can express list exactly their differences.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "base/file_names.h"
#include "base/pattern_block.h"
#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "support/fixtures.h"
#include "support/script_generator.h"
#include "support/test_support.h"
#include "zrktool/commands/rebuild_command.h"
#include "zrktool/commands/seed_search.h"
#include "zrktool/commands/unpack_command.h"
#include "zrktool/cli/zrktool.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {
namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Copies the characters byte for byte, with no ending zero and no line-end conversion, so CP932
// bytes and a bare LF reach the compiler exactly as the test spells them.
std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Compiles `script` among `files` in memory with the seed; the resource file, or empty
// (with the console text as a failure) when zrkmake refuses.
std::vector<std::uint8_t> Compile(const Files& files, const std::string& script, std::uint16_t seed) {
  MemoryFileSystem fs;
  // This is a copy, so the compiler's output goes into fs and the caller's map can be used again
  // for the next seed.
  fs.files = files;
  DriverInput input;
  input.args = {script};
  // The driver takes the seed as the decimal text of SOURCE_DATE_EPOCH, and the 16-bit parameter
  // keeps it within 0 to 65535.
  input.source_date_epoch = std::to_string(seed);
  BufferConsole console;
  if (RunZrkmake(input, fs, console) != 0) {
    ADD_FAILURE() << "zrkmake refused " << script << ":\n" << console.out;
    return {};
  }
  // Indexing a map with a missing name adds an empty entry, so a run that reported success without
  // writing this file would also return empty bytes.
  return fs.files[OutputName(script)];
}

// The unpacked files, compiled again at the seed unpack reports.
std::vector<std::uint8_t> Rebuild(const UnpackResult& r) {
  Files files;
  files[r.script.name] = r.script.bytes;
  // The script refers to its images by name, so each must be stored under the very name unpack
  // gave it.
  for (const UnpackedFile& image : r.images) files[image.name] = image.bytes;
  // Without a seed the files are still compiled, at seed 0. The result may then differ in the
  // seeded values, but the script itself is still tried.
  return Compile(files, r.script.name, r.seed ? r.seed->seed : 0);
}

// compile -> unpack -> compile: the same bytes, the seed found, and unpack's own check agrees.
UnpackResult RoundTrip(const Files& files, const std::string& script, std::uint16_t seed,
                       const UnpackOptions& options = {}) {
  const std::vector<std::uint8_t> zrk = Compile(files, script, seed);
  // Compile has already recorded the failure. The result returned here has no seed, so callers
  // must check r.seed before they read through it.
  if (zrk.empty()) return {};
  // The name given here decides the script's name: in.zrk comes back as in.zrc, whatever the
  // compiled script was called.
  const UnpackResult r = Unpack(InspectResource(zrk), "in.zrk", options);
  EXPECT_TRUE(r.exact) << r.rebuild_refused << DiffText("stored", "rebuilt", r.differences);
  EXPECT_TRUE(r.seed.has_value());
  // This check stands apart from r.exact: it compiles the returned files through the driver and
  // compares the bytes itself, so a wrong verdict from unpack's own comparison would show here.
  EXPECT_EQ(test::Hex(Rebuild(r)), test::Hex(zrk));
  return r;
}

Files ExampleFiles() {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZRK_SOURCE_DIR) / "examples")) {
    const std::string ext = entry.path().extension().string();
    // The comparison is case-sensitive and leaves out everything else in the folder, so that the
    // in-memory file system holds just scripts and images.
    if (ext != ".zrc" && ext != ".pck" && ext != ".mag" && ext != ".i_g") continue;
    // Binary mode matters where text mode would translate line ends or stop early, since the
    // images must arrive unchanged.
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// A PCK image of random colours.
std::vector<std::uint8_t> Pck(int w, int h, std::uint32_t seed) { return EncodePck(test::RandomImage(w, h, seed)); }

// The bytes stay in the script's own encoding, CP932 with CR LF line ends, so expected strings
// must be spelled with \r\n.
std::string ScriptText(const UnpackResult& r) { return {r.script.bytes.begin(), r.script.bytes.end()}; }

TEST(Unpack, BundledExampleAtSeveralSeedsInEveryFormat) {
  const Files files = ExampleFiles();
  // 0 and 65535 are the two ends of the 16-bit seed range, where an off-by-one in the search would
  // miss the match.
  for (std::uint16_t seed : {0, 1, 1234, 40000, 65535}) {
    for (ImageFormat format : {ImageFormat::kPck, ImageFormat::kIg, ImageFormat::kMag}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " format " + std::to_string(static_cast<int>(format)));
      UnpackOptions options;
      options.format = format;
      const UnpackResult r = RoundTrip(files, "demo.zrc", seed, options);
      // Stops the test before the lines below read an empty optional.
      ASSERT_TRUE(r.seed.has_value());
      // Characters 1, 3 and 4 have no position in the example's script.
      EXPECT_EQ(r.seed->drawn, 0b1101u);
      EXPECT_EQ(r.seed->seed, seed);
      // Four characters with two patterns each would make eight images. Character 2's second
      // pattern equals its first and gets no file of its own, which leaves seven.
      EXPECT_EQ(r.images.size(), 7u);
    }
  }
}

TEST(Unpack, ScriptNamesOnlyKeysThatDifferFromTheirDefaults) {
  const UnpackResult r = RoundTrip(ExampleFiles(), "demo.zrc", 1234);
  const std::string s = ScriptText(r);
  // rfind with position 0 can match only at the start, so this tests a prefix without searching
  // the rest of the text.
  EXPECT_EQ(s.rfind("; Unpacked by zrktool from in.zrk (", 0), 0u) << s;
  EXPECT_NE(s.find("SOURCE_DATE_EPOCH=1234 zrkmake in.zrc\r\n"), std::string::npos);
  for (const char* present : {"CharNo = 4\r\n", "Message = Night-sea-demo\r\n", "Desiner = zrkmake\r\n",
                              "Time = 300\r\n", "XChangePlane = B\r\n", "FileName1 = c1p1.pck\r\n",
                              "Char2DispX = 300\r\n", "Char2DispY = 250\r\n", "Char1Move1AddX = -4\r\n",
                              "Char4Move2TimeAdd = 30\r\n", "Char1Pattern2 = FileName2\r\n",
                              "RetPalet = 0x000,0x00F,0x0F0,0x0FF,0xF00,0xF0F,0xFF0,0xFFF,0x000,0x00C,0x0C0,0x0CC,"
                              "0xC00,0xC0C,0xCC0,0xCCC\r\n"}) {
    // The CR LF at the end of each needle pins the whole value: "Char2DispX = 300" alone would
    // also match 3000.
    EXPECT_NE(s.find(present), std::string::npos) << present;
  }
  // Drawn positions, probed sizes, defaults and a second pattern equal to the first stay out.
  for (const char* absent : {"Char1DispX", "Char3DispY", "SizeX", "Char1DispMinY", "Char2Pattern2", "Velocity",
                             "Char1Pt1Time"}) {
    // The search covers the whole text, so the needles without a character number, SizeX and
    // Velocity, rule the key out for every character at once.
    EXPECT_EQ(s.find(absent), std::string::npos) << absent;
  }
  // Every line ends in CR LF.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') {
      EXPECT_EQ(s[i - 1], '\r') << i;
    }
  }
}

// Two images of 16 x 8 and 24 x 12 and the script around them.
Files TwoImages(const std::string& script) {
  // The two images differ in size and in the seed of their random colours, so a mix-up of the
  // files changes the compiled bytes.
  return {{"a.pck", Pck(16, 8, 1)}, {"b.pck", Pck(24, 12, 2)}, {"s.zrc", Text(script)}};
}

TEST(Unpack, HandMadeCasesRoundTrip) {
  struct Case {
    std::string name;
    std::string script;
    // Bit j - 1 stands for character j and is set when its position came from the seed: 0b1101
    // means characters 1, 3 and 4.
    unsigned drawn;
    // Counts the distinct pairs of pattern and size, not the FileName lines of the script.
    std::size_t images;
  };
  const std::string two = "FileName1=a.pck\nFileName2=b.pck\n";
  // In "all drawn" character 1 needs a.pck at 16 x 8 and characters 2 and 4 need b.pck at 24 x 12.
  // Character 3 uses both files and so takes the larger size, which adds a.pck at 24 x 12: three
  // images from two files.
  const std::vector<Case> cases = {
      {"all positions given",
       two + "CharNo=2\nChar1Pattern1=FileName1\nChar1DispX=10\nChar1DispY=60\n"
             "Char2Pattern1=FileName2\nChar2DispX=200\nChar2DispY=300\nChar2Move1MaskX=0\n",
       0, 2},
      {"all drawn",
       two + "CharNo=4\nChar1Pattern1=FileName1\nChar2Pattern1=FileName2\nChar3Pattern1=FileName1\n"
             "Char3Pattern2=FileName2\nChar4Pattern1=FileName2\nChar4DispMinY=0\nChar4DispMaxY=100\n",
       0b1111, 3},
      {"plane B exchanged", two + "CharNo=1\nChar1Pattern1=FileName1\nXChangePlane=B\n", 1, 1},
      {"plane R exchanged",
       two + "CharNo=1\nChar1Pattern1=FileName1\nXChangePlane=R\nSetPalet=1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,FFF\n", 1, 1},
      {"plane G exchanged", two + "CharNo=1\nChar1Pattern1=FileName1\nXChangePlane=g\nRetPalet=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1\n", 1, 1},
      // Character 1 is 24 x 12 (the larger of its patterns), character 2 16 x 8: file a has a
      // block at each size.
      {"a file used at two sizes",
       two + "CharNo=2\nChar1Pattern1=FileName1\nChar1Pattern2=FileName2\nChar2Pattern1=FileName1\n", 0b11, 3},
      {"texts, time below 60, motion bytes",
       two + "CharNo=1\nChar1Pattern1=FileName2\nMessage=\x83\x65\x83\x58\x83\x67;x\nDesiner=a$b\nTime=5\n"
             "Char1Move1TimeAdd=256\nChar1Move2AddY=-1\nChar1Per255=300\nChar3SizeX=9\nChar4DispY=1000\n",
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint16_t seed : {7, 50000}) {
      const UnpackResult r = RoundTrip(TwoImages(c.script), "s.zrc", seed);
      // RoundTrip returns a result without a seed when the script is refused, so this must come
      // before the seed is read.
      ASSERT_TRUE(r.seed.has_value());
      EXPECT_EQ(r.seed->drawn, c.drawn);
      EXPECT_EQ(r.images.size(), c.images);
      // A note would mean that unpack had to depart from the requested image format, as the
      // padding test below expects. Nothing in these images calls for that.
      EXPECT_TRUE(r.notes.empty());
    }
  }
}

TEST(Unpack, PaletteImportedFromAMagFile) {
  std::array<Rgb, 16> palette{};
  // Red rises and blue falls by 16 per entry while green stays at 0x50, so the three channels
  // cannot be swapped unnoticed.
  for (int i = 0; i < 16; ++i) palette[i] = {static_cast<std::uint8_t>(i * 16), 0x50, static_cast<std::uint8_t>(255 - i * 16)};
  const Files files = {{"room.mag", EncodeMag(test::RandomImage(20, 10, 3), palette, 5)},
                       {"s.zrc", Text("FileName1=room.mag\nCharNo=1\nChar1Pattern1=FileName1\nSetPalet=room.mag\n")}};
  for (ImageFormat format : {ImageFormat::kPck, ImageFormat::kMag}) {
    UnpackOptions options;
    options.format = format;
    const UnpackResult r = RoundTrip(files, "s.zrc", 99, options);
    // Each number is green, red, blue, one hex digit each, from the upper half of the 8-bit value.
    // Entry 1 is red 0x10, green 0x50, blue 0xEF, which gives 0x51E. The palette is written out as
    // numbers even when the images are MAG files.
    EXPECT_NE(ScriptText(r).find("SetPalet = 0x50F,0x51E,0x52D,"), std::string::npos) << ScriptText(r);
  }
}

TEST(Unpack, PaddingBitsThatOnlyIgKeepsChooseIg) {
  // 13 pixels wide and 5 high: three padding bits per row, set in the IG file in the rows
  // of all three planes, or in the last row of one plane only.
  struct Case {
    std::string name;
    // Rows are counted through the whole file: 0 to 4 are plane B, 5 to 9 plane R and 10 to 14
    // plane G.
    int first_row;
    int last_row;
  };
  const std::vector<Case> cases = {
      {"every row", 0, 14}, {"plane B's last row", 4, 4}, {"plane R's last row", 9, 9}, {"plane G's last row", 14, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> ig = EncodeIg(test::RandomImage(13, 5, 4));
    // The planes start at byte 16 and a row of 13 pixels takes two bytes. The second byte holds
    // pixels 8 to 12 in its upper five bits and the padding in its lower three, of which 0x05 sets
    // two. Row 14 is changed at byte 16 + 28 + 1 = 45.
    for (int r = c.first_row; r <= c.last_row; ++r) ig[16 + 2 * r + 1] |= 0x05;
    const Files files = {{"a.i_g", ig}, {"b.pck", Pck(13, 5, 5)},
                         {"s.zrc", Text("FileName1=a.i_g\nFileName2=b.pck\nCharNo=1\nChar1Pattern1=FileName1\n"
                                        "Char1Pattern2=FileName2\n")}};
    // These are the two formats that lose the padding bits. If either were used for the first
    // image, the round trip could not give the same bytes.
    for (ImageFormat format : {ImageFormat::kPck, ImageFormat::kMag}) {
      UnpackOptions options;
      options.format = format;
      const UnpackResult r = RoundTrip(files, "s.zrc", 3, options);
      ASSERT_EQ(r.images.size(), 2u);
      // The change of format applies per image: the first becomes IG, while the second, whose
      // padding is clear, keeps the requested one.
      EXPECT_EQ(r.images[0].name, "c1p1.i_g");
      EXPECT_EQ(r.images[1].name, format == ImageFormat::kPck ? "c1p2.pck" : "c1p2.mag");
      ASSERT_EQ(r.notes.size(), 1u);
      EXPECT_NE(r.notes[0].find("c1p1.i_g is written as IG"), std::string::npos) << r.notes[0];
    }
  }
}

TEST(Unpack, GeneratedScriptsRoundTrip) {
  for (std::uint32_t g = 1; g <= 60; ++g) {
    SCOPED_TRACE("generated script " + std::to_string(g));
    const test::GeneratedScript gen = test::GenerateScript(g);
    UnpackOptions options;
    // g % 3 runs through 0, 1 and 2, so each of the three formats gets twenty of the sixty
    // scripts.
    options.format = static_cast<ImageFormat>(g % 3);
    // The product passes 65535 from g = 24 on and the cast keeps its low 16 bits: 24 * 2749 =
    // 65976 becomes seed 440. This spreads the seeds over the range.
    const UnpackResult r = RoundTrip(gen.files, gen.script_name, static_cast<std::uint16_t>(g * 2749u), options);
    // RoundTrip has already recorded a missing seed as a failure. The test here just avoids
    // reading an empty optional and lets the remaining scripts run.
    if (r.seed) {
      EXPECT_EQ(r.seed->drawn, gen.drawn);
    }
  }
}

TEST(Unpack, WhatNoScriptExpressesIsListedFieldByField) {
  const std::vector<std::uint8_t> demo = Compile(ExampleFiles(), "demo.zrc", 1234);
  ASSERT_FALSE(demo.empty());
  struct Case {
    std::string name;
    // Pairs of a byte offset in the file and the value put there. Character j's record starts at
    // 146 + 41 * (j - 1), so offset 309 is byte 40, the last one, of character 4's record.
    std::vector<std::pair<std::size_t, std::uint8_t>> edits;
    // The names of the fields that must differ, in the order in which the report lists them.
    std::vector<std::string> fields;
    std::size_t other = 0;
    std::size_t extra_bytes = 0;
  };
  const std::vector<Case> cases = {
      {"a Message with a blank", {{17, ' '}}, {"Message"}},
      {"a reserved byte", {{146 + 41 + 6, 1}}, {"Char2 reserved bytes 6-7"}},
      {"the last reserved byte", {{309, 0x80}}, {"Char4 reserved byte 40"}},
      {"CharNoCopy unlike CharNo", {{65, 3}}, {"CharNoCopy"}},
      {"PatternTimer unlike Pt1Time", {{146 + 41 + 20, 99}}, {"Char2 PatternTimer"}},
      {"a plane table no exchange gives", {{73, 0xB8}}, {"PlaneSegment[R]"}},
      {"bytes behind the last block", {}, {}, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = demo;
    for (auto [at, value] : c.edits) bytes[at] = value;
    // With extra_bytes at 0 this inserts nothing, so the cases that edit single bytes keep the
    // file's length.
    bytes.insert(bytes.end(), c.extra_bytes, 0x11);
    const UnpackResult r = Unpack(InspectResource(bytes), "edited.zrk", {});
    EXPECT_FALSE(r.exact);
    // The written script must still compile: the differences have to come from comparing two
    // files, not from a refused rebuild.
    EXPECT_TRUE(r.rebuild_refused.empty()) << r.rebuild_refused;
    // None of the edits touches a value that comes from the seed, so the search must still
    // succeed.
    ASSERT_TRUE(r.seed.has_value());
    std::vector<std::string> fields;
    for (const FieldDifference& f : r.differences.fields) fields.push_back(f.field);
    // Comparing the whole list also proves that the edit did not spill over into any further
    // field.
    EXPECT_EQ(fields, c.fields);
    EXPECT_TRUE(r.differences.blocks.empty());
    EXPECT_EQ(r.differences.other.size(), c.other);
  }
}

TEST(Unpack, ATextNoScriptCanWriteIsShownInAComment) {
  const std::vector<std::uint8_t> demo = Compile(ExampleFiles(), "demo.zrc", 1234);
  ASSERT_FALSE(demo.empty());
  struct Case {
    std::string name;
    std::uint8_t byte;  // put in place of the '-' after "Night"
    std::string lines;
  };
  const std::vector<Case> cases = {
      {"a blank", ' ', "; Message as stored, which no script can write = \"Night sea-demo\"\r\nMessage = Night\r\n"},
      {"a semicolon", ';', "; Message as stored, which no script can write = \"Night?sea-demo\"\r\nMessage = Night\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = demo;
    // Message starts at offset 14, so "Night" fills 14 to 18 and the '-' lies at 19.
    bytes[19] = c.byte;
    const UnpackResult r = Unpack(InspectResource(bytes), "edited.zrk", {});
    const std::string s = ScriptText(r);
    // Both lines are searched for as one string, so the comment must stand directly above the key
    // it explains. The key itself keeps just the part before the byte that no script can write.
    EXPECT_NE(s.find(c.lines), std::string::npos) << s;
    ASSERT_EQ(r.differences.fields.size(), 1u);
    // b is the rebuilt side: compiling the shortened text pads it with blanks to the full width of
    // the field.
    EXPECT_EQ(r.differences.fields[0].b, "\"Night                           \"");
  }
}

TEST(Unpack, APlaneTableAsNearToNoExchangeAsToOneGivesNone) {
  std::vector<std::uint8_t> bytes = Compile(TwoImages("FileName1=a.pck\nCharNo=1\nChar1Pattern1=FileName1\n"), "s.zrc", 8);
  ASSERT_FALSE(bytes.empty());
  // PlaneSegment[G] of the fourth plane with G's own offset: five of six entries match no
  // exchange, and five match the exchange of G.
  ASSERT_NE(InspectResource(bytes).header.PlaneTable.PlaneOffset[2], 0);
  // The low byte comes first, so the two bytes make the segment 0xE000. The matching offset entry
  // is left alone, which is what keeps the table one entry away from either reading.
  bytes[74] = 0x00;
  bytes[75] = 0xE0;
  const UnpackResult r = Unpack(InspectResource(bytes), "s.zrk", {});
  // On a tie no exchange is claimed, and the odd entry is reported as a difference instead.
  EXPECT_EQ(ScriptText(r).find("XChangePlane"), std::string::npos) << ScriptText(r);
  std::vector<std::string> fields;
  for (const FieldDifference& f : r.differences.fields) fields.push_back(f.field);
  EXPECT_EQ(fields, std::vector<std::string>{"PlaneSegment[G]"});
}

TEST(Unpack, BlocksSharingAnOffsetAtTwoSizesBecomeTwoImages) {
  std::vector<std::uint8_t> bytes = Compile(
      TwoImages("FileName1=a.pck\nFileName2=b.pck\nCharNo=2\nChar1Pattern1=FileName2\nChar2Pattern1=FileName1\n"),
      "s.zrc", 9);
  ASSERT_FALSE(bytes.empty());
  // Character 2 (16 x 8) reads its patterns at character 1's offset (24 x 12).
  for (int field : {0, 2, 4}) {
    // The three fields are two bytes each, at offsets 0, 2 and 4 of the record, so both halves are
    // copied. Character 1's record is at 146 and character 2's at 187.
    bytes[146 + 41 + field] = bytes[146 + field];
    bytes[146 + 41 + field + 1] = bytes[146 + field + 1];
  }
  const ResourceReport report = InspectResource(bytes);
  UnpackOptions options;
  // An IG file ends in its plane bytes as they are stored, so its tail can be compared directly
  // with the resource file.
  options.format = ImageFormat::kIg;
  const UnpackResult r = Unpack(report, "s.zrk", options);
  // Sharing an offset is not enough to share an image: the sizes differ, so one picture could not
  // serve both characters.
  ASSERT_EQ(r.images.size(), 2u);
  EXPECT_EQ(r.images[0].name, "c1p1.i_g");
  EXPECT_EQ(r.images[1].name, "c2p1.i_g");
  // Each image holds the bytes at that offset at its own size (an IG file ends in its planes).
  const std::size_t start = kHeaderSize + PatternOffset(report.header.CharRecord[0], 1);
  // A block takes three planes of whole bytes per row: 3 * 12 * 3 = 108 bytes for 24 x 12 and 2 *
  // 8 * 3 = 48 for 16 x 8. Both are read from the same start, so the smaller one covers the first
  // 48 bytes of the larger.
  for (const auto& [image, size] : {std::pair{0, BlockSize(24, 12)}, std::pair{1, BlockSize(16, 8)}}) {
    const std::vector<std::uint8_t>& file = r.images[image].bytes;
    // Taking the last bytes of a span shorter than that is undefined, so the length must be
    // checked first.
    ASSERT_GE(file.size(), static_cast<std::size_t>(size));
    EXPECT_EQ(test::Hex(std::span(file).last(static_cast<std::size_t>(size))),
              test::Hex(std::span(bytes).subspan(start, static_cast<std::size_t>(size))));
  }
}

TEST(Unpack, AFileCutInsideItsLastBlockIsReadAsCut) {
  const std::vector<std::uint8_t> whole = Compile(TwoImages("FileName1=a.pck\nCharNo=1\nChar1Pattern1=FileName1\n"), "s.zrc", 4);
  ASSERT_FALSE(whole.empty());
  // The block's bytes after the cut are taken as 0, never read from beyond the end: the
  // cut bytes stay in the buffer's spare room, where a read past the end would find them.
  std::vector<std::uint8_t> cut = whole;
  // Shrinking a vector keeps its capacity, which is how the ten cut bytes stay in memory just
  // behind the new end.
  cut.resize(whole.size() - 10);
  UnpackOptions options;
  options.format = ImageFormat::kIg;
  // The move hands over the same buffer. A copy could get a new one without the cut bytes behind
  // its end, and a read past the end would then not be caught reliably.
  const UnpackResult r = Unpack(InspectResource(std::move(cut)), "s.zrk", options);
  ASSERT_EQ(r.images.size(), 1u);
  // The file's only block is 48 bytes long and ends the file, so 38 stored bytes are expected,
  // followed by ten zeros.
  std::vector<std::uint8_t> want(whole.end() - BlockSize(16, 8), whole.end() - 10);
  want.insert(want.end(), 10, 0);
  EXPECT_EQ(test::Hex(std::span(r.images[0].bytes).last(want.size())), test::Hex(want));
  // The rebuilt file has its full length again, so it cannot equal the cut one.
  EXPECT_FALSE(r.exact);
}

TEST(Unpack, TheSeedSearchEndsEarlyAndIsBounded) {
  // Character 1 (8 x 8) stored inside its band at (300, 120); characters 2 to 4 (255 x 120)
  // wall off every column of that band, so no draw can have given it.
  const Files files = {{"s.pck", Pck(8, 8, 6)}, {"w.pck", Pck(255, 120, 7)},
                       {"h.zrc", Text("FileName1=s.pck\nFileName2=w.pck\nCharNo=4\nChar1Pattern1=FileName1\n"
                                      "Char1DispMinY=100\nChar1DispMaxY=200\nChar1DispX=300\nChar1DispY=120\n"
                                      "Char2Pattern1=FileName2\nChar2DispX=0\nChar2DispY=250\n"
                                      "Char3Pattern1=FileName2\nChar3DispX=262\nChar3DispY=250\n"
                                      "Char4Pattern1=FileName2\nChar4DispX=524\nChar4DispY=250\n")}};
  std::vector<std::uint8_t> walled = Compile(files, "h.zrc", 2);
  ASSERT_FALSE(walled.empty());
  for (int j = 1; j < 4; ++j) walled[146 + 41 * j + 16] = 90;
  const ResourceHeader hostile = InspectResource(walled).header;
  // Each position lies in its band, so each may have been drawn.
  ASSERT_EQ(DrawableCharacters(hostile), 0b1111u);
  // One replay per seed without draws; one that retried every draw would need far more.
  const SeedSearch ended = FindSeed(hostile, 0b1111, 0x10000, 70000);
  // The bound of 70000 lies just above the 65536 seeds. One replay per seed fits within it, while
  // even two per seed would stop the search early.
  EXPECT_FALSE(ended.match.has_value());
  // Not stopped means that the whole seed range was ruled out, which is a firmer answer than
  // running into the bound.
  EXPECT_FALSE(ended.stopped);

  // A file that no seed gives and whose draws are all possible runs until the bound.
  std::vector<std::uint8_t> demo = Compile(ExampleFiles(), "demo.zrc", 1234);
  ASSERT_FALSE(demo.empty());
  // Flips one bit of character 1's VelocityX, a seeded value, while its position stays one that
  // could have been drawn. The search thus cannot give up early on the positions.
  demo[146 + 32] ^= 0x40;
  const ResourceHeader edited = InspectResource(demo).header;
  const SeedSearch bounded = FindSeed(edited, DrawableCharacters(edited), 0x10000, 1000);
  EXPECT_FALSE(bounded.match.has_value());
  // 1000 replays cannot cover 65536 seeds, so the result must say that it is incomplete.
  EXPECT_TRUE(bounded.stopped);
  const SeedSearch whole = FindSeed(edited, DrawableCharacters(edited));
  EXPECT_FALSE(whole.match.has_value());
  // With the default range and bound the search gets through every seed, so an ordinary edited
  // file gets a definite "no seed".
  EXPECT_FALSE(whole.stopped);
}

TEST(Unpack, WithoutAMatchingSeedOnlySeededValuesDiffer) {
  std::vector<std::uint8_t> bytes = Compile(ExampleFiles(), "demo.zrc", 1234);
  ASSERT_FALSE(bytes.empty());
  bytes[146 + 32] ^= 0x40;  // character 1's VelocityX
  const UnpackResult r = Unpack(InspectResource(bytes), "edited.zrk", {});
  EXPECT_FALSE(r.seed.has_value());
  EXPECT_EQ(r.seeded.size(), 16u);
  // Drawn positions are normally left out of the script because the seed brings them back. Without
  // a seed they have to be written as numbers.
  EXPECT_NE(ScriptText(r).find("Char1DispX = "), std::string::npos);
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(r.differences.fields.empty());
  for (const FieldDifference& f : r.differences.fields) {
    // Only one direction is checked: each difference must be a seeded value, but a seeded value
    // may happen to agree.
    EXPECT_NE(std::find(r.seeded.begin(), r.seeded.end(), f.field), r.seeded.end()) << f.field;
  }
}

TEST(Unpack, Utf8CopyIsForReadingOnlyBesideTheScript) {
  const Files files = TwoImages("FileName1=a.pck\nCharNo=1\nChar1Pattern1=FileName1\nMessage=\x83\x65\x83\x58\x83\x67\n");
  const std::vector<std::uint8_t> zrk = Compile(files, "s.zrc", 1);
  UnpackOptions options;
  options.utf8 = true;
  const UnpackResult r = Unpack(InspectResource(zrk), "s.zrk", options);
  EXPECT_TRUE(r.exact);
  // The script itself stays CP932, so that zrkmake compiles what the folder holds.
  EXPECT_EQ(r.script.name, "s.zrc");
  EXPECT_NE(ScriptText(r).find("Message = \x83\x65\x83\x58\x83\x67\r\n"), std::string::npos);
  EXPECT_EQ(test::Hex(Rebuild(r)), test::Hex(zrk));
  ASSERT_TRUE(r.reading_copy.has_value());
  EXPECT_EQ(r.reading_copy->name, "s.utf8.txt");
  // The copy's name must not carry an image extension, or a program that sorts files by name could
  // take it for a pattern file.
  EXPECT_EQ(ImageKindOf(r.reading_copy->name), ImageKind::kUnknown);
  const std::string s(r.reading_copy->bytes.begin(), r.reading_copy->bytes.end());
  // The inner find gives the end of the first line and the outer one the end of the second. Adding
  // 1 keeps that line feed, so exactly two lines are compared.
  EXPECT_EQ(s.substr(0, s.find('\n', s.find('\n') + 1) + 1),
            "; UTF-8 copy for reading only: zrkmake reads scripts as CP932 and compiles s.zrc beside it.\n"
            "; Unpacked by zrktool from s.zrk (" + std::to_string(zrk.size()) + " bytes).\n");
  // The three two-byte CP932 characters become three UTF-8 characters of three bytes each.
  EXPECT_NE(s.find("Message = \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\n"), std::string::npos) << s;
  // The copy ends its lines in LF alone, unlike the script, which keeps CR LF.
  EXPECT_EQ(s.find('\r'), std::string::npos);

  MemoryFileSystem fs;
  fs.files["s.zrk"] = zrk;
  BufferConsole console;
  EXPECT_EQ(RunZrktool({"unpack", "s.zrk", "-o", "u", "--utf8"}, fs, console), 0) << console.err;
  // The command must write the same bytes that the direct call to Unpack returned.
  EXPECT_EQ(fs.files["u/s.zrc"], r.script.bytes);
  EXPECT_EQ(fs.files["u/s.utf8.txt"], r.reading_copy->bytes);
  EXPECT_EQ(console.out.substr(0, console.out.find('\n') + 1),
            "wrote u/s.zrc, s.utf8.txt (UTF-8, for reading only) and 1 image: c1p1.pck\n");
}

TEST(Unpack, ScriptNameIsTheStemCutBetweenCharacters) {
  struct Case {
    std::string name;
    std::string source;
    std::string script;
  };
  // The stem is limited to 27 bytes, and this one fills it exactly.
  const std::string a27(27, 'a');
  const std::string so = "\x83\x5C";    // a CP932 character ending in 0x5C
  const std::string hyo = "\x95\x5C";   // another
  const std::string kana = "\x82\xA0";  // CP932, not UTF-8
  const std::string utf8 = "\xE3\x81\x82";
  std::string kanas;
  std::string utf8s;
  // 14 characters of two bytes make 28. Cutting at 27 would split the last one, so 26 remain. With
  // "ab" in front, 24 bytes of them fit and the stem is again 26 long.
  for (int i = 0; i < 14; ++i) kanas += kana;
  // 10 characters of three bytes make 30. Cutting at 27 ends a UTF-8 character but splits a pair
  // when the bytes are read as CP932. 24 is a boundary in both readings.
  for (int i = 0; i < 10; ++i) utf8s += utf8;
  const std::vector<Case> cases = {
      {"a trail byte 0x5C is no separator", "a" + so + "b.zrk", "a" + so + "b.zrc"},
      {"folders before it", "dir/sub/" + hyo + ".zrk", hyo + ".zrc"},
      {"a backslash separates as in the compiler", "dir\\x.y.zrk", "x.zrc"},
      {"27 bytes kept", a27 + "bcd.zrk", a27 + ".zrc"},
      {"a CP932 name cut before a character", kanas + ".zrk", kanas.substr(0, 26) + ".zrc"},
      {"a UTF-8 name cut where both readings end a character", utf8s + ".zrk", utf8s.substr(0, 24) + ".zrc"},
      {"a mixed name", "ab" + kanas, "ab" + kanas.substr(0, 24) + ".zrc"},
      // In CP932 the last byte of the UTF-8 character would pair with the separator.
      {"a UTF-8 folder name before a backslash", "d" + utf8 + "\\x.zrk", "x.zrc"},
      {"nothing left", "dir/.zrk", "unpacked.zrc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got = UnpackScriptName(c.source);
    // Compared as hex because the names hold bytes that are not valid UTF-8 and would be
    // unreadable in a failure message.
    EXPECT_EQ(test::Hex(Text(got)), test::Hex(Text(c.script)));
  }
}

TEST(Unpack, NamesInCommentsCannotStartScriptLines) {
  const std::vector<std::uint8_t> zrk = Compile(ExampleFiles(), "demo.zrc", 5);
  ASSERT_FALSE(zrk.empty());
  // The source name holds line breaks around a valid key. Copied raw into the heading comment, it
  // would end the comment and set Char2Pt2Time in the script.
  const UnpackResult r = Unpack(InspectResource(zrk), "x\nChar2Pt2Time=99\r\n;.zrk", {});
  const std::string s = ScriptText(r);
  // The whole name must stand on the first line, with CR and LF spelled out as \x0D and \x0A.
  EXPECT_EQ(s.substr(0, s.find('\n') + 1),
            "; Unpacked by zrktool from x\\x0AChar2Pt2Time=99\\x0D\\x0A;.zrk (" + std::to_string(zrk.size()) +
                " bytes).\r\n");
  EXPECT_EQ(s.find("\nChar2Pt2Time"), std::string::npos) << s;
  EXPECT_TRUE(r.exact) << DiffText("stored", "rebuilt", r.differences);
}

TEST(Unpack, CommandWritesIntoANewFolderAndReportsTheRebuild) {
  MemoryFileSystem fs;
  fs.files["in/d.zrk"] = Compile(ExampleFiles(), "demo.zrc", 321);
  BufferConsole console;
  EXPECT_EQ(RunZrktool({"unpack", "in/d.zrk", "-o", "out/x"}, fs, console), 0) << console.err;
  // The output folder does not exist beforehand, and the command has to make it, here two levels
  // deep.
  EXPECT_EQ(fs.folders.count("out/x"), 1u);
  EXPECT_EQ(fs.files.count("out/x/d.zrc"), 1u);
  EXPECT_EQ(fs.files.count("out/x/c4p2.pck"), 1u);
  // The command for this system's shells (their quoting has tests of its own).
  EXPECT_NE(console.out.find(msg::UnpackExact(RebuildCommands("out/x", "d.zrc", 321), 321)), std::string::npos)
      << console.out;

  struct Case {
    std::vector<std::string> args;
    int status;
  };
  fs.files["bad.zrk"] = Text("not a resource file");
  // Status 1 stands for an input that is missing or is no resource file. Status 2 stands for a
  // wrong command line: no output folder, an unknown format, or two inputs.
  for (const Case& c : std::vector<Case>{{{"unpack", "bad.zrk", "-o", "o"}, 1},
                                         {{"unpack", "missing.zrk", "-o", "o"}, 1},
                                         {{"unpack", "in/d.zrk"}, 2},
                                         {{"unpack", "in/d.zrk", "-o", "o", "--format", "png"}, 2},
                                         {{"unpack", "in/d.zrk", "in/d.zrk", "-o", "o"}, 2}}) {
    // Several cases share the same first input, so the number of arguments is added to tell them
    // apart.
    SCOPED_TRACE(c.args[1] + " " + std::to_string(c.args.size()));
    BufferConsole errors;
    EXPECT_EQ(RunZrktool(c.args, fs, errors), c.status);
    EXPECT_FALSE(errors.err.empty());
    // A failed run must not even leave an empty folder behind. The cases share one file system, so
    // a leftover would also show in the later ones.
    EXPECT_EQ(fs.folders.count("o"), 0u);
  }
}

TEST(Unpack, OutputsReplaceNothingUnlessForcedAndNeverAnInput) {
  const std::vector<std::uint8_t> demo = Compile(ExampleFiles(), "demo.zrc", 0);
  ASSERT_FALSE(demo.empty());
  const std::vector<std::uint8_t> hand = Text("; written by hand\r\nCharNo=4\r\n");
  struct Case {
    std::string name;
    Files files;
    std::vector<std::string> args;
    int status;
    std::string err;
    Files kept;  // files that must be as they were
  };
  const std::vector<Case> cases = {
      {"a hand-written script in the folder",
       {{"ex/demo.zrk", demo}, {"ex/demo.zrc", hand}},
       {"unpack", "ex/demo.zrk", "-o", "ex"},
       1,
       "zrktool unpack: these files exist and are kept (give --force to replace them): ex/demo.zrc (nothing was "
       "written)\n",
       {{"ex/demo.zrc", hand}}},
      {"an input named like an image, even with --force",
       {{"ex/c1p1.pck", demo}},
       {"unpack", "ex/c1p1.pck", "-o", "ex", "--force"},
       1,
       "zrktool unpack: will not write ex/c1p1.pck: it is the input ex/c1p1.pck (nothing was written)\n",
       {{"ex/c1p1.pck", demo}}},
      {"a file where the folder should be",
       {{"d.zrk", demo}, {"afile", hand}},
       {"unpack", "d.zrk", "-o", "afile"},
       1,
       "zrktool unpack: afile is a file, not a folder (nothing was written)\n",
       {{"afile", hand}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files = c.files;
    BufferConsole console;
    EXPECT_EQ(RunZrktool(c.args, fs, console), c.status);
    EXPECT_EQ(console.err, c.err);
    EXPECT_EQ(console.out, "");
    // Checked before the loop below, whose indexing would add an empty entry for a missing name
    // and change the count.
    EXPECT_EQ(fs.files.size(), c.files.size());
    for (const auto& [name, bytes] : c.kept) EXPECT_EQ(fs.files[name], bytes) << name;
  }

  MemoryFileSystem fs;
  fs.files = {{"ex/demo.zrk", demo}, {"ex/demo.zrc", hand}};
  BufferConsole console;
  EXPECT_EQ(RunZrktool({"unpack", "ex/demo.zrk", "-o", "ex", "--force"}, fs, console), 0) << console.err;
  // The counterpart of the first case: the same files with --force, and the hand-written script is
  // replaced.
  EXPECT_NE(fs.files["ex/demo.zrc"], hand);
  EXPECT_EQ(fs.files.count("ex/c4p2.pck"), 1u);
}

TEST(Unpack, AWriteThatFailsLeavesNothing) {
  MemoryFileSystem fs;
  fs.files["d.zrk"] = Compile(ExampleFiles(), "demo.zrc", 0);
  // Just one of the later images is refused, so the script and the other images could have been
  // written before the failure is noticed.
  fs.unwritable = {"out/c3p2.pck"};
  BufferConsole console;
  EXPECT_EQ(RunZrktool({"unpack", "d.zrk", "-o", "out"}, fs, console), 1);
  EXPECT_EQ(console.err,
            "zrktool unpack: cannot write out/c3p2.pck: refused by the in-memory file system (nothing was written)\n");
  // The one file left is the input d.zrk: nothing the run had begun to write may stay.
  EXPECT_EQ(fs.files.size(), 1u);

  // A full disk: the script is written in full before anything is put in place.
  fs.unwritable.clear();
  // Lifting the refusal above first makes the size limit the sole cause of this failure.
  fs.write_limit = 300;
  BufferConsole full;
  EXPECT_EQ(RunZrktool({"unpack", "d.zrk", "-o", "out"}, fs, full), 1);
  // Only the start of the message is compared, so the test does not depend on which file hits the
  // limit.
  EXPECT_EQ(full.err.rfind("zrktool unpack: cannot write out/", 0), 0u) << full.err;
  EXPECT_EQ(fs.files.size(), 1u);
}

TEST(Unpack, LinksInTheFolderAreNeverFollowed) {
  test::TempDir dir;
  const std::vector<std::uint8_t> demo = Compile(ExampleFiles(), "demo.zrc", 0);
  ASSERT_FALSE(demo.empty());
  dir.Write("demo.zrk", demo);
  dir.Write("outside.txt", "kept\n");
  std::filesystem::create_directories(dir.path() / "u");
  std::error_code no_links;
  // The overload with an error code does not throw, so a system that forbids links leads to the
  // skip below. The target is relative to the folder u and so names outside.txt beside it.
  std::filesystem::create_symlink("../outside.txt", dir.path() / "u" / "c1p1.pck", no_links);
  if (no_links) GTEST_SKIP() << "symbolic links cannot be made here: " << no_links.message();
  // new.txt does not exist, so this link dangles. If a write followed it, the file would appear.
  std::filesystem::create_symlink("../new.txt", dir.path() / "u" / "c1p2.pck");
  test::RunOptions here;
  here.cwd = dir.path();
  const auto read = [&](const std::string& name) {
    std::ifstream in(dir.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  const test::RunResult kept = test::Run(ZRKTOOL_PATH, {"unpack", "demo.zrk", "-o", "u"}, here);
  EXPECT_EQ(kept.status, 1);
  // Only c1p1.pck is named here. The dangling link passes this check, which is why it gets a run
  // of its own below.
  EXPECT_EQ(kept.err,
            "zrktool unpack: these files exist and are kept (give --force to replace them): u/c1p1.pck (nothing was "
            "written)\n");
  // Removes the link and not its target, so that the next run gets past the check for existing
  // files and meets the dangling link.
  std::filesystem::remove(dir.path() / "u" / "c1p1.pck");
  // A dangling link is there too: it is not followed to make its target.
  const test::RunResult dangling = test::Run(ZRKTOOL_PATH, {"unpack", "demo.zrk", "-o", "u"}, here);
  EXPECT_EQ(dangling.status, 1);
  EXPECT_EQ(dangling.err, "zrktool unpack: cannot write u/c1p2.pck: File exists (nothing was written)\n");
  // The refused image must also take back the script, so that the folder holds no half of a
  // result.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "u" / "demo.zrc"));

  // Puts the first link back, so that the forced run meets a link to an existing file and a
  // dangling one at once.
  std::filesystem::create_symlink("../outside.txt", dir.path() / "u" / "c1p1.pck");
  const test::RunResult forced = test::Run(ZRKTOOL_PATH, {"unpack", "demo.zrk", "-o", "u", "--force"}, here);
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(read("outside.txt"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "new.txt"));
  for (const char* name : {"u/c1p1.pck", "u/c1p2.pck"}) {
    // symlink_status looks at the entry itself. A plain status would follow a link and also accept
    // one that pointed to a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.path() / name))) << name;
  }
}

TEST(Unpack, EndToEndWithTheBuiltPrograms) {
  struct Case {
    std::string name;
    Files files;
    std::string script;
    std::vector<std::string> options;
  };
  const test::GeneratedScript gen = test::GenerateScript(17);
  const std::vector<Case> cases = {{"the example as MAG images", ExampleFiles(), "demo.zrc", {"--format", "mag"}},
                                   {"generated script 17", gen.files, gen.script_name, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "src");
    for (const auto& [name, bytes] : c.files) {
      // The temporary stream is closed at the end of the statement, so each file is complete on
      // disk before the compiler is started.
      std::ofstream(dir.path() / "src" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string zrk = OutputName(c.script);
    test::RunOptions in_src;
    in_src.cwd = dir.path() / "src";
    in_src.env = {"SOURCE_DATE_EPOCH=31337"};
    ASSERT_EQ(test::Run(ZRKMAKE_PATH, {c.script}, in_src).status, 0);
    test::RunOptions top;
    top.cwd = dir.path();
    std::vector<std::string> args = {"unpack", "src/" + zrk, "-o", "a/b"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const test::RunResult unpack = test::Run(ZRKTOOL_PATH, args, top);
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    // The seed 31337 was given to the compiler alone. Unpack must find it from the resource file
    // and print it in the commands for the rebuild.
    EXPECT_NE(unpack.out.find(msg::UnpackExact(RebuildCommands("a/b", c.script, 31337), 31337)), std::string::npos)
        << unpack.out;
    // Copies the environment with its SOURCE_DATE_EPOCH. Without the same seed the second
    // compilation would draw other values.
    test::RunOptions in_out = in_src;
    in_out.cwd = dir.path() / "a" / "b";
    ASSERT_EQ(test::Run(ZRKMAKE_PATH, {c.script}, in_out).status, 0);
    // Runs in the top folder, because both paths are relative to it and are repeated word for word
    // in the expected output.
    const test::RunResult diff = test::Run(ZRKTOOL_PATH, {"diff", "src/" + zrk, "a/b/" + zrk}, top);
    EXPECT_EQ(diff.status, 0) << diff.out;
    EXPECT_EQ(diff.out, "src/" + zrk + " and a/b/" + zrk + " are equal\n");
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
