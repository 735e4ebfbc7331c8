// Runs the built zrkmake in a temporary folder and checks its console bytes, its exit
// status and the resource file it leaves, byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "base/messages.h"
#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/json_reader.h"
#include "support/test_support.h"

namespace zrk {
namespace {

using test::Bytes;
using test::FromHex;
using test::Hex;
using test::RunOptions;
using test::TempDir;

// Drives the real executable as a child process and judges it by three things: exit status,
// console bytes and the files left in the folder. The fixture gives each test its own temporary
// folder and a fixed seed variable. One group of tests makes the run fail and checks that scripts,
// images and any previous output survive unchanged. The other group rebuilds the expected resource
// file from the source pictures and a replayed random sequence, then compares it whole. The
// expected file starts as a default header, has the script's settings patched in at fixed byte
// offsets, and ends with the pattern blocks.
const std::string kBannerStart = "ZRK ResourceFile Make Utility\tVersion 0.81\t";

// Everything after the banner line, checking that the banner came first.
std::string AfterBanner(const std::string& out) {
  // A short output doesn't throw here, because substr from 0 clamps its length; the mismatch is
  // reported and the test goes on. What follows the last tab up to the newline is left unchecked.
  EXPECT_EQ(out.substr(0, kBannerStart.size()), kBannerStart);
  std::size_t end = out.find('\n');
  // A banner without a newline gives an empty string, and so does a newline that is the last byte,
  // since substr accepts a start equal to the size.
  return end == std::string::npos ? std::string() : out.substr(end + 1);
}

// Turns spaced hex into raw bytes, so the expected console text doesn't depend on the encoding
// this source is compiled with.
std::string Cp932(const char* hex) {
  std::vector<std::uint8_t> b = FromHex(hex);
  return std::string(b.begin(), b.end());
}

// The header of a fresh resource set, as the display program expects it.
std::vector<std::uint8_t> DefaultHeader() {
  // Layout by offset: signature 0 to 13, spaces 14 to 45, dollar signs 46 to 63, nine 16-bit words
  // 64 to 81, two 32-byte palettes from 82 and 114, then four 41-byte records from 146. The total
  // is 310 bytes. Expected() patches by these offsets, so a changed length here moves them all.
  std::vector<std::uint8_t> h;
  const char* sig = "ZRK   Ver 0.8 ";
  // Copies exactly 14 characters, which leaves out the terminating zero of the literal.
  h.insert(h.end(), sig, sig + 14);
  h.insert(h.end(), 32, ' ');
  h.insert(h.end(), 18, '$');
  for (std::uint8_t b : FromHex("00 00 B4 00 B4 00 00 A8 00 B0 00 B0 00 00 00 00 00 80")) h.push_back(b);
  const auto palette = FromHex(
      "00 00 0F 00 F0 00 FF 00 00 0F 0F 0F F0 0F FF 0F 00 00 0C 00 C0 00 CC 00 00 0C 0C 0C 0C 0C CC 0C");
  h.insert(h.end(), palette.begin(), palette.end());
  h.insert(h.end(), palette.begin(), palette.end());
  const auto record = FromHex(
      "00 00 00 00 00 00 00 00 00 00 30 00 90 01 9C FF 9C FF 1E 1E 1E 00 28 01 03 03 03 03 FE FE F8 FF 00 00 00 "
      "3F 01 3F 01 00 00");
  for (int k = 0; k < 4; ++k) h.insert(h.end(), record.begin(), record.end());
  return h;
}

// Stores the low byte first, so 300 becomes 2C 01. The caller must have sized the buffer to at
// least at + 2, as the index isn't checked.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// The top four bits come out as i for red and 15 - i for green, so the 16 colours stay distinct
// when cut to four bits per component and swapped entries show up in a comparison.
std::array<Rgb, 16> TestPalette() {
  std::array<Rgb, 16> p{};
  for (int i = 0; i < 16; ++i) {
    p[i] = {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 16),
            static_cast<std::uint8_t>((i * 37) & 0xFF)};
  }
  return p;
}

class ZrkmakeRun : public ::testing::Test {
 protected:
  // Runs inside the temporary folder, so tests pass bare file names. The default environment fixes
  // the random seed at 722; tests that vary the seed replace the whole list.
  test::RunResult Zrkmake(const std::vector<std::string>& args, std::vector<std::string> env = {"SOURCE_DATE_EPOCH=722"}) {
    RunOptions options;
    options.cwd = dir_.path();
    options.env = std::move(env);
    return test::Run(ZRKMAKE_PATH, args, options);
  }
  TempDir dir_;
};

TEST_F(ZrkmakeRun, WrongArgumentCountPrintsUsageAndTouchesNothing) {
  dir_.Write("a.zrc", "CharNo=1\n");
  dir_.Write("a.zrk", "previous");
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"a.zrc", "a.zrc"}}) {
    SCOPED_TRACE(args.size());
    test::RunResult r = Zrkmake(args);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(AfterBanner(r.out), "Usage : zrkmake [filename.zrc]\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"a.zrc", "a.zrk"}));
    EXPECT_EQ(dir_.Read("a.zrk"), Bytes("previous"));
  }
}

