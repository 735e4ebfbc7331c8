// The pipeline run in-process: banner, argument count, the seed variable or the clock, and
// that a failed run writes nothing.
#include "pipeline/driver.h"

#include <gtest/gtest.h>

#include <map>

#include "base/messages.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

// The fixed start of the first output line. The tests that use or skip it cut the output after the
// first newline, so whatever follows the last tab on that line is not compared.
const std::string kBanner = "ZRK ResourceFile Make Utility\tVersion 0.81\t";

// No argument and two arguments stand for both sides of the one script the program takes. An old
// a.zrk lies beside the script, so a run that compiled a.zrc regardless would show as changed
// bytes.
TEST(RunZrkmake, WrongArgumentCountPrintsBannerAndUsage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"a.zrc", "b.zrc"}}) {
    SCOPED_TRACE(args.size());
    MemoryFileSystem fs;
    fs.files["a.zrc"] = test::Bytes("CharNo=1\n");
    fs.files["a.zrk"] = test::Bytes("old");
    BufferConsole console;
    DriverInput input;
    input.args = args;
    EXPECT_EQ(RunZrkmake(input, fs, console), 255);
    // A fatal check, since the next comparison makes sense only behind a banner. Without a
    // newline, find gives npos, npos + 1 wraps to 0, and the whole output would be compared with
    // the usage text.
    ASSERT_EQ(console.out.substr(0, kBanner.size()), kBanner);
    EXPECT_EQ(console.out.substr(console.out.find('\n') + 1), "Usage : zrkmake [filename.zrc]\n");
    // The count comes before the lookup by operator[], which would itself add an entry for a name
    // that is not there.
    EXPECT_EQ(fs.files.size(), 2u);
    EXPECT_EQ(fs.files["a.zrk"], test::Bytes("old"));
  }
}

// The value is taken modulo 65536, so 65536 gives 0, 65537 gives 1 and 1734652800 gives 45952.
// 10^30 gives 0 because it contains the factor 2^30. Text with a sign, a space, a point or a
// letter, and empty text, give nullopt rather than the number at their start.
TEST(ParseSourceDateEpoch, AcceptsOnlyNonNegativeDecimalIntegers) {
  struct Case {
    const char* value;
    std::optional<std::uint16_t> want;
  } cases[] = {
      {"0", 0},
      {"1", 1},
      {"65535", 65535},
      {"65536", 0},
      {"65537", 1},
      {"1734652800", static_cast<std::uint16_t>(1734652800u & 0xFFFF)},
      {"000042", 42},
      // Far beyond 64 bits: only the low 16 bits matter. 10^30 mod 65536 = 0.
      {"1000000000000000000000000000000", 0},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseSourceDateEpoch(c.value), c.want);
  }
}

// A malformed variable stops the run with status 255; it does not fall back on the clock. The
// script itself exists, so the message can come only from the variable.
TEST(RunZrkmake, BadSourceDateEpochStopsAfterTheBanner) {
  MemoryFileSystem fs;
  fs.files["a.zrc"] = test::Bytes("CharNo=1\n");
  BufferConsole console;
  DriverInput input;
  input.args = {"a.zrc"};
  input.source_date_epoch = "yesterday";
  EXPECT_EQ(RunZrkmake(input, fs, console), 255);
  // "Error : SOURCE_DATE_EPOCH が不正です\n" in code page 932.
  const std::string after_banner = console.out.substr(console.out.find('\n') + 1);
  // Compared as hex so that the test does not depend on the encoding of this source file. The five
  // Japanese characters take two bytes each, 82 AA to 82 B7, before the closing 0A.
  EXPECT_EQ(test::Hex(test::Bytes(after_banner)),
            "45 72 72 6F 72 20 3A 20 53 4F 55 52 43 45 5F 44 41 54 45 5F 45 50 4F 43 48 20 "
            "82 AA 95 73 90 B3 82 C5 82 B7 0A");
  // count leaves the map alone, where operator[] would create the very entry whose absence is
  // checked.
  EXPECT_EQ(fs.files.count("a.zrk"), 0u);
}

