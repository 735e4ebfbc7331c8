// Script keywords: one stripped line at a time into the resource set. Each table row applies
// its lines to a fresh set and checks the result, the field it should have stored and the
// console text.
#include "script/script_keywords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

using Getter = std::function<std::string(const ResourceSet&)>;

// A row: every line but the last must be applied (0); the last gives `want`. When `get` is
// set, it must then show `value`. `out` is the whole console output of all lines.
struct Case {
  // Goes to SCOPED_TRACE, so that a failure inside the shared loop names its row; nothing is
  // compared with it.
  std::string name;
  // Must hold at least one line, since Run() calls back() on it. Earlier lines build the state
  // that the last one is to change or leave alone, as CharNo=4 does before CharNo=2.
  std::vector<std::string> lines;
  // In the tables 0 goes with an applied line, -2 with a number or value out of range, and -1 with
  // such things as an unknown key, a wrong plane letter or a palette that could not be taken.
  int want;
  // Many rejected rows pass nullptr, and then `value` is not looked at. Some palette rows that
  // fail do set it, to show that the old entries are still in place.
  Getter get;
  std::string value;
  // An empty string is a check as well: it demands that the lines printed nothing.
  std::string out;
};

// `c` counts from 0, so Char1 is record 0 and Char4 is record 3. The pointer to member lets one
// getter serve fields of different types, and the type decides the sign shown: Move1AddY=255 reads
// back as "-1", while AnimeMode=-1 reads back as "255".
template <typename T>
Getter Rec(int c, T CharRecord::*field) {
  // `c` and `field` are captured by value, because the getter is stored in a row and runs after
  // Rec() has returned; a reference to either would dangle.
  return [=](const ResourceSet& s) { return std::to_string(static_cast<long>(s.Header.CharRecord[c].*field)); };
}

// Two fields that one key stores together, shown as "a b".
Getter Both(Getter a, Getter b) {
  // The closure keeps its own copies, so temporaries such as Rec(2, ...) can be passed in.
  // Pt1Time=45 must show "45 45", while Pt2Time=300 must show "44 30": the low byte of 300, and a
  // PatternTimer that still has its first value.
  return [=](const ResourceSet& s) { return a(s) + " " + b(s); };
}

// Pattern numbers are stored from 0: FileName8 reads back as "7" and FileName1 as "0".
Getter Pair1(int c) {
  return [=](const ResourceSet& s) { return std::to_string(s.PatternPair[c].Pattern1); };
}
// A Pattern2 that no line has set shows "-1", which is how a row proves that the Pattern1 key left
// it alone.
Getter Pair2(int c) {
  return [=](const ResourceSet& s) { return std::to_string(s.PatternPair[c].Pattern2); };
}
// The count is held in two fields. Showing both makes a row fail if the key updates one and
// forgets the other.
Getter Count() {
  return [](const ResourceSet& s) {
    return std::to_string(s.Header.CharNo) + " " + std::to_string(s.Header.CharNoCopy);
  };
}
// Works like Count(): after Time=200 only "200 200" passes, so the two fields can't drift apart.
Getter TimeBoth() {
  return [](const ResourceSet& s) {
    return std::to_string(s.Header.Time) + " " + std::to_string(s.Header.TimeCopy);
  };
}
// The plane is held as a number: 0 for B, 1 for R and 2 for G.
Getter Plane() {
  return [](const ResourceSet& s) { return std::to_string(s.XChangePlane); };
}
// All 32 bytes of a file name, as hex.
Getter FileNameBytes(int k) {
  return [=](const ResourceSet& s) {
    // The full array is read, not the text up to the first zero byte, so the tail of a longer name
    // stored earlier would show up.
    const auto& n = s.PatternFile[k].FileName;
    return test::Hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(n.data()), n.size()));
  };
}
// Header bytes [from, from + size) as the resource file holds them, as hex.
Getter HeaderRange(std::size_t from, std::size_t size) {
  // Of the offsets used below, 14 starts the 32 bytes of Message, 46 is the 0x24 behind them, 47
  // starts the 16 bytes of Desiner and 63 is the 0x24 behind those. The ranges (14, 33) and (46,
  // 18) therefore take in the end marks, which over-long text must not overwrite.
  return [=](const ResourceSet& s) {
    // The bytes need a named local, because the span below points into them. The range is not
    // checked here: `from` + `size` must stay within the header.
    const auto bytes = WriteHeaderBytes(s.Header);
    return test::Hex(std::span<const std::uint8_t>(bytes.data() + from, size));
  };
}
// An entry takes exactly four digits, with one space between entries, so the text can be cut by
// position: substr(5) drops the first entry.
std::string PaletteText(const Palette& p) {
  std::string out;
  for (std::uint16_t e : p.Entry) {
    char buf[8];
    // The longest piece is a space, four digits and the closing zero, six bytes in all, since a
    // 16-bit entry can't need more than four hexadecimal digits.
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(e));
    out += buf;
  }
  return out;
}
Getter SetPal() {
  return [](const ResourceSet& s) { return PaletteText(s.Header.SetPalet); };
}
Getter RetPal() {
  return [](const ResourceSet& s) { return PaletteText(s.Header.RetPalet); };
}

