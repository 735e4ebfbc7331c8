// The built zrktool: exit statuses, one-line errors on the error stream, no output file
// left behind on any failure, and the path from a picture through convert, zrkmake and
// render back to the picture's colours.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"
#include "tools/tool_test_support.h"

namespace zrk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs the built program with the test's folder as its working directory, so the bare names in the
// cases resolve there and come back in the error lines as they were given. The default of -1 is
// handed on as the size limit; the refused-write test is the one that passes a real limit.
test::RunResult Zrktool(const test::TempDir& dir, const std::vector<std::string>& args,
                        long long size_limit = -1) {
  test::RunOptions options;
  options.cwd = dir.path();
  options.file_size_limit = size_limit;
  return test::Run(ZRKTOOL_PATH, args, options);
}

// Reads a file of the source tree byte for byte. One that cannot be opened gives an empty result
// and no error here, so a wrong path shows up only later, as a complaint about the file made from
// it.
Bytes ReadSource(const std::string& relative) {
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder with one file of each kind the cases need.
class ZrktoolCli : public ::testing::Test {
 protected:
  // Runs anew before each TEST_F, so no case sees what another has written.
  void SetUp() override {
    dir_.Write("demo.zrk", ReadSource("tests/e2e/data/demo.zrk"));
    // A grey picture carries no palette, which also makes this file the refused argument of
    // --palette below.
    dir_.Write("p.png", test::SimplePng(3, 1, test::kPngGray, {0, 100, 200}));
    Bytes levels;
    // Nine different greys, 0 to 160 in steps of 20.
    for (int i = 0; i < 9; ++i) levels.push_back(static_cast<std::uint8_t>(i * 20));
    dir_.Write("many.png", test::SimplePng(9, 1, test::kPngGray, levels));
    // 300 x 2 samples, all zero: only the width is over the limit of 255.
    dir_.Write("big.png", test::SimplePng(300, 2, test::kPngGray, Bytes(600)));
    dir_.Write("not.png", std::string("just text\n"));
    dir_.Write("x.i_g", std::string("not an IG header and then some"));
    // Differs from the signature that show expects in one character, the 1 where "MAKI02" has a 2.
    dir_.Write("bad.mag", std::string("MAKI01  an older signature\x1A"));
    // These eight bytes must pass the signature check, or show would stop there and the size check
    // would not be reached. The size follows as text.
    Bytes wide = test::FromHex("FD 42 52 47 20 20 20 20");
    for (char c : std::string("300 2   ")) wide.push_back(static_cast<std::uint8_t>(c));
    // resize fills with zeros: 8 signature bytes, 8 of size text and 228 of data make 244 bytes.
    wide.resize(wide.size() + 3 * 2 * 38);
    dir_.Write("wide.i_g", wide);
    std::filesystem::create_directory(dir_.path() / "sub");
#if !defined(_WIN32)
    // show picks the format by the name's ending, so the endless device needs a name that ends in
    // .pck.
    std::filesystem::create_symlink("/dev/zero", dir_.path() / "zero.pck");
#endif
    // Must stay last: the tests compare later listings with this one, and a file added after it
    // would count as left behind.
    before_ = dir_.List();
  }

  test::TempDir dir_;
  std::vector<std::string> before_;
};

// The whole error line is compared, system message included, so a change of wording in the tool
// has to be repeated here. Status 1 stands for input or output that fails; wrong usage gives 2.
TEST_F(ZrktoolCli, BadInputGivesOneLineStatusOneAndNoOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string want_err;
  } cases[] = {
      {{"info", "none.zrk"}, "zrktool info: cannot open none.zrk: No such file or directory\n"},
      {{"info", "p.png"},
       "zrktool info: p.png: not a resource file: it does not begin with \"ZRK   Ver 0.8 \"\n"},
      {{"render", "none.zrk", "-o", "o.png"},
       "zrktool render: cannot open none.zrk: No such file or directory\n"},
      {{"render", "demo.zrk", "-o", "no/such/o.png"},
       "zrktool render: cannot write no/such/o.png: No such file or directory (nothing was written)\n"},
      {{"render", "demo.zrk", "-o", "sub"},
       "zrktool render: cannot write sub: Is a directory (nothing was written)\n"},
      {{"show", "none.pck", "-o", "o.png"},
       "zrktool show: cannot open none.pck: No such file or directory\n"},
      {{"show", "p.png", "-o", "o.png"},
       "zrktool show: p.png: not an IG, PCK or MAG image: the name must end in .i_g, .pck or .mag\n"},
      {{"show", "x.i_g", "-o", "o.png"},
       "zrktool show: x.i_g: not an IG image: its first 8 bytes are not the IG signature\n"},
      {{"show", "bad.mag", "-o", "o.png"},
       "zrktool show: bad.mag: not a MAG image: it does not begin with \"MAKI02  \"\n"},
      {{"show", "wide.i_g", "-o", "o.png"},
       "zrktool show: wide.i_g: the image is 300 x 2 pixels; the limit is 255 x 255\n"},
      {{"convert", "none.png", "o.pck"},
       "zrktool convert: cannot open none.png: No such file or directory\n"},
      {{"convert", "not.png", "o.mag"}, "zrktool convert: not.png: not a PNG file\n"},
      {{"convert", "many.png", "o.pck", "--palette", "p.png"},
       "zrktool convert: p.png: not a palette PNG: a grey or RGB picture has no palette to take\n"},
      {{"convert", "big.png", "o.i_g"},
       "zrktool convert: big.png: the image is 300 x 2 pixels; the limit is 255 x 255\n"},
      {{"convert", "p.png", "no/such/o.mag"},
       "zrktool convert: cannot write no/such/o.mag: No such file or directory (nothing was written)\n"},
#if !defined(_WIN32)  // Windows has no endless device (its device names are refused)
      // Endless inputs are read only as far as their format goes.
      {{"info", "/dev/zero"},
       "zrktool info: /dev/zero: not a resource file: it does not begin with \"ZRK   Ver 0.8 \"\n"},
      {{"render", "/dev/zero", "-o", "o.png"},
       "zrktool render: /dev/zero: not a resource file: it does not begin with \"ZRK   Ver 0.8 \"\n"},
      {{"show", "zero.pck", "-o", "o.png"}, "zrktool show: zero.pck: the image is 0 x 0 pixels: nothing to show\n"},
      {{"convert", "/dev/zero", "o.pck"}, "zrktool convert: /dev/zero: not a PNG file\n"},
#endif
      // A folder is no file.
      {{"info", "sub"}, "zrktool info: cannot open sub: Is a directory\n"},
      {{"convert", "sub", "o.pck"}, "zrktool convert: cannot open sub: Is a directory\n"},
  };
  for (const Case& c : cases) {
    // Reads two arguments, so a case added to this table needs at least two.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const test::RunResult r = Zrktool(dir_, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.out, "");
    // Checked after each run, so the trace names the command that left a file. The cases share one
    // folder, so a leftover also fails the cases after it.
    EXPECT_EQ(dir_.List(), before_);
  }
}

