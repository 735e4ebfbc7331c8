// zrktool info: the report of the bundled example against a committed text, the JSON
// document read back by the tests' JSON reader, and the check of faulty resource files.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "support/json_reader.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/commands/info_command.h"
#include "platform/memory_file_system.h"

namespace zrk::tool {
namespace {

// A file that cannot be opened leaves the stream failed, so both iterators compare equal and the
// result is an empty vector, with no exception. Tests that depend on the content therefore assert
// that it is not empty before comparing. Binary mode keeps line ends and 0x1A bytes as they are
// stored on every platform.
std::vector<std::uint8_t> ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Calls RunInfo inside the test process, on files that exist only in `fs`, so a case can plant any
// bytes under any name without touching the disk.
test::ToolRun Info(MemoryFileSystem& fs, const std::vector<std::string>& args) {
  return test::RunIn(RunInfo, fs, args);
}

TEST(ToolInfoReport, BundledExampleMatchesTheCommittedText) {
  MemoryFileSystem fs;
  fs.files["demo.zrk"] = ReadSourceFile("tests/e2e/data/demo.zrk");
  ASSERT_FALSE(fs.files["demo.zrk"].empty());
  const std::vector<std::uint8_t> want = ReadSourceFile("tests/tools/data/demo_info.txt");
  ASSERT_FALSE(want.empty());
  const test::ToolRun run = Info(fs, {"demo.zrk"});
  EXPECT_EQ(run.status, 0);
  // The whole report is compared byte for byte, so any change to its wording or layout needs
  // demo_info.txt changed with it.
  EXPECT_EQ(run.out, std::string(want.begin(), want.end()));
  EXPECT_EQ(run.err, "");

  // The built program prints the same report.
  test::RunOptions options;
  // Running in the data directory lets the program take the bare name demo.zrk, the same argument
  // the in-memory run had. A path in its place would be a different argument, and the two outputs
  // are compared in full.
  options.cwd = std::filesystem::path(ZRK_SOURCE_DIR) / "tests/e2e/data";
  const test::RunResult binary = test::Run(ZRKTOOL_PATH, {"info", "demo.zrk"}, options);
  EXPECT_EQ(binary.status, 0);
  EXPECT_EQ(binary.out, run.out);
}

// Parses `document`, failing the test when it is not one JSON document.
test::JsonValue Parsed(const std::string& document) {
  std::string error;
  std::optional<test::JsonValue> value = test::ParseJson(document, &error);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so only compiles in a
  // void function. After a failure the caller goes on with a default JsonValue.
  EXPECT_TRUE(value) << error << "\n" << document;
  return value.value_or(test::JsonValue());
}

TEST(ToolInfoJson, BundledExampleParsesWithTheSameContent) {
  MemoryFileSystem fs;
  fs.files["demo.zrk"] = ReadSourceFile("tests/e2e/data/demo.zrk");
  const test::ToolRun run = Info(fs, {"demo.zrk", "--json"});
  EXPECT_EQ(run.status, 0);
  const test::JsonValue d = Parsed(run.out);
  std::vector<std::string> keys;
  for (const auto& member : d.Members()) keys.push_back(member.first);
  // Comparing vectors pins the order of the top-level members as well as their names; a new member
  // has to be added here at its place.
  EXPECT_EQ(keys, (std::vector<std::string>{"file", "size", "signature", "message", "designer", "CharNo",
                                            "CharNoCopy", "Time", "TimeCopy", "PlaneTable", "SetPalet",
                                            "RetPalet", "characters", "blocks", "problems"}));
  EXPECT_EQ(d["file"].String(), "demo.zrk");
  // 3388 is the 310-byte header plus the 3078 bytes of blocks summed up below.
  EXPECT_EQ(d["size"].Int(), 3388);
  EXPECT_EQ(d["signature"].String(), "ZRK   Ver 0.8 ");
  EXPECT_EQ(d["message"].String(), "Night-sea-demo                  ");
  EXPECT_EQ(d["designer"].String(), "zrkmake");
  EXPECT_EQ(d["CharNo"].Int(), 4);
  EXPECT_EQ(d["Time"].Int(), 300);
  // Collects the names of all planes that have the flag set, so the result "B" also proves that no
  // other plane has it.
  std::string fourth;
  for (const test::JsonValue& plane : d["PlaneTable"].Array()) {
    if (plane["fourth_plane"].Bool()) fourth += plane["plane"].String();
  }
  EXPECT_EQ(fourth, "B");
  EXPECT_EQ(d["PlaneTable"][0]["PlaneSegment"].Int(), 0xE000);
  ASSERT_EQ(d["SetPalet"].size(), 16u);
  // Palette entries are strings in hexadecimal, while PlaneSegment above is a plain JSON number.
  EXPECT_EQ(d["SetPalet"][2].String(), "0x4F3");
  EXPECT_EQ(d["RetPalet"][14].String(), "0xCC0");
  ASSERT_EQ(d["characters"].size(), 4u);
  const test::JsonValue& c = d["characters"][0];
  EXPECT_EQ(c["number"].Int(), 1);
  EXPECT_TRUE(c["used"].Bool());
  EXPECT_EQ(c["SizeX"].Int(), 44);
  EXPECT_EQ(c["SizeY"].Int(), 22);
  EXPECT_EQ(c["Move1AddX"].Int(), -4);
  // 396 is the size of one 44 x 22 block: a row of 44 pixels takes (44 + 7) / 8 = 6 bytes, and 3 *
  // 22 * 6 = 396.
  EXPECT_EQ(c["Pattern2Offset"].Int(), 396);
  EXPECT_EQ(c.size(), 2u + 31u);  // number, used and every field of the record
  std::int64_t area = 0;
  for (const test::JsonValue& block : d["blocks"].Array()) {
    area += block["size"].Int();
    // Block offsets count from the end of the header, so offset 0 is file offset 310.
    EXPECT_EQ(block["file_offset"].Int(), 310 + block["offset"].Int());
    // The width is rounded up to whole bytes per row, and the factor 3 applies to the rounded row,
    // not to the pixel count.
    EXPECT_EQ(block["size"].Int(), 3 * block["height"].Int() * ((block["width"].Int() + 7) / 8));
    EXPECT_GE(block["users"].size(), 1u);
  }
  EXPECT_EQ(d["blocks"].size(), 7u);
  EXPECT_EQ(area, 3078);
  // Characters and patterns are numbered from 1 in the output, although the arrays around them are
  // indexed from 0.
  EXPECT_EQ(d["blocks"][0]["users"][0]["character"].Int(), 1);
  EXPECT_EQ(d["blocks"][0]["users"][0]["pattern"].Int(), 1);
  EXPECT_EQ(d["problems"].size(), 0u);
  // A size of 0 alone would not pin the type: with no problems the member must still be an array,
  // so that readers can loop over it without a special case.
  EXPECT_EQ(d["problems"].type(), test::JsonValue::Type::kArray);
}

TEST(ToolInfoJson, HeaderTextsAreDecodedAndEscaped) {
  ResourceSet set;
  InitResourceSet(set);
  // A quote, a backslash, a control byte, two CP932 kana and a lead byte cut off by the end.
  const char message[] = "a\"b\\c\x01\x82\xA0\xB1\x81";
  // The terminating NUL is left out. The text fills 10 bytes of the 32-byte field, and the 22
  // blanks expected below are what InitResourceSet left in the rest.
  std::memcpy(set.Header.Message.data(), message, sizeof message - 1);
  // Decoding has to come before JSON escaping: escaping the raw bytes would double the 0x5C and
  // split the character.
  std::memcpy(set.Header.Desiner.data(), "\x83\x5C", 2);  // a character whose second byte is '\'
  MemoryFileSystem fs;
  fs.files["t.zrk"] = test::ResourceBytes(set, {});
  // The option stands before the file name here and after it in the other tests; both orders must
  // work.
  const test::ToolRun run = Info(fs, {"--json", "t.zrk"});
  EXPECT_EQ(run.status, 0);
  const test::JsonValue d = Parsed(run.out);
  // あ, ｱ and U+FFFD for the cut lead byte, then the blanks that fill the field.
  EXPECT_EQ(d["message"].String(), "a\"b\\c\x01\xE3\x81\x82\xEF\xBD\xB1\xEF\xBF\xBD" + std::string(22, ' '));
  EXPECT_EQ(d["designer"].String(), "\xE3\x82\xBD");  // ソ

  // A CP932 file name is decoded as the text form decodes it: 表 (0x95 0x5C), whose second
  // byte is '\'.
  fs.files["\x95\x5C.zrk"] = fs.files["t.zrk"];
  const test::ToolRun named = Info(fs, {"--json", "\x95\x5C.zrk"});
  EXPECT_EQ(Parsed(named.out)["file"].String(), "\xE8\xA1\xA8.zrk");
}

// A faulty sequence costs only its first byte: 0x82 0x20 becomes U+FFFD followed by the blank, so
// the byte after a bad lead byte is not swallowed.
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
  // A 16 x 4 block takes 3 * 4 * 2 = 24 bytes, so pattern 2 follows pattern 1 directly at 24. The
  // current pattern equals pattern 1 and thus names no further place in the file.
  c.Pattern1Offset = c.CurrentPatternOffset = 0;
  c.Pattern2Offset = 24;
  return test::ResourceBytes(set, {test::BlockOf(test::RandomImage(16, 4, 1), 16, 4),
                                   test::BlockOf(test::RandomImage(16, 4, 2), 16, 4)});
}

// Stores the low byte first: 1000 (0x03E8) becomes 0xE8, 0x03. `v` must lie in 0 to 65535 and `at`
// + 1 inside the vector, as neither is checked.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(ToolInfoCheck, ReportsEveryProblemOfAFaultyFile) {
  // Character 1's record starts at file offset 146: Pattern1Offset, Pattern2Offset,
  // CurrentPatternOffset at 146, 148, 150; reserved bytes at 152, 153 and 186.
  struct Case {
    const char* name;
    // Alters the raw bytes of a fresh 358-byte sample, after it has been built, so a fault reaches
    // the tool exactly as written.
    std::function<void(std::vector<std::uint8_t>&)> change;
    // The problems in the order they are reported; empty means a passing check. File offsets are
    // 310 plus the stored offset: 30 gives 340, and 340 + 24 = 364 exceeds 358. An offset equal to
    // the file's end already lies outside, as 310 does in a 310-byte file. Moving an offset leaves
    // the implied size at 358, so those cases expect no size problem.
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
      {"an offset whose block runs past the end",
       [](auto& b) { Put16(b, 148, 30); },
       {"character 1: the 24-byte block at Pattern2Offset 30 (file offset 340) runs past the end of the file "
        "(358 "
        "bytes)"}},
      // Pattern 2 moved to 12 overlaps pattern 1 (bytes 12..23 are read by both): the
      // display program can read such blocks, and they still add up to the file's size.
      {"blocks that overlap inside the file", [](auto& b) { Put16(b, 148, 12); }, {}},
      {"a current pattern that is neither",
       [](auto& b) { Put16(b, 150, 2000); },
       {"character 1: CurrentPatternOffset 2000 (file offset 2310) lies outside the file (358 bytes)"}},
      {"reserved bytes set, also in an unused record",
       [](auto& b) {
         // Records are 41 bytes long: 152 is 146 + 6 in character 1, and 309 is 146 + 3 * 41 + 40,
         // the last byte of character 4 and of the header. CharNo is 1, so character 4 is unused.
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
    const test::ToolRun text = Info(fs, {"s.zrk"});
    // Problems found by the check give status 1, but the report is still printed in full on
    // standard output.
    EXPECT_EQ(text.status, c.want.empty() ? 0 : 1);
    // Only the end of the report is compared, as its other parts do not matter here. The leading
    // line feed makes sure that "check:" starts a line.
    std::string tail = c.want.empty() ? "\ncheck: no problems\n"
                                      : "\ncheck: " + std::to_string(c.want.size()) +
                                            (c.want.size() == 1 ? " problem\n" : " problems\n");
    for (const std::string& problem : c.want) tail += "  " + problem + "\n";
    // Without this guard a shorter output would wrap the unsigned subtraction below, and substr
    // would throw instead of failing the test with a message.
    ASSERT_GE(text.out.size(), tail.size());
    EXPECT_EQ(text.out.substr(text.out.size() - tail.size()), tail);

    const test::ToolRun json = Info(fs, {"s.zrk", "--json"});
    EXPECT_EQ(json.status, text.status);
    const test::JsonValue d = Parsed(json.out);
    std::vector<std::string> problems;
    for (const test::JsonValue& problem : d["problems"].Array()) problems.push_back(problem.String());
    // Both forms must give the same problem texts in the same order; only the surrounding layout
    // differs.
    EXPECT_EQ(problems, c.want);
  }
}

TEST(ToolInfoCheck, FilesThatAreNoResourceFileAreRefusedInOneLine) {
  std::vector<std::uint8_t> short_file = SampleResource();
  // Cutting at 200 keeps the signature intact, so the length is the only fault.
  short_file.resize(200);
  std::vector<std::uint8_t> wrong_signature = SampleResource();
  // Index 12 is the '8' of "Ver 0.8", which makes the signature read "Ver 0.9" in a file of the
  // right size.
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
  // The empty file is also shorter than the header, yet it must get the signature message, so the
  // order of the two checks shows in the output.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["f.zrk"] = c.bytes;
    const test::ToolRun run = Info(fs, {"f.zrk"});
    EXPECT_EQ(run.status, 1);
    // A refused file produces no partial report, unlike a faulty resource file, whose problems
    // appear on standard output.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.want_err);
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