// `text` padded with `fill` bytes to `size`, as hex.
std::string Padded(const std::string& text, std::size_t size, char fill) {
  // resize() cuts as well as pads, so text longer than `size` would lose its tail without notice.
  // A row that expects a cut file name passes the text already cut, which keeps the expected
  // length visible in the row.
  std::string s = text;
  s.resize(size, fill);
  return test::Hex(test::Bytes(s));
}
// 32 is the size of the file name field, so a name of 31 bytes still leaves one zero at its end.
std::string Zeros(const std::string& text) { return Padded(text, 32, '\0'); }

// What InitResourceSet() leaves in both SetPalet and RetPalet, in the form PaletteText() gives.
// Rows compare with it to show that a failed line, or a line for the other palette, changed
// nothing.
const char kDefaultPaletteText[] =
    "0000 000F 00F0 00FF 0F00 0F0F 0FF0 0FFF 0000 000C 00C0 00CC 0C00 0C0C 0C0C 0CCC";

// A 16-colour MAG file: signature, a comment ended by 0x1A, the 32-byte header and the
// palette (G, R, B per entry).
std::vector<std::uint8_t> MagFile(std::uint8_t screen_mode, const std::vector<std::uint8_t>& palette) {
  // Eight bytes, the two spaces included; SetUp() alters the last of them to get a file that is
  // not MAG.
  std::string head = "MAKI02  ";
  head += "a comment";
  // The comment has no length field, so the header can only be found by looking for this byte.
  // Here 8 signature bytes, 9 comment bytes and the 0x1A put the header at offset 18.
  head += '\x1A';
  std::vector<std::uint8_t> out(head.begin(), head.end());
  std::vector<std::uint8_t> header(32, 0);
  // Bit 7 marks a 256-colour file: 0x80 is refused, while 0x7F, with the seven other bits set, is
  // accepted.
  header[3] = screen_mode;
  header[8] = 15;  // x2: 16 pixels wide
  header[10] = 7;  // y2: 8 lines high
  out.insert(out.end(), header.begin(), header.end());
  // The file ends with the palette and has no pixel data, so these rows also need the import to be
  // content with the colours alone.
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

// Palette entry i as G = i * 0x11 + 3, R = 0xFF - i * 0x10, B = i * 0x10 + 0x0F, so that every
// component has low bits that the import must drop.
std::vector<std::uint8_t> RampPalette() {
  std::vector<std::uint8_t> p;
  for (int i = 0; i < 16; ++i) {
    // The limit matters for i = 15 alone, where 15 * 0x11 + 3 is 258 and would wrap to 2 in a
    // byte; i = 14 gives 241. Entry 2 is an ordinary case: G 0x25, R 0xDF and B 0x2F keep the
    // digits 2, D and 2, which makes 02D2.
    p.push_back(static_cast<std::uint8_t>(i * 0x11 + 3 > 0xFF ? 0xFF : i * 0x11 + 3));
    p.push_back(static_cast<std::uint8_t>(0xFF - i * 0x10));
    p.push_back(static_cast<std::uint8_t>(i * 0x10 + 0x0F));
  }
  // Entry 0: G 0xFF, R 0x80, B 0x0F gives 0xF80.
  p[0] = 0xFF;
  // With F, 8 and 0 as the high digits, no two components can be swapped without changing the
  // word.
  p[1] = 0x80;
  // All four low bits are set and no high one, so the component must become 0; rounding instead of
  // dropping bits would give 1.
  p[2] = 0x0F;
  // Entry 1: three bytes 0xC0 give 0xCCC.
  p[3] = p[4] = p[5] = 0xC0;
  return p;
}

// The 0xGRB words of RampPalette(): the high four bits of G, R and B.
const char kRampWords[] = "0F80 0CCC 02D2 03C3 04B4 05A5 0696 0787 0878 0969 0A5A 0B4B 0C3C 0E2D 0F1E 0F0F";

// GoogleTest builds a new fixture object for each test, so every table starts with the files
// SetUp() adds, and the rows of one table share them.
class KeywordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs_.files["room.mag"] = MagFile(0x00, RampPalette());
    // Serves two checks at once: a name that starts with a sign, and a screen mode with all bits
    // set but bit 7.
    fs_.files["-room.mag"] = MagFile(0x7F, RampPalette());
    fs_.files["wide.mag"] = MagFile(0x80, RampPalette());
    std::vector<std::uint8_t> not_mag = MagFile(0, RampPalette());
    // Index 7 is the last signature byte, so a comparison that stopped short of eight bytes would
    // let this file through.
    not_mag[7] = 'X';
    fs_.files["other.mag"] = not_mag;
    // A valid file on purpose. SetPalet=face.mag must fail all the same, because a leading
    // hexadecimal digit makes the value a list of numbers; with the file present, the refusal
    // can't come from a failed open.
    fs_.files["face.mag"] = MagFile(0, RampPalette());
  }

  // Must return void, because ASSERT_EQ leaves the function with a plain return. A set-up line
  // that fails therefore ends the whole table, while a failed EXPECT_EQ lets the following rows
  // run.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // Built anew for each row, so a value stored by one row can't make a later one pass.
      ResourceSet set;
      InitResourceSet(set);
      BufferConsole console;
      for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) {
        ASSERT_EQ(ApplyScriptLine(set, c.lines[i], fs_, console), 0) << c.lines[i];
      }
      EXPECT_EQ(ApplyScriptLine(set, c.lines.back(), fs_, console), c.want) << c.lines.back();
      if (c.get) {
        EXPECT_EQ(c.get(set), c.value);
      }
      // Hex keeps a mismatch readable when the texts hold bytes outside ASCII.
      EXPECT_EQ(test::Hex(test::Bytes(console.out)), test::Hex(test::Bytes(c.out)));
      EXPECT_EQ(console.err, "");
    }
  }

  MemoryFileSystem fs_;
};

