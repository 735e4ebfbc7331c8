// zrktool unpack: compile -> unpack -> compile gives the identical file and unpack finds
// the seed, for the bundled example, hand-made cases and generated scripts; files no
// script can express list exactly their differences.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "base/file_names.h"
#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "support/fixtures.h"
#include "support/script_generator.h"
#include "support/test_support.h"
#include "zrktool/commands/unpack_command.h"
#include "zrktool/cli/zrktool.h"

namespace zrk::tool {
namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Compiles `script` among `files` in memory with the seed; the resource file, or empty
// (with the console text as a failure) when zrkmake refuses.
std::vector<std::uint8_t> Compile(const Files& files, const std::string& script, std::uint16_t seed) {
  MemoryFileSystem fs;
  fs.files = files;
  DriverInput input;
  input.args = {script};
  input.source_date_epoch = std::to_string(seed);
  BufferConsole console;
  if (RunZrkmake(input, fs, console) != 0) {
    ADD_FAILURE() << "zrkmake refused " << script << ":\n" << console.out;
    return {};
  }
  return fs.files[OutputName(script)];
}

// The unpacked files, compiled again at the seed unpack reports.
std::vector<std::uint8_t> Rebuild(const UnpackResult& r) {
  Files files;
  files[r.script.name] = r.script.bytes;
  for (const UnpackedFile& image : r.images) files[image.name] = image.bytes;
  return Compile(files, r.script.name, r.seed ? r.seed->seed : 0);
}

// compile -> unpack -> compile: the same bytes, the seed found, and unpack's own check agrees.
UnpackResult RoundTrip(const Files& files, const std::string& script, std::uint16_t seed,
                       const UnpackOptions& options = {}) {
  const std::vector<std::uint8_t> zrk = Compile(files, script, seed);
  if (zrk.empty()) return {};
  const UnpackResult r = Unpack(InspectResource(zrk), "in.zrk", options);
  EXPECT_TRUE(r.exact) << r.rebuild_refused << DiffText("stored", "rebuilt", r.differences);
  EXPECT_TRUE(r.seed.has_value());
  EXPECT_EQ(test::Hex(Rebuild(r)), test::Hex(zrk));
  return r;
}

Files ExampleFiles() {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZRK_SOURCE_DIR) / "examples")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".zrc" && ext != ".pck" && ext != ".mag" && ext != ".i_g") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// A PCK image of random colours.
std::vector<std::uint8_t> Pck(int w, int h, std::uint32_t seed) { return EncodePck(test::RandomImage(w, h, seed)); }

std::string ScriptText(const UnpackResult& r) { return {r.script.bytes.begin(), r.script.bytes.end()}; }

TEST(Unpack, BundledExampleAtSeveralSeedsInEveryFormat) {
  const Files files = ExampleFiles();
  for (std::uint16_t seed : {0, 1, 1234, 40000, 65535}) {
    for (ImageFormat format : {ImageFormat::kPck, ImageFormat::kIg, ImageFormat::kMag}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " format " + std::to_string(static_cast<int>(format)));
      UnpackOptions options;
      options.format = format;
      const UnpackResult r = RoundTrip(files, "demo.zrc", seed, options);
      ASSERT_TRUE(r.seed.has_value());
      // Characters 1, 3 and 4 have no position in the example's script.
      EXPECT_EQ(r.seed->drawn, 0b1101u);
      EXPECT_EQ(r.seed->seed, seed);
      EXPECT_EQ(r.images.size(), 7u);
    }
  }
}

TEST(Unpack, ScriptNamesOnlyKeysThatDifferFromTheirDefaults) {
  const UnpackResult r = RoundTrip(ExampleFiles(), "demo.zrc", 1234);
  const std::string s = ScriptText(r);
  EXPECT_EQ(s.rfind("; Unpacked by zrktool from in.zrk (", 0), 0u) << s;
  EXPECT_NE(s.find("SOURCE_DATE_EPOCH=1234 zrkmake in.zrc\r\n"), std::string::npos);
  for (const char* present : {"CharNo = 4\r\n", "Message = Night-sea-demo\r\n", "Desiner = zrkmake\r\n",
                              "Time = 300\r\n", "XChangePlane = B\r\n", "FileName1 = c1p1.pck\r\n",
                              "Char2DispX = 300\r\n", "Char2DispY = 250\r\n", "Char1Move1AddX = -4\r\n",
                              "Char4Move2TimeAdd = 30\r\n", "Char1Pattern2 = FileName2\r\n",
                              "RetPalet = 0x000,0x00F,0x0F0,0x0FF,0xF00,0xF0F,0xFF0,0xFFF,0x000,0x00C,0x0C0,0x0CC,"
                              "0xC00,0xC0C,0xCC0,0xCCC\r\n"}) {
    EXPECT_NE(s.find(present), std::string::npos) << present;
  }
  // Drawn positions, probed sizes, defaults and a second pattern equal to the first stay out.
  for (const char* absent : {"Char1DispX", "Char3DispY", "SizeX", "Char1DispMinY", "Char2Pattern2", "Velocity",
                             "Char1Pt1Time"}) {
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
  return {{"a.pck", Pck(16, 8, 1)}, {"b.pck", Pck(24, 12, 2)}, {"s.zrc", Text(script)}};
}

TEST(Unpack, HandMadeCasesRoundTrip) {
  struct Case {
    std::string name;
    std::string script;
    unsigned drawn;
    std::size_t images;
  };
  const std::string two = "FileName1=a.pck\nFileName2=b.pck\n";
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
      ASSERT_TRUE(r.seed.has_value());
      EXPECT_EQ(r.seed->drawn, c.drawn);
      EXPECT_EQ(r.images.size(), c.images);
      EXPECT_TRUE(r.notes.empty());
    }
  }
}