TEST_F(ZrktoolCli, RefusedWriteLeavesTheOldFileAndNoTemporaryFile) {
  if (!test::kCanLimitFileSize) GTEST_SKIP() << "this system cannot limit the size of a process's files";
  // Random pixels give compression little to work with, which keeps the converted file above the
  // 200-byte limit.
  IndexedImage busy = test::RandomImage(100, 100, 5);
  dir_.Write("busy.png", test::PalettePng(busy, 16));
  // The targets exist beforehand, so the test can tell an untouched file from one that was
  // truncated, replaced or removed.
  dir_.Write("old.png", std::string("old"));
  dir_.Write("old.mag", std::string("old"));
  // before_ lacks the three files just written, so this test needs a listing of its own.
  const std::vector<std::string> listed = dir_.List();
  // The outputs are larger than 200 bytes (and the error lines shorter): the file size
  // limit makes the write fail part way.
  const std::vector<std::vector<std::string>> cases = {{"render", "demo.zrk", "-o", "old.png"},
                                                       {"convert", "busy.png", "old.mag"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    const test::RunResult r = Zrktool(dir_, args, 200);
    EXPECT_EQ(r.status, 1);
    // args.back() is the output name in both command forms, after -o for render and as the second
    // name for convert.
    EXPECT_EQ(r.err,
              "zrktool " + args[0] + ": cannot write " + args.back() +
                  ": File too large (nothing was written)\n");
    EXPECT_EQ(dir_.List(), listed);
  }
  // The old contents must survive too; opening the target for writing before the new data is
  // complete would empty it.
  EXPECT_EQ(dir_.Read("old.png"), test::Bytes("old"));
  EXPECT_EQ(dir_.Read("old.mag"), test::Bytes("old"));
}

TEST_F(ZrktoolCli, BadUsageGivesOneLineAndStatusTwo) {
  // x.pck is not in the folder, so status 2 rather than 1 shows that the options are judged before
  // the image is opened. Width 0 and height 256 lie just outside 1 to 255.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"info"},
      {"info", "demo.zrk", "demo.zrk"},
      {"info", "--bogus", "demo.zrk"},
      {"info", "--json=yes", "demo.zrk"},
      {"render", "demo.zrk"},
      {"render", "demo.zrk", "-o"},
      {"render", "demo.zrk", "-o", "a.png", "-o", "b.png"},
      {"render", "demo.zrk", "-o", "a.png", "--scale", "9"},
      {"show", "x.pck", "-o", "a.png", "--width", "0"},
      {"show", "x.pck", "-o", "a.png", "--height", "256"},
      {"convert", "p.png"},
      {"convert", "p.png", "o.bmp"},
      {"convert", "p.png", "o.mag", "--x1", "-1"},
  };
  for (const auto& args : cases) {
    std::string joined;
    // Joined in a loop because the first case has no arguments, where args[0] would be out of
    // range.
    for (const std::string& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    const test::RunResult r = Zrktool(dir_, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // With exactly one newline in the text, the search below can match only at the end of that
    // single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    EXPECT_NE(r.err.find("--help)\n"), std::string::npos) << r.err;
    EXPECT_EQ(dir_.List(), before_);
  }
}

TEST_F(ZrktoolCli, HelpGoesToStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"--help"}, "Usage: zrktool COMMAND [ARGUMENTS]\n"},
      {{"help"}, "Usage: zrktool COMMAND [ARGUMENTS]\n"},
      {{"info", "--help"}, "Usage: zrktool info FILE.zrk [--json]\n"},
      {{"render", "-h"}, "Usage: zrktool render FILE.zrk [--screen] -o OUT.png [--palette set|ret|SOURCE] [--scale N]\n"},
      {{"unpack", "--help"}, "Usage: zrktool unpack FILE.zrk -o DIR [--format i_g|pck|mag] [--utf8] [--force]\n"},
      {{"diff", "-h"}, "Usage: zrktool diff A.zrk B.zrk [--json]\n"},
      {{"show", "--help"}, "Usage: zrktool show IMAGE.{i_g,pck,mag} -o OUT.png [--width W] [--height H] [--palette SOURCE]\n"},
      {{"convert", "x", "--help"}, "Usage: zrktool convert A.png [B.png ...] --format pck|i_g|mag [-o DIR] [OPTIONS]\n"},
      {{"palette", "-h"}, "Usage: zrktool palette SOURCE [-o SWATCH.png]\n"},
      {{"new", "--help"}, "Usage: zrktool new [-o FILE.zrc] [--force] [--chars N]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const test::RunResult r = Zrktool(dir_, c.args);
    EXPECT_EQ(r.status, 0);
    // The + 1 keeps the newline. Output without one makes npos + 1 wrap to 0, so an empty string
    // is compared and the check fails without an exception.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.first_line);
    EXPECT_EQ(r.err, "");
  }
}