// The rows fix how wide a value is when it is tested. SizeX and SizeY are tested on the low byte,
// so 257 is stored as 1 and 256 is refused as 0. The Disp keys are tested on 16 signed bits: 65936
// - 65536 = 400 passes for DispMinY, and 32768 is negative and refused for DispY. Testing the full
// number first would turn several of these results round.
TEST_F(KeywordTest, CharacterKeys) {
  // Per255 is the one key here that limits instead of refusing: 300 becomes 255, but 65535 is -1
  // in 16 bits and is refused before any limit applies. In the wrapping row the digits 4294967295
  // read as -1, and the minus sign makes that 1. A pattern value without the FileName text gives
  // -1, whereas a file number outside 1 to 8 gives -2.
  Run({
      {"SizeX", {"Char1SizeX=3"}, 0, Rec(0, &CharRecord::SizeX), "3", ""},
      {"lower case", {"char1sizex=3"}, 0, Rec(0, &CharRecord::SizeX), "3", ""},
      {"upper case", {"CHAR1SIZEX=3"}, 0, Rec(0, &CharRecord::SizeX), "3", ""},
      {"SizeX low byte", {"Char1SizeX=257"}, 0, Rec(0, &CharRecord::SizeX), "1", ""},
      {"SizeX low byte of a negative", {"Char1SizeX=-255"}, 0, Rec(0, &CharRecord::SizeX), "1", ""},
      {"SizeX low byte 0", {"Char1SizeX=256"}, -2, nullptr, "", ""},
      {"SizeX 0", {"Char1SizeX=0"}, -2, nullptr, "", ""},
      {"SizeX above 16 bits, low byte 0", {"Char1SizeX=65792"}, -2, nullptr, "", ""},
      {"SizeX no digits", {"Char1SizeX=x"}, -2, nullptr, "", ""},
      {"SizeX after a vertical tab", {"Char2SizeX=\v7"}, 0, Rec(1, &CharRecord::SizeX), "7", ""},
      {"SizeX with plus and trailing text", {"Char2SizeX=+9px"}, 0, Rec(1, &CharRecord::SizeX), "9", ""},
      {"SizeY record 4", {"Char4SizeY=255"}, 0, Rec(3, &CharRecord::SizeY), "255", ""},
      {"SizeY low byte 0", {"Char4SizeY=512"}, -2, nullptr, "", ""},
      {"DispMinY 400", {"Char1DispMinY=400"}, 0, Rec(0, &CharRecord::DispMinY), "400", ""},
      {"DispMinY 0", {"Char3DispMinY=0"}, 0, Rec(2, &CharRecord::DispMinY), "0", ""},
      {"DispMinY 401", {"Char1DispMinY=401"}, -2, nullptr, "", ""},
      {"DispMinY -1", {"Char1DispMinY=-1"}, -2, nullptr, "", ""},
      {"DispMinY narrowed before its test", {"Char1DispMinY=65936"}, 0,
       Rec(0, &CharRecord::DispMinY), "400", ""},
      {"DispMaxY 400", {"Char2DispMaxY=400"}, 0, Rec(1, &CharRecord::DispMaxY), "400", ""},
      {"DispMaxY 401", {"Char2DispMaxY=401"}, -2, nullptr, "", ""},
      {"DispX 640", {"Char1DispX=640"}, 0, Rec(0, &CharRecord::DispX), "640", ""},
      {"DispX 0", {"Char1DispX=0"}, 0, Rec(0, &CharRecord::DispX), "0", ""},
      {"DispX 641", {"Char1DispX=641"}, -2, nullptr, "", ""},
      {"DispX -1", {"Char1DispX=-1"}, -2, nullptr, "", ""},
      {"DispX is decimal, not hexadecimal", {"Char1DispX=0x10"}, 0, Rec(0, &CharRecord::DispX), "0", ""},
      // Digits accumulate modulo 2^32, however many there are: 2^64 + 5 reads as 5.
      {"DispX digits beyond 64 bits", {"Char1DispX=18446744073709551621"}, 0,
       Rec(0, &CharRecord::DispX), "5", ""},
      {"DispX negated after wrapping", {"Char1DispX=-4294967295"}, 0, Rec(0, &CharRecord::DispX), "1", ""},
      {"DispX is decimal, not octal", {"Char1DispX=010"}, 0, Rec(0, &CharRecord::DispX), "10", ""},
      {"DispY 1000", {"Char1DispY=1000"}, 0, Rec(0, &CharRecord::DispY), "1000", ""},
      {"DispY 32767", {"Char4DispY=32767"}, 0, Rec(3, &CharRecord::DispY), "32767", ""},
      {"DispY 32768 is negative in 16 bits", {"Char1DispY=32768"}, -2, nullptr, "", ""},
      {"DispY 65536 is 0 in 16 bits", {"Char1DispY=65536"}, 0, Rec(0, &CharRecord::DispY), "0", ""},
      {"DispY -1", {"Char1DispY=-1"}, -2, nullptr, "", ""},
      {"AnimeMode", {"Char2AnimeMode=258"}, 0, Rec(1, &CharRecord::AnimeMode), "2", ""},
      {"AnimeMode negative", {"Char2AnimeMode=-1"}, 0, Rec(1, &CharRecord::AnimeMode), "255", ""},
      {"Pt1Time sets PatternTimer too", {"Char3Pt1Time=45"}, 0,
       Both(Rec(2, &CharRecord::Pt1Time), Rec(2, &CharRecord::PatternTimer)), "45 45", ""},
      {"Pt1Time leaves Pt2Time", {"Char3Pt1Time=45"}, 0, Rec(2, &CharRecord::Pt2Time), "30", ""},
      {"Pt2Time low byte", {"Char1Pt2Time=300"}, 0,
       Both(Rec(0, &CharRecord::Pt2Time), Rec(0, &CharRecord::PatternTimer)), "44 30", ""},
      {"Per255 300 is 255", {"Char1Per255=300"}, 0, Rec(0, &CharRecord::Per255), "255", ""},
      {"Per255 32767 is 255", {"Char1Per255=32767"}, 0, Rec(0, &CharRecord::Per255), "255", ""},
      {"Per255 255", {"Char1Per255=255"}, 0, Rec(0, &CharRecord::Per255), "255", ""},
      {"Per255 0", {"Char1Per255=0"}, 0, Rec(0, &CharRecord::Per255), "0", ""},
      {"Per255 -1", {"Char1Per255=-1"}, -2, nullptr, "", ""},
      {"Per255 65535 is -1 in 16 bits", {"Char1Per255=65535"}, -2, nullptr, "", ""},
      {"Pattern1 FileName8", {"Char1Pattern1=FileName8"}, 0, Pair1(0), "7", ""},
      {"Pattern1 FileName1", {"Char4Pattern1=FileName1"}, 0, Pair1(3), "0", ""},
      {"Pattern1 lower case key", {"char2pattern1=filename3"}, 0, Pair1(1), "2", ""},
      {"Pattern1 leaves Pattern2", {"Char2Pattern1=FileName3"}, 0, Pair2(1), "-1", ""},
      {"Pattern2 FileName5", {"Char2Pattern2=FileName5"}, 0, Pair2(1), "4", ""},
      {"Pattern1 FileName9", {"Char1Pattern1=FileName9"}, -2, nullptr, "", ""},
      {"Pattern1 FileName0", {"Char1Pattern1=FileName0"}, -2, nullptr, "", ""},
      {"Pattern2 no number", {"Char1Pattern2=FileName"}, -2, nullptr, "", ""},
      {"Pattern1 without the FileName text", {"Char1Pattern1=5"}, -1, nullptr, "", ""},
      {"unknown character key", {"Char1Colour=3"}, -1, nullptr, "", ""},
      {"key without its equals sign", {"Char1SizeX3"}, -1, nullptr, "", ""},
      {"key cut short", {"Char1Size"}, -1, nullptr, "", ""},
      {"later line wins", {"Char1SizeX=3", "Char1SizeX=9"}, 0, Rec(0, &CharRecord::SizeX), "9", ""},
      {"other records untouched", {"Char2SizeX=3"}, 0, Rec(0, &CharRecord::SizeX), "0", ""},
  });
}