TEST(RunZrkmake, ScriptThatCannotBeOpened) {
  MemoryFileSystem fs;
  BufferConsole console;
  DriverInput input;
  input.args = {"missing.zrc"};
  EXPECT_EQ(RunZrkmake(input, fs, console), 255);
  // Here the usage text ends without a newline, unlike after a wrong argument count, so the two
  // endings must stay distinct.
  EXPECT_EQ(console.out.substr(console.out.find('\n') + 1),
            "Can't open [missing.zrc]\nUsage : zrkmake [filename.zrc]");
  EXPECT_TRUE(fs.files.empty());
}

TEST(RunZrkmake, WithoutTheSeedVariableTheClockSeedsTheDraws) {
  // One character placed at random: its position and first motion come from the seed.
  const auto compile = [](std::time_t now, std::optional<std::string> epoch) {
    // Each call builds its own file system, console and input, so two results can differ only
    // through the time and the variable passed in.
    MemoryFileSystem fs;
    fs.files["s.zrc"] = test::Bytes("CharNo=1\nFileName1=p.pck\nChar1Pattern1=FileName1\n");
    fs.files["p.pck"] = EncodePck(test::RandomImage(8, 8, 3));
    BufferConsole console;
    DriverInput input;
    input.args = {"s.zrc"};
    input.source_date_epoch = std::move(epoch);
    input.now = now;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda returning a
    // string does not allow. The console text is added to the report if the run fails.
    EXPECT_EQ(RunZrkmake(input, fs, console), 0) << console.out;
    return test::Hex(fs.files["s.zrk"]);
  };
  const std::string at_722 = compile(722, std::nullopt);
  // A run that wrote no file yields an empty string, and two empty strings would pass the
  // equalities below.
  ASSERT_FALSE(at_722.empty());
  EXPECT_EQ(at_722, compile(0, "722"));
  // 722 + 65536 is 66258, whose low 16 bits are 722 again.
  EXPECT_EQ(at_722, compile(722 + 65536, std::nullopt));  // the low 16 bits of the time
  const std::string at_723 = compile(723, std::nullopt);
  // Shows that the seed reaches the output at all; if it were ignored, the equalities above would
  // hold for no reason.
  EXPECT_NE(at_723, at_722);
  EXPECT_EQ(at_723, compile(0, "723"));
  // The variable, when set, wins over the clock.
  EXPECT_EQ(compile(723, "722"), at_722);
}

// Files in memory behind a file system that counts the opens of each name and, after a
// name's first open, gives it other contents, as another program rewriting it would.
class RewritingFileSystem final : public FileSystem {
 public:
  // The open comes before the replacement, so the first reader gets the original contents and a
  // second open of the name finds the later ones. The count goes up first, so an open that fails
  // is counted too.
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    ++opens[name];
    std::unique_ptr<InputFile> file = files.OpenRead(name);
    if (auto later = rewritten.find(name); later != rewritten.end()) files.files[name] = later->second;
    return file;
  }
  // Outputs go straight through and leave no trace in opens, which therefore lists reads alone.
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override {
    return files.CreateReplacing(name);
  }

  MemoryFileSystem files;
  // Contents to put in place once a name has been opened; a name without an entry here keeps its
  // bytes.
  std::map<std::string, std::vector<std::uint8_t>> rewritten;
  std::map<std::string, int> opens;
};

