// The rebuild commands for cmd and PowerShell: names quoted for each, and no command for a
// shell that cannot hold a name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"
#include "zrktool/commands/rebuild_command.h"

namespace zrk::tool {
namespace {

TEST(RebuildCommand, QuotedForCmdAndPowerShell) {
  struct Case {
    std::string folder;
    std::string script;
    std::string cmd;         // "" for none
    std::string powershell;  // "" for none
  };
  const std::vector<Case> cases = {
      {"U", "demo.zrc", "cd /d U && set SOURCE_DATE_EPOCH=0&& zrkmake.exe demo.zrc",
       "cd -LiteralPath U; $env:SOURCE_DATE_EPOCH='0'; zrkmake.exe demo.zrc"},
      {"my dir & x", "it's.zrc", "cd /d \"my dir & x\" && set SOURCE_DATE_EPOCH=0&& zrkmake.exe \"it's.zrc\"",
       "cd -LiteralPath 'my dir & x'; $env:SOURCE_DATE_EPOCH='0'; zrkmake.exe 'it''s.zrc'"},
      {"100%", "d.zrc", "", "cd -LiteralPath '100%'; $env:SOURCE_DATE_EPOCH='0'; zrkmake.exe d.zrc"},
      {"a\x1B", "d.zrc", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.script);
    std::vector<std::pair<std::string, std::string>> want;
    if (!c.cmd.empty()) want.push_back({"cmd", c.cmd});
    if (!c.powershell.empty()) want.push_back({"PowerShell", c.powershell});
    EXPECT_EQ(RebuildCommands(c.folder, c.script, 0), want);
  }
}

#if defined(ZRKMAKE_PATH)
// cmd runs the printed line as it stands: it changes to the folder and compiles the example
// there with the seed, which gives the golden file.
TEST(RebuildCommand, CmdRunsItInTheFolder) {
  test::TempDir dir;
  const std::string folder = "my dir & (x)";
  const std::filesystem::path in = dir.path() / folder;
  std::filesystem::create_directories(in);
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZRK_SOURCE_DIR) / "examples")) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".zrc" || ext == ".pck" || ext == ".mag" || ext == ".i_g") std::filesystem::copy(entry.path(), in);
  }
  const auto commands = RebuildCommands(folder, "demo.zrc", 0);
  ASSERT_EQ(commands.size(), 2u);
  ASSERT_EQ(commands[0].first, "cmd");
  std::ofstream(dir.path() / "run.bat") << "@" << commands[0].second << "\r\n";
  test::RunOptions options;
  options.cwd = dir.path();
  options.env = {"PATH=" + std::filesystem::path(ZRKMAKE_PATH).parent_path().string() + ";C:\\windows\\system32;C:\\windows",
                 "SOURCE_DATE_EPOCH=99"};
  const test::RunResult r = test::Run("C:\\windows\\system32\\cmd.exe", {"/c", "run.bat"}, options);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::ifstream built(in / "demo.zrk", std::ios::binary);
  std::ifstream golden(std::filesystem::path(ZRK_SOURCE_DIR) / "tests" / "e2e" / "data" / "demo.zrk", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(built), {}), std::string(std::istreambuf_iterator<char>(golden), {}));
}
#endif

}  // namespace
}  // namespace zrk::tool