// Each step feeds the next through files in one folder, so the steps that later ones build on use
// ASSERT and stop the test at the first failure.
TEST(ZrktoolWorkflow, PictureConvertedCompiledAndRenderedKeepsItsColours) {
  // Four colours whose components are multiples of 17, so that four bits hold them exactly.
  const std::uint8_t colours[4][3] = {{0, 0, 0}, {255, 136, 17}, {34, 221, 102}, {170, 170, 255}};
  Bytes rgb;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      // The border takes colour 0 and the inside cycles through 1 to 3, so all four are used. At x
      // = 4, y = 2: 1 + (4 / 3 + 2) % 3 = 1, which is 255, 136, 17.
      const int k = (x == 0 || y == 0 || x == 19 || y == 9) ? 0 : 1 + (x / 3 + y) % 3;
      rgb.insert(rgb.end(), colours[k], colours[k] + 3);
    }
  }
  test::TempDir dir;
  dir.Write("pic.png", test::SimplePng(20, 10, test::kPngRgb, rgb));
  const test::RunResult convert = Zrktool(dir, {"convert", "pic.png", "pic.pck"});
  ASSERT_EQ(convert.status, 0) << convert.err;
  // convert prints its palette as a script line, which is pasted into the script below and taken
  // apart again after that; 9 is the length of "SetPalet=".
  ASSERT_EQ(convert.out.substr(0, 9), "SetPalet=");
  dir.Write("s.zrc", "CharNo=1\nFileName1=pic.pck\nChar1Pattern1=FileName1\n" + convert.out);
  test::RunOptions options;
  options.cwd = dir.path();
  // A fixed time keeps the compiled file independent of the clock.
  options.env = {"SOURCE_DATE_EPOCH=1"};
  const test::RunResult make = test::Run(ZRKMAKE_PATH, {"s.zrc"}, options);
  ASSERT_EQ(make.status, 0) << make.out;

  const test::RunResult info = Zrktool(dir, {"info", "s.zrk"});
  EXPECT_EQ(info.status, 0);
  // Drops the 9 characters of the key and the final newline, 10 in all: "SetPalet=1,2\n" leaves
  // "1,2", and then "1 2", since info separates the values with blanks.
  std::string words = convert.out.substr(9, convert.out.size() - 10);
  std::replace(words.begin(), words.end(), ',', ' ');
  EXPECT_NE(info.out.find("\nSetPalet    " + words + "\n"), std::string::npos) << info.out;

  ASSERT_EQ(Zrktool(dir, {"render", "s.zrk", "-o", "s.png"}).status, 0);
  const test::RgbPixels sheet = test::DecodeRgb(dir.Read("s.png"));
  // One column of edge, then two cells of 20 pixels and a separator: 43. It is an ASSERT because
  // the loop reads columns up to 1 + 21 + 19 = 41.
  ASSERT_EQ(sheet.width, 1 + 2 * 21);
  // Counting gives one failure with a total in place of up to 400 separate messages.
  std::size_t differ = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const std::uint8_t* want = rgb.data() + 3 * (y * 20 + x);
      // Packs red, green and blue from the high byte down, to match At: 255, 136, 17 becomes
      // 0xFF8811.
      const std::uint32_t packed = (std::uint32_t{want[0]} << 16) | (std::uint32_t{want[1]} << 8) | want[2];
      differ += sheet.At(1 + x, 1 + y) != packed;
      differ += sheet.At(1 + 21 + x, 1 + y) != packed;  // the second pattern is the same file
    }
  }
  EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace zrk

#endif  // ZRKTOOL_PATH