TEST(Unpack, PaletteImportedFromAMagFile) {
  std::array<Rgb, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = {static_cast<std::uint8_t>(i * 16), 0x50, static_cast<std::uint8_t>(255 - i * 16)};
  const Files files = {{"room.mag", EncodeMag(test::RandomImage(20, 10, 3), palette, 5)},
                       {"s.zrc", Text("FileName1=room.mag\nCharNo=1\nChar1Pattern1=FileName1\nSetPalet=room.mag\n")}};
  for (ImageFormat format : {ImageFormat::kPck, ImageFormat::kMag}) {
    UnpackOptions options;
    options.format = format;
    const UnpackResult r = RoundTrip(files, "s.zrc", 99, options);
    EXPECT_NE(ScriptText(r).find("SetPalet = 0x50F,0x51E,0x52D,"), std::string::npos) << ScriptText(r);
  }
}

TEST(Unpack, PaddingBitsThatOnlyIgKeepsChooseIg) {
  // 13 pixels wide: three padding bits per row, set in the IG file.
  std::vector<std::uint8_t> ig = EncodeIg(test::RandomImage(13, 5, 4));
  for (int r = 0; r < 15; ++r) ig[16 + 2 * r + 1] |= 0x05;
  const Files files = {{"a.i_g", ig}, {"b.pck", Pck(13, 5, 5)},
                       {"s.zrc", Text("FileName1=a.i_g\nFileName2=b.pck\nCharNo=1\nChar1Pattern1=FileName1\n"
                                      "Char1Pattern2=FileName2\n")}};
  for (ImageFormat format : {ImageFormat::kPck, ImageFormat::kMag}) {
    UnpackOptions options;
    options.format = format;
    const UnpackResult r = RoundTrip(files, "s.zrc", 3, options);
    ASSERT_EQ(r.images.size(), 2u);
    EXPECT_EQ(r.images[0].name, "c1p1.i_g");
    EXPECT_EQ(r.images[1].name, format == ImageFormat::kPck ? "c1p2.pck" : "c1p2.mag");
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("c1p1.i_g is written as IG"), std::string::npos) << r.notes[0];
  }
}

TEST(Unpack, GeneratedScriptsRoundTrip) {
  for (std::uint32_t g = 1; g <= 60; ++g) {
    SCOPED_TRACE("generated script " + std::to_string(g));
    const test::GeneratedScript gen = test::GenerateScript(g);
    UnpackOptions options;
    options.format = static_cast<ImageFormat>(g % 3);
    const UnpackResult r = RoundTrip(gen.files, gen.script_name, static_cast<std::uint16_t>(g * 2749u), options);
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
    std::vector<std::pair<std::size_t, std::uint8_t>> edits;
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
    bytes.insert(bytes.end(), c.extra_bytes, 0x11);
    const UnpackResult r = Unpack(InspectResource(bytes), "edited.zrk", {});
    EXPECT_FALSE(r.exact);
    EXPECT_TRUE(r.rebuild_refused.empty()) << r.rebuild_refused;
    ASSERT_TRUE(r.seed.has_value());
    std::vector<std::string> fields;
    for (const FieldDifference& f : r.differences.fields) fields.push_back(f.field);
    EXPECT_EQ(fields, c.fields);
    EXPECT_TRUE(r.differences.blocks.empty());
    EXPECT_EQ(r.differences.other.size(), c.other);
  }
}

