// Output names and image kinds derived from file names.
#include "base/file_names.h"

#include <gtest/gtest.h>

namespace zrk {
namespace {

TEST(OutputName, ReplacesTheExtensionOfTheLastComponent) {
  struct Case {
    const char* script;
    const char* want;
  } cases[] = {
      {"CHAR.ZRC", "CHAR.zrk"},
      {"char", "char.zrk"},
      {"a.b.zrc", "a.zrk"},
      {"../x.zrc", "../x.zrk"},
      {"..\\x.zrc", "..\\x.zrk"},
      {"dir.v2/char", "dir.v2/char.zrk"},
      {"dir.v2/char.zrc", "dir.v2/char.zrk"},
      {"./a", "./a.zrk"},
      {".hidden", ".zrk"},
      {"", ".zrk"},
      {"a.", "a.zrk"},
      {"a-very-long-script-name-of-more-than-thirty-one-characters.zrc",
       "a-very-long-script-name-of-more-than-thirty-one-characters.zrk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(OutputName(c.script), c.want);
  }
}

TEST(ImageKindOf, TakesTheWholeExtensionOfTheLastComponentIgnoringCase) {
  struct Case {
    const char* name;
    ImageKind want;
  } cases[] = {
      {"a.i_g", ImageKind::kIg},     {"A.I_G", ImageKind::kIg},       {"x.Pck", ImageKind::kPck},
      {"x.MAG", ImageKind::kMag},    {"./x.pck", ImageKind::kPck},    {"dir.v2/x.mag", ImageKind::kMag},
      {"sub/../x.i_g", ImageKind::kIg}, {"a.b.pck", ImageKind::kUnknown}, {"dir.v2/a.b.pck", ImageKind::kUnknown},
      {"nodot", ImageKind::kUnknown}, {"dir.v2/nodot", ImageKind::kUnknown}, {"x.png", ImageKind::kUnknown},
      {"x.mag ", ImageKind::kUnknown}, {"x.ma", ImageKind::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImageKindOf(c.name), c.want);
  }
}

}  // namespace
}  // namespace zrk
