// The bash completion of zrktool (completion/zrktool.bash), run in bash as the shell runs it
// for a command line: the commands, the options and their values, and file names by kind.
// The commands and options it offers must be those that zrktool's help texts list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk {
namespace {

// Absolute, so the bash that SetUp looks for is the same one that Complete starts, whatever the
// PATH holds.
const char kBash[] = "/bin/bash";

// The script is taken from the source tree, so the tests need no install first.
std::string CompletionScript() {
  return (std::filesystem::path(ZRK_SOURCE_DIR) / "completion/zrktool.bash").string();
}

// Splits at newlines and drops them. Empty lines inside the text are kept, which ListedAfter needs
// to see where a section ends; a final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The candidates that the completion offers for `words`, the last of which is the word being
// completed (empty for a new word), sorted.
std::vector<std::string> Complete(const std::vector<std::string>& words, const std::filesystem::path& cwd) {
  // After "-c" and its command string, bash takes the next argument as $0 ("bash") and the one
  // after as $1, the script. The shift then leaves just the words, so `words` must hold at least
  // one. The index of the last is set as COMP_CWORD: {"zrktool", "info", ""} gives 3 - 1 = 2. The
  // function is called directly, so what comes back is COMPREPLY itself, before readline would
  // filter or quote it.
  std::vector<std::string> args = {
      "-c",
      "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _zrktool; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"",
      "bash", CompletionScript()};
  // Each word is an argument of its own, so an empty last word or one with special characters
  // needs no quoting.
  args.insert(args.end(), words.begin(), words.end());
  test::RunOptions options;
  // Relative file names are completed against the working folder.
  options.cwd = cwd;
  test::RunResult r = test::Run(kBash, args, options);
  EXPECT_EQ(r.status, 0) << r.err;
  // The exit status is that of the final printf, so an error while sourcing the script or in the
  // function may show only here.
  EXPECT_EQ(r.err, "");
  std::vector<std::string> got;
  for (const std::string& line : Lines(r.out)) {
    // With no candidates, printf still prints its format once, as an empty line. Dropping it makes
    // "nothing offered" an empty vector.
    if (!line.empty()) got.push_back(line);
  }
  // Byte order: capitals come before small letters ("B.ZRK" before "a.zrk") and "--help" before
  // "-o". Duplicates stay.
  std::sort(got.begin(), got.end());
  return got;
}

class Completion : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running.
  void SetUp() override {
    if (!std::filesystem::exists(kBash)) GTEST_SKIP() << "no " << kBash;
    // The files are empty, as they are there for their names. Some extensions are in capitals, so
    // the completion has to match kinds without regard to case. notes.txt belongs to no kind and
    // is expected only where any file will do.
    for (const char* name : {"a.zrk", "B.ZRK", "pic.png", "fish.pck", "Ghost.MAG", "star.i_g", "notes.txt", "demo.zrc", "demo.d", "d.FDI"}) {
      dir_.Write(name, std::string());
    }
    // A folder is expected beside the files of the wanted kind, since the file may lie below it,
    // and alone where a folder itself is wanted.
    std::filesystem::create_directory(dir_.path() / "sub");
  }
  std::vector<std::string> Run(const std::vector<std::string>& words) { return Complete(words, dir_.path()); }
  test::TempDir dir_;
};

using Words = std::vector<std::string>;

