// The built zrkmake on inputs that are out of the ordinary: a script name in Shift-JIS whose
// double-byte character ends in 0x5C, folders where a script or an image belongs, and a
// run without SOURCE_DATE_EPOCH, seeded from the clock.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "base/messages.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace zrk {
namespace {

using test::Hex;

// One character of an 8 x 8 PCK, placed at random.
const char kScript[] = "CharNo=1\nFileName1=p.pck\nChar1Pattern1=FileName1\n";

class InputsRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("p.pck", EncodePck(test::RandomImage(8, 8, 3))); }

  test::RunResult Zrkmake(const std::string& script, std::vector<std::string> env = {"SOURCE_DATE_EPOCH=722"}) {
    test::RunOptions options;
    options.cwd = dir_.path();
    options.env = std::move(env);
    options.unset_env = {"SOURCE_DATE_EPOCH"};
    return test::Run(ZRKMAKE_PATH, {script}, options);
  }
  test::TempDir dir_;
};

TEST_F(InputsRun, ScriptNameIsReadAsShiftJis) {
  // ソ is 83 5C and 表 is 95 5C: neither second byte separates a folder.
  struct Case {
    const char* script;
    const char* output;
  } cases[] = {
      {"a.\x83\x5c.zrc", "a.zrk"},
      {"\x95\x5c.zrc", "\x95\x5c.zrk"},
      {"\x83\x5c\x83\x5c", "\x83\x5c\x83\x5c.zrk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(test::Bytes(c.script)));
    for (const std::string& name : dir_.List()) {
      if (name != "p.pck") dir_.Remove(name);
    }
    dir_.Write(c.script, kScript);
    const test::RunResult r = Zrkmake(c.script);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
    std::vector<std::string> want = {c.output, c.script, "p.pck"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dir_.List(), want);
    EXPECT_EQ(dir_.Read(c.output).size(), 310u + 24u);
  }
}

TEST_F(InputsRun, FolderWhereAFileBelongsCannotBeOpened) {
  dir_.Write("u.zrc", "CharNo=1\nSetPalet=pal.mag\n");
  dir_.Write("i.zrc", "CharNo=1\nFileName1=img.pck\nChar1Pattern1=FileName1\n");
  for (const char* folder : {"folder.zrc", "img.pck", "pal.mag"}) std::filesystem::create_directory(dir_.path() / folder);
  struct Case {
    const char* name;
    const char* script;
    std::string want;
  } cases[] = {
      {"the script", "folder.zrc", msg::ScriptCantOpen("folder.zrc")},
      {"a pattern image", "i.zrc", msg::ErrorCantOpen("img.pck")},
      {"the palette's MAG file", "u.zrc", msg::CantOpen("pal.mag") + msg::SyntaxError("u.zrc", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::RunResult r = Zrkmake(c.script);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(Hex(test::Bytes(r.out)), Hex(test::Bytes(msg::Banner() + c.want)));
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(dir_.List(),
            (std::vector<std::string>{"folder.zrc", "i.zrc", "img.pck", "p.pck", "pal.mag", "u.zrc"}));
}

TEST_F(InputsRun, WithoutTheSeedVariableTheClockSeedsTheDraws) {
  // The file of a run without the variable is the file that the variable set to one of
  // the seconds the run took gives; a compiler that ignored the clock would match only
  // where those seconds include a multiple of 65536.
  dir_.Write("s.zrc", kScript);
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(Zrkmake("s.zrc", {}).status, 0);
  const std::time_t after = std::time(nullptr);
  const std::vector<std::uint8_t> clocked = dir_.Read("s.zrk");
  ASSERT_EQ(clocked.size(), 310u + 24u);
  bool matched = false;
  for (std::time_t t = before; t <= after && !matched; ++t) {
    ASSERT_EQ(Zrkmake("s.zrc", {"SOURCE_DATE_EPOCH=" + std::to_string(t)}).status, 0);
    matched = dir_.Read("s.zrk") == clocked;
  }
  EXPECT_TRUE(matched) << "no second from " << before << " to " << after << " gives the same file";
}

}  // namespace
}  // namespace zrk
