// zrktool new: the template's text (ASCII, CR LF, every key with its range and default from
// the key table), the built tool's template compiling once its images exist and passing
// check, its commented defaults changing nothing, and the options' errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/header_layout.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/new_command.h"

namespace zrk {
namespace {

// The lines of `text` without their CR LF ends.
std::vector<std::string> Lines(const std::string& text) {
  // Splits on the CR LF pair only. A CR LF at the very end adds no empty last line: "a\r\nb\r\n"
  // gives "a" and "b", while an empty line in the middle is kept as "".
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    // Without a further CR LF, end is npos, and the count npos - at is still large enough for
    // substr to take the whole rest; the next line then ends the loop.
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// The whole line must be equal, so a changed space or full stop in the template fails the tests
// that use this.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(NewTemplate, AsciiCrLfAndEveryKeyWithItsRangeAndDefault) {
  for (int chars = 1; chars <= kMaxChars; ++chars) {
    SCOPED_TRACE(chars);
    const std::string text = tool::TemplateScript(chars, "my.zrc");
    // Has to stop the test here: for a shorter text, size() - 2 below would wrap round and substr
    // would throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // Control bytes other than CR and LF fail, a tab among them.
      ASSERT_TRUE(c < 0x80 && (c >= 0x20 || c == '\r' || c == '\n')) << "byte " << i;
      if (c == '\n') {
        ASSERT_EQ(text[i - 1], '\r') << "byte " << i;
      }
      if (c == '\r') {
        // For a CR as the last byte, text[i + 1] is the string's terminating null, so the check
        // fails without reading past the end.
        ASSERT_EQ(text[i + 1], '\n') << "byte " << i;
      }
    }
    const std::vector<std::string> lines = Lines(text);
    // Every key of the table is described, under each character for a character key.
    for (const ScriptKey& key : ScriptKeys()) {
      // The key's name is its table text up to the '=', or all of it if there is none.
      std::string name(key.text.substr(0, key.text.find('=')));
      // The file name key stands for eight numbered keys that share one description, so the line
      // looked for starts "; FileName1 to FileName8 (".
      if (key.rule == KeyRule::kFileName) name += "1 to FileName8";
      // A character key is looked for once for each character, with Char1, Char2 and so on before
      // its name; any other key is looked for once, without a prefix.
      for (int c = 1; c <= (key.family == KeyFamily::kCharacter ? chars : 1); ++c) {
        const std::string shown =
            (key.family == KeyFamily::kCharacter ? "Char" + std::to_string(c) : "") + name;
        // The " (" after the name keeps a longer key with the same beginning from matching, and
        // the meaning must stand on the same line as the name.
        const bool described = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
          return line.rfind("; " + shown + " (", 0) == 0 &&
                 line.find(std::string(key.meaning)) != std::string::npos;
        });
        EXPECT_TRUE(described) << shown;
      }
    }
    EXPECT_TRUE(HasLine(lines, "CharNo = " + std::to_string(chars)));
    // Each character takes two file names, so character n ends at FileName(2n): with 3 characters
    // the last is FileName6 = char3b.pck, used as Char3Pattern2.
    EXPECT_TRUE(
        HasLine(lines, "FileName" + std::to_string(2 * chars) + " = char" + std::to_string(chars) + "b.pck"));
    EXPECT_TRUE(
        HasLine(lines, "Char" + std::to_string(chars) + "Pattern2 = FileName" + std::to_string(2 * chars)));
    // The note must appear exactly once, however many characters the template has.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("; (Desiner is the intended spelling.)")),
              1);
  }
  // Ranges from the key table, cut to the field's byte where it is one, and defaults from
  // the field table.
  const std::vector<std::string> lines = Lines(tool::TemplateScript(2, "my.zrc"));
  // Whole lines, compared exactly. They cover the different forms a description takes: required,
  // not given by default, empty by default, kept in one byte, and stored as 255 when larger. The
  // template is made for two characters, so that Char2 lines exist.
  for (const std::string& want : {
           std::string("; Time (1 to 65535; default 180): The global time; a value below 60 is raised to 60 "
                       "with a warning."),
           std::string("; Time = 180"),
           std::string("; Char2DispMinY (0 to 400; default 48): The top line of the display band."),
           std::string("; Char2DispMinY = 48"),
           std::string("; CharNo (1 to 4; required, no default): The number of characters, which every script "
                       "must give."),
           std::string("; Char1Pattern1 (FileName1 to FileName8; required, no default): The character's first "
                       "pattern, which every character up to CharNo needs."),
           // The compile's own default, whatever the field table says.
           std::string("; Char2DispMaxY (0 to 400; default 400): The bottom line of the band, which must be at "
                       "least the height plus 16 lines below the top."),
           std::string("; Char2DispMaxY = 400"),
           std::string(
               "; Char1Move2AddX (-128 to 127, kept in one byte; default -8): Second motion set, x addend."),
           std::string("; Char1Move2AddX = -8"),
           std::string(
               "; Char1Move1TimeAdd (1 to 255, kept in one byte; default 1): First motion set: the addend "
               "of the motion time."),
           std::string(
               "; Char2Per255 (0 to 255, a larger value stored as 255; default 40): A rate out of 255."),
           std::string("; Char1DispY (0 to 32767; not given by default): The start line, inside the band."),
           std::string(
               "; Char1SizeX (1 to 255; not given by default): The width; the probe replaces it with the "
               "larger of the two patterns' widths."),
           std::string(
               "; RetPalet = 0x000,0x00F,0x0F0,0x0FF,0xF00,0xF0F,0xFF0,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,"
               "0xC0C,0xC0C,0xCCC"),
           std::string(
               "; Desiner (up to 16 bytes; empty by default): The designer's name; a longer value is cut."),
           std::string(";   zrktool convert char1a.png char1b.png char2a.png char2b.png --format pck"),
           std::string(";   zrkmake my.zrc"),
       }) {
    EXPECT_TRUE(HasLine(lines, want)) << want;
  }
  // A key whose default no value stores has no line that would set it.
  for (const char* unset : {"Char1DispX", "Char1DispY", "Char1SizeX", "XChangePlane"}) {
    // Looks for "; NAME =", which the description "; NAME (" does not match, so a key may be
    // described and still pass.
    const bool set = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind("; " + std::string(unset) + " =", 0) == 0;
    });
    EXPECT_FALSE(set) << unset;
  }
}