// The character number is judged before the rest of the key. Char5SizeX=3 therefore gives -2
// although SizeX is a known key, and a lone Char, with no number at all, gives -2 too. A lone
// Char3 passes the number test and then fails with -1, because no key follows.
TEST_F(KeywordTest, CharacterNumberAndCount) {
  // CharNo shares its first letters with the character lines, and the equals sign decides: CharNo4
  // gives -2, just as CharA does. The count is tested after narrowing to 16 bits, so 65538 - 65536
  // = 2 is accepted, while 0, 5 and an empty value are refused.
  Run({
      {"Char5", {"Char5SizeX=3"}, -2, nullptr, "", ""},
      {"Char0", {"Char0SizeX=3"}, -2, nullptr, "", ""},
      {"Char12", {"Char12SizeX=3"}, -2, nullptr, "", ""},
      {"CharA", {"CharASizeX=3"}, -2, nullptr, "", ""},
      {"Char-1", {"Char-1SizeX=3"}, -2, nullptr, "", ""},
      {"lone Char", {"Char"}, -2, nullptr, "", ""},
      {"lone Char3", {"Char3"}, -1, nullptr, "", ""},
      // The number 01 is 1, but the key is then looked for at position 5.
      {"Char01", {"Char01SizeX=3"}, -1, nullptr, "", ""},
      {"Cha is no character line", {"Cha"}, -1, nullptr, "", ""},
      {"Char1 Move3", {"Char1Move3AddX=1"}, -1, nullptr, "", ""},
      {"CharNo 4", {"CharNo=4"}, 0, Count(), "4 4", ""},
      {"CharNo 1 lower case", {"charno=1"}, 0, Count(), "1 1", ""},
      {"CharNo narrowed", {"CharNo=65538"}, 0, Count(), "2 2", ""},
      {"CharNo replaced", {"CharNo=4", "CharNo=2"}, 0, Count(), "2 2", ""},
      {"CharNo 0", {"CharNo=0"}, -2, nullptr, "", ""},
      {"CharNo 5", {"CharNo=5"}, -2, nullptr, "", ""},
      {"CharNo empty", {"CharNo="}, -2, nullptr, "", ""},
      {"CharNo -1", {"CharNo=-1"}, -2, nullptr, "", ""},
      {"CharNo without equals sign", {"CharNo4"}, -2, nullptr, "", ""},
  });
}