TEST(Unpack, ATextNoScriptCanWriteIsShownInAComment) {
  std::vector<std::uint8_t> bytes = Compile(ExampleFiles(), "demo.zrc", 1234);
  ASSERT_FALSE(bytes.empty());
  bytes[19] = ' ';  // "Night sea-demo"
  const UnpackResult r = Unpack(InspectResource(bytes), "edited.zrk", {});
  const std::string s = ScriptText(r);
  EXPECT_NE(s.find("; Message as stored, which no script can write = \"Night sea-demo\"\r\nMessage = Night\r\n"),
            std::string::npos)
      << s;
  ASSERT_EQ(r.differences.fields.size(), 1u);
  EXPECT_EQ(r.differences.fields[0].b, "\"Night                           \"");
}

TEST(Unpack, WithoutAMatchingSeedOnlySeededValuesDiffer) {
  std::vector<std::uint8_t> bytes = Compile(ExampleFiles(), "demo.zrc", 1234);
  ASSERT_FALSE(bytes.empty());
  bytes[146 + 32] ^= 0x40;  // character 1's VelocityX
  const UnpackResult r = Unpack(InspectResource(bytes), "edited.zrk", {});
  EXPECT_FALSE(r.seed.has_value());
  EXPECT_EQ(r.seeded.size(), 16u);
  EXPECT_NE(ScriptText(r).find("Char1DispX = "), std::string::npos);
  ASSERT_FALSE(r.differences.fields.empty());
  for (const FieldDifference& f : r.differences.fields) {
    EXPECT_NE(std::find(r.seeded.begin(), r.seeded.end(), f.field), r.seeded.end()) << f.field;
  }
}

TEST(Unpack, Utf8ScriptIsForReadingOnly) {
  const Files files = TwoImages("FileName1=a.pck\nCharNo=1\nChar1Pattern1=FileName1\nMessage=\x83\x65\x83\x58\x83\x67\n");
  const std::vector<std::uint8_t> zrk = Compile(files, "s.zrc", 1);
  UnpackOptions options;
  options.utf8 = true;
  const UnpackResult r = Unpack(InspectResource(zrk), "s.zrk", options);
  EXPECT_TRUE(r.exact);  // the check compiles the CP932 script
  const std::string s = ScriptText(r);
  EXPECT_EQ(s.rfind("; UTF-8 copy for reading only", 0), 0u) << s;
  EXPECT_NE(s.find("Message = \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\n"), std::string::npos) << s;
  EXPECT_EQ(s.find('\r'), std::string::npos);
}

TEST(Unpack, CommandWritesIntoANewFolderAndReportsTheRebuild) {
  MemoryFileSystem fs;
  fs.files["in/d.zrk"] = Compile(ExampleFiles(), "demo.zrc", 321);
  BufferConsole console;
  EXPECT_EQ(RunZrktool({"unpack", "in/d.zrk", "-o", "out/x"}, fs, console), 0) << console.err;
  EXPECT_EQ(fs.folders.count("out/x"), 1u);
  EXPECT_EQ(fs.files.count("out/x/d.zrc"), 1u);
  EXPECT_EQ(fs.files.count("out/x/c4p2.pck"), 1u);
  EXPECT_NE(console.out.find("cd out/x && SOURCE_DATE_EPOCH=321 zrkmake d.zrc\n"), std::string::npos) << console.out;

  struct Case {
    std::vector<std::string> args;
    int status;
  };
  fs.files["bad.zrk"] = Text("not a resource file");
  for (const Case& c : std::vector<Case>{{{"unpack", "bad.zrk", "-o", "o"}, 1},
                                         {{"unpack", "missing.zrk", "-o", "o"}, 1},
                                         {{"unpack", "in/d.zrk"}, 2},
                                         {{"unpack", "in/d.zrk", "-o", "o", "--format", "png"}, 2},
                                         {{"unpack", "in/d.zrk", "in/d.zrk", "-o", "o"}, 2}}) {
    SCOPED_TRACE(c.args[1] + " " + std::to_string(c.args.size()));
    BufferConsole errors;
    EXPECT_EQ(RunZrktool(c.args, fs, errors), c.status);
    EXPECT_FALSE(errors.err.empty());
    EXPECT_EQ(fs.folders.count("o"), 0u);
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
    EXPECT_NE(unpack.out.find("SOURCE_DATE_EPOCH=31337 zrkmake " + c.script), std::string::npos) << unpack.out;
    test::RunOptions in_out = in_src;
    in_out.cwd = dir.path() / "a" / "b";
    ASSERT_EQ(test::Run(ZRKMAKE_PATH, {c.script}, in_out).status, 0);
    const test::RunResult diff = test::Run(ZRKTOOL_PATH, {"diff", "src/" + zrk, "a/b/" + zrk}, top);
    EXPECT_EQ(diff.status, 0) << diff.out;
    EXPECT_EQ(diff.out, "src/" + zrk + " and a/b/" + zrk + " are equal\n");
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
