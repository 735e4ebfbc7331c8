// The rebuild command for the POSIX shell: names quoted so that sh runs exactly the intended
// command, and none printed for a name sh cannot take from a pasted line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"
#include "zrktool/commands/rebuild_command.h"

namespace zrk::tool {
namespace {

TEST(RebuildCommand, QuotedForTheShell) {
  struct Case {
    std::string folder;
    std::string script;
    std::string line;  // "" for no command
  };
  const std::vector<Case> cases = {
      {"out/x", "d.zrc", "cd out/x && SOURCE_DATE_EPOCH=7 zrkmake d.zrc"},
      {"my dir;$(echo INJECTED>&2)", "d.zrc", "cd 'my dir;$(echo INJECTED>&2)' && SOURCE_DATE_EPOCH=7 zrkmake d.zrc"},
      {"it's", "a b.zrc", "cd 'it'\\''s' && SOURCE_DATE_EPOCH=7 zrkmake 'a b.zrc'"},
      {"-o", "-x.zrc", "cd ./-o && SOURCE_DATE_EPOCH=7 zrkmake ./-x.zrc"},
      {"~", "\x83\x5C.zrc", "cd '~' && SOURCE_DATE_EPOCH=7 zrkmake '\x83\x5C.zrc'"},
      {"a\nb", "d.zrc", ""},
      {"u", "\x1B[2J.zrc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.script);
    const auto commands = RebuildCommands(c.folder, c.script, 7);
    if (c.line.empty()) {
      EXPECT_TRUE(commands.empty());
    } else {
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_EQ(commands[0].first, "");
      EXPECT_EQ(commands[0].second, c.line);
    }
  }
}

TEST(RebuildCommand, TheShellRunsItInTheFolder) {
  test::TempDir dir;
  const std::string folder = "my dir;$(echo INJECTED>&2)";
  std::filesystem::create_directories(dir.path() / folder);
  const auto commands = RebuildCommands(folder, "it's.zrc", 3);
  ASSERT_EQ(commands.size(), 1u);
  // A stand-in zrkmake that records its argument and environment where it runs.
  const std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  dir.Write("bin/zrkmake", "#!/bin/sh\nprintf '%s %s\\n' \"$SOURCE_DATE_EPOCH\" \"$1\" > ran.txt\n");
  std::filesystem::permissions(bin / "zrkmake", std::filesystem::perms::owner_all);
  test::RunOptions options;
  options.cwd = dir.path();
  options.env = {"PATH=" + bin.string() + ":/usr/bin:/bin"};
  const test::RunResult r = test::Run("/bin/sh", {"-c", commands[0].second}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::ifstream ran(dir.path() / folder / "ran.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(ran), {}), "3 it's.zrc\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ran.txt"));
}

}  // namespace
}  // namespace zrk::tool
