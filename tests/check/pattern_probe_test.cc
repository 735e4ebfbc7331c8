// The pattern probe: which names are accepted, what each failure prints, the order in
// which files are opened, and how a character's size follows from its two patterns.
#include "check/pattern_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An IG header: signature, then width and height as 4-character decimal fields.
Bytes IgFile(const char* width4, const char* height4) {
  // Eight signature bytes, then the two fields at offsets 8 and 12, 16 bytes in all. Exactly four
  // characters are copied from each argument, so shorter numbers must be padded, as in "  24" or
  // "0024".
  Bytes b = {0xFD, 0x42, 0x52, 0x47, 0x20, 0x20, 0x20, 0x20};
  b.insert(b.end(), width4, width4 + 4);
  b.insert(b.end(), height4, height4 + 4);
  return b;
}

// A PCK header: width and height as little-endian 16-bit values.
Bytes PckFile(std::uint16_t width, std::uint16_t height) {
  // The low byte goes first: 320 is 0x0140 and is stored as 40 01. A negative size is passed as
  // its 16-bit pattern, so 0xFFFF stands for -1.
  return {static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
          static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8)};
}

// A MAG file's signature, comment, header and palette; the size is x2 - x1 + 1 by y2 - y1 + 1.
Bytes MagFile(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t mode = 0, const char* signature = "MAKI02  ") {
  // The signature argument must hold at least eight characters, since that many are copied
  // whatever its length.
  Bytes b(signature, signature + 8);
  const char comment[] = "TEST    user    a comment";
  // The -1 leaves out the terminating zero of the array, so 25 comment bytes follow the signature.
  b.insert(b.end(), comment, comment + sizeof comment - 1);
  // Ends the comment, which has no fixed length. The header starts right behind this byte, here at
  // offset 8 + 25 + 1 = 34.
  b.push_back(0x1A);
  Bytes header(32, 0);
  // The screen mode byte. The 256-colour case sets its top bit, 0x80, and expects the file to be
  // refused.
  header[3] = mode;
  const std::int16_t coords[] = {x1, y1, x2, y2};
  for (int i = 0; i < 4; ++i) {
    // The four coordinates fill header bytes 4 to 11, low byte first, so 264 (0x0108) becomes 08
    // 01. The cast to unsigned comes before the shift so that a negative coordinate would be split
    // by its bit pattern.
    header[4 + 2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(coords[i]) & 0xFF);
    header[5 + 2 * i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(coords[i]) >> 8);
  }
  b.insert(b.end(), header.begin(), header.end());
  // Sixteen palette entries of three bytes. With the 32 header bytes before them they lie at
  // offsets 66 to 113, which is why a read failure at offset 100 falls inside the palette.
  b.insert(b.end(), 48, 0x77);
  return b;
}

// A MAG file of width x height at the origin.
Bytes MagOfSize(int width, int height) {
  // The corners are inclusive, hence the -1: a width of 48 is stored as x2 = 47.
  return MagFile(0, 0, static_cast<std::int16_t>(width - 1), static_cast<std::int16_t>(height - 1));
}

// Puts a name into the zero-based file entry, terminator included. The length is not tested here,
// so the name and its zero byte must fit into FileName.
void Name(ResourceSet& set, int file_index, const std::string& name) {
  std::memcpy(set.PatternFile[file_index].FileName.data(), name.c_str(), name.size() + 1);
}

// Passes every call on to a MemoryFileSystem and remembers the names opened for reading.
class RecordingFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    // Recorded before the call is passed on, so a name whose opening fails is in the list too. The
    // test with a missing second file depends on this.
    opened.push_back(name);
    return memory.OpenRead(name);
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override {
    // Files created for writing are passed through without being recorded.
    return memory.CreateReplacing(name);
  }
  // Public so that the tests can put file contents in directly.
  MemoryFileSystem memory;
  std::vector<std::string> opened;
};

