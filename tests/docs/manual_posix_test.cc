// The manual pages (man/*.1 and the Japanese man/ja/*.1): they render without a warning from
// the formatters on this machine, they have the sections a user looks for, and zrktool's
// pages name every command and have an entry for every option that the tool's help lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk {
namespace {

// A page by its name and language: "zrkmake" is man/zrkmake.1, "ja/zrkmake" man/ja/zrkmake.1.
std::filesystem::path Page(const std::string& name) {
  return std::filesystem::path(ZRK_SOURCE_DIR) / "man" / (name + ".1");
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The path of the program `name` in the usual folders, or "" when it is not installed.
std::string FindProgram(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / name;
    if (std::filesystem::exists(p)) return p.string();
  }
  return "";
}

const char* const kPages[] = {"zrkmake", "zrktool", "ja/zrkmake", "ja/zrktool"};
const char* const kZrktoolPages[] = {"zrktool", "ja/zrktool"};

bool IsJapanese(const std::string& name) { return name.rfind("ja/", 0) == 0; }

TEST(Manual, RendersWithoutWarnings) {
  const std::string mandoc = FindProgram("mandoc");
  const std::string man = FindProgram("man");
  if (mandoc.empty() && man.empty()) GTEST_SKIP() << "neither mandoc nor man is installed";
  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    const std::string page = Page(name).string();
    if (!mandoc.empty()) {
      // Every message down to the style notes, but for the cross references to the other
      // page and for the database of installed pages: neither is there before installing.
      test::RunResult r = test::Run(mandoc, {"-T", "lint", "-W", "all", page});
      std::istringstream lines(r.out + r.err);
      for (std::string line; std::getline(lines, line);) {
        if (line.find("STYLE: referenced manual not found: Xr zrk") != std::string::npos) continue;
        if (line.find("mandoc.db") != std::string::npos) continue;
        ADD_FAILURE() << line;
      }
    }
    if (!man.empty()) {
      test::RunOptions options;
      options.env = {"MANWIDTH=80", "LC_ALL=C.UTF-8"};
      test::RunResult r = test::Run(man, {"--warnings", "-E", "UTF-8", "-l", page}, options);
      EXPECT_EQ(r.status, 0) << r.err;
      std::istringstream lines(r.err);
      for (std::string line; std::getline(lines, line);) {
        // groff breaks lines only at blanks, which Japanese text has few of: like lintian,
        // the Japanese pages are not held to lines that could not be broken or adjusted.
        if (IsJapanese(name) && (line.find("can't break line") != std::string::npos ||
                                 line.find("cannot adjust line") != std::string::npos)) {
          continue;
        }
        ADD_FAILURE() << line;
      }
      EXPECT_NE(r.out.find("EXIT STATUS"), std::string::npos);
    }
  }
}

TEST(Manual, HasTheSectionsUsersLookFor) {
  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    const std::string text = ReadText(Page(name));
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS", "EXAMPLES", "SEE ALSO"}) {
      EXPECT_NE(text.find(std::string(".Sh ") + section + "\n"), std::string::npos) << section;
    }
  }
  for (const char* name : {"zrkmake", "ja/zrkmake"}) {
    const std::string zrkmake = ReadText(Page(name));
    for (const char* variable : {"SOURCE_DATE_EPOCH", "ZRK_CONSOLE"}) {
      EXPECT_NE(zrkmake.find(std::string(".It Ev ") + variable), std::string::npos)
          << name << " " << variable;
    }
  }
}

// The Japanese pages are UTF-8, as Debian has its manual pages, and say so to no formatter
// in a way it could misread: valid UTF-8 throughout, no byte-order mark.
TEST(Manual, JapanesePagesAreUtf8) {
  for (const char* name : {"ja/zrkmake", "ja/zrktool"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadText(Page(name));
    EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u);
    for (std::size_t at = 0; at < text.size();) {
      const auto c = static_cast<unsigned char>(text[at]);
      const std::size_t n = c < 0x80             ? 1
                            : (c & 0xE0) == 0xC0 ? 2
                            : (c & 0xF0) == 0xE0 ? 3
                            : (c & 0xF8) == 0xF0 ? 4
                                                 : 0;
      ASSERT_NE(n, 0u) << "byte " << at;
      ASSERT_LE(at + n, text.size()) << "byte " << at;
      for (std::size_t i = 1; i < n; ++i)
        ASSERT_EQ(static_cast<unsigned char>(text[at + i]) & 0xC0, 0x80) << "byte " << at;
      at += n;
    }
  }
}

#ifdef ZRKTOOL_PATH
// The commands that `zrktool --help` lists.
std::vector<std::string> ZrktoolCommands() {
  std::vector<std::string> commands;
  std::istringstream help(test::Run(ZRKTOOL_PATH, {"--help"}).out);
  bool in_commands = false;
  for (std::string line; std::getline(help, line);) {
    if (line == "Commands:") {
      in_commands = true;
    } else if (line.empty()) {
      in_commands = false;
    } else if (in_commands && line.rfind("  ", 0) == 0 && line[2] != ' ') {
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return commands;
}

TEST(Manual, ZrktoolPageNamesEveryCommand) {
  const std::vector<std::string> commands = ZrktoolCommands();
  ASSERT_FALSE(commands.empty());
  for (const char* name : kZrktoolPages) {
    SCOPED_TRACE(name);
    const std::string page = ReadText(Page(name));
    for (const std::string& command : commands) {
      // Each form of the synopsis starts a line of its own with the program's name.
      EXPECT_NE(page.find("\n.Nm\n.Cm " + command + "\n"), std::string::npos)
          << command << " in the synopsis";
      EXPECT_NE(page.find(".It Cm " + command + " "), std::string::npos) << command << " described";
    }
  }
}

// Whether `option` ("-o", "--scale") stands in one of the macro lines ("Fl o", "Fl \-scale")
// of the page's description (the synopsis does not count), followed by a space, a comma or
// the line's end.
bool DescriptionHasOptionMacro(const std::string& page, const std::string& option) {
  const std::string word = "Fl " + (option.rfind("--", 0) == 0 ? "\\-" + option.substr(2) : option.substr(1));
  const std::size_t description = page.find("\n.Sh DESCRIPTION\n");
  if (description == std::string::npos) return false;
  std::istringstream lines(page.substr(description));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '.') continue;
    for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      if (end == line.size() || line[end] == ' ' || line[end] == ',') return true;
    }
  }
  return false;
}

// Every option of every command's help stands in a macro line of the page: a macro that a
// typo swallows into the text before it ("1 to 8..It Fl \-screen") renders as plain text,
// and the formatters do not warn about it.
TEST(Manual, ZrktoolPageHasEveryOption) {
  const std::vector<std::string> commands = ZrktoolCommands();
  for (const char* name : kZrktoolPages) {
    SCOPED_TRACE(name);
    const std::string page = ReadText(Page(name));
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands) {
      test::RunResult r = test::Run(ZRKTOOL_PATH, {command, "--help"});
      ASSERT_EQ(r.status, 0) << command;
      std::istringstream help(r.out);
      bool in_options = false;
      for (std::string line; std::getline(help, line);) {
        if (line == "Options:") {
          in_options = true;
        } else if (line.empty()) {
          in_options = false;
        } else if (in_options && line.rfind("  -", 0) == 0) {
          const std::string option = line.substr(2, line.find_first_of(" =", 2) - 2);
          EXPECT_TRUE(DescriptionHasOptionMacro(page, option)) << command << " " << option;
        }
      }
    }
  }
}
#endif

}  // namespace
}  // namespace zrk