// A second read of g.mag would bring g2, with another palette and other pixels. The result must
// therefore equal that of a plain run in which g.mag stays g1 throughout.
TEST(RunZrkmake, EachImageFileIsReadOnceAndThePaletteAndPatternsShareItsBytes) {
  // g.mag gives the palette on three lines and the patterns of two file entries.
  const std::string script =
      "CharNo=2\nSetPalet=g.mag\nFileName1=g.mag\nFileName2=p.pck\nFileName3=g.mag\n"
      "Char1Pattern1=FileName1\nChar2Pattern1=FileName2\nChar2Pattern2=FileName3\nSetPalet=g.mag\n"
      "Char1DispX=0\nChar1DispY=100\nChar2DispX=300\nChar2DispY=200\nSetPalet=g.mag\n";
  std::array<Rgb, 16> first{};
  std::array<Rgb, 16> second{};
  // With i up to 15, 16 * i reaches 240 and 255 - 16 * i falls to 15, so the casts lose nothing.
  // The third components, 0x10 and 0xF0, keep the palettes apart at each index.
  for (int i = 0; i < 16; ++i) {
    first[i] = {static_cast<std::uint8_t>(16 * i), 0x80, 0x10};
    second[i] = {0x30, static_cast<std::uint8_t>(255 - 16 * i), 0xF0};
  }
  const std::vector<std::uint8_t> g1 = EncodeMag(test::RandomImage(16, 16, 1), first, 0);
  const std::vector<std::uint8_t> g2 = EncodeMag(test::RandomImage(16, 16, 2), second, 0);
  const std::vector<std::uint8_t> p = EncodePck(test::RandomImage(16, 16, 3));
  struct Compiled {
    std::string file;
    std::string console;
  };
  // The yardstick: the same script, seed and p.pck over a file system that does not change, with g
  // as g.mag.
  auto plain = [&](const std::vector<std::uint8_t>& g) {
    MemoryFileSystem fs;
    fs.files = {{"s.zrc", test::Bytes(script)}, {"g.mag", g}, {"p.pck", p}};
    BufferConsole console;
    DriverInput input;
    input.args = {"s.zrc"};
    input.source_date_epoch = "722";
    EXPECT_EQ(RunZrkmake(input, fs, console), 0) << console.out;
    return Compiled{test::Hex(fs.files["s.zrk"]), console.out};
  };
  const Compiled want = plain(g1);
  // Proves that g.mag's contents show in the output; otherwise the later comparison could not tell
  // one read from two.
  ASSERT_NE(want.file, plain(g2).file);

  RewritingFileSystem fs;
  fs.files.files = {{"s.zrc", test::Bytes(script)}, {"g.mag", g1}, {"p.pck", p}};
  fs.rewritten["g.mag"] = g2;
  fs.rewritten["p.pck"] = EncodePck(test::RandomImage(16, 16, 4));
  BufferConsole console;
  DriverInput input;
  input.args = {"s.zrc"};
  input.source_date_epoch = "722";
  EXPECT_EQ(RunZrkmake(input, fs, console), 0) << console.out;
  EXPECT_EQ(console.out, want.console);
  EXPECT_EQ(test::Hex(fs.files.files["s.zrk"]), want.file);
  // The whole map is compared, so an open of some further name would fail here as well as a
  // repeated one.
  EXPECT_EQ(fs.opens, (std::map<std::string, int>{{"g.mag", 1}, {"p.pck", 1}, {"s.zrc", 1}}));
}

// In memory, files are the same when their names are: a palette's file named like the
// output is an input the output may not replace.
TEST(RunZrkmake, AnOutputNamedAsThePalettesFileIsRefused) {
  MemoryFileSystem fs;
  // A valid MAG file, so that the refusal comes from the name and not from a palette that cannot
  // be read. The script s.zrc makes s.zrk its output, the same name SetPalet gives.
  const std::vector<std::uint8_t> palette = EncodeMag(test::RandomImage(8, 8, 5), {}, 0);
  fs.files = {{"s.zrc", test::Bytes("CharNo=1\nFileName1=a.pck\nChar1Pattern1=FileName1\nSetPalet=s.zrk\n")},
              {"a.pck", EncodePck(test::RandomImage(8, 8, 5))},
              {"s.zrk", palette}};
  BufferConsole console;
  DriverInput input;
  input.args = {"s.zrc"};
  input.source_date_epoch = "722";
  EXPECT_EQ(RunZrkmake(input, fs, console), 255);
  // The full console text is compared, which also rules out a second message after the refusal.
  EXPECT_EQ(console.out, msg::Banner() + msg::OutputIsInput("s.zrk", "s.zrk"));
  EXPECT_EQ(fs.files["s.zrk"], palette);
}

}  // namespace
}  // namespace zrk
