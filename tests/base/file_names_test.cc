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

// Names are CP932: the second byte of a double-byte character may be 0x5C (ソ is 83 5C,
// 表 is 95 5C) and is then no separator; outside such a character it is one.
TEST(FileNames, ScanTheNameAsCp932) {
  struct Case {
    const char* name;
    const char* output;
    ImageKind kind;
  } cases[] = {
      {"a.\x83\x5c.zrc", "a.zrk", ImageKind::kUnknown},
      {"\x83\x5c.zrc", "\x83\x5c.zrk", ImageKind::kUnknown},
      {"\x83\x5c.pck", "\x83\x5c.zrk", ImageKind::kPck},
      {"a.\x83\x5c.mag", "a.zrk", ImageKind::kUnknown},
      {"\x95\x5c.v2\\x.mag", "\x95\x5c.v2\\x.zrk", ImageKind::kMag},
      {"d.1\\\x83\x5c.i_g", "d.1\\\x83\x5c.zrk", ImageKind::kIg},
      {"d.1/\x83\x5c\x83\x5c", "d.1/\x83\x5c\x83\x5c.zrk", ImageKind::kUnknown},
      // Lead bytes run from 81 to 9F and from E0 to FC: F0 to FC lead too.
      {"a.b\xFA\x5c" "c", "a.zrk", ImageKind::kUnknown},
      {"a.b\xE0\x5c" "c.pck", "a.zrk", ImageKind::kUnknown},
      {"d.1\\\xFC\x5c.mag", "d.1\\\xFC\x5c.zrk", ImageKind::kMag},
      {"x.d\xF0\x5c" "a.i_g", "x.zrk", ImageKind::kUnknown},
      // A lead byte whose next byte cannot end a character stands alone.
      {"x.d\x83/a.pck", "x.d\x83/a.zrk", ImageKind::kPck},
      {"\x83.pck", "\x83.zrk", ImageKind::kPck},
      {"a\x83", "a\x83.zrk", ImageKind::kUnknown},
      // Half-width katakana are single bytes.
      {"\xB1.v2\\\xB2.pck", "\xB1.v2\\\xB2.zrk", ImageKind::kPck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputName(c.name), c.output);
    EXPECT_EQ(ImageKindOf(c.name), c.kind);
  }
}

TEST(BaseName, IsWhatFollowsTheLastSeparatorOutsideCharacters) {
  struct Case {
    std::string name;
    std::string base;
  };
  const std::vector<Case> cases = {
      {"a/b.zrk", "b.zrk"},
      {"a\\b\\c.zrk", "c.zrk"},
      {"d/\x95\x5c.zrk", "\x95\x5c.zrk"},      // the second byte of a character
      {"d/\xfa\x5c.zrk", "\xfa\x5c.zrk"},      // a lead byte from F0 to FC
      {"d/\x83/x.zrk", "x.zrk"},                // a lead byte that ends nothing
      {"plain.zrk", "plain.zrk"},
      {"dir/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BaseName(c.name), c.base);
  }
}

}  // namespace
}  // namespace zrk
