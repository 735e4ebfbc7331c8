// The rebuild commands for cmd and PowerShell: names quoted for each, and no command for a
// shell that cannot hold a name.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zrk::tool