// Letter case does not matter in the extension, and dots in directory names do not count. Two dots
// in the last path component are refused even with a known extension, as in a.b.pck, and the
// extension has to match as a whole, so x.pck2 fails.
TEST(ProbePatternFiles, ExtensionChoosesTheProbeOrRejectsTheName) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool accepted;
    int width, height;
  } cases[] = {
      {"a.i_g", IgFile("  24", "  10"), true, 24, 10},
      {"A.I_G", IgFile("0024", "0010"), true, 24, 10},
      {"b.pck", PckFile(33, 7), true, 33, 7},
      {"b.Pck", PckFile(33, 7), true, 33, 7},
      {"c.mag", MagFile(8, 0, 71, 99), true, 64, 100},
      {"C.MAG", MagFile(8, 0, 71, 99), true, 64, 100},
      {"./x.pck", PckFile(5, 6), true, 5, 6},
      {"dir.v2/x.mag", MagOfSize(40, 30), true, 40, 30},
      {"sub/../x.i_g", IgFile("  16", "   8"), true, 16, 8},
      {"a.b.pck", PckFile(5, 6), false, 0, 0},
      {"dir.v2/a.b.pck", PckFile(5, 6), false, 0, 0},
      {"noextension", PckFile(5, 6), false, 0, 0},
      {"dir.pck/noextension", PckFile(5, 6), false, 0, 0},
      {"x.bmp", PckFile(5, 6), false, 0, 0},
      {"x.pck2", PckFile(5, 6), false, 0, 0},
      {"x.", PckFile(5, 6), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceSet set;
    InitResourceSet(set);
    // Index 1 is the second file, which the messages number 2.
    Name(set, 1, c.name);
    RecordingFileSystem fs;
    fs.memory.files[c.name] = c.bytes;
    BufferConsole console;
    const std::int16_t status = ProbePatternFiles(set, fs, console);
    if (c.accepted) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(console.out, "");
      // The name has to reach the file system unchanged, with its case and any "./" or "sub/../"
      // kept, and the file is opened exactly once.
      EXPECT_EQ(fs.opened, std::vector<std::string>{c.name});
    } else {
      EXPECT_EQ(status, -1);
      EXPECT_EQ(console.out, msg::BadExtension(2, c.name));
      // The extension is judged from the name alone, so a refused file must not be opened.
      EXPECT_TRUE(fs.opened.empty());
    }
    // A refused file keeps the size 0 x 0. For MagFile(8, 0, 71, 99) the accepted size is 71 - 8 +
    // 1 = 64 by 99 - 0 + 1 = 100.
    EXPECT_EQ(int{set.PatternFile[1].Width}, c.width);
    EXPECT_EQ(int{set.PatternFile[1].Height}, c.height);
  }
}

