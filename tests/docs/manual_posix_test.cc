// The manual pages (man/*.1): they render without a warning from the formatters on this
// machine, they have the sections a user looks for, and zrktool's page names every
// command that the tool's help lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk {
namespace {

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

const char* const kPages[] = {"zrkmake", "zrktool"};

TEST(Manual, RendersWithoutWarnings) {
  const std::string mandoc = FindProgram("mandoc");
  const std::string man = FindProgram("man");
  if (mandoc.empty() && man.empty()) GTEST_SKIP() << "neither mandoc nor man is installed";
  for (const char* name : kPages) {
    SCOPED_TRACE(name);
    const std::string page = Page(name).string();
    if (!mandoc.empty()) {
      // Style notes (such as a cross reference to a page not installed yet) are not warnings.
      test::RunResult r = test::Run(mandoc, {"-T", "lint", "-W", "warning", page});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out + r.err, "");
    }
    if (!man.empty()) {
      test::RunOptions options;
      options.env = {"MANWIDTH=80", "LC_ALL=C.UTF-8"};
      test::RunResult r = test::Run(man, {"--warnings", "-l", page}, options);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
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
  const std::string zrkmake = ReadText(Page("zrkmake"));
  for (const char* variable : {"SOURCE_DATE_EPOCH", "ZRK_CONSOLE"}) {
    EXPECT_NE(zrkmake.find(std::string(".It Ev ") + variable), std::string::npos) << variable;
  }
}

#ifdef ZRKTOOL_PATH
TEST(Manual, ZrktoolPageNamesEveryCommand) {
  test::RunResult r = test::Run(ZRKTOOL_PATH, {"--help"});
  ASSERT_EQ(r.status, 0);
  const std::string page = ReadText(Page("zrktool"));
  std::istringstream help(r.out);
  bool in_commands = false;
  int seen = 0;
  for (std::string line; std::getline(help, line);) {
    if (line == "Commands:") {
      in_commands = true;
    } else if (line.empty()) {
      in_commands = false;
    } else if (in_commands && line.rfind("  ", 0) == 0 && line[2] != ' ') {
      const std::string command = line.substr(2, line.find(' ', 2) - 2);
      ++seen;
      EXPECT_NE(page.find(".Cm " + command + "\n"), std::string::npos) << command << " in the synopsis";
      EXPECT_NE(page.find(".It Cm " + command + " "), std::string::npos) << command << " described";
    }
  }
  EXPECT_GT(seen, 0);
}
#endif

}  // namespace
}  // namespace zrk