#if defined(ZRKTOOL_PATH)

// Runs a program inside the test's own folder, so the relative names in args and in the scripts
// are found there.
test::RunResult Tool(const test::TempDir& dir, const std::string& program,
                     const std::vector<std::string>& args) {
  test::RunOptions options;
  options.cwd = dir.path();
  // The same fixed value for each run, so that the time of day cannot make two compiles of one
  // test differ when their output is compared byte for byte.
  options.env = {"SOURCE_DATE_EPOCH=7"};
  return test::Run(program, args, options);
}

// Pictures of the template's names, converted as its comments say.
void DrawAndConvert(const test::TempDir& dir, int chars) {
  // One convert run takes all the pictures: the loop adds their names and the format option
  // follows at the end.
  std::vector<std::string> args = {"convert"};
  for (const std::string& image : tool::TemplateImageNames(chars)) {
    // Swaps the last three characters, so char1a.pck is drawn as char1a.png; the image names must
    // end in a three-letter extension.
    const std::string png = image.substr(0, image.size() - 3) + "png";
    std::vector<std::uint8_t> grey(12 * 10);
    // Gives four grey levels, 0, 80, 160 and 240. args grows by one name per picture, which shifts
    // the pattern: the first picture starts 80, 160, 240, 0 and the second 160, 240, 0, 80.
    for (std::size_t i = 0; i < grey.size(); ++i)
      grey[i] = static_cast<std::uint8_t>((i * 37 + args.size()) % 4 * 80);
    dir.Write(png, test::SimplePng(12, 10, test::kPngGray, grey));
    args.push_back(png);
  }
  args.insert(args.end(), {"--format", "pck"});
  const test::RunResult convert = Tool(dir, ZRKTOOL_PATH, args);
  // A fatal failure leaves only this helper; the calling test goes on to its next step.
  ASSERT_EQ(convert.status, 0) << convert.err;
}

