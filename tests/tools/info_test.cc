// zrktool info: the report of the bundled example against a committed text, the JSON
// document read by a real JSON parser, and the check of faulty resource files.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/cp932_text.h"
#include "zrktool/info_command.h"
#include "platform/memory_file_system.h"

namespace zrk::tool {
namespace {

std::vector<std::uint8_t> ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct InfoRun {
  int status = 0;
  std::string out;
  std::string err;
};

InfoRun Info(MemoryFileSystem& fs, const std::vector<std::string>& args) {
  BufferConsole console;
  InfoRun run;
  run.status = RunInfo(args, fs, console);
  run.out = console.out;
  run.err = console.err;
  return run;
}

TEST(ToolInfoReport, BundledExampleMatchesTheCommittedText) {
  MemoryFileSystem fs;
  fs.files["demo.zrk"] = ReadSourceFile("tests/e2e/data/demo.zrk");
  ASSERT_FALSE(fs.files["demo.zrk"].empty());
  const std::vector<std::uint8_t> want = ReadSourceFile("tests/tools/data/demo_info.txt");
  ASSERT_FALSE(want.empty());
  const InfoRun run = Info(fs, {"demo.zrk"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(want.begin(), want.end()));
  EXPECT_EQ(run.err, "");

  // The built program prints the same report.
  test::RunOptions options;
  options.cwd = std::filesystem::path(ZRK_SOURCE_DIR) / "tests/e2e/data";
  const test::RunResult binary = test::Run(ZRKTOOL_PATH, {"info", "demo.zrk"}, options);
  EXPECT_EQ(binary.status, 0);
  EXPECT_EQ(binary.out, run.out);
}

// Runs Python's json module on `document` with `script` (which sees it as `d`) and returns
// what the script prints.
std::string PythonOnJson(const std::string& document, const std::string& script) {
  test::TempDir dir;
  const std::string path = dir.Write("doc.json", document).string();
  const test::RunResult r = test::Run(
      "/usr/bin/env",
      {"python3", "-c", "import json,sys\nd=json.load(open(sys.argv[1],encoding='utf-8'))\n" + script, path});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(ToolInfoJson, BundledExampleParsesWithTheSameContent) {
  MemoryFileSystem fs;
  fs.files["demo.zrk"] = ReadSourceFile("tests/e2e/data/demo.zrk");
  const InfoRun run = Info(fs, {"demo.zrk", "--json"});
  EXPECT_EQ(run.status, 0);
  const std::string summary =
      PythonOnJson(run.out,
                   "print(d['size'], d['CharNo'], d['Time'], d['message'].strip(), d['designer'])\n"
                   "print([p['plane'] for p in d['PlaneTable'] if p['fourth_plane']])\n"
                   "print(d['RetPalet'][14], len(d['SetPalet']))\n"
                   "c = d['characters'][0]\n"
                   "print(c['SizeX'], c['SizeY'], c['Move1AddX'], c['Pattern2Offset'])\n"
                   "print(sum(b['size'] for b in d['blocks']), len(d['blocks']), d['problems'])\n");
  EXPECT_EQ(summary,
            "3388 4 300 Night-sea-demo zrkmake\n"
            "['B']\n"
            "0xCC0 16\n"
            "44 22 -4 396\n"
            "3078 7 []\n");
}

TEST(ToolInfoJson, HeaderTextsAreDecodedAndEscaped) {
  ResourceSet set;
  InitResourceSet(set);
  // A quote, a backslash, a control byte, two CP932 kana and a lead byte cut off by the end.
  const char message[] = "a\"b\\c\x01\x82\xA0\xB1\x81";
  std::memcpy(set.Header.Message.data(), message, sizeof message - 1);
  std::memcpy(set.Header.Desiner.data(), "\x83\x5C", 2);  // a character whose second byte is '\'
  MemoryFileSystem fs;
  fs.files["t.zrk"] = test::ResourceBytes(set, {});
  const InfoRun run = Info(fs, {"--json", "t.zrk"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(PythonOnJson(run.out, "print(ascii(d['message'].rstrip(' ')), ascii(d['designer']))\n"),
            "'a\"b\\\\c\\x01\\u3042\\uff71\\ufffd' '\\u30bd'\n");
}

TEST(ToolCp932Text, DecodesCharactersAndReplacesFaultyBytes) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"ascii", "Ver 0.8", "Ver 0.8"},
      {"double byte", "\x82\xA0\x82\xA2", "\xE3\x81\x82\xE3\x81\x84"},  // あい
      {"half-width kana", "\xB1", "\xEF\xBD\xB1"},                      // ｱ
      {"second byte is a backslash", "\x95\x5C", "\xE8\xA1\xA8"},       // 表
      {"lone lead byte at the end", "a\x82", "a\xEF\xBF\xBD"},
      {"undefined single byte", "\xA0x", "\xEF\xBF\xBDx"},
      // Bytes that start no character, to which Windows' table still gives one: both
      // editions show them as U+FFFD.
      {"the single bytes 0x80 and 0xFD to 0xFF", "\x80\xFD\xFE\xFF",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a lead byte before a byte that ends no character", "\x82\x20", "\xEF\xBF\xBD "},
      {"a user-defined character", "\xF0\x40", "\xEE\x80\x80"},  // U+E000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp932ToUtf8(c.in), c.want);
  }
}

// A resource file of one 16 x 4 character with two patterns: 310 + 2 x 24 bytes.
std::vector<std::uint8_t> SampleResource() {
  ResourceSet set;
  InitResourceSet(set);
  set.Header.CharNo = set.Header.CharNoCopy = 1;
  CharRecord& c = set.Header.CharRecord[0];
  c.SizeX = 16;
  c.SizeY = 4;
  c.Pattern1Offset = c.CurrentPatternOffset = 0;
  c.Pattern2Offset = 24;
  return test::ResourceBytes(set, {test::BlockOf(test::RandomImage(16, 4, 1), 16, 4),
                                   test::BlockOf(test::RandomImage(16, 4, 2), 16, 4)});
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(ToolInfoCheck, ReportsEveryProblemOfAFaultyFile) {
  // Character 1's record starts at file offset 146: Pattern1Offset, Pattern2Offset,
  // CurrentPatternOffset at 146, 148, 150; reserved bytes at 152, 153 and 186.
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
    std::vector<std::string> want;
  } cases[] = {
      {"intact", [](auto&) {}, {}},
      {"truncated inside the last block",
       [](auto& b) { b.resize(b.size() - 10); },
       {"the file is 348 bytes, but the header and the blocks that the offsets and sizes imply make 358 (310 "
        "+ 48)",
        "character 1: the 24-byte block at Pattern2Offset 24 (file offset 334) runs past the end of the file "
        "(348 "
        "bytes)"}},
      {"truncated to the header",
       [](auto& b) { b.resize(310); },
       {"the file is 310 bytes, but the header and the blocks that the offsets and sizes imply make 358 (310 "
        "+ 48)",
        "character 1: Pattern1Offset 0 (file offset 310) lies outside the file (310 bytes)",
        "character 1: Pattern2Offset 24 (file offset 334) lies outside the file (310 bytes)"}},
      {"a byte too many",
       [](auto& b) { b.push_back(0); },
       {"the file is 359 bytes, but the header and the blocks that the offsets and sizes imply make 358 (310 "
        "+ 48)"}},
      {"an offset beyond the end",
       [](auto& b) { Put16(b, 148, 1000); },
       {"character 1: Pattern2Offset 1000 (file offset 1310) lies outside the file (358 bytes)"}},
      {"an offset that makes blocks overlap",
       [](auto& b) { Put16(b, 148, 30); },
       {"character 1: the 24-byte block at Pattern2Offset 30 (file offset 340) runs past the end of the file "
        "(358 "
        "bytes)"}},
      {"a current pattern that is neither",
       [](auto& b) { Put16(b, 150, 2000); },
       {"character 1: CurrentPatternOffset 2000 (file offset 2310) lies outside the file (358 bytes)"}},
      {"reserved bytes set, also in an unused record",
       [](auto& b) {
         b[152] = 0x05;
         b[309] = 0xFF;
       },
       {"reserved byte 6 of character 1 (file offset 152) is 0x05, not 0",
        "reserved byte 40 of character 4 (file offset 309) is 0xFF, not 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = SampleResource();
    c.change(bytes);
    MemoryFileSystem fs;
    fs.files["s.zrk"] = bytes;
    const InfoRun text = Info(fs, {"s.zrk"});
    EXPECT_EQ(text.status, c.want.empty() ? 0 : 1);
    std::string tail = c.want.empty() ? "\ncheck: no problems\n"
                                      : "\ncheck: " + std::to_string(c.want.size()) +
                                            (c.want.size() == 1 ? " problem\n" : " problems\n");
    for (const std::string& problem : c.want) tail += "  " + problem + "\n";
    ASSERT_GE(text.out.size(), tail.size());
    EXPECT_EQ(text.out.substr(text.out.size() - tail.size()), tail);

    const InfoRun json = Info(fs, {"s.zrk", "--json"});
    EXPECT_EQ(json.status, text.status);
    std::string want_json = "[";
    for (const std::string& problem : c.want)
      want_json += (want_json.size() > 1 ? ", '" : "'") + problem + "'";
    EXPECT_EQ(PythonOnJson(json.out, "print(d['problems'])\n"), want_json + "]\n");
  }
}

TEST(ToolInfoCheck, FilesThatAreNoResourceFileAreRefusedInOneLine) {
  std::vector<std::uint8_t> short_file = SampleResource();
  short_file.resize(200);
  std::vector<std::uint8_t> wrong_signature = SampleResource();
  wrong_signature[12] = '9';
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string want_err;
  } cases[] = {
      {"shorter than the header", short_file,
       "zrktool info: f.zrk: only 200 bytes, shorter than the 310-byte header\n"},
      {"another signature", wrong_signature,
       "zrktool info: f.zrk: not a resource file: it does not begin with \"ZRK   Ver 0.8 \"\n"},
      {"empty", {}, "zrktool info: f.zrk: not a resource file: it does not begin with \"ZRK   Ver 0.8 \"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["f.zrk"] = c.bytes;
    const InfoRun run = Info(fs, {"f.zrk"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.want_err);
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