// The Mask and AddX/AddY rows set no limits and keep the low byte: MaskY=300 is stored as 300 -
// 256 = 44, and AddY=255 reads back as -1 from its signed field. The TimeAdd keys alone have a
// lower bound here.
TEST_F(KeywordTest, MotionKeys) {
  // As for the other character keys, the number is tested first, so Char5Move1AddX gives -2, while
  // an unknown or absent sub-key gives -1. The row for Move2AddX expects "-2" as a field value:
  // that is the Move1AddX of a fresh set, not a return code.
  Run({
      {"Move1MaskX", {"Char1Move1MaskX=7"}, 0, Rec(0, &CharRecord::Move1MaskX), "7", ""},
      {"Move1MaskY", {"Char1Move1MaskY=300"}, 0, Rec(0, &CharRecord::Move1MaskY), "44", ""},
      {"Move1AddX", {"Char1Move1AddX=-3"}, 0, Rec(0, &CharRecord::Move1AddX), "-3", ""},
      {"Move1AddX upper case", {"CHAR1MOVE1ADDX=-3"}, 0, Rec(0, &CharRecord::Move1AddX), "-3", ""},
      {"Move1AddY", {"Char2Move1AddY=5"}, 0, Rec(1, &CharRecord::Move1AddY), "5", ""},
      {"Move1AddY 255 is -1", {"Char2Move1AddY=255"}, 0, Rec(1, &CharRecord::Move1AddY), "-1", ""},
      {"Move1TimeMask", {"Char3Move1TimeMask=127"}, 0, Rec(2, &CharRecord::Move1TimeMask), "127", ""},
      {"Move1TimeAdd", {"Char3Move1TimeAdd=2"}, 0, Rec(2, &CharRecord::Move1TimeAdd), "2", ""},
      {"Move1TimeAdd 0", {"Char1Move1TimeAdd=0"}, -2, nullptr, "", ""},
      {"Move1TimeAdd -1", {"Char1Move1TimeAdd=-1"}, -2, nullptr, "", ""},
      // Tested on 16 bits (at least 1), stored as the low byte.
      {"Move1TimeAdd 256 stores 0", {"Char1Move1TimeAdd=256"}, 0, Rec(0, &CharRecord::Move1TimeAdd), "0", ""},
      {"Move2MaskX", {"Char4Move2MaskX=15"}, 0, Rec(3, &CharRecord::Move2MaskX), "15", ""},
      {"Move2MaskY", {"Char4Move2MaskY=1"}, 0, Rec(3, &CharRecord::Move2MaskY), "1", ""},
      {"Move2AddX", {"Char4Move2AddX=-128"}, 0, Rec(3, &CharRecord::Move2AddX), "-128", ""},
      {"Move2AddY -1", {"Char1Move2AddY=-1"}, 0, Rec(0, &CharRecord::Move2AddY), "-1", ""},
      {"Move2TimeMask", {"Char1Move2TimeMask=31"}, 0, Rec(0, &CharRecord::Move2TimeMask), "31", ""},
      {"Move2TimeAdd", {"Char1Move2TimeAdd=9"}, 0, Rec(0, &CharRecord::Move2TimeAdd), "9", ""},
      {"Move2TimeAdd 0", {"Char1Move2TimeAdd=0"}, -2, nullptr, "", ""},
      {"Move2 leaves Move1", {"Char1Move2AddX=4"}, 0, Rec(0, &CharRecord::Move1AddX), "-2", ""},
      {"Move1 unknown sub-key", {"Char1Move1Speed=3"}, -1, nullptr, "", ""},
      {"Move1 without sub-key", {"Char1Move1=3"}, -1, nullptr, "", ""},
      {"Move bad character", {"Char5Move1AddX=3"}, -2, nullptr, "", ""},
  });
}

