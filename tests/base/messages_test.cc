// Console messages: every text checked as its exact Shift-JIS bytes, written out here as hex
// so that a wrong conversion table or a stray character shows up byte for byte.
#include "base/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/test_support.h"

namespace zrk {
namespace {

// Compares strings returned by the msg:: functions with hex listings typed out by hand, so the
// expected side never goes through the conversion being tested. HexOf turns a returned string into
// hex text and Normal brings a listing to the same form, which makes a mismatch readable as bytes
// instead of raw Shift-JIS. The banner and the image size message are pinned only in part, because
// some of their wording may change. The last test covers the opposite path, where ToCp932 must
// give no result at all.
std::string HexOf(const std::string& s) { return test::Hex(test::Bytes(s)); }
// Decodes the listing and encodes it again, so the spacing and line splits used in a table do not
// count in the comparison; only the bytes do.
std::string Normal(const std::string& hex) { return test::Hex(test::FromHex(hex)); }

// Arguments must show up inside the listings as they were passed: line number 32767 becomes the
// digit bytes 33 32 37 36 37. LineTooLong takes 40000, which does not fit in a signed 16-bit
// number, so cutting the line number to that width would fail its row.
TEST(Messages, EveryMessageIsItsExactCp932Bytes) {
  struct Case {
    const char* name;
    // Owns its text, since the calls in the table return temporaries that are gone once the row is
    // built. All of those calls run before the loop makes its first comparison.
    std::string got;
    // Points at a string literal, which lives as long as the program, so no copy is needed.
    const char* want;
  } cases[] = {
      {"Usage", msg::Usage(),
       "55 73 61 67 65 20 3A 20 7A 72 6B 6D 61 6B 65 20 5B 66 69 6C 65 6E 61 6D "
       "65 2E 7A 72 63 5D 0A"},
      {"BadSourceDateEpoch", msg::BadSourceDateEpoch(),
       "45 72 72 6F 72 20 3A 20 53 4F 55 52 43 45 5F 44 41 54 45 5F 45 50 4F 43 "
       "48 20 82 AA 95 73 90 B3 82 C5 82 B7 0A"},
      {"PatternAreaTooLarge", msg::PatternAreaTooLarge(),
       "83 70 83 5E 81 5B 83 93 97 CC 88 E6 82 AA 91 E5 82 AB 82 B7 82 AC 82 DC "
       "82 B7 0A"},
      {"Compleate", msg::Compleate(),
       "43 6F 6D 70 6C 65 61 74 65 0A"},
      {"ScriptCantOpen", msg::ScriptCantOpen("a.zrc"),
       "43 61 6E 27 74 20 6F 70 65 6E 20 5B 61 2E 7A 72 63 5D 0A 55 73 61 67 65 "
       "20 3A 20 7A 72 6B 6D 61 6B 65 20 5B 66 69 6C 65 6E 61 6D 65 2E 7A 72 63 "
       "5D"},
      {"SyntaxError", msg::SyntaxError("a.zrc", 7),
       "45 72 72 6F 72 20 61 2E 7A 72 63 20 37 20 3A 20 8D 5C 95 B6 82 AA 88 D9 "
       "8F ED 82 C5 82 B7 0A"},
      {"ValueError", msg::ValueError("dir/b.zrc", 32767),
       "45 72 72 6F 72 20 64 69 72 2F 62 2E 7A 72 63 20 33 32 37 36 37 20 3A 20 "
       "90 94 92 6C 82 AA 88 D9 8F ED 82 C5 82 B7 0A"},
      {"LineTooLong", msg::LineTooLong("c", 40000),
       "45 72 72 6F 72 20 63 20 34 30 30 30 30 20 3A 20 8D 73 82 AA 92 B7 82 B7 "
       "82 AC 82 DC 82 B7 0A"},
      {"PaletteCount", msg::PaletteCount(),
       "83 70 83 8C 83 62 83 67 82 CC 90 94 82 AA 88 E1 82 A2 82 DC 82 B7 0A"},
      {"CantOpen", msg::CantOpen("x.mag"),
       "43 61 6E 27 74 20 6F 70 65 6E 20 5B 78 2E 6D 61 67 5D 0A"},
      {"IgHeaderBad", msg::IgHeaderBad(),
       "82 68 82 66 8C 5E 83 74 83 40 83 43 83 8B 82 CC 83 77 83 62 83 5F 95 73 "
       "97 C7 0A 91 53 90 46 95 DB 91 B6 82 B5 82 C4 89 BA 82 B3 82 A2 0A"},
      {"NotMag", msg::NotMag(),
       "82 6C 82 60 82 66 8C 60 8E AE 83 74 83 40 83 43 83 8B 82 C5 82 CD 82 A0 "
       "82 E8 82 DC 82 B9 82 F1 0A"},
      {"Mag256Colours", msg::Mag256Colours(),
       "90 5C 82 B5 96 F3 82 A0 82 E8 82 DC 82 B9 82 F1 81 41 8C BB 8D DD 20 82 "
       "51 82 54 82 55 90 46 83 66 81 5B 83 5E 82 CD 83 54 83 7C 81 5B 83 67 82 "
       "B5 82 C4 82 A2 82 DC 82 B9 82 F1 2E 0A"},
      {"ErrorFileName", msg::ErrorFileName("room.mag"),
       "45 72 72 6F 72 20 66 69 6C 65 20 6E 61 6D 65 20 3A 20 5B 72 6F 6F 6D 2E "
       "6D 61 67 5D 0A"},
      {"PerhapsFewFiles", msg::PerhapsFewFiles(),
       "50 65 72 68 61 70 73 20 66 65 77 20 46 49 4C 45 53 0A"},
      {"CantRead", msg::CantRead("p.mag"),
       "43 61 6E 27 74 20 72 65 61 64 20 5B 70 2E 6D 61 67 5D 0A"},
      {"OutOfMemory", msg::OutOfMemory(),
       "83 81 83 82 83 8A 81 5B 95 73 91 AB 82 C5 82 B7 81 42 0A"},
      {"BadExtension", msg::BadExtension(3, "a.bmp"),
       "45 72 72 6F 72 20 3A 20 46 69 6C 65 4E 61 6D 65 33 20 3A 20 5B 61 2E 62 "
       "6D 70 5D 0A 50 6C 65 61 73 65 20 75 73 65 20 3A 20 5B 46 69 6C 65 4E 61 "
       "6D 65 5D 2E 5B 69 5F 67 7C 70 63 6B 7C 6D 61 67 5D 0A"},
      {"ErrorCantOpen", msg::ErrorCantOpen("b.pck"),
       "45 72 72 6F 72 20 3A 20 43 61 6E 27 74 20 6F 70 65 6E 20 5B 62 2E 70 63 "
       "6B 5D 0A"},
      {"FileNameFailed", msg::FileNameFailed(8, "c.i_g"),
       "45 72 72 6F 72 20 3A 20 46 69 6C 65 4E 61 6D 65 38 20 3A 20 5B 63 2E 69 "
       "5F 67 5D 0A"},
      {"Pattern1NotSet", msg::Pattern1NotSet(2),
       "45 72 72 6F 72 20 3A 20 43 68 61 72 32 50 61 74 74 65 72 6E 31 20 82 AA "
       "90 DD 92 E8 82 B3 82 EA 82 C4 82 A2 82 DC 82 B9 82 F1 0A"},
      {"FileNameNotSet", msg::FileNameNotSet(5),
       "45 72 72 6F 72 20 3A 20 46 69 6C 65 4E 61 6D 65 35 20 82 AA 90 DD 92 E8 "
       "82 B3 82 EA 82 C4 82 DC 82 B9 82 F1 0A"},
      {"SizeXDiffers", msg::SizeXDiffers(1),
       "57 61 72 6E 69 6E 67 20 3A 20 43 68 61 72 31 50 61 74 74 65 72 6E 31 20 "
       "8B 79 82 D1 20 50 61 74 74 65 72 6E 32 20 82 CC 82 77 8E B2 83 54 83 43 "
       "83 59 82 AA 88 E1 82 A2 82 DC 82 B7 0A 83 70 83 5E 81 5B 83 93 82 F0 91 "
       "E5 82 AB 82 A2 83 54 83 43 83 59 82 C9 95 CF 8D 58 82 B5 82 DC 82 B7 0A"},
      {"SizeYDiffers", msg::SizeYDiffers(4),
       "57 61 72 6E 69 6E 67 20 3A 20 43 68 61 72 34 50 61 74 74 65 72 6E 31 20 "
       "8B 79 82 D1 20 50 61 74 74 65 72 6E 32 20 82 CC 82 78 8E B2 83 54 83 43 "
       "83 59 82 AA 88 E1 82 A2 82 DC 82 B7 0A 83 70 83 5E 81 5B 83 93 82 F0 91 "
       "E5 82 AB 82 A2 83 54 83 43 83 59 82 C9 95 CF 8D 58 82 B5 82 DC 82 B7 0A"},
      {"CharNoMissing", msg::CharNoMissing(),
       "45 72 72 6F 72 20 3A 20 43 68 61 72 4E 6F 20 82 CC 90 DD 92 E8 82 F0 96 "
       "59 82 EA 82 C4 82 A2 82 DC 82 B7 0A"},
      {"TimeTooSmall", msg::TimeTooSmall(),
       "57 61 72 6E 69 6E 67 20 3A 20 54 69 6D 65 20 82 CC 92 6C 82 AA 94 F1 8F "
       "ED 82 C9 8F AC 82 B3 82 A2 81 41 8B 43 82 F0 95 74 82 AF 82 DC 82 B5 82 "
       "E5 82 A4 0A"},
      {"BandTooNarrow", msg::BandTooNarrow(3),
       "45 72 72 6F 72 20 3A 20 43 68 61 72 33 20 44 69 73 70 4D 69 6E 59 81 60 "
       "44 69 73 70 4D 61 78 59 8A D4 82 AA 8B B7 82 B7 82 AC 82 DC 82 B7 0A"},
      {"DispYOutOfRange", msg::DispYOutOfRange(2),
       "45 72 72 6F 72 20 3A 20 43 68 61 72 32 44 69 73 70 59 20 82 AA 95 5C 8E "
       "A6 94 CD 88 CD 82 F0 89 7A 82 A6 82 C4 82 DC 82 B7 0A"},
      {"CharsOverlap", msg::CharsOverlap(4),
       "45 72 72 6F 72 20 3A 20 43 68 61 72 34 82 AA 91 BC 82 CC 83 4C 83 83 83 "
       "89 83 4E 83 5E 81 5B 82 C6 8F 64 82 C8 82 C1 82 C4 82 A2 82 DC 82 B7 0A"},
      {"CantWriteOpen", msg::CantWriteOpen("a.zrk"),
       "45 72 72 6F 72 20 3A 20 43 61 6E 27 74 20 77 72 69 74 65 20 6F 70 65 6E "
       "20 5B 61 2E 7A 72 6B 5D 0A"},
      {"CantWrite", msg::CantWrite("a.zrk"),
       "45 72 72 6F 72 20 3A 20 43 61 6E 27 74 20 77 72 69 74 65 20 5B 61 2E 7A "
       "72 6B 5D 0A"},
      {"OutputIsScript", msg::OutputIsScript("a.zrk"),
       "45 72 72 6F 72 20 3A 20 8F 6F 97 CD 83 74 83 40 83 43 83 8B 20 5B 61 2E "
       "7A 72 6B 5D 20 82 AA 83 58 83 4E 83 8A 83 76 83 67 82 C6 93 AF 82 B6 82 "
       "C5 82 B7 0A"},
      {"OutputIsInput", msg::OutputIsInput("a.zrk", "b.mag"),
       "45 72 72 6F 72 20 3A 20 8F 6F 97 CD 83 74 83 40 83 43 83 8B 20 5B 61 2E "
       "7A 72 6B 5D 20 82 AA 93 FC 97 CD 83 74 83 40 83 43 83 8B 20 5B 62 2E 6D "
       "61 67 5D 20 82 C6 93 AF 82 B6 82 C5 82 B7 0A"},
      {"CantWriteStdout", msg::CantWriteStdout(),
       "45 72 72 6F 72 20 3A 20 43 61 6E 27 74 20 77 72 69 74 65 20 5B 73 74 64 "
       "6F 75 74 5D 0A"},
      // Names are inserted as the bytes they are, double-byte characters included.
      {"CantOpenShiftJisName", msg::CantOpen(std::string("\x83\x65") + ".mag"),
       "43 61 6E 27 74 20 6F 70 65 6E 20 5B 83 65 2E 6D 61 67 5D 0A"},
      {"ToCp932WaveDash", msg::ToCp932("\xEF\xBD\x9E").value_or("?"), "81 60"},
      {"ToCp932Mixed", msg::ToCp932("A\xE3\x83\x91" "B").value_or("?"), "41 83 70 42"},
  };
  // The ToCp932 rows use value_or("?"), so a refused conversion arrives here as the single byte 3F
  // and fails as an ordinary mismatch instead of reading an empty optional.
  for (const Case& c : cases) {
    // The rows share one EXPECT line, so the name is what tells a failing row from the others.
    SCOPED_TRACE(c.name);
    // The whole string is compared, line ends included. ScriptCantOpen is listed as ending in 5D
    // with no 0A after it, so adding a newline to that message fails here.
    EXPECT_EQ(HexOf(c.got), Normal(c.want));
  }
}

TEST(Messages, BannerHasTheFixedFieldsAndTwoTabs) {
  const std::string banner = msg::Banner();
  // Used below only for its length, 43 bytes; the content is checked against the hex listing. A
  // change to the fixed text has to be made in both places.
  const std::string head = "ZRK ResourceFile Make Utility\tVersion 0.81\t";
  // One byte more than the head leaves room for the closing newline, so 44 bytes is the shortest
  // banner accepted and the credit may be empty. It has to be an ASSERT, because back() further
  // down is undefined on an empty string.
  ASSERT_GE(banner.size(), head.size() + 1);
  EXPECT_EQ(HexOf(banner.substr(0, head.size())),
            Normal("5A 52 4B 20 52 65 73 6F 75 72 63 65 46 69 6C 65 20 4D 61 6B 65 20 55 74 "
                   "69 6C 69 74 79 09 56 65 72 73 69 6F 6E 20 30 2E 38 31 09"));
  // The credit field is free text, but it is one line: no further TAB, one newline at the end.
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\t'), 2);
  // Needed together with the next check: the count allows one newline anywhere, and the last byte
  // being a newline then fixes where it is. Both permitted tabs are already in the head, so the
  // tab count keeps them out of the credit.
  EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 1);
  EXPECT_EQ(banner.back(), '\n');
}

// Only the presence of the numbers is tested, not their order or the words around them, so the
// message can be reworded freely.
TEST(Messages, ImageTooLargeNamesTheSizeAndTheLimit) {
  // Neither 320, 17 nor the limit 255 is contained in another of the three, so one number in the
  // text cannot satisfy two of the searches.
  const std::string text = msg::ImageTooLarge(320, 17);
  EXPECT_NE(text.find("320"), std::string::npos) << text;
  EXPECT_NE(text.find("17"), std::string::npos) << text;
  EXPECT_NE(text.find("255"), std::string::npos) << text;
  // The searches above carry on after a failure, so an empty text would still get this far;
  // stopping here keeps back() from being called on it.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
}

// The third case starts with a character that the message table above converts to 83 70. It shows
// that one unknown character refuses the whole string, and that the part already converted is not
// handed back.
TEST(Messages, ToCp932RefusesACharacterOutsideItsTable) {
  struct Case {
    const char* name;
    const char* utf8;
  } cases[] = {
      {"snowman", "\xE2\x98\x83"},
      {"euro sign", "\xE2\x82\xAC"},
      {"after table characters", "\xE3\x83\x91\xE2\x98\x83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty string would count as a result too, so the test asks whether there is a value
    // instead of looking at its text.
    EXPECT_FALSE(msg::ToCp932(c.utf8).has_value());
  }
}

}  // namespace
}  // namespace zrk