TEST_F(ZrkmakeRun, FailuresBeforeWritingLeaveTheResourceFileUntouched) {
  struct Case {
    const char* name;
    // An empty script means that s.zrc isn't created at all, which is how the missing-file case is
    // made.
    std::string script;
    std::string want;  // console bytes after the banner
  } cases[] = {
      {"script missing", "", "Can't open [s.zrc]\nUsage : zrkmake [filename.zrc]"},
      {"unknown key after two comment lines", ";one\n  ; two\nColour=3\n",
       "Error s.zrc 3 : " + Cp932("8D 5C 95 B6 82 AA 88 D9 8F ED 82 C5 82 B7 0A")},
      {"bad value", "CharNo=1\nChar1SizeX=256\n", "Error s.zrc 2 : " + Cp932("90 94 92 6C 82 AA 88 D9 8F ED 82 C5 82 B7 0A")},
      {"palette count", "SetPalet=1,2,3\n",
       Cp932("83 70 83 8C 83 62 83 67 82 CC 90 94 82 AA 88 E1 82 A2 82 DC 82 B7 0A") + "Error s.zrc 1 : " +
           Cp932("8D 5C 95 B6 82 AA 88 D9 8F ED 82 C5 82 B7 0A")},
      {"line too long", "CharNo=1\n\nMessage=" + std::string(248, 'x') + "\n",
       "Error s.zrc 3 : " + Cp932("8D 73 82 AA 92 B7 82 B7 82 AC 82 DC 82 B7 0A")},
      {"CharNo never set", "Time=100\n", Cp932("45 72 72 6F 72 20 3A 20 43 68 61 72 4E 6F 20 82 CC 90 DD 92 E8 82 F0 96 "
                                               "59 82 EA 82 C4 82 A2 82 DC 82 B7 0A")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a file that doesn't exist is no error, so this also works on the first pass. It
    // keeps an earlier case's script from being compiled in the missing-file case.
    std::filesystem::remove(dir_.path() / "s.zrc");
    if (!c.script.empty()) dir_.Write("s.zrc", c.script);
    const std::vector<std::uint8_t> previous = Bytes(std::string(1000, 'p'));
    dir_.Write("s.zrk", previous);
    test::RunResult r = Zrkmake({"s.zrc"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(Hex(Bytes(AfterBanner(r.out))), Hex(Bytes(c.want)));
    EXPECT_EQ(dir_.Read("s.zrk"), previous);
    std::vector<std::string> files = dir_.List();
    // Only s.zrk, plus s.zrc where the case has one; a temporary file left behind by a failed run
    // would raise the count.
    EXPECT_EQ(files.size(), c.script.empty() ? 1u : 2u);
#if defined(ZRKTOOL_PATH)
    // Check agrees: an error, and the compile's own message first (the usage line aside).
    test::RunOptions options;
    options.cwd = dir_.path();
    const test::RunResult check = test::Run(ZRKTOOL_PATH, {"check", "s.zrc", "--format", "json"}, options);
    EXPECT_EQ(check.status, 1);
    const std::optional<test::JsonValue> doc = test::ParseJson(check.out);
    // This must be an ASSERT, since the next step dereferences the optional.
    ASSERT_TRUE(doc.has_value()) << check.out;
    const std::string said = (*doc)["diagnostics"][0]["zrkmake_cp932"].String();
    std::string want;  // as the JSON form writes bytes: lower-case hexadecimal
    // Without "Usage" in the text, find returns npos and substr keeps the whole string. The
    // unsigned type matters: a byte such as 8D in a signed char would be negative and index
    // outside the digit string.
    for (const unsigned char b : c.want.substr(0, c.want.find("Usage"))) {
      want += "0123456789abcdef"[b >> 4];
      want += "0123456789abcdef"[b & 15];
    }
    // Compares a prefix only, so the check may report further text after the compile's message.
    EXPECT_EQ(said.substr(0, want.size()), want);
    EXPECT_EQ(dir_.Read("s.zrk"), previous);
#endif
  }
}

// The refusal has to rest on which file the output name reaches, not on its spelling: in the link
// cases the two names differ but lead to the same file.
TEST_F(ZrkmakeRun, AnOutputThatIsTheScriptItselfIsRefused) {
  const std::string script = "CharNo=1\nFileName1=a.pck\nChar1Pattern1=FileName1\n";
  dir_.Write("a.pck", EncodePck(test::RandomImage(8, 8, 4)));
  struct Case {
    const char* name;
    std::string arg;     // the script name given
    std::string output;  // the output name made from it
    std::function<void(const std::filesystem::path&)> make;  // puts the script (and links) in place
  } cases[] = {
      {"the script's own name", "mine.zrk", "mine.zrk", [&](const auto&) { dir_.Write("mine.zrk", script); }},
      {"a hard link to the script", "mine", "mine.zrk",
       [&](const auto& d) {
         dir_.Write("mine", script);
         std::filesystem::create_hard_link(d / "mine", d / "mine.zrk");
       }},
#if !defined(_WIN32)  // symbolic links need a privilege on Windows
      {"a symbolic link to the script", "mine.zrc", "mine.zrk",
       [&](const auto& d) {
         dir_.Write("mine.zrc", script);
         // A relative target is resolved from the folder that holds the link, so the bare name
         // works wherever the temporary folder lies.
         std::filesystem::create_symlink("mine.zrc", d / "mine.zrk");
       }},
      {"a script that is a link to the output", "mine.zrc", "mine.zrk",
       [&](const auto& d) {
         dir_.Write("mine.zrk", script);
         std::filesystem::create_symlink(d / "mine.zrk", d / "mine.zrc");
       }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : dir_.List()) {
      // Clears the previous case's script and links, because creating a link fails if its name
      // already exists. Removing a symbolic link deletes the link, not its target.
      if (name != "a.pck") std::filesystem::remove(dir_.path() / name);
    }
    c.make(dir_.path());
    const std::vector<std::string> before = dir_.List();
    test::RunResult r = Zrkmake({c.arg});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(Hex(Bytes(AfterBanner(r.out))),
              Hex(Bytes("Error : " + Cp932("8F 6F 97 CD 83 74 83 40 83 43 83 8B") + " [" + c.output + "] " +
                        Cp932("82 AA 83 58 83 4E 83 8A 83 76 83 67 82 C6 93 AF 82 B6 82 C5 82 B7 0A"))));
    // Reading through the given name follows a link, so in the last case this checks the content
    // held in mine.zrk.
    EXPECT_EQ(dir_.Read(c.arg), Bytes(script));
    EXPECT_EQ(dir_.List(), before);
  }
}

// An output name that leads to an image the run read (a pattern, or the file of the
// palette) is refused like the script: that file stays as it is.
TEST_F(ZrkmakeRun, AnOutputThatIsOneOfTheImagesIsRefused) {
  const std::vector<std::uint8_t> pck = EncodePck(test::RandomImage(8, 8, 4));
  const std::vector<std::uint8_t> mag = EncodeMag(test::RandomImage(8, 8, 6), TestPalette(), 0);
  // This image is named in the script by FileName2 but no pattern refers to it, so the test shows
  // that declaring a file is enough to protect it.
  const std::vector<std::uint8_t> unused = EncodePck(test::RandomImage(16, 8, 7));
  const std::string script =
      "CharNo=1\nFileName1=a.pck\nFileName2=u.pck\nChar1Pattern1=FileName1\nSetPalet=p.mag\n";
  struct Case {
    const char* name;
    const char* input;  // the image the output name leads to, and how the message names it
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"a hard link to a pattern image", "a.pck",
       [](const auto& d) { std::filesystem::create_hard_link(d / "a.pck", d / "s.zrk"); }},
      {"a hard link to an image no character uses", "u.pck",
       [](const auto& d) { std::filesystem::create_hard_link(d / "u.pck", d / "s.zrk"); }},
      {"a hard link to the palette's file", "p.mag",
       [](const auto& d) { std::filesystem::create_hard_link(d / "p.mag", d / "s.zrk"); }},
#if !defined(_WIN32)  // symbolic links need a privilege on Windows
      {"a symbolic link to a pattern image", "a.pck",
       [](const auto& d) { std::filesystem::create_symlink("a.pck", d / "s.zrk"); }},
      {"a symbolic link to the palette's file", "p.mag",
       [](const auto& d) { std::filesystem::create_symlink("p.mag", d / "s.zrk"); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is rebuilt for each case, so a leftover s.zrk neither blocks the new link nor
    // ties two cases to the same file.
    for (const std::string& name : dir_.List()) std::filesystem::remove(dir_.path() / name);
    dir_.Write("s.zrc", script);
    dir_.Write("a.pck", pck);
    dir_.Write("u.pck", unused);
    dir_.Write("p.mag", mag);
    c.make(dir_.path());
    const std::vector<std::string> before = dir_.List();
    test::RunResult r = Zrkmake({"s.zrc"});
    EXPECT_EQ(r.status, 255);
    // The message must name the image the link leads to, as the script spells it, next to the
    // output name.
    EXPECT_EQ(Hex(Bytes(AfterBanner(r.out))), Hex(Bytes(msg::OutputIsInput("s.zrk", c.input))));
    EXPECT_EQ(dir_.Read("a.pck"), pck);
    EXPECT_EQ(dir_.Read("u.pck"), unused);
    EXPECT_EQ(dir_.Read("p.mag"), mag);
    EXPECT_EQ(dir_.List(), before);
  }
}

// A compile that uses all three formats, sizes that differ between a character's two
// patterns, a drawn and a given position, a MAG palette import and a plane exchange.
class FullCompile : public ZrkmakeRun {
 protected:
  // The 20 x 10 and 24 x 12 pictures belong to one character, which forces the size warnings and
  // the padding of the smaller one. The MAG picture starts at x = 3, off a byte boundary, so its
  // rows must be shifted to give the expected block.
  void SetUp() override {
    walk_ = test::RandomImage(20, 10, 1);
    stand_ = test::RandomImage(24, 12, 2);
    sprite_ = test::RandomImage(16, 16, 3);
    dir_.Write("walk.pck", EncodePck(walk_));
    dir_.Write("stand.i_g", EncodeIg(stand_));
    dir_.Write("sprite.mag", EncodeMag(sprite_, TestPalette(), 3));
    // The script also mixes accepted spellings: a comment line, spaces around the equals sign and
    // one line ending in CR LF.
    dir_.Write("s.zrc",
               "; two characters\n"
               "CharNo = 2\n"
               "FileName1=walk.pck\n"
               "FileName2=stand.i_g\n"
               "FileName3=sprite.mag\n"
               "Char1Pattern1=FileName1\r\n"
               "Char1Pattern2=FileName2\n"
               "Char2Pattern1=FileName3\n"
               "Char2DispX=300\n"
               "Char2DispY=200\n"
               "Time=100\n"
               "Message=Hello\n"
               "SetPalet=sprite.mag\n"
               "XChangePlane=G\n");
  }

  // The file the compile must produce, derived from the pictures and the seed.
  std::vector<std::uint8_t> Expected(std::uint16_t seed) const {
    std::vector<std::uint8_t> h = DefaultHeader();
    // Overwrites the first five of the 32 spaces and leaves the rest as padding.
    std::memcpy(h.data() + 14, "Hello", 5);
    h[64] = h[65] = 2;
    Put16(h, 66, 100);
    Put16(h, 68, 100);
    Put16(h, 74, 0xE000);  // plane G moved to the fourth plane
    Put16(h, 80, 0);
    std::array<int, 16> palette{};
    const auto rgb = TestPalette();
    // Packs four bits each as green, red, blue from the top. Entry 4 has red 68, green 191 and
    // blue 148, which gives 0xB49.
    for (int i = 0; i < 16; ++i) palette[i] = ((rgb[i].g >> 4) << 8) | ((rgb[i].r >> 4) << 4) | (rgb[i].b >> 4);
    // Moving a plane from bit 2 to bit 3 turns colour numbers 4 to 7 into 8 to 11, so their
    // palette entries move along: 0xB49 goes from entry 4 to entry 8. Only the palette at 82 is
    // replaced; the one at 114 keeps its defaults.
    for (int i = 4; i < 8; ++i) {
      palette[i + 4] = palette[i];
      palette[i] = 0;
    }
    for (int i = 0; i < 16; ++i) Put16(h, 82 + 2 * i, palette[i]);

    // The draws must be taken in the program's order, one per statement: positions first, then two
    // speeds and a timer for each character. An extra or swapped draw changes every value after
    // it.
    test::ExampleRandom random(seed);
    // Character 1 (24 x 12 after the size warnings) is drawn; character 2 stands at 300, 200.
    int x1 = 0, y1 = 0;
    // Draws again while the two rectangles overlap, with 7 extra pixels allowed for sideways. With
    // these sizes that rejects x1 from 270 to 322 together with y1 from 189 to 215.
    do {
      x1 = 640 * random.Next() / 32768;
      y1 = 48 + (400 - 48 - 12) * random.Next() / 32768;
    } while (x1 + 24 + 7 > 300 && 300 + 16 + 7 > x1 && y1 + 12 > 200 && 200 + 16 > y1);
    const std::size_t c1 = 146, c2 = 187;
    // Offsets count from the start of the pattern area. A 24 x 12 block takes 3 planes x 12 rows x
    // 3 bytes = 108, so the second pattern is at 108 and character 2 starts at 216. Having one
    // pattern, character 2 repeats 216 in all three words.
    Put16(h, c1 + 0, 0);
    Put16(h, c1 + 2, 108);
    Put16(h, c1 + 4, 0);
    h[c1 + 8] = 24;
    h[c1 + 9] = 12;
    Put16(h, c1 + 14, x1);
    Put16(h, c1 + 16, y1);
    Put16(h, c2 + 0, 216);
    Put16(h, c2 + 2, 216);
    Put16(h, c2 + 4, 216);
    h[c2 + 8] = 16;
    h[c2 + 9] = 16;
    Put16(h, c2 + 14, 300);
    Put16(h, c2 + 16, 200);
    for (std::size_t c : {c1, c2}) {
      // Masking with 3 and subtracting 2 gives -2 to 1. A draw of 16384 scales to 127, masks to 3
      // and ends as 1.
      int vx = static_cast<std::int8_t>((3 & (255 * random.Next() / 32768)) - 2);
      int vy = static_cast<std::int8_t>((3 & (255 * random.Next() / 32768)) - 2);
      int timer = (63 & (255 * random.Next() / 32768)) + 1;
      h[c + 32] = static_cast<std::uint8_t>(vx);
      // Summed from the signed values, before they wrap to bytes: -2 is stored as FE but adds 2
      // here.
      h[c + 33] = static_cast<std::uint8_t>(vy);
      h[c + 34] = static_cast<std::uint8_t>(std::abs(vx) + std::abs(vy));
      h[c + 39] = static_cast<std::uint8_t>(timer);
    }
    // Blocks follow in the order the offsets promise: 108 + 108 + 96 bytes after the 310-byte
    // header, 622 in total. The first picture is padded to the larger size of its character.
    for (const auto& block : {test::BlockOf(walk_, 24, 12), test::BlockOf(stand_, 24, 12), test::BlockOf(sprite_, 16, 16)}) {
      h.insert(h.end(), block.begin(), block.end());
    }
    return h;
  }

  IndexedImage walk_, stand_, sprite_;
};

TEST_F(FullCompile, ProducesTheExpectedFileAndConsoleText) {
  // If the old file were overwritten without being shortened, its tail would remain and the
  // whole-file comparison would fail.
  dir_.Write("s.zrk", std::string(100000, 'x'));  // a longer previous file
  test::RunResult r = Zrkmake({"s.zrc"});
  EXPECT_EQ(r.status, 0);
  const std::string warning_tail = Cp932("83 70 83 5E 81 5B 83 93 82 F0 91 E5 82 AB 82 A2 83 54 83 43 83 59 82 C9 95 CF 8D "
                                         "58 82 B5 82 DC 82 B7 0A");
  const std::string x_warning = "Warning : Char1Pattern1 " + Cp932("8B 79 82 D1") + " Pattern2 " +
                                Cp932("82 CC 82 77 8E B2 83 54 83 43 83 59 82 AA 88 E1 82 A2 82 DC 82 B7 0A");
  const std::string y_warning = "Warning : Char1Pattern1 " + Cp932("8B 79 82 D1") + " Pattern2 " +
                                Cp932("82 CC 82 78 8E B2 83 54 83 43 83 59 82 AA 88 E1 82 A2 82 DC 82 B7 0A");
  // Warnings leave the status at 0. The width warning comes before the height warning, and each is
  // followed by the same closing sentence.
  EXPECT_EQ(Hex(Bytes(AfterBanner(r.out))), Hex(Bytes(x_warning + warning_tail + y_warning + warning_tail + "Compleate\n")));
  EXPECT_EQ(Hex(dir_.Read("s.zrk")), Hex(Expected(722)));
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"s.zrc", "s.zrk", "sprite.mag", "stand.i_g", "walk.pck"}));
}

TEST_F(FullCompile, TheSeedVariableMakesTheFileReproducible) {
  // Only the low 16 bits of the value seed the draws: 722 + 65536 gives the same file.
  test::RunResult first = Zrkmake({"s.zrc"}, {"SOURCE_DATE_EPOCH=66258"});
  ASSERT_EQ(first.status, 0);
  EXPECT_EQ(Hex(dir_.Read("s.zrk")), Hex(Expected(722)));
  // The list includes both ends of the 16-bit range.
  for (std::uint16_t seed : {0, 1, 4242, 65535}) {
    SCOPED_TRACE(seed);
    // Stops at a failed run, because the file from the previous seed would still be there to be
    // read.
    ASSERT_EQ(Zrkmake({"s.zrc"}, {"SOURCE_DATE_EPOCH=" + std::to_string(seed)}).status, 0);
    EXPECT_EQ(Hex(dir_.Read("s.zrk")), Hex(Expected(seed)));
  }
}

TEST_F(FullCompile, PatternAreaTooLargeWritesNothing) {
  // Two different 255 x 255 patterns need twice 24480 bytes.
  dir_.Write("big1.pck", EncodePck(test::RandomImage(255, 255, 4)));
  // A different picture seed keeps the two patterns distinct. A row of 255 pixels takes 32 bytes,
  // hence 3 x 255 x 32 = 24480 for each.
  dir_.Write("big2.pck", EncodePck(test::RandomImage(255, 255, 5)));
  dir_.Write("s.zrc", "CharNo=1\nFileName1=big1.pck\nFileName2=big2.pck\nChar1Pattern1=FileName1\nChar1Pattern2=FileName2\n");
  dir_.Write("s.zrk", "previous");
  test::RunResult r = Zrkmake({"s.zrc"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(Hex(Bytes(AfterBanner(r.out))),
            Hex(FromHex("83 70 83 5E 81 5B 83 93 97 CC 88 E6 82 AA 91 E5 82 AB 82 B7 82 AC 82 DC 82 B7 0A")));
  EXPECT_EQ(dir_.Read("s.zrk"), Bytes("previous"));
}

}  // namespace
}  // namespace zrk