// Time is tested on more than 16 bits: -1 is refused, though narrowing it first would have made it
// an acceptable 65535. The range is 1 to 65535. A wrong plane letter gives -1 and not -2, unlike a
// number out of range.
TEST_F(KeywordTest, TimeAndPlaneLetter) {
  // In the negated row the digits 4294967096 are 2^32 - 200, which reads as -200, and the sign
  // makes it 200. The digits 18446744073709551816 are 2^64 + 200 and also leave 200. For the plane
  // only the first letter counts, so Green is G.
  Run({
      {"Time 1", {"Time=1"}, 0, TimeBoth(), "1 1", ""},
      {"Time 65535", {"Time=65535"}, 0, TimeBoth(), "65535 65535", ""},
      {"Time 200abc", {"Time=200abc"}, 0, TimeBoth(), "200 200", ""},
      {"Time lower case", {"time=300"}, 0, TimeBoth(), "300 300", ""},
      {"Time 0", {"Time=0"}, -2, nullptr, "", ""},
      {"Time 65536", {"Time=65536"}, -2, nullptr, "", ""},
      {"Time -1", {"Time=-1"}, -2, nullptr, "", ""},
      {"Time empty", {"Time="}, -2, nullptr, "", ""},
      {"Time 2^31", {"Time=2147483648"}, -2, nullptr, "", ""},
      // Digits accumulate modulo 2^32: 2^32 + 200 reads as 200.
      {"Time wraps at 32 bits", {"Time=4294967496"}, 0, TimeBoth(), "200 200", ""},
      {"Time negated after wrapping", {"Time=-4294967096"}, 0, TimeBoth(), "200 200", ""},
      {"Time digits beyond 64 bits", {"Time=18446744073709551816"}, 0, TimeBoth(), "200 200", ""},
      {"Time key needs its equals sign", {"Times=5"}, -1, nullptr, "", ""},
      {"plane B", {"XChangePlane=B"}, 0, Plane(), "0", ""},
      {"plane b", {"XChangePlane=b"}, 0, Plane(), "0", ""},
      {"plane R", {"XChangePlane=R"}, 0, Plane(), "1", ""},
      {"plane r", {"XChangePlane=r"}, 0, Plane(), "1", ""},
      {"plane G", {"XChangePlane=G"}, 0, Plane(), "2", ""},
      {"plane g, lower case key", {"xchangeplane=g"}, 0, Plane(), "2", ""},
      {"plane Green", {"XChangePlane=Green"}, 0, Plane(), "2", ""},
      {"plane replaced", {"XChangePlane=G", "XChangePlane=B"}, 0, Plane(), "0", ""},
      {"plane X", {"XChangePlane=X"}, -1, nullptr, "", ""},
      {"plane digit", {"XChangePlane=1"}, -1, nullptr, "", ""},
      {"plane missing", {"XChangePlane="}, -1, nullptr, "", ""},
      {"unknown global key", {"Colour=3"}, -1, nullptr, "", ""},
  });
}

// A file name is replaced as a whole: the bytes behind a shorter new name must be zero again. The
// text keys in TextCopy behave differently and keep the old tail.
TEST_F(KeywordTest, FileNameCopy) {
  // 26 letters, 10 digits and ".mag" make 40 bytes, well over the field.
  const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789.mag";
  // 26 letters, one digit and ".mag" make 31 bytes, the longest name that still leaves a zero byte
  // in the 32-byte field.
  const std::string thirty_one = "abcdefghijklmnopqrstuvwxyz0.mag";
  // The row for untouched files reads index 4, the neighbour directly behind FileName4 at index 3,
  // where an overrun of the 40-byte name's field or a wrong index would be seen first.
  Run({
      {"third file", {"FileName3=a.mag"}, 0, FileNameBytes(2), Zeros("a.mag"), ""},
      {"case of the name kept", {"filename1=B.PCK"}, 0, FileNameBytes(0), Zeros("B.PCK"), ""},
      {"eighth file", {"FileName8=h.i_g"}, 0, FileNameBytes(7), Zeros("h.i_g"), ""},
      {"FileName9", {"FileName9=a.mag"}, -2, nullptr, "", ""},
      {"FileName0", {"FileName0=a.mag"}, -2, nullptr, "", ""},
      {"FileName10", {"FileName10=a.mag"}, -2, nullptr, "", ""},
      {"FileName without number", {"FileName=a.mag"}, -2, nullptr, "", ""},
      // Only "FileName" is compared: position 9 may hold anything.
      {"position 9 not looked at", {"FileName2:b.pck"}, 0, FileNameBytes(1), Zeros("b.pck"), ""},
      // A two-digit number 01 is file 1, and the name starts at position 10 all the same.
      {"two-digit number shifts the name", {"FileName01=a.mag"}, 0, FileNameBytes(0), Zeros("=a.mag"), ""},
      {"40 bytes cut to 31", {"FileName1=" + forty}, 0, FileNameBytes(0), Zeros(forty.substr(0, 31)), ""},
      {"31 bytes kept whole", {"FileName1=" + thirty_one}, 0, FileNameBytes(0), Zeros(thirty_one), ""},
      {"later line replaces the whole name", {"FileName4=" + forty, "FileName4=b.i_g"}, 0, FileNameBytes(3),
       Zeros("b.i_g"), ""},
      {"other files untouched", {"FileName4=b.i_g"}, 0, FileNameBytes(4), Zeros(""), ""},
      {"Shift-JIS name", {"FileName2=\x83\x65\x83\x58.mag"}, 0, FileNameBytes(1),
       Zeros("\x83\x65\x83\x58.mag"), ""},
  });
}