// Each row gives a command line and the exact list expected for it. A file added in SetUp changes
// the rows of its kind and the row where disk puts any file.
TEST_F(Completion, OffersCommandsOptionsValuesAndFilesByKind) {
  struct Case {
    const char* name;
    Words words;
    // Must be written in the byte order that Complete sorts to, since vectors compare element by
    // element; {} means that nothing may be offered.
    Words want;
  };
  const Case cases[] = {
      {"commands",
       {"zrktool", ""},
       {"--help", "--version", "check", "convert", "deps", "diff", "disk", "info", "new", "palette", "render", "show", "unpack"}},
      {"command prefix", {"zrktool", "re"}, {"render"}},
      {"info takes resource files", {"zrktool", "info", ""}, {"B.ZRK", "a.zrk", "sub"}},
      {"info options", {"zrktool", "info", "a.zrk", "--"}, {"--help", "--json", "--lang"}},
      {"render options", {"zrktool", "render", "a.zrk", "-"}, {"--help", "--lang", "--palette", "--scale", "--screen", "-o"}},
      {"render output is a PNG", {"zrktool", "render", "a.zrk", "-o", ""}, {"pic.png", "sub"}},
      {"palette names and sources",
       {"zrktool", "render", "a.zrk", "--palette", ""},
       {"Ghost.MAG", "demo.zrc", "pic.png", "ret", "set", "sub"}},
      {"scale values",
       {"zrktool", "render", "a.zrk", "--scale", ""},
       {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {"show takes the three image kinds",
       {"zrktool", "show", ""},
       {"Ghost.MAG", "fish.pck", "star.i_g", "sub"}},
      {"show image prefix", {"zrktool", "show", "f"}, {"fish.pck"}},
      {"no file after the last", {"zrktool", "show", "fish.pck", "-o", "x.png", ""}, {}},
      {"convert reads a PNG", {"zrktool", "convert", ""}, {"pic.png", "sub"}},
      // The second name is an output image, or the next picture of a set.
      {"convert writes an image",
       {"zrktool", "convert", "pic.png", ""},
       {"Ghost.MAG", "fish.pck", "pic.png", "star.i_g", "sub"}},
      {"option values are skipped",
       {"zrktool", "convert", "--x1", "3", "pic.png", ""},
       {"Ghost.MAG", "fish.pck", "pic.png", "star.i_g", "sub"}},
      {"a set goes on with pictures",
       {"zrktool", "convert", "pic.png", "pic.png", "--format", "pck", ""},
       {"pic.png", "sub"}},
      {"a palette from a script, a MAG or a PNG",
       {"zrktool", "convert", "pic.png", "--palette", ""},
       {"Ghost.MAG", "demo.zrc", "pic.png", "sub"}},
      {"into a set's script", {"zrktool", "convert", "pic.png", "--into", ""}, {"demo.zrc", "sub"}},
      {"dithering kinds", {"zrktool", "convert", "pic.png", "--dither", "b"}, {"bayer2", "bayer4", "bayer8"}},
      {"numbers are not guessed", {"zrktool", "show", "fish.pck", "--width", ""}, {}},
      {"unpack writes into a folder", {"zrktool", "unpack", "a.zrk", "-o", ""}, {"sub"}},
      {"unpack formats", {"zrktool", "unpack", "a.zrk", "--format", ""}, {"i_g", "mag", "pck"}},
      {"new writes a script", {"zrktool", "new", "-o", ""}, {"demo.zrc", "sub"}},
      {"new counts characters", {"zrktool", "new", "--chars", ""}, {"1", "2", "3", "4"}},
      {"new takes no file", {"zrktool", "new", ""}, {}},
      {"diff takes two resource files", {"zrktool", "diff", "a.zrk", ""}, {"B.ZRK", "a.zrk", "sub"}},
      {"and no third", {"zrktool", "diff", "a.zrk", "B.ZRK", ""}, {}},
      {"deps reads a script", {"zrktool", "deps", ""}, {"demo.zrc", "sub"}},
      {"deps options", {"zrktool", "deps", "demo.zrc", "-"}, {"--help", "--lang", "--prefix", "--target", "-o"}},
      {"deps prefix is a folder", {"zrktool", "deps", "demo.zrc", "--prefix", ""}, {"sub"}},
      {"deps writes a depfile", {"zrktool", "deps", "demo.zrc", "-o", ""}, {"demo.d", "sub"}},
      {"deps names a resource file", {"zrktool", "deps", "demo.zrc", "--target", ""}, {"B.ZRK", "a.zrk", "sub"}},
      {"and one script only", {"zrktool", "deps", "-o", "x.d", "demo.zrc", ""}, {}},
      {"check takes a script", {"zrktool", "check", ""}, {"demo.zrc", "sub"}},
      {"check forms", {"zrktool", "check", "demo.zrc", "--format", ""}, {"gnu", "json", "text"}},
      {"check options", {"zrktool", "check", "demo.zrc", "-"}, {"--format", "--help", "--lang"}},
      {"languages", {"zrktool", "check", "demo.zrc", "--lang", ""}, {"en", "ja"}},
      {"check takes one script", {"zrktool", "check", "demo.zrc", ""}, {}},
      {"disk actions", {"zrktool", "disk", ""}, {"check", "get", "ls", "mkdir", "new", "put", "rm"}},
      {"disk images", {"zrktool", "disk", "put", ""}, {"d.FDI", "sub"}},
      {"disk puts any file", {"zrktool", "disk", "put", "d.FDI", ""}, {"B.ZRK", "Ghost.MAG", "a.zrk", "d.FDI", "demo.d", "demo.zrc", "fish.pck", "notes.txt", "pic.png", "star.i_g", "sub"}},
      {"disk formats", {"zrktool", "disk", "new", "--format", ""}, {"d88", "fdi", "hdi", "hdm", "nhd"}},
      {"unknown command", {"zrktool", "frobnicate", ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.words), c.want);
  }
}

#ifdef ZRKTOOL_PATH
// The first word of each line of `help` that follows the line `heading` and starts with two
// spaces, up to the next empty line.
std::set<std::string> ListedAfter(const std::string& help, const std::string& heading) {
  // A set, so the order of the help text does not matter to the comparison.
  std::set<std::string> words;
  bool in = false;
  for (const std::string& line : Lines(help)) {
    if (line == heading) {
      in = true;
    } else if (line.empty()) {
      in = false;
    } else if (in && line.rfind("  ", 0) == 0 && line[2] != ' ') {
      // For "  info  text" the next space is at 6, so 6 - 2 = 4 characters are taken: "info". If
      // no space follows, the count is huge and substr stops at the line's end.
      words.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return words;
}

// A failed run is reported without stopping, since the fatal ASSERT macros cannot be used in a
// function that returns a value.
std::string HelpOf(const std::vector<std::string>& args) {
  test::RunResult r = test::Run(ZRKTOOL_PATH, args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The sets must be equal, so both an entry missing from the completion and one that the help no
// longer lists fail.
TEST_F(Completion, OffersWhatTheHelpTextsList) {
  std::set<std::string> commands = ListedAfter(HelpOf({"--help"}), "Commands:");
  // With no commands found, as after a change of the heading, the loop below would check nothing.
  ASSERT_FALSE(commands.empty());
  std::vector<std::string> offered = Run({"zrktool", ""});
  std::set<std::string> offered_commands;
  for (const std::string& w : offered) {
    // An empty word also brings up the main options, such as --version. Reading w[0] is fine
    // because Complete drops empty candidates.
    if (w[0] != '-') offered_commands.insert(w);
  }
  EXPECT_EQ(offered_commands, commands);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    std::set<std::string> options = ListedAfter(HelpOf({command, "--help"}), "Options:");
    // Adding these changes nothing where the command's own help already lists them.
    options.insert("--help");
    options.insert("--lang");  // every command's, as the main help says
    // A single dash asks for short and long options alike; "--" would leave out "-o".
    const std::vector<std::string> got = Run({"zrktool", command, "-"});
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), options);
  }
}
#endif

}  // namespace
}  // namespace zrk