// Follows a user's path for each character count: write the template, make its images, check,
// compile, inspect. The steps build on files that earlier ones left in the same folder.
TEST(NewCommand, TemplateCompilesOnceItsImagesExistAndCheckIsClean) {
  for (int chars = 1; chars <= kMaxChars; ++chars) {
    SCOPED_TRACE(chars);
    test::TempDir dir;
    const test::RunResult made =
        Tool(dir, ZRKTOOL_PATH, {"new", "--chars", std::to_string(chars), "-o", "my.zrc"});
    ASSERT_EQ(made.status, 0) << made.err;
    // With -o the command prints nothing at all on success.
    EXPECT_EQ(made.out + made.err, "");
    const std::vector<std::uint8_t> script = dir.Read("my.zrc");
    EXPECT_EQ(std::string(script.begin(), script.end()), tool::TemplateScript(chars, "my.zrc"));
    // Standard output carries the same template, named for a script the comments call my.zrc.
    EXPECT_EQ(Tool(dir, ZRKTOOL_PATH, {"new", "--chars", std::to_string(chars)}).out,
              std::string(script.begin(), script.end()));

    // Must come before the check and the compile, which need the images that the script names.
    DrawAndConvert(dir, chars);
    const test::RunResult check = Tool(dir, ZRKTOOL_PATH, {"check", "my.zrc"});
    EXPECT_EQ(check.status, 0) << check.out;
    // The leading line break anchors the 0, so that "10 errors" cannot match; what follows the
    // second comma is left open.
    EXPECT_NE(check.out.find("\n0 errors, 0 warnings, "), std::string::npos) << check.out;
    const test::RunResult make = Tool(dir, ZRKMAKE_PATH, {"my.zrc"});
    ASSERT_EQ(make.status, 0) << make.out;
    const test::RunResult info = Tool(dir, ZRKTOOL_PATH, {"info", "my.zrk"});
    EXPECT_EQ(info.status, 0) << info.out;

    // Every commented key line holds the key's default: removing the ';' of them all gives
    // the same resource file.
    std::string uncommented;
    for (const std::string& line : Lines(std::string(script.begin(), script.end()))) {
      // A key line has its first space after the "; " exactly where " = " begins. "; Time = 180"
      // has both at index 6 and counts; "; a b = c" has them at 3 and 5 and stays a comment.
      const bool key_line = line.rfind("; ", 0) == 0 && line.find(" = ") != std::string::npos &&
                            line.find(' ', 2) == line.find(" = ");
      // Puts back the CR LF that Lines removed; lines that are not commented keys pass unchanged.
      uncommented += (key_line ? line.substr(2) : line) + "\r\n";
    }
    // Proves that at least one line was uncommented; otherwise the comparison of the two resource
    // files would show nothing.
    ASSERT_NE(uncommented, std::string(script.begin(), script.end()));
    // A second script name, so that its output all.zrk stands beside my.zrk instead of replacing
    // it.
    dir.Write("all.zrc", uncommented);
    const test::RunResult all = Tool(dir, ZRKMAKE_PATH, {"all.zrc"});
    ASSERT_EQ(all.status, 0) << all.out;
    EXPECT_EQ(dir.Read("all.zrk"), dir.Read("my.zrk"));
  }
}

// A wrong command line gives status 2 and a hint at --help; a refused overwrite gives status 1.
TEST(NewCommand, OptionErrorsAndAnExistingFile) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Takes the numbers just outside 1..4, a word in the --chars=VALUE form, a stray file name, and
  // an output that already exists.
  const std::vector<Case> cases = {
      {{"new", "--chars", "0"},
       2,
       "zrktool new: --chars '0': must be a whole number 1..4 (see zrktool new --help)\n"},
      {{"new", "--chars", "5"},
       2,
       "zrktool new: --chars '5': must be a whole number 1..4 (see zrktool new --help)\n"},
      {{"new", "--chars=two"},
       2,
       "zrktool new: --chars 'two': must be a whole number 1..4 (see zrktool new --help)\n"},
      {{"new", "my.zrc"},
       2,
       "zrktool new: expects no file names (the script goes to standard output or -o FILE) (see zrktool new "
       "--help)\n"},
      {{"new", "-o", "old.zrc"},
       1,
       "zrktool new: old.zrc: exists and is kept (give --force to replace it)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    test::TempDir dir;
    // Present in every case, so that the checks below show both that no file was added and that
    // this one kept its bytes.
    dir.Write("old.zrc", std::string("CharNo=1\n"));
    const test::RunResult r = Tool(dir, ZRKTOOL_PATH, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"old.zrc"});
    EXPECT_EQ(dir.Read("old.zrc"), test::Bytes("CharNo=1\n"));
  }
  test::TempDir dir;
  dir.Write("old.zrc", std::string("CharNo=1\n"));
  const test::RunResult forced = Tool(dir, ZRKTOOL_PATH, {"new", "-o", "old.zrc", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  // Without --chars the template is for one character, and its text carries the name given to -o,
  // here old.zrc.
  EXPECT_EQ(dir.Read("old.zrc"), test::Bytes(tool::TemplateScript(1, "old.zrc")));
}

#endif  // ZRKTOOL_PATH

}  // namespace
}  // namespace zrk