// A text key overwrites only as many bytes as it is given: ABCDEFGH followed by XY leaves
// XYCDEFGH, and an empty value changes nothing. Unused bytes of Message hold spaces, those of
// Desiner hold '$', which is the same 0x24 as the end mark.
TEST_F(KeywordTest, TextCopy) {
  // Longer than both fields, 32 and 16 bytes, so one string serves the cut rows of either key.
  const std::string forty = "0123456789012345678901234567890123456789";
  // The cut goes by bytes, not characters: a double-byte character on the limit loses its second
  // byte, and the 0x24 behind the field must still be there. The Desiner ranges start at 46 so
  // that the mark in front of the field is checked as well.
  Run({
      {"Message", {"Message=Hello"}, 0, HeaderRange(14, 33), Padded("Hello", 32, ' ') + " 24", ""},
      {"Message lower case key", {"message=ab"}, 0, HeaderRange(14, 33), Padded("ab", 32, ' ') + " 24", ""},
      {"Message partial overwrite", {"Message=ABCDEFGH", "Message=XY"}, 0, HeaderRange(14, 33),
       Padded("XYCDEFGH", 32, ' ') + " 24", ""},
      {"Message cut at 32, end mark kept", {"Message=" + forty}, 0, HeaderRange(14, 33),
       test::Hex(test::Bytes(forty.substr(0, 32))) + " 24", ""},
      {"Message Shift-JIS", {"Message=\x83\x65\x83\x58\x83\x67"}, 0, HeaderRange(14, 33),
       Padded("\x83\x65\x83\x58\x83\x67", 32, ' ') + " 24", ""},
      // 31 single bytes and one double-byte character: the cut falls inside the character.
      {"Message cut between two bytes of a character", {"Message=" + forty.substr(0, 31) + "\x83\x65"}, 0,
       HeaderRange(14, 33), test::Hex(test::Bytes(forty.substr(0, 31) + "\x83")) + " 24", ""},
      {"Message empty changes nothing", {"Message=AB", "Message="}, 0, HeaderRange(14, 33),
       Padded("AB", 32, ' ') + " 24", ""},
      {"Desiner", {"Desiner=Me"}, 0, HeaderRange(46, 18), "24 " + Padded("Me", 16, '$') + " 24", ""},
      {"Desiner partial overwrite", {"Desiner=ABCDEF", "Desiner=x"}, 0, HeaderRange(46, 18),
       "24 " + Padded("xBCDEF", 16, '$') + " 24", ""},
      {"Desiner cut at 16, end mark kept", {"Desiner=" + forty}, 0, HeaderRange(46, 18),
       "24 " + test::Hex(test::Bytes(forty.substr(0, 16))) + " 24", ""},
      {"Desiner Shift-JIS cut", {"Desiner=" + forty.substr(0, 15) + "\x83\x65"}, 0, HeaderRange(46, 18),
       "24 " + test::Hex(test::Bytes(forty.substr(0, 15) + "\x83")) + " 24", ""},
      {"Desiner leaves Message", {"Desiner=" + forty}, 0, HeaderRange(14, 32), Padded("", 32, ' '), ""},
      {"Message key needs its equals sign", {"MessageAB"}, -1, nullptr, "", ""},
  });
}

// Numbers are hexadecimal with or without 0x, and the low 16 bits are kept: 12345 becomes 2345 and
// -0x10 becomes FFF0. Sixteen are needed; whatever follows the sixteenth is not looked at, be it
// another number or plain text.
TEST_F(KeywordTest, PaletteScan) {
  const std::string sixteen = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F";
  const std::string sixteen_words =
      "0000 0001 0002 0003 0004 0005 0006 0007 0008 0009 000A 000B 000C 000D 000E 000F";
  // One short of a full palette, the closest case that must still be refused.
  const std::string fifteen = "0,1,2,3,4,5,6,7,8,9,A,B,C,D,E";
  const std::string count_msg = msg::PaletteCount();
  // The row with two commas holds sixteen numbers in all, yet fails, because the scan stops at the
  // empty place after the first. RetPalet=room.mag fails with the count message although the file
  // exists, since only SetPalet takes a file name.
  Run({
      {"sixteen numbers", {"SetPalet=" + sixteen}, 0, SetPal(), sixteen_words, ""},
      {"lower case key", {"setpalet=" + sixteen}, 0, SetPal(), sixteen_words, ""},
      {"prefixes, case and signs", {"SetPalet=0x0F0,0XfFf,+1,-1,-0x10,abc,12345,ffff,0,0,0,0,0,0,0,7"}, 0,
       SetPal(),
       "00F0 0FFF 0001 FFFF FFF0 0ABC 2345 FFFF 0000 0000 0000 0000 0000 0000 0000 0007", ""},
      {"white space before numbers", {"SetPalet=\v0x1,\f2,3,4,5,6,7,8,9,A,B,C,D,E,F,0"}, 0, SetPal(),
       "0001 0002 0003 0004 0005 0006 0007 0008 0009 000A 000B 000C 000D 000E 000F 0000", ""},
      // The value of an over-long number is free; the scan goes on behind it all the same.
      {"over-long first number", {"SetPalet=123456789ABCDEF0123,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F"}, 0,
       [](const ResourceSet& s) { return PaletteText(s.Header.SetPalet).substr(5); },
       "0001 0002 0003 0004 0005 0006 0007 0008 0009 000A 000B 000C 000D 000E 000F", ""},
      {"seventeen numbers keep sixteen", {"SetPalet=" + sixteen + ",123"}, 0, SetPal(), sixteen_words, ""},
      {"text after the sixteenth ignored", {"SetPalet=" + sixteen + "zz"}, 0, SetPal(), sixteen_words, ""},
      {"RetPalet sixteen numbers", {"RetPalet=" + sixteen}, 0,
       [](const ResourceSet& s) {
         // Shows both palettes, so the row also proves that the RetPalet key leaves SetPalet at
         // its default.
         return PaletteText(s.Header.RetPalet) + " / " + PaletteText(s.Header.SetPalet);
       },
       sixteen_words + " / " + kDefaultPaletteText, ""},
      {"fifteen numbers", {"SetPalet=" + fifteen}, -1, nullptr, "", count_msg},
      {"RetPalet fifteen numbers", {"RetPalet=" + fifteen}, -1, nullptr, "", count_msg},
      {"empty value", {"SetPalet="}, -1, nullptr, "", count_msg},
      {"lone minus", {"SetPalet=-"}, -1, nullptr, "", count_msg},
      {"lone plus", {"RetPalet=+"}, -1, nullptr, "", count_msg},
      {"two commas", {"SetPalet=1,,2,3,4,5,6,7,8,9,A,B,C,D,E,F,0"}, -1, nullptr, "", count_msg},
      {"trailing comma after fifteen", {"SetPalet=" + fifteen + ","}, -1, nullptr, "", count_msg},
      {"other separator", {"SetPalet=0/1/2/3/4/5/6/7/8/9/A/B/C/D/E/F"}, -1, nullptr, "", count_msg},
      {"name that begins with a hexadecimal digit", {"SetPalet=face.mag"}, -1, nullptr, "", count_msg},
      {"RetPalet has no file form", {"RetPalet=room.mag"}, -1, RetPal(), kDefaultPaletteText, count_msg},
  });
}

