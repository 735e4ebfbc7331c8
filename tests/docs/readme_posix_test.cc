// The examples of the README and the other documents, the Japanese ones too, run: every code
// block that runs zrkmake, zrktool, iconv or the disk tools (mkfs.fat, mcopy) runs in the
// order given, in a folder holding a copy of the example, and every command succeeds; where
// a document shows a command's output ("$ command" followed by lines), those lines ("..."
// aside) appear in what the command printed. Each Japanese document has its English twin's
// code blocks. The packages the README tells to install are the ones CI installs, in the
// README and in the page on building, and they give every program the tests look for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// One command of a code block, with the output lines the README shows for it.
struct Example {
  std::string command;
  std::vector<std::string> shown;
};

// The code blocks of a Markdown text: runs of lines indented by four or more spaces that
// follow a blank line (blank lines inside a block belong to it), each line without the
// indentation of the block's first line.
std::vector<std::vector<std::string>> CodeBlocks(const std::string& markdown) {
  std::vector<std::vector<std::string>> blocks;
  bool blank_before = true;
  bool in_block = false;
  std::size_t block_indent = 0;
  for (const std::string& line : Lines(markdown)) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string::npos) {
      blank_before = true;
      continue;
    }
    if (indent >= 4 && (in_block || blank_before)) {
      if (!in_block) {
        blocks.emplace_back();
        block_indent = indent;
      }
      blocks.back().push_back(line.substr(std::min(indent, block_indent)));
      in_block = true;
    } else {
      in_block = false;
    }
    blank_before = false;
  }
  return blocks;
}

