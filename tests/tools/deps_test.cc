// zrktool deps in process: the names a compile opens, the depfile's whole text, the escapes
// that make and ninja both read back, and the names that neither can take.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/memory_file_system.h"
#include "zrktool/cli/zrktool.h"
#include "zrktool/commands/deps_command.h"

namespace zrk::tool {
namespace {

// Copies the characters byte for byte with no terminating zero, so a stored file has exactly the
// length of the string.
std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Reads in binary so that image bytes arrive unchanged. The path starts at ZRK_SOURCE_DIR, so the
// folder the test is run from does not matter. A file that cannot be opened gives an empty vector,
// not an error.
std::vector<std::uint8_t> ReadSource(const std::string& relative) {
  std::ifstream in(std::string(ZRK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DepsEscape, NamesAsMakeAndNinjaReadThem) {
  struct Case {
    std::string name;
    std::string escaped;  // "" when refused
    // Compared for refused names only; an accepted row leaves it empty.
    std::string why;
  };
  const std::vector<Case> cases = {
      {"fish1.pck", "fish1.pck", ""},
      {"sub/dir/a-b_c+d,e.mag", "sub/dir/a-b_c+d,e.mag", ""},
      {"a b.mag", "a\\ b.mag", ""},
      {"a  b.mag", "a\\ \\ b.mag", ""},
      {"x\\ y.mag", "x\\\\\\ y.mag", ""},
      {"c#d.mag", "c\\#d.mag", ""},
      {"C:/img/g.mag", "C\\:/img/g.mag", ""},
      {"e$f.mag", "e$$f.mag", ""},
      {"q\\r.mag", "q\\r.mag", ""},
      {"fish(1).pck", "fish(1).pck", ""},
      {"w].mag~", "w].mag~", ""},
      // CP932 text, whose second byte may be a backslash.
      {"\x95\x5C.mag", "\x95\x5C.mag", ""},
      {"", "", "it is empty"},
      {"~root/a.mag", "", "make reads a leading '~' as a home folder"},
      {"a.mag\\", "", "a backslash at its end joins it to what follows"},
      {"x\\#y.mag", "", "make and ninja read a backslash before '#' or ':' differently"},
      {"\x95\x5C:.mag", "", "make and ninja read a backslash before '#' or ':' differently"},
      {"lib(a.mag)", "", "make reads NAME(MEMBER) as a member of an archive"},
      {"a\tb.mag", "", "it holds a control character"},
      {"a\nb.mag", "", "it holds a control character"},
      {"s;t.mag", "", "make or ninja reads ';' in a name as something else"},
      {"m|n.mag", "", "make or ninja reads '|' in a name as something else"},
      {"k=l.mag", "", "make or ninja reads '=' in a name as something else"},
      {"i%j.mag", "", "make or ninja reads '%' in a name as something else"},
      {"o*p.mag", "", "make or ninja reads '*' in a name as something else"},
      {"u?v.mag", "", "make or ninja reads '?' in a name as something else"},
      {"w[x].mag", "", "make or ninja reads '[' in a name as something else"},
      {"it's.mag", "", "make or ninja reads ''' in a name as something else"},
      {"x&y.mag", "", "make or ninja reads '&' in a name as something else"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const std::optional<std::string> escaped = EscapeDepfileName(c.name, why);
    if (c.escaped.empty()) {
      EXPECT_FALSE(escaped.has_value());
      EXPECT_EQ(why, c.why);
    } else {
      // On an unexpected refusal the reason takes the place of the name, so the failure message
      // shows why it was refused.
      EXPECT_EQ(escaped.value_or("(refused: " + why + ")"), c.escaped);
    }
  }
}

// A script with a palette taken from a MAG file, a file named twice, an unused file and one
// missing from the folder.
class DepsRun : public ::testing::Test {
 protected:
  // ghost1.mag is a real image because its palette is read, while the others can hold any bytes.
  // The script lies in sets/ but the images lie at the root, which checks that image names are
  // taken from the current folder and not from the script's.
  void SetUp() override {
    fs_.files["ghost1.mag"] = ReadSource("examples/ghost1.mag");
    fs_.files["a.pck"] = Text("any bytes: the command reads no image");
    fs_.files["b b.i_g"] = Text("any");
    fs_.files["sets/night.zrc"] = Text(
        "CharNo=1\n"
        "FileName1 = a.pck   ; blanks and comments go, as the compile drops them\n"
        "FileName2=b b.i_g\n"
        "FileName3=a.pck\n"
        "FileName4=gone.mag\n"
        "Char1Pattern1=FileName1\n"
        "SetPalet=ghost1.mag\n");
  }

  // Puts the subcommand's name before the arguments and returns the exit status. Output gathers in
  // console_, so a test that calls this more than once resets console_ in between.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"deps"};
    all.insert(all.end(), args.begin(), args.end());
    return RunZrktool(all, fs_, console_);
  }

  MemoryFileSystem fs_;
  // Holds what the command prints, with out and err apart; googletest builds a new fixture for
  // each test, so this and fs_ start fresh every time.
  BufferConsole console_;
};

TEST_F(DepsRun, TheFilesTheCompileOpensInOrder) {
  BufferConsole compiler;
  const auto inputs = CompileInputs("sets/night.zrc", fs_, compiler);
  // The palette comes right after the script although SetPalet is the script's last line. The
  // images follow in FileName order, a.pck once although FileName1 and FileName3 both name it, and
  // gone.mag is listed although it does not exist.
  ASSERT_TRUE(inputs.has_value()) << compiler.out;
  // The blank inside "b b.i_g" is stripped by the reader, as the compile strips it.
  EXPECT_EQ(*inputs, (std::vector<std::string>{"sets/night.zrc", "ghost1.mag", "a.pck", "bb.i_g", "gone.mag"}));
  EXPECT_EQ(compiler.out, "");
}

TEST_F(DepsRun, WritesTheWholeDepfile) {
  // SetUp stores this image only under its name with the blank. Adding the stripped name leaves
  // gone.mag as the one missing input, and so the one warning.
  fs_.files["bb.i_g"] = Text("any");
  ASSERT_EQ(Run({"sets/night.zrc"}), 0) << console_.err;
  // Each input but the script also gets a rule with no prerequisites and no recipe. With it make
  // treats a deleted image as changed and goes on, where it would otherwise stop for want of a
  // rule to make it.
  EXPECT_EQ(console_.out,
            "sets/night.zrk: sets/night.zrc \\\n"
            "  ghost1.mag \\\n"
            "  a.pck \\\n"
            "  bb.i_g \\\n"
            "  gone.mag\n"
            "\n"
            "ghost1.mag:\n"
            "\n"
            "a.pck:\n"
            "\n"
            "bb.i_g:\n"
            "\n"
            "gone.mag:\n");
  // A missing image is only a warning: the status above is 0 and the depfile still lists it.
  EXPECT_EQ(console_.err,
            "zrktool deps: gone.mag: not in the current folder, where zrkmake looks for images (the "
            "compile will fail until it is there)\n");
}

TEST_F(DepsRun, TargetAndOutputFile) {
  fs_.files["s.zrc"] = Text("CharNo=1\nFileName1=a b.pck\n");
  // The target comes from the command line and keeps its blank, which is escaped. The image name
  // comes from the script, where the reader strips the blank, so "a b.pck" becomes ab.pck.
  ASSERT_EQ(Run({"s.zrc", "--target", "out/my set.zrk", "-o", "s.d"}), 0) << console_.err;
  EXPECT_EQ(console_.out, "");
  const std::vector<std::uint8_t>& d = fs_.files["s.d"];
  EXPECT_EQ(std::string(d.begin(), d.end()), "out/my\\ set.zrk: s.zrc \\\n  ab.pck\n\nab.pck:\n");
}

TEST_F(DepsRun, APrefixGoesBeforeEveryRelativeName) {
  // One relative name, one absolute and one with a drive letter: only the first may take the
  // prefix.
  fs_.files["s.zrc"] = Text("FileName1=a.pck\nFileName2=/img/b.pck\nFileName3=C:x.mag\n");
  struct Case {
    std::string prefix;
    std::string depfile;
  };
  // The prefix and a name are joined by one '/', which is not doubled when the prefix already ends
  // in one: "up/" and a.pck give up/a.pck. The default target takes the prefix too.
  const std::vector<Case> cases = {
      {"/src/my sets",
       "/src/my\\ sets/s.zrk: /src/my\\ sets/s.zrc \\\n  /src/my\\ sets/a.pck \\\n  /img/b.pck \\\n  C\\:x.mag\n"
       "\n/src/my\\ sets/a.pck:\n\n/img/b.pck:\n\nC\\:x.mag:\n"},
      {"up/",
       "up/s.zrk: up/s.zrc \\\n  up/a.pck \\\n  /img/b.pck \\\n  C\\:x.mag\n\nup/a.pck:\n\n/img/b.pck:\n\nC\\:x.mag:\n"},
      // A backslash ends no folder's name on every system: the '/' still follows it.
      {"e\\",
       "e\\/s.zrk: e\\/s.zrc \\\n  e\\/a.pck \\\n  /img/b.pck \\\n  C\\:x.mag\n\ne\\/a.pck:\n\n/img/b.pck:\n\nC\\:x.mag:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    console_ = {};
    ASSERT_EQ(Run({"s.zrc", "--prefix", c.prefix}), 0) << console_.err;
    EXPECT_EQ(console_.out, c.depfile);
  }
  // A name the prefix makes unwritable is refused as it would be written.
  console_ = {};
  // s.zrc could be written by itself; only the joined name holds the ';'. The target is the name
  // reported.
  EXPECT_EQ(Run({"s.zrc", "--prefix", "a;b"}), 1);
  EXPECT_EQ(console_.err,
            "zrktool deps: a;b/s.zrk: cannot be written in a depfile: make or ninja reads ';' in a name as "
            "something else\n");
  EXPECT_EQ(console_.out, "");
}

TEST_F(DepsRun, RefusalsWriteNothing) {
  // Two things are wrong here, an image name no depfile can hold and a palette file that does not
  // exist. The expected message shows that the script is read to its end before names are checked
  // for the depfile.
  fs_.files["bad.zrc"] = Text("CharNo=1\nFileName1=a;b.pck\nSetPalet=nowhere.mag\n");
  fs_.files["sem.zrc"] = Text("FileName1=a|b.pck\n");
  fs_.files["x.zrc"] = Text("FileName1=a.pck\n");
  struct Case {
    std::vector<std::string> args;
    // 1 when the script, a name or the output file is refused, 2 when the command line itself is
    // wrong.
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      // The compile stops at the palette line; so does deps, with zrkmake's own words.
      {{"bad.zrc", "-o", "o.d"},
       1,
       "zrktool deps: bad.zrc: zrkmake cannot read this script; it says:\n"
       "Can't open [nowhere.mag]\n"
       "Error bad.zrc 3 : \xE6\xA7\x8B\xE6\x96\x87\xE3\x81\x8C\xE7\x95\xB0\xE5\xB8\xB8\xE3\x81\xA7\xE3\x81\x99\n"},
      {{"sem.zrc", "-o", "o.d"},
       1,
       "zrktool deps: a|b.pck: cannot be written in a depfile: make or ninja reads '|' in a name as something "
       "else\n"},
      {{"x.zrc", "--target", "a=b.zrk", "-o", "o.d"},
       1,
       "zrktool deps: a=b.zrk: cannot be written in a depfile: make or ninja reads '=' in a name as something "
       "else\n"},
      {{"x.zrc", "-o", "a.pck"}, 1, "zrktool deps: will not write a.pck: it is the input a.pck (nothing was written)\n"},
      {{"missing.zrc", "-o", "o.d"},
       1,
       "zrktool deps: missing.zrc: zrkmake cannot read this script; it says:\nCan't open [missing.zrc]\n"
       "Usage : zrkmake [filename.zrc]\n"},
      {{"x.zrc", "y.zrc"}, 2, "zrktool deps: expects one script (see zrktool deps --help)\n"},
      {{"x.zrc", "--target", ""}, 2, "zrktool deps: --target '': must be a file name (see zrktool deps --help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    console_ = {};
    // A copy, not a reference, so that the comparison after the run sees a change to a.pck, which
    // one row names as its output.
    const std::vector<std::uint8_t> input = fs_.files["a.pck"];
    EXPECT_EQ(Run(c.args), c.status);
    EXPECT_EQ(console_.err, c.err);
    EXPECT_EQ(console_.out, "");
    // count() looks without inserting, where operator[] would create the entry. The rows share
    // fs_, so an o.d written by one row would also fail the rows after it.
    EXPECT_EQ(fs_.files.count("o.d"), 0u);
    EXPECT_EQ(fs_.files["a.pck"], input);
  }
}

}  // namespace
}  // namespace zrk::tool