// A bad extension, a failed open and a failed read each print one message. A file that was read
// but is not acceptable prints the reason first and then a second message with the file's number
// and name.
TEST(ProbePatternFiles, FileFailuresNameTheFile) {
  // Sizes are judged as signed numbers: -1 or 256 is reported as too large, 0 as empty. In "x2 one
  // left of x1" the width is 9 - 10 + 1 = 0 and the height 264 - 10 + 1 = 255, so only the width
  // is at fault.
  struct Case {
    const char* label;
    const char* name;
    bool present;
    Bytes bytes;
    std::string want;      // built from the message functions
    const char* want_hex;  // the same bytes written out, where given
    long long read_fails_at = -1;  // where reading the file fails, if it does
  } cases[] = {
      {"extension", "dir.v2/a.b.pck", true, PckFile(1, 1), msg::BadExtension(3, "dir.v2/a.b.pck"),
       "45 72 72 6F 72 20 3A 20 46 69 6C 65 4E 61 6D 65 33 20 3A 20 5B 64 69 72 2E 76 32 2F 61 2E 62 2E "
       "70 63 6B 5D 0A 50 6C 65 61 73 65 20 75 73 65 20 3A 20 5B 46 69 6C 65 4E 61 6D 65 5D 2E 5B 69 5F "
       "67 7C 70 63 6B 7C 6D 61 67 5D 0A"},
      {"unreadable", "x.pck", false, {}, msg::ErrorCantOpen("x.pck"),
       "45 72 72 6F 72 20 3A 20 43 61 6E 27 74 20 6F 70 65 6E 20 5B 78 2E 70 63 6B 5D 0A"},
      {"IG signature", "a.i_g", true,
       Bytes{0xFD, 0x42, 0x52, 0x47, 0x20, 0x20, 0x20, 0x21, ' ', ' ', '1', '6', ' ', ' ', ' ', '8'},
       msg::IgHeaderBad() + msg::FileNameFailed(3, "a.i_g"),
       // The IG header message, then "Error : FileName3 : [a.i_g]\n".
       "82 68 82 66 8C 5E 83 74 83 40 83 43 83 8B 82 CC 83 77 83 62 83 5F 95 73 97 C7 0A 91 53 90 46 95 "
       "DB 91 B6 82 B5 82 C4 89 BA 82 B3 82 A2 0A "
       "45 72 72 6F 72 20 3A 20 46 69 6C 65 4E 61 6D 65 33 20 3A 20 5B 61 2E 69 5F 67 5D 0A"},
      {"IG file that is a MAG file", "m.i_g", true, MagOfSize(8, 8),
       msg::IgHeaderBad() + msg::FileNameFailed(3, "m.i_g"), nullptr},
      {"MAG signature", "a.mag", true, MagFile(0, 0, 7, 7, 0, "MAKI01  "),
       msg::NotMag() + msg::FileNameFailed(3, "a.mag"), nullptr},
      {"MAG 256 colours", "a.mag", true, MagFile(0, 0, 7, 7, 0x80),
       msg::Mag256Colours() + msg::FileNameFailed(3, "a.mag"), nullptr},
      {"320 wide", "w.pck", true, PckFile(320, 200),
       msg::ImageTooLarge(320, 200) + msg::FileNameFailed(3, "w.pck"),
       "89 E6 91 9C 82 CC 83 54 83 43 83 59 20 33 32 30 20 78 20 32 30 30 20 82 AA 8F E3 8C C0 20 32 35 "
       "35 20 78 20 32 35 35 20 82 F0 89 7A 82 A6 82 C4 82 A2 82 DC 82 B7 0A "
       "45 72 72 6F 72 20 3A 20 46 69 6C 65 4E 61 6D 65 33 20 3A 20 5B 77 2E 70 63 6B 5D 0A"},
      {"256 wide", "w.i_g", true, IgFile(" 256", "  10"),
       msg::ImageTooLarge(256, 10) + msg::FileNameFailed(3, "w.i_g"), nullptr},
      {"256 high", "h.mag", true, MagOfSize(10, 256),
       msg::ImageTooLarge(10, 256) + msg::FileNameFailed(3, "h.mag"), nullptr},
      {"negative width", "n.pck", true, PckFile(0xFFFF, 10),
       msg::ImageTooLarge(-1, 10) + msg::FileNameFailed(3, "n.pck"), nullptr},
      {"negative height", "n.i_g", true, IgFile("  16", "  -8"),
       msg::ImageTooLarge(16, -8) + msg::FileNameFailed(3, "n.i_g"), nullptr},
      // A side of 0 would give a character of no size.
      {"0 wide", "z.pck", true, PckFile(0, 20),
       msg::ImageEmpty(0, 20) + msg::FileNameFailed(3, "z.pck"),
       "89 E6 91 9C 82 CC 83 54 83 43 83 59 20 30 20 78 20 32 30 20 82 AA 8B F3 82 C5 82 B7 0A "
       "45 72 72 6F 72 20 3A 20 46 69 6C 65 4E 61 6D 65 33 20 3A 20 5B 7A 2E 70 63 6B 5D 0A"},
      {"0 high", "z.i_g", true, IgFile("  16", "   0"),
       msg::ImageEmpty(16, 0) + msg::FileNameFailed(3, "z.i_g"), nullptr},
      {"0 x 0", "z.pck", true, PckFile(0, 0), msg::ImageEmpty(0, 0) + msg::FileNameFailed(3, "z.pck"), nullptr},
      {"x2 one left of x1", "z.mag", true, MagFile(10, 10, 9, 264),
       msg::ImageEmpty(0, 255) + msg::FileNameFailed(3, "z.mag"), nullptr},
      {"read fails", "r.pck", true, PckFile(16, 16), msg::ErrorCantRead("r.pck"), nullptr, 0},
      {"read fails in the palette", "r.mag", true, MagOfSize(8, 8),
       msg::ErrorCantRead("r.mag"), nullptr, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResourceSet set;
    InitResourceSet(set);
    // Index 2, so the expected messages say file 3. The other seven entries stay unnamed and must
    // add nothing to the output.
    Name(set, 2, c.name);
    MemoryFileSystem fs;
    // A file without an entry in the map cannot be opened, which is how the "unreadable" case is
    // made.
    if (c.present) fs.files[c.name] = c.bytes;
    // 0 is a real position, failing at the first byte, so only the default -1 means that reading
    // succeeds.
    if (c.read_fails_at >= 0) fs.read_fails_at[c.name] = static_cast<std::uint64_t>(c.read_fails_at);
    BufferConsole console;
    EXPECT_EQ(ProbePatternFiles(set, fs, console), -1);
    EXPECT_EQ(console.out, c.want);
    // The comparison above takes its text from the same message functions as the probe and would
    // not notice a changed wording. The written-out bytes pin the text and its encoding.
    if (c.want_hex) {
      EXPECT_EQ(test::Hex(test::Bytes(console.out)), c.want_hex);
    }
    // The size may be stored only once it has been accepted. 320 x 200, for example, must leave 0
    // x 0 behind and not a truncated value.
    EXPECT_EQ(int{set.PatternFile[2].Width}, 0);
    EXPECT_EQ(int{set.PatternFile[2].Height}, 0);
  }
}

// Both ends of the accepted range, for all three formats. In thin.mag the corners give 10 - 10 + 1
// = 1 by 264 - 10 + 1 = 255, although y2 itself is above 255.
TEST(ProbePatternFiles, SizesFromOneTo255AreKept) {
  struct Case {
    const char* name;
    Bytes bytes;
    int width, height;
  } cases[] = {
      {"one.pck", PckFile(1, 1), 1, 1},
      {"edge.pck", PckFile(255, 255), 255, 255},
      {"edge.i_g", IgFile(" 255", "   1"), 255, 1},
      {"thin.mag", MagFile(10, 10, 10, 264), 1, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceSet set;
    InitResourceSet(set);
    Name(set, 0, c.name);
    MemoryFileSystem fs;
    fs.files[c.name] = c.bytes;
    BufferConsole console;
    EXPECT_EQ(ProbePatternFiles(set, fs, console), 0);
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(int{set.PatternFile[0].Width}, c.width);
    EXPECT_EQ(int{set.PatternFile[0].Height}, c.height);
  }
}

// The second of three files fails, once by its content and once by being absent. In both cases the
// first file keeps its size and the third is not touched.
TEST(ProbePatternFiles, FilesAreProbedInOrderUntilTheFirstFailure) {
  struct Case {
    const char* label;
    bool second_present;
    std::string want;
  } cases[] = {
      {"probe fails", true, msg::IgHeaderBad() + msg::FileNameFailed(2, "f2.i_g")},
      {"cannot open", false, msg::ErrorCantOpen("f2.i_g")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResourceSet set;
    InitResourceSet(set);
    Name(set, 0, "f1.mag");
    Name(set, 1, "f2.i_g");
    Name(set, 2, "f3.pck");
    RecordingFileSystem fs;
    fs.memory.files["f1.mag"] = MagOfSize(12, 34);
    // Sixteen zero bytes are as long as a full IG header but lack the signature, so the probe
    // reports a bad header and not a failed read.
    if (c.second_present) fs.memory.files["f2.i_g"] = Bytes(16, 0);
    fs.memory.files["f3.pck"] = PckFile(5, 5);
    BufferConsole console;
    EXPECT_EQ(ProbePatternFiles(set, fs, console), -1);
    EXPECT_EQ(console.out, c.want);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(fs.opened, (std::vector<std::string>{"f1.mag", "f2.i_g"}));
    EXPECT_EQ(int{set.PatternFile[0].Width}, 12);
    EXPECT_EQ(int{set.PatternFile[0].Height}, 34);
    // The third file is present and valid, so a size other than 0 would mean that the probe went
    // on after the failure.
    EXPECT_EQ(int{set.PatternFile[2].Width}, 0);
  }
}

// Files are probed because they are named, not because a character refers to them. An unused file
// therefore gets its size, and makes the whole probe fail when it is missing.
TEST(ProbePatternFiles, NamedFileThatNoCharacterUsesIsStillProbed) {
  ResourceSet set;
  // Starts each run from a freshly initialised set, so the second run cannot pass or fail on sizes
  // left by the first.
  auto named = [&] {
    InitResourceSet(set);
    set.Header.CharNo = 1;
    // Pattern2 is left at its initial -1 and is taken from Pattern1, so the character is complete
    // with one file.
    set.PatternPair[0].Pattern1 = 0;
    Name(set, 0, "used.pck");
    Name(set, 6, "unused.mag");
  };
  named();
  MemoryFileSystem fs;
  fs.files["used.pck"] = PckFile(16, 16);
  fs.files["unused.mag"] = MagOfSize(48, 20);
  BufferConsole console;
  EXPECT_EQ(ProbePatternFiles(set, fs, console), 0);
  EXPECT_EQ(int{set.PatternFile[6].Width}, 48);
  EXPECT_EQ(int{set.PatternFile[6].Height}, 20);

  // A new run, in which the unused file is missing.
  named();
  fs.files.erase("unused.mag");
  // The console collects the output of successive runs, so it has to be emptied before the second
  // one is compared.
  console.out.clear();
  EXPECT_EQ(ProbePatternFiles(set, fs, console), -1);
  EXPECT_EQ(console.out, msg::ErrorCantOpen("unused.mag"));
}

TEST(ProbePatternFiles, NothingNamedAndNoCharactersPasses) {
  ResourceSet set;
  InitResourceSet(set);
  set.PatternPair[0].Pattern1 = 3;  // beyond CharNo 0, so never looked at
  RecordingFileSystem fs;
  BufferConsole console;
  EXPECT_EQ(ProbePatternFiles(set, fs, console), 0);
  EXPECT_EQ(console.out, "");
  EXPECT_TRUE(fs.opened.empty());
  // For a character within CharNo the probe would have copied Pattern1 over the -1. The unchanged
  // value shows that this entry was skipped.
  EXPECT_EQ(set.PatternPair[0].Pattern2, -1);
}

// Width and height are each taken from the larger pattern: 32 x 48 with 40 x 40 gives 40 x 48, a
// size neither file has. A difference only warns, and the status stays 0; a missing or unnamed
// first pattern, or an unnamed second one, gives -1.
TEST(ProbePatternFiles, CharacterPatternsAndSizes) {
  // Zero-based file indexes, with -1 for a pattern that was not set. The messages count from 1, so
  // index 7 is reported as file 8.
  struct Char {
    std::int16_t pattern1, pattern2;
  };
  struct Case {
    const char* label;
    // Kept apart from chars.size() so that a case can fill in characters that lie beyond the
    // count.
    int char_no;
    std::vector<Char> chars;
    std::int16_t want_status;
    std::string want;
    const char* want_hex;
    // The pairs as they should be after the run. A missing Pattern2 is filled in before the file
    // names are looked at, so {5, -1} ends as {5, 5} even though the probe then fails on file 6.
    std::vector<Char> want_pairs;
    // Needs one entry for each of want_pairs, since both are read with the same index. A character
    // that fails keeps 0 x 0, while those before it already have their size.
    std::vector<std::pair<int, int>> want_sizes;
  };
  // Files 1, 2 and 4 are named (32 x 48, 40 x 40, 32 x 40); files 3 and 5..8 are not.
  const Case cases[] = {
      {"same file twice, no warning", 1, {{0, 0}}, 0, "", nullptr, {{0, 0}}, {{32, 48}}},
      {"Pattern2 taken from Pattern1", 1, {{1, -1}}, 0, "", nullptr, {{1, 1}}, {{40, 40}}},
      {"both sizes differ: width warning first", 1, {{0, 1}}, 0,
       msg::SizeXDiffers(1) + msg::SizeYDiffers(1),
       "57 61 72 6E 69 6E 67 20 3A 20 43 68 61 72 31 50 61 74 74 65 72 6E 31 20 8B 79 82 D1 20 50 61 74 "
       "74 65 72 6E 32 20 82 CC 82 77 8E B2 83 54 83 43 83 59 82 AA 88 E1 82 A2 82 DC 82 B7 0A 83 70 83 "
       "5E 81 5B 83 93 82 F0 91 E5 82 AB 82 A2 83 54 83 43 83 59 82 C9 95 CF 8D 58 82 B5 82 DC 82 B7 0A "
       "57 61 72 6E 69 6E 67 20 3A 20 43 68 61 72 31 50 61 74 74 65 72 6E 31 20 8B 79 82 D1 20 50 61 74 "
       "74 65 72 6E 32 20 82 CC 82 78 8E B2 83 54 83 43 83 59 82 AA 88 E1 82 A2 82 DC 82 B7 0A 83 70 83 "
       "5E 81 5B 83 93 82 F0 91 E5 82 AB 82 A2 83 54 83 43 83 59 82 C9 95 CF 8D 58 82 B5 82 DC 82 B7 0A",
       {{0, 1}}, {{40, 48}}},
      {"only heights differ", 2, {{0, 0}, {0, 3}}, 0, msg::SizeYDiffers(2), nullptr, {{0, 0}, {0, 3}},
       {{32, 48}, {32, 48}}},
      {"only widths differ", 2, {{0, 0}, {3, 1}}, 0, msg::SizeXDiffers(2), nullptr, {{0, 0}, {3, 1}},
       {{32, 48}, {40, 40}}},
      {"Pattern1 missing", 2, {{0, 0}, {-1, 1}}, -1, msg::Pattern1NotSet(2),
       "45 72 72 6F 72 20 3A 20 43 68 61 72 32 50 61 74 74 65 72 6E 31 20 82 AA 90 DD 92 E8 82 B3 82 EA "
       "82 C4 82 A2 82 DC 82 B9 82 F1 0A",
       {{0, 0}, {-1, 1}}, {{32, 48}, {0, 0}}},
      {"Pattern1 names unnamed file 3: the file's number", 2, {{0, 0}, {2, 0}}, -1, msg::FileNameNotSet(3),
       "45 72 72 6F 72 20 3A 20 46 69 6C 65 4E 61 6D 65 33 20 82 AA 90 DD 92 E8 82 B3 82 EA 82 C4 82 DC "
       "82 B9 82 F1 0A",
       {{0, 0}, {2, 0}}, {{32, 48}, {0, 0}}},
      {"Pattern2 unnamed", 1, {{0, 7}}, -1, msg::FileNameNotSet(8), nullptr, {{0, 7}}, {{0, 0}}},
      {"missing Pattern2 copied before the name test", 1, {{5, -1}}, -1, msg::FileNameNotSet(6), nullptr,
       {{5, 5}}, {{0, 0}}},
      {"characters beyond CharNo are left alone", 1, {{1, -1}, {-1, -1}, {6, 6}}, 0, "", nullptr,
       {{1, 1}, {-1, -1}, {6, 6}}, {{40, 40}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResourceSet set;
    InitResourceSet(set);
    // Set from the case and not from the list, so the last case fills three characters while only
    // the first counts.
    set.Header.CharNo = static_cast<std::uint8_t>(c.char_no);
    for (std::size_t j = 0; j < c.chars.size(); ++j) {
      set.PatternPair[j].Pattern1 = c.chars[j].pattern1;
      set.PatternPair[j].Pattern2 = c.chars[j].pattern2;
    }
    // Index 2 is skipped on purpose: it gives the cases an unnamed file lying between named ones.
    Name(set, 0, "p32x48.mag");
    Name(set, 1, "p40x40.pck");
    Name(set, 3, "p32x40.i_g");
    MemoryFileSystem fs;
    fs.files["p32x48.mag"] = MagOfSize(32, 48);
    fs.files["p40x40.pck"] = PckFile(40, 40);
    fs.files["p32x40.i_g"] = IgFile("  32", "  40");
    BufferConsole console;
    EXPECT_EQ(ProbePatternFiles(set, fs, console), c.want_status);
    EXPECT_EQ(console.out, c.want);
    if (c.want_hex) {
      EXPECT_EQ(test::Hex(test::Bytes(console.out)), c.want_hex);
    }
    for (std::size_t j = 0; j < c.want_pairs.size(); ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(set.PatternPair[j].Pattern1, c.want_pairs[j].pattern1);
      EXPECT_EQ(set.PatternPair[j].Pattern2, c.want_pairs[j].pattern2);
      EXPECT_EQ(int{set.Header.CharRecord[j].SizeX}, c.want_sizes[j].first);
      EXPECT_EQ(int{set.Header.CharRecord[j].SizeY}, c.want_sizes[j].second);
    }
  }
}

// The sizes set beforehand, 200 x 3, have to give way to the files' sizes. The result takes 255
// from a.pck and 200 from b.pck, so both warnings appear.
TEST(ProbePatternFiles, ScriptSizesAreReplacedByTheLargerPattern) {
  ResourceSet set;
  InitResourceSet(set);
  set.Header.CharNo = 1;
  set.Header.CharRecord[0].SizeX = 200;
  set.Header.CharRecord[0].SizeY = 3;
  set.PatternPair[0] = {0, 1};
  Name(set, 0, "a.pck");
  Name(set, 1, "b.pck");
  MemoryFileSystem fs;
  fs.files["a.pck"] = PckFile(255, 1);
  fs.files["b.pck"] = PckFile(1, 200);
  BufferConsole console;
  EXPECT_EQ(ProbePatternFiles(set, fs, console), 0);
  EXPECT_EQ(int{set.Header.CharRecord[0].SizeX}, 255);
  EXPECT_EQ(int{set.Header.CharRecord[0].SizeY}, 200);
  EXPECT_EQ(console.out, msg::SizeXDiffers(1) + msg::SizeYDiffers(1));
}

}  // namespace
}  // namespace zrk