// The failing rows read SetPalet back and expect the default words, so an import must not store
// entries before it knows that the file is good. For a file that opens but is refused, the reason
// is printed first and the file name after it.
TEST_F(KeywordTest, PaletteFromMagFile) {
  const std::string ramp = kRampWords;
  Run({
      {"MAG palette", {"SetPalet=room.mag"}, 0, SetPal(), ramp, ""},
      {"lower case key", {"setpalet=room.mag"}, 0, SetPal(), ramp, ""},
      {"leaves RetPalet", {"SetPalet=room.mag"}, 0, RetPal(), kDefaultPaletteText, ""},
      // A sign not followed by a hexadecimal digit is part of the name; screen mode bits
      // other than bit 7 do not matter.
      {"name after a sign", {"SetPalet=-room.mag"}, 0, SetPal(), ramp, ""},
      {"numbers after a MAG palette", {"SetPalet=room.mag", "SetPalet=0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F"}, 0,
       SetPal(), "0000 0001 0002 0003 0004 0005 0006 0007 0008 0009 000A 000B 000C 000D 000E 000F", ""},
      {"missing file", {"SetPalet=none.mag"}, -1, SetPal(), kDefaultPaletteText, "Can't open [none.mag]\n"},
      {"256 colours", {"SetPalet=wide.mag"}, -1, SetPal(), kDefaultPaletteText,
       msg::Mag256Colours() + msg::ErrorFileName("wide.mag")},
      {"not MAG", {"SetPalet=other.mag"}, -1, SetPal(), kDefaultPaletteText,
       msg::NotMag() + msg::ErrorFileName("other.mag")},
  });
}

// The line is the view and nothing more: bytes that follow it in memory are not part of it.
TEST_F(KeywordTest, ReadsNothingBeyondTheLine) {
  // A type of its own is needed because Case passes whole strings, and these rows must show
  // ApplyScriptLine() just a part of one.
  struct ViewCase {
    const char* name;
    // Holds the full text, so that reading too far meets plausible bytes and gives a wrong result
    // instead of a lucky pass: Time=12345 cut at 7 must store 12, not 12345.
    std::string buffer;
    // Bytes of `buffer` that belong to the line. 13 covers "XChangePlane=" without its letter, and
    // 12 covers "FileName1=ab".
    std::size_t length;
    int want;
    Getter get;
    std::string value;
  } cases[] = {
      {"number ends with the line", "Time=12345", 7, 0, TimeBoth(), "12 12"},
      {"plane letter beyond the line", "XChangePlane=G", 13, -1, nullptr, ""},
      {"key beyond the line", "Char1SizeX=3", 8, -1, nullptr, ""},
      {"name ends with the line", "FileName1=ab.mag", 12, 0, FileNameBytes(0), Zeros("ab")},
      {"text ends with the line", "Message=ABCD", 10, 0, HeaderRange(14, 4), "41 42 20 20"},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceSet set;
    InitResourceSet(set);
    BufferConsole console;
    // The view has no closing zero at its end, so code that treats it as a C string would run on
    // into the rest of the buffer.
    EXPECT_EQ(ApplyScriptLine(set, std::string_view(c.buffer.data(), c.length), fs_, console), c.want);
    if (c.get) {
      EXPECT_EQ(c.get(set), c.value);
    }
  }
}

}  // namespace
}  // namespace zrk