// A synopsis rather than a command: it holds a placeholder such as SCRIPT, FILE.zrk or N.
bool IsPlaceholder(std::string w) {
  if (w.find('=') != std::string::npos) return false;  // NAME=value
  if (!w.empty() && w.front() == '[') w.erase(0, 1);
  if (!w.empty() && w.back() == ']') w.pop_back();
  w.erase(0, w.find_first_not_of('-'));
  // Capitals and digits, starting with a capital, up to a '.' or '{' or the end.
  const std::size_t end = std::min(w.find_first_of(".{"), w.size());
  if (end == 0 || w[0] < 'A' || w[0] > 'Z') return false;
  return std::all_of(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

bool IsSynopsis(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  return std::any_of(words.begin(), words.end(), IsPlaceholder);
}

// The program a command line starts, after any NAME=value assignments.
std::string ProgramOf(const std::string& line) {
  for (const std::string& w : Words(line)) {
    if (w.find('=') == std::string::npos) return w;
  }
  return "";
}

bool IsExampleCommand(const std::string& line) {
  static const std::set<std::string> programs = {"zrkmake", "zrktool", "iconv", "mkfs.fat", "/usr/sbin/mkfs.fat", "mcopy"};
  return programs.count(ProgramOf(line)) > 0 && !IsSynopsis(line);
}

// The commands of the README that run on the example, in order: every command of a block
// with "$ " prompts, and every line of a block that runs zrkmake, zrktool or iconv (with
// the shell commands and comments between them).
std::vector<Example> ExampleCommands(const std::string& readme) {
  std::vector<Example> examples;
  for (const auto& block : CodeBlocks(readme)) {
    if (block.front().rfind("$ ", 0) == 0) {
      for (const std::string& line : block) {
        if (line.rfind("$ ", 0) == 0) {
          examples.push_back({line.substr(2), {}});
        } else if (line.find_first_not_of(' ') != std::string::npos &&
                   line.substr(line.find_first_not_of(' ')) != "...") {
          examples.back().shown.push_back(line);
        }
      }
    } else if (std::any_of(block.begin(), block.end(), IsExampleCommand)) {
      for (const std::string& line : block) examples.push_back({line, {}});
    }
  }
  return examples;
}

// Runs the example commands of one document (a path below the source folder) in a copy
// of the example folder, with zrkmake and zrktool on the PATH under their installed names.
void RunDocumentExamples(const std::string& document, std::size_t at_least) {
  const fs::path source(ZRK_SOURCE_DIR);
  const std::vector<Example> examples = ExampleCommands(ReadText(source / document));
  ASSERT_GE(examples.size(), at_least);

  // zrkmake and zrktool as the installed names, and a copy of the example to work in.
  test::TempDir bin;
  fs::create_symlink(ZRKMAKE_PATH, bin.path() / "zrkmake");
#ifdef ZRKTOOL_PATH
  fs::create_symlink(ZRKTOOL_PATH, bin.path() / "zrktool");
#endif
  test::TempDir work;
  for (const auto& entry : fs::directory_iterator(source / "examples")) {
    if (entry.path().extension() != ".cc") fs::copy_file(entry.path(), work.path() / entry.path().filename());
  }
  test::RunOptions options;
  options.cwd = work.path();
  options.env = {"PATH=" + bin.path().string() + ":/usr/bin:/bin:/usr/sbin:/sbin"};
  options.unset_env = {"ZRK_CONSOLE", "SOURCE_DATE_EPOCH"};

  for (const Example& e : examples) {
    SCOPED_TRACE(e.command);
#ifndef ZRKTOOL_PATH
    if (ProgramOf(e.command) == "zrktool") continue;
#endif
    const test::RunResult r = test::Run("/bin/sh", {"-c", e.command}, options);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The shown lines appear in the output, in their order.
    const std::vector<std::string> out = Lines(r.out);
    auto at = out.begin();
    for (const std::string& want : e.shown) {
      at = std::find(at, out.end(), want);
      EXPECT_NE(at, out.end()) << "not printed: " << want << "\n" << r.out;
      if (at == out.end()) break;
      ++at;
    }
  }
}

// Why the disk tools that the documents use cannot run here, or "" when they can.
std::string DiskToolsMissing() {
  return test::MissingPrograms({"/usr/bin/mcopy", "/usr/bin/mdir", "/usr/sbin/mkfs.fat"});
}

// The quick start, from two pictures to a resource file on a disk image.
TEST(Readme, ExampleCommandsRunAndPrintWhatTheReadmeShows) {
  if (const std::string missing = DiskToolsMissing(); !missing.empty()) GTEST_SKIP() << missing;
  for (const char* document : {"README.md", "README.ja.md"}) {
    SCOPED_TRACE(document);
    RunDocumentExamples(document, 9);
  }
}

// The developer documents' examples: reading a CP932 log, the seeded compile, and every
// zrktool command on the example.
TEST(Docs, DeveloperDocumentCommandsRun) {
  const struct {
    const char* document;
    std::size_t at_least;
  } documents[] = {{"docs/building.md", 1}, {"docs/internals.md", 2}, {"docs/zrktool.md", 25}};
  for (const auto& d : documents) {
    SCOPED_TRACE(d.document);
    RunDocumentExamples(d.document, d.at_least);
  }
}

// The guide to the script and the pictures: its pitfalls shown as they happen.
TEST(Docs, GuideCommandsRunAndPrintWhatTheGuideShows) {
  for (const char* document : {"docs/guide.md", "docs/guide.ja.md"}) {
    SCOPED_TRACE(document);
    RunDocumentExamples(document, 20);
  }
}

// The page on getting the resource file to the machine: a disk image made, the file put on
// it and read back, at the offset of an image with a header.
TEST(Docs, MachinePageCommandsRun) {
  if (const std::string missing = DiskToolsMissing(); !missing.empty()) GTEST_SKIP() << missing;
  for (const char* document : {"docs/machine.md", "docs/machine.ja.md"}) {
    SCOPED_TRACE(document);
    RunDocumentExamples(document, 8);
  }
}

// The Japanese documents cannot drift from their English twins unseen: each has the twin's
// code blocks, line for line and in the same order (the commands the tests above run, and
// what they print), and the two link to each other in their language lines.
TEST(Docs, JapaneseDocumentsHaveTheCodeBlocksOfTheirTwins) {
  const fs::path source(ZRK_SOURCE_DIR);
  const struct {
    const char* english;
    const char* japanese;
  } twins[] = {{"README.md", "README.ja.md"},
               {"docs/guide.md", "docs/guide.ja.md"},
               {"docs/machine.md", "docs/machine.ja.md"}};
  for (const auto& t : twins) {
    SCOPED_TRACE(t.japanese);
    const std::string english = ReadText(source / t.english);
    const std::string japanese = ReadText(source / t.japanese);
    const auto want = CodeBlocks(english);
    const auto got = CodeBlocks(japanese);
    ASSERT_FALSE(want.empty());
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
      const std::string where = "block " + std::to_string(i + 1) + " of " + t.english + ", which begins '" +
                                (i < want.size() ? want[i].front() : std::string("(none)")) + "'";
      EXPECT_TRUE(i < want.size() && i < got.size() && want[i] == got[i]) << where;
    }
    // The language lines: the third line of each, under the title.
    const std::string english_name = fs::path(t.english).filename().string();
    const std::string japanese_name = fs::path(t.japanese).filename().string();
    const std::vector<std::string> en_lines = Lines(english);
    const std::vector<std::string> ja_lines = Lines(japanese);
    ASSERT_GE(en_lines.size(), 3u);
    ASSERT_GE(ja_lines.size(), 3u);
    EXPECT_EQ(en_lines[2], "English · [日本語](" + japanese_name + ")");
    EXPECT_EQ(ja_lines[2], "[English](" + english_name + ") · 日本語");
  }
}

// The packages that the "apt-get install" lines of a document name ("sudo" before them or not).
std::set<std::string> PackagesToInstall(const std::string& document) {
  std::set<std::string> named;
  for (const auto& block : CodeBlocks(document)) {
    for (const std::string& line : block) {
      std::vector<std::string> w = Words(line);
      if (!w.empty() && w[0] == "sudo") w.erase(w.begin());
      if (w.size() < 3 || w[0] != "apt-get" || w[1] != "install") continue;
      for (std::size_t i = 2; i < w.size(); ++i) {
        if (w[i][0] != '.' && w[i][0] != '-') named.insert(w[i]);
      }
    }
  }
  return named;
}

TEST(Readme, PackagesToInstallAreThoseCiInstalls) {
  const fs::path source(ZRK_SOURCE_DIR);
  std::set<std::string> ci;
  // Package names stand alone or in a bash list ("web_packages=(emscripten chromium)").
  std::string script = ReadText(source / ".ci/run");
  std::replace_if(script.begin(), script.end(), [](char c) { return c == '(' || c == ')' || c == '='; }, ' ');
  for (const std::string& w : Words(script)) ci.insert(w);
  for (const char* document : {"README.md", "README.ja.md", "docs/building.md"}) {
    SCOPED_TRACE(document);
    const std::set<std::string> named = PackagesToInstall(ReadText(source / document));
    ASSERT_FALSE(named.empty());
    for (const std::string& package : named) {
      EXPECT_TRUE(ci.count(package)) << package << " is not in .ci/run";
    }
  }
}

// A machine set up from the README skips no test for want of a program: the packages of
// the programs that tests look for are all among the README's prerequisites.
TEST(Readme, PrerequisitesGiveEveryProgramTheTestsNeed) {
  const std::set<std::string> named = PackagesToInstall(ReadText(fs::path(ZRK_SOURCE_DIR) / "README.md"));
  for (const test::NeededProgram& p : test::NeededPrograms()) {
    EXPECT_TRUE(named.count(p.package))
        << p.package << " (for " << p.path << ") is not in the README's prerequisites";
  }
}

}  // namespace
}  // namespace zrk
