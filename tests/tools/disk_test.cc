// zrktool disk over files in memory: DOS names in CP932, round trips on every format and
// size, changes that keep what is already on an image, partitions, and damaged images
// refused with their reason and left as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "base/byte_io.h"
#include "base/console.h"
#include "platform/memory_file_system.h"
#include "zrktool/cli/zrktool.h"
#include "zrktool/disk/disk_image.h"
#include "zrktool/disk/dos_names.h"
#include "zrktool/disk/fat_volume.h"

namespace zrk {
namespace {

using tool::disk::ShortName;

// What one run of the tool leaves behind: its exit status and the two captured streams. Across
// these tests 0 means done, 1 means the disk, the image or a file refused the request, and 2 means
// the command line was wrong.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Each call is a full run of the tool with a console of its own, so successive calls share only
// the files in `fs`. That lets a test chain commands as a user would. `args` is taken by value
// because "disk" is put in front of it.
Outcome Disk(MemoryFileSystem& fs, std::vector<std::string> args) {
  args.insert(args.begin(), "disk");
  BufferConsole console;
  const int status = tool::RunZrktool(args, fs, console);
  return {status, console.out, console.err};
}

// Gives the same bytes for the same `n` and `seed`, so a test can make its data without storing
// it. With one seed a shorter pattern is the beginning of a longer one, so files that must differ
// in content as well as length need different seeds. `n` of 0 gives an empty file.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The product overflows 32 bits and wraps, which is defined for unsigned values. Bits 16 to 23
    // become the byte, because the low bits of such a generator repeat after a few steps.
    seed = seed * 1103515245u + 12345u;
    out[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  return out;
}

// Folds both results into one string so that a table row needs a single expected value: the 11 raw
// bytes when the name is accepted, or "refused: " and the reason.
std::string Field(std::string_view name) {
  std::string why;
  const std::optional<ShortName> field = tool::disk::ToShortName(name, why);
  return field ? std::string(field->begin(), field->end()) : "refused: " + why;
}

TEST(DiskNames, DosShortNamesInCp932) {
  struct Case {
    const char* name;
    std::string field;
  };
  // Each expected field is 8 name bytes and 3 extension bytes, filled up with blanks and without
  // the dot. One literal is split before its "A" because a hex escape takes every hex digit that
  // follows, so "\x7AA" would be read as one escape.
  const Case cases[] = {
      {"my.zrk", "MY      ZRK"},
      {"DEMO.ZRK", "DEMO    ZRK"},
      {"readme", "README     "},
      {"a-b_c!.x~", "A-B_C!  X~ "},
      // The trail byte 0x5C of "ソ" stays, and is no separator.
      {"ソ.zrk", "\x83\x5C      ZRK"},
      {"表示.txt", "\x95\x5C\x8E\xA6    TXT"},
      // Trail bytes that are ASCII lower-case letters are not upper-cased: ヂ (83 61) and
      // ホ (83 7A) stay themselves; full-width letters stay too.
      {"ヂホa.z", "\x83\x61\x83\x7A" "A   Z  "},
      {"ａ.txt", "\x82\x81      TXT"},
      // A name that begins with the lead byte 0xE5 is stored with 0x05 in its place.
      {"蕁.zrk", "\x05\x40      ZRK"},
      {"ｿﾌﾄ.z", "\xBF\xCC\xC4     Z  "},
      {"12345678.123", "12345678123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Field(c.name), c.field);
  }
  // Here `field` holds only a part of the reason. The lengths are counted in CP932 bytes, not
  // characters: seven digits and one double-byte character make 7 + 2 = 9, one more than fits.
  const Case refused[] = {
      {"toolongname.zrk", "the name before the dot is 11 bytes"},
      // A double-byte character is never cut at the eighth byte.
      {"1234567ソ.z", "the name before the dot is 9 bytes"},
      {"ソソソソソ.z", "the name before the dot is 10 bytes"},
      {"a.abcd", "the extension is 4 bytes"},
      {"a.b.c", "at most one dot"},
      {".zrk", "cannot begin with a dot"},
      {"a.", "cannot end in a dot"},
      {"my file.zrk", "no blanks"},
      {"a*b.zrk", "cannot hold '*'"},
      {"a+b", "cannot hold '+'"},
      {"a;b", "cannot hold ';'"},
      {"CON.txt", "CON is the name of a DOS device"},
      {"nul", "NUL is the name of a DOS device"},
      {"\xE2\x82\xAC.txt", "has no Shift-JIS (CP932) code"},
      {"a\x01", "no control characters (0x01)"},
      {"", "the name is empty"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string got = Field(c.name);
    // A position of 0 means the text starts with the prefix. A name that was wrongly accepted
    // comes back as its 11 bytes, fails here, and is shown in the message.
    EXPECT_EQ(got.rfind("refused: ", 0), 0u) << got;
    EXPECT_NE(got.find(c.field), std::string::npos) << got;
  }
}

TEST(DiskNames, FieldsBackToTextAndCompared) {
  const auto field = [](std::string_view s) {
    ShortName f;
    std::memcpy(f.data(), s.data(), 11);
    return f;
  };
  // The helper above copies exactly 11 bytes with no check of the length, so each literal given to
  // it must be filled up with blanks to the full field.
  EXPECT_EQ(tool::disk::ShortNameText(field("DEMO    ZRK")), "DEMO.ZRK");
  EXPECT_EQ(tool::disk::ShortNameText(field("README     ")), "README");
  // The stored 0x05 turns back into 0xE5, the reverse of what ToShortName does. The result is
  // compared as CP932 bytes, not as UTF-8.
  EXPECT_EQ(tool::disk::ShortNameText(field("\x05\x40      ZRK")), "\xE5\x40.ZRK");
  // Names from other tools that hold lower-case ASCII are found without regard to case, but
  // a trail byte is compared as it is: ヂ (83 61) is not ア (83 41).
  EXPECT_TRUE(tool::disk::SameShortName(field("demo    zrk"), field("DEMO    ZRK")));
  // 0x61 and 0x41 differ just as 'a' and 'A' do, so folding the case byte by byte would take these
  // two characters for the same name.
  EXPECT_FALSE(tool::disk::SameShortName(field("\x83\x61      ZRK"), field("\x83\x41      ZRK")));
}

// The tests give no --format: the extension of `image` selects the container, and `size` goes to
// --size as it stands.
struct Form {
  const char* image;
  const char* size;
};
// The full-disk test picks rows 0, 7 and 10 by index, so a row put in or moved here changes which
// formats it covers.
constexpr Form kForms[] = {
    {"d.hdm", "1232k"}, {"d.hdm", "1440k"}, {"d.hdm", "640k"}, {"d.hdm", "720k"}, {"d.fdi", "1232k"},
    {"d.fdi", "1440k"}, {"d.fdi", "640k"},  {"d.d88", "1232k"}, {"d.d88", "1440k"}, {"d.d88", "640k"},
    {"d.hdi", "5m"},    {"d.hdi", "40m"},   {"d.nhd", "5m"},    {"d.nhd", "20m"},
};

TEST(DiskRoundTrip, PutThenGetGivesTheSameBytesOnEveryFormatAndSize) {
  for (const Form& form : kForms) {
    SCOPED_TRACE(std::string(form.image) + " " + form.size);
    MemoryFileSystem fs;
    // The name is the only thing that tells the format here. The six sizes below sit on both sides
    // of a cluster border, since rounding a size up to whole clusters goes wrong there first. For
    // 1024-byte clusters, 1024 bytes need one cluster and 1025 need two.
    ASSERT_EQ(Disk(fs, {"new", form.image, "--size", form.size}).status, 0);
    // Empty, one byte, one cluster (1024 or 512 bytes or more), one more, and large.
    const std::size_t sizes[] = {0, 1, 1024, 1025, 2048, 70000};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
      const std::string name = "f" + std::to_string(i) + ".bin";
      fs.files[name] = Pattern(sizes[i], static_cast<std::uint32_t>(i));
      names.push_back(name);
    }
    std::vector<std::string> put = {"put", form.image};
    put.insert(put.end(), names.begin(), names.end());
    const Outcome p = Disk(fs, put);
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_EQ(Disk(fs, {"mkdir", form.image, "SUB"}).status, 0);
    ASSERT_EQ(Disk(fs, {"put", form.image, "f5.bin", "--to", "SUB"}).status, 0);
    const Outcome c = Disk(fs, {"check", form.image});
    EXPECT_EQ(c.status, 0) << c.out << c.err;
    // Six files in the top folder and the second copy of f5.bin in SUB make seven, so the count
    // shows that check goes down into folders.
    EXPECT_NE(c.out.find("7 files, 1 folder"), std::string::npos) << c.out;
    std::vector<std::string> get = {"get", form.image};
    for (std::size_t i = 0; i < names.size(); ++i) get.push_back("F" + std::to_string(i) + ".BIN");
    get.insert(get.end(), {"-o", "out"});
    const Outcome g = Disk(fs, get);
    ASSERT_EQ(g.status, 0) << g.err;
    // get names the host file as the disk stores it, in upper case, so "f0.bin" comes back as
    // "out/F0.BIN" and the source stays beside it for the comparison.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(fs.files["out/F" + std::to_string(i) + ".BIN"], fs.files[names[i]]) << i;
    // The path is given in lower case and after the image name, yet it finds SUB and F5.BIN. The
    // host file still takes the stored name.
    ASSERT_EQ(Disk(fs, {"get", std::string(form.image) + ":sub/f5.bin", "-o", "sub"}).status, 0);
    EXPECT_EQ(fs.files["sub/F5.BIN"], fs.files["f5.bin"]);
  }
}

// Which checks of `zrktool disk check` a rewrite of the FAT can fool: none. The free room
// comes back in full after rm, and a full disk is refused with nothing changed.
TEST(DiskRoundTrip, FullDiskRefusedWithNoRoomAndNothingChanged) {
  // One form each of the plain floppy image, the D88 and the hard disk, at 1232k, 1232k and 5m.
  for (const Form& form : {kForms[0], kForms[7], kForms[10]}) {
    SCOPED_TRACE(form.image);
    MemoryFileSystem fs;
    ASSERT_EQ(Disk(fs, {"new", form.image, "--size", form.size}).status, 0);
    fs.files["a.bin"] = Pattern(5000, 1);
    ASSERT_EQ(Disk(fs, {"put", form.image, "a.bin"}).status, 0);
    // Taken after a.bin is on the disk, so the comparison below also covers a file's data, its
    // folder entry and its FAT chain.
    const std::vector<std::uint8_t> before = fs.files[form.image];
    // Larger than the whole disk in each case: a 1232k floppy has 1261568 bytes, less than
    // 1300000, and 6 MiB is more than the 5m hard disk.
    fs.files["big.bin"] = Pattern(std::string(form.image) == "d.hdi" ? 6u << 20 : 1300000, 2);
    const Outcome p = Disk(fs, {"put", form.image, "big.bin"});
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find("\\BIG.BIN: no room: "), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("(nothing was written)"), std::string::npos) << p.err;
    EXPECT_EQ(fs.files[form.image], before);
    // What remains free takes a file of exactly its size, then nothing more.
    const std::string free_line = Disk(fs, {"ls", form.image}).out;
    // Takes the free byte count from the text after the last comma and blank of the listing;
    // stoull stops at the first character that is not a digit. The count must therefore stay the
    // last item ls prints and hold no separators of its own.
    const std::size_t at = free_line.rfind(", ") + 2;
    const std::size_t free_bytes = std::stoull(free_line.substr(at));
    fs.files["rest.bin"] = Pattern(free_bytes, 3);
    ASSERT_EQ(Disk(fs, {"put", form.image, "rest.bin"}).status, 0);
    // Even one byte needs a whole cluster, so it is refused once rest.bin has used the last one.
    fs.files["one.bin"] = {1};
    EXPECT_NE(Disk(fs, {"put", form.image, "one.bin"}).err.find("no room"), std::string::npos);
    ASSERT_EQ(Disk(fs, {"rm", form.image, "REST.BIN", "A.BIN"}).status, 0);
    const Outcome c = Disk(fs, {"check", form.image});
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_NE(c.out.find("0 files, 0 folders"), std::string::npos) << c.out;
  }
}

TEST(DiskChanges, ExistingFilesKeptUnlessForceAndFoldersGrow) {
  MemoryFileSystem fs;
  ASSERT_EQ(Disk(fs, {"new", "d.fdi"}).status, 0);
  fs.files["my.zrk"] = Pattern(3000, 1);
  ASSERT_EQ(Disk(fs, {"put", "d.fdi", "my.zrk"}).status, 0);
  const std::vector<std::uint8_t> before = fs.files["d.fdi"];
  // The host file now differs from the disk's copy in both length and content, so the later get
  // can tell whether --force replaced it.
  fs.files["my.zrk"] = Pattern(100, 2);
  const Outcome kept = Disk(fs, {"put", "d.fdi", "my.zrk"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.err, "zrktool disk put: d.fdi: \\MY.ZRK exists on the disk and is kept (give --force to replace it; nothing was written)\n");
  EXPECT_EQ(fs.files["d.fdi"], before);
  ASSERT_EQ(Disk(fs, {"put", "d.fdi", "my.zrk", "--force"}).status, 0);
  ASSERT_EQ(Disk(fs, {"get", "d.fdi", "MY.ZRK"}).status, 0);
  // The two names differ only in case and are two host files, the one get wrote and the source.
  // That is also why the first get needed no --force, while the second one is refused.
  EXPECT_EQ(fs.files["MY.ZRK"], fs.files["my.zrk"]);
  // get keeps a file on the host too.
  EXPECT_EQ(Disk(fs, {"get", "d.fdi", "MY.ZRK"}).status, 1);
  // A folder takes more entries than one cluster holds (32 of 32 bytes in 1024): it grows.
  ASSERT_EQ(Disk(fs, {"mkdir", "d.fdi", "SUB", "SUB/INNER"}).status, 0);
  std::vector<std::string> put = {"put", "d.fdi:SUB/INNER"};
  // 70 entries of 32 bytes are 2240 bytes, which need three clusters of 1024, so the folder has to
  // grow more than once during a single put. The sizes run from 0 to 69 bytes, so n0 is an empty
  // file among them.
  for (int i = 0; i < 70; ++i) {
    fs.files["n" + std::to_string(i)] = Pattern(static_cast<std::size_t>(i), static_cast<std::uint32_t>(i));
    put.push_back("n" + std::to_string(i));
  }
  const Outcome p = Disk(fs, put);
  ASSERT_EQ(p.status, 0) << p.err;
  const Outcome ls = Disk(fs, {"ls", "d.fdi:SUB/INNER"});
  EXPECT_NE(ls.out.find("70 files, 0 folders"), std::string::npos) << ls.out;
  EXPECT_EQ(Disk(fs, {"check", "d.fdi"}).status, 0);
  // N69 was named last in the put, so reading it back tests the lookup at the far end of the grown
  // folder, through a path two folders deep.
  ASSERT_EQ(Disk(fs, {"get", "d.fdi", "SUB/INNER/N69", "-o", "o"}).status, 0);
  EXPECT_EQ(fs.files["o/N69"], fs.files["n69"]);
  // SUB still holds INNER, and rm does not take a folder's contents with it.
  EXPECT_NE(Disk(fs, {"rm", "d.fdi", "SUB"}).err.find("the folder is not empty"), std::string::npos);
  // The top folder of a 2HD disk holds 192 entries.
  MemoryFileSystem full;
  ASSERT_EQ(Disk(full, {"new", "f.hdm"}).status, 0);
  put = {"put", "f.hdm"};
  // Empty files need no data clusters, so the entry table of the top folder is the only thing that
  // can run out. Numbering starts at 0, which makes R192 the 193rd file and the first without an
  // entry.
  for (int i = 0; i < 193; ++i) {
    full.files["r" + std::to_string(i)] = {};
    put.push_back("r" + std::to_string(i));
  }
  const std::vector<std::uint8_t> empty = full.files["f.hdm"];
  const Outcome root = Disk(full, put);
  EXPECT_EQ(root.status, 1);
  EXPECT_NE(root.err.find("\\R192: no room: the top folder holds at most 192 entries"), std::string::npos) << root.err;
  // The first 192 files would have fitted, but the put is all or nothing: one file without room
  // leaves the image as it was.
  EXPECT_EQ(full.files["f.hdm"], empty);
}

TEST(DiskChanges, AFailedWriteLeavesTheOldImage) {
  MemoryFileSystem fs;
  ASSERT_EQ(Disk(fs, {"new", "d.hdi", "--size", "5m"}).status, 0);
  const std::vector<std::uint8_t> before = fs.files["d.hdi"];
  fs.files["a.zrk"] = Pattern(4000, 9);
  // Set only after `new`, which has to write the whole 5 MB image itself. The put writes the image
  // whole again and runs into the limit, although a.zrk has only 4000 bytes.
  fs.write_limit = 100000;  // the image is replaced whole; the disk fills up on the way
  const Outcome o = Disk(fs, {"put", "d.hdi", "a.zrk"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "zrktool disk put: cannot write d.hdi: refused by the in-memory file system (nothing was written)\n");
  EXPECT_EQ(fs.files["d.hdi"], before);
}

TEST(DiskChanges, BytesOutsideTheSectorsStayAsTheyWere) {
  // A D88 image's own header bytes (its name, a sector's status bytes) and anything after
  // the disk in the file are not the disk's, and stay.
  MemoryFileSystem fs;
  ASSERT_EQ(Disk(fs, {"new", "d.d88"}).status, 0);
  std::vector<std::uint8_t>& file = fs.files["d.d88"];
  // Copies 7 characters without a closing zero, into the start of the header. `file` refers to the
  // stored image itself, so this edit and the next one are what the put will read.
  std::memcpy(file.data(), "MY DISK", 7);
  file[0x2B0 + 8] = 0x10;  // track 0 sector 1's status
  // This has to be a copy: `file` refers to the entry that put replaces, and comparing through it
  // would compare the new image with itself.
  const std::vector<std::uint8_t> before = file;
  fs.files["a.zrk"] = Pattern(9000, 4);
  ASSERT_EQ(Disk(fs, {"put", "d.d88", "a.zrk"}).status, 0);
  const std::vector<std::uint8_t>& after = fs.files["d.d88"];
  // Must hold before the loop, which reads both vectors up to the size of `after`.
  ASSERT_EQ(after.size(), before.size());
  std::string why;
  const auto image = tool::disk::ReadContainer(tool::disk::ContainerFormat::kD88, after, why);
  ASSERT_TRUE(image) << why;
  // One flag for each byte of the file, set where an extent maps it to sector data. What stays
  // false is the container's own: the header, the track table and the 16 bytes before each sector.
  std::vector<bool> sector(after.size(), false);
  for (const auto& e : image->extents) std::fill_n(sector.begin() + static_cast<std::ptrdiff_t>(e.file), e.size, true);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (!sector[i]) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    } else {
      changed += after[i] != before[i] ? 1 : 0;
    }
  }
  // Without this the test would also pass if put wrote nothing. The 9000 pattern bytes land on a
  // new disk, where a few may happen to equal what was there, so half of them is a bound with
  // plenty of room.
  EXPECT_GT(changed, 9000u / 2);
}

// A hard disk with two FAT16 partitions, the second made in the test.
std::vector<std::uint8_t> TwoPartitions(MemoryFileSystem& fs) {
  // EXPECT and not ASSERT, because googletest's ASSERT macros work only in functions that return
  // void. The changes below are made to a copy of the image, and the caller has to store the
  // result back into `fs`.
  EXPECT_EQ(Disk(fs, {"new", "h.hdi", "--size", "20m"}).status, 0);
  std::vector<std::uint8_t> file = fs.files["h.hdi"];
  std::string why;
  const auto image = tool::disk::ReadContainer(tool::disk::ContainerFormat::kHdi, file, why);
  const tool::disk::Geometry g = image->geometry;  // 512-byte sectors, 17 a track, 8 heads
  // The first partition ends at cylinder 99; the second takes the rest.
  std::uint8_t* table = file.data() + 4096 + 512;
  // The end cylinder is inclusive, and the partition starts at cylinder 1, so it keeps cylinders 1
  // to 99. That makes 99 × 136 = 13464 sectors, the count written into its boot sector at the end
  // of this function. Entry and boot sector have to agree.
  PutU16Le(table + 14, 99);
  // Entries are 32 bytes long. The second one begins as a copy, so that it inherits the fields not
  // set here; its start, end and name are then overwritten, which must come after the copy.
  std::memcpy(table + 32, table, 32);
  PutU16Le(table + 32 + 10, 100);
  PutU16Le(table + 32 + 14, static_cast<std::uint16_t>(g.cylinders - 1));
  std::memcpy(table + 32 + 16, "SECOND          ", 16);
  // 17 sectors × 8 heads = 136 sectors a cylinder, so the second partition starts at sector 13600
  // of the disk, byte 6963200 after the 4096 bytes of header.
  const std::uint32_t cylinder = g.sectors * g.heads;
  tool::disk::VolumeForm form{512, 4, 512, (g.cylinders - 100) * cylinder, 0xF8, 0, 17, 8, 100 * cylinder, 0x80};
  // The FAT's length is worked out from the other values of the form, so they are filled in first,
  // and this is done before Format uses the form.
  form.sectors_per_fat = tool::disk::FatSectorsFor(form);
  // The span is a view of `file`, so Format writes straight into the image, from the first byte of
  // cylinder 100 on.
  tool::disk::Format(form, std::span(file).subspan(4096 + std::size_t{100} * cylinder * 512));
  // The first partition's file system shrinks to its cylinders.
  PutU16Le(file.data() + 4096 + cylinder * 512 + 19, static_cast<std::uint16_t>(99 * cylinder));
  return file;
}

TEST(DiskPartitions, ListedAndChosen) {
  MemoryFileSystem fs;
  fs.files["h.hdi"] = TwoPartitions(fs);
  const Outcome ls = Disk(fs, {"ls", "h.hdi"});
  EXPECT_EQ(ls.status, 0);
  EXPECT_NE(ls.out.find("partition 1: 'MS-DOS', FAT16, "), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("partition 2: 'SECOND', FAT16, "), std::string::npos) << ls.out;
  fs.files["a.zrk"] = Pattern(500, 1);
  const Outcome unchosen = Disk(fs, {"put", "h.hdi", "a.zrk"});
  // Status 2 and not 1: the disk is sound, but the command line leaves open which partition is
  // meant. ls above needs no choice, as it can list both.
  EXPECT_EQ(unchosen.status, 2);
  EXPECT_NE(unchosen.err.find("the disk has 2 partitions: choose one"), std::string::npos) << unchosen.err;
  ASSERT_EQ(Disk(fs, {"put", "h.hdi:2", "a.zrk"}).status, 0);
  // The same partition is chosen by --partition here and by ":2" in the put. The next check
  // expects npos: the file must not show up in partition 1.
  EXPECT_NE(Disk(fs, {"ls", "h.hdi", "--partition", "2"}).out.find("A.ZRK"), std::string::npos);
  EXPECT_EQ(Disk(fs, {"ls", "h.hdi:1"}).out.find("A.ZRK"), std::string::npos);
  ASSERT_EQ(Disk(fs, {"get", "h.hdi:2:A.ZRK", "-o", "o"}).status, 0);
  EXPECT_EQ(fs.files["o/A.ZRK"], fs.files["a.zrk"]);
  // With no partition given, check goes through both and reports each on a line of its own.
  const Outcome check = Disk(fs, {"check", "h.hdi"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("h.hdi:1: sound"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("h.hdi:2: sound (hdi, FAT16, "), std::string::npos) << check.out;
  EXPECT_NE(Disk(fs, {"ls", "h.hdi:3"}).err.find("no partition 3 (the disk has 1, 2)"), std::string::npos);
  MemoryFileSystem floppy;
  ASSERT_EQ(Disk(floppy, {"new", "f.hdm"}).status, 0);
  EXPECT_EQ(Disk(floppy, {"ls", "f.hdm", "--partition", "1"}).status, 2);
}

// Images damaged in one way each, from a sound 2HD disk with three files: every change is
// refused with the reason and the image left byte for byte; check reports the same.
TEST(DiskDamage, RefusedWithTheReasonAndLeftUnchanged) {
  MemoryFileSystem base;
  ASSERT_EQ(Disk(base, {"new", "d.hdm"}).status, 0);
  base.files["a.bin"] = Pattern(3000, 1);  // clusters 2, 3, 4
  base.files["b.bin"] = Pattern(2000, 2);  // clusters 5, 6
  base.files["c.bin"] = Pattern(100, 3);   // cluster 7
  // All three go on in one command and in this order, so that they take clusters 2 to 7 one after
  // another. The damage cases below name clusters by number and depend on it.
  ASSERT_EQ(Disk(base, {"put", "d.hdm", "a.bin", "b.bin", "c.bin"}).status, 0);
  const std::vector<std::uint8_t> sound = base.files["d.hdm"];
  // 2HD: 1024-byte sectors, the FATs at sectors 1-2 and 3-4, the top folder at 5.
  const auto set_fat12 = [](std::vector<std::uint8_t>& d, int copy, std::uint32_t c, std::uint32_t v) {
    // A FAT12 entry takes a byte and a half, so entry `c` starts at byte c + c / 2 and shares one
    // byte with its neighbour. Entry 3 starts at byte 4 and fills the upper 12 bits of the pair;
    // entry 4 starts at byte 6 and fills the lower 12. The other 4 bits are kept. Entry 20 starts
    // at byte 30, the number the case with the differing FAT copy expects.
    std::uint8_t* p = d.data() + 1024 + copy * 2048 + c + c / 2;
    const std::uint16_t pair = GetU16Le(p);
    PutU16Le(p, static_cast<std::uint16_t>((c & 1) ? (pair & 0x000F) | (v << 4) : (pair & 0xF000) | v));
  };
  // Changes both copies alike, so that the broken chain is the only damage; copies that disagree
  // are a case of their own.
  const auto both = [&](std::vector<std::uint8_t>& d, std::uint32_t c, std::uint32_t v) {
    set_fat12(d, 0, c, v);
    set_fat12(d, 1, c, v);
  };
  struct Case {
    const char* name;
    const char* image;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* reason;
  };
  // The numbers in the reasons follow from the layout. Setting entry 4 to 2 makes A.BIN's chain 2,
  // 3, 4, 2. Setting entry 6 to 7 runs B.BIN into C.BIN's only cluster. 9000 bytes need 9 clusters
  // of 1024, and 2000 sectors of 1024 are 2048000 bytes.
  const Case cases[] = {
      {"a chain that loops", "d.hdm", [&](auto& d) { both(d, 4, 2); }, "\\A.BIN: its cluster chain loops (back to cluster 2)"},
      {"two files sharing a cluster", "d.hdm", [&](auto& d) { both(d, 6, 7); },
       "\\C.BIN: shares cluster 7 with \\B.BIN (cross-linked)"},
      {"a size beyond its chain", "d.hdm", [&](auto& d) { PutU32Le(d.data() + 5 * 1024 + 28, 9000); },
       "A.BIN: its size, 9000 bytes, needs 9 clusters, but its chain has 3"},
      {"a chain into a free cluster", "d.hdm", [&](auto& d) { both(d, 3, 9); },
       "A.BIN: its cluster chain runs into cluster 9, whose FAT entry says free"},
      {"a chain outside the disk", "d.hdm", [&](auto& d) { both(d, 3, 0xFF0); },
       "A.BIN: its cluster chain reaches cluster 4080, outside the data area"},
      {"a FAT that disagrees with its copy", "d.hdm", [&](auto& d) { set_fat12(d, 1, 20, 0xFFF); },
       "FAT copy 2 differs from the first, from byte 30 of the FAT on"},
      {"a BPB of zeros", "d.hdm", [](auto& d) { std::fill(d.begin() + 11, d.begin() + 36, 0); },
       "the boot sector holds no FAT file system: its bytes per sector is 0"},
      {"a file system larger than the disk", "d.hdm", [](auto& d) { PutU16Le(d.data() + 19, 2000); },
       "the boot sector gives the file system 2048000 bytes; the disk has 1261568"},
      {"an FDI header that points past the file", "d.fdi",
       [](auto& d) {
         // The plain image becomes an FDI by putting a 4096-byte header in front. The header
         // claims 1261568 + 1024 = 1262592 bytes of disk, but only 1261568 follow it.
         std::vector<std::uint8_t> fdi(4096, 0);
         PutU32Le(&fdi[8], 4096);
         PutU32Le(&fdi[12], 1261568 + 1024);
         d.insert(d.begin(), fdi.begin(), fdi.end());
       },
       "the header puts 1262592 bytes of disk after byte 4096, past the end of the file (1265664 bytes)"},
      {"an FDI geometry that disagrees with its size", "d.fdi",
       [](auto& d) {
         std::vector<std::uint8_t> fdi(4096, 0);
         // Written as little-endian 32-bit values from byte 0 on. The sizes fit the file; only the
         // geometry is wrong: 80 × 2 × 8 × 1024 = 1310720, while 77 cylinders would give the
         // 1261568 bytes stated.
         const std::uint32_t fields[] = {0, 0x90, 4096, 1261568, 1024, 8, 2, 80};
         for (int i = 0; i < 8; ++i) PutU32Le(&fdi[4 * static_cast<std::size_t>(i)], fields[i]);
         d.insert(d.begin(), fdi.begin(), fdi.end());
       },
       "(80 cylinders, 2 heads, 8 sectors of 1024 bytes) makes 1310720 bytes, but its size is 1261568"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files[c.image] = sound;
    c.damage(fs.files[c.image]);
    // Copied after the damage, since this is the state each refused change has to leave behind.
    const std::vector<std::uint8_t> damaged = fs.files[c.image];
    fs.files["new.bin"] = {1, 2, 3};
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"put", c.image, "new.bin"}, {"rm", c.image, "C.BIN"}, {"mkdir", c.image, "X"}}) {
      // The three changes run one after another on the same image. rm names C.BIN and mkdir a new
      // folder, neither of which the damage need touch, so the refusal shows that the whole file
      // system is examined before any change.
      const Outcome o = Disk(fs, change);
      EXPECT_EQ(o.status, 1) << change[0];
      EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
      EXPECT_NE(o.err.find("nothing was written"), std::string::npos) << o.err;
      EXPECT_EQ(fs.files[c.image], damaged) << change[0];
    }
    const Outcome check = Disk(fs, {"check", c.image});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.err.find(c.reason), std::string::npos) << check.err;
  }
}

TEST(DiskDamage, D88LayoutFaultsRefused) {
  MemoryFileSystem base;
  ASSERT_EQ(Disk(base, {"new", "d.d88"}).status, 0);
  const std::vector<std::uint8_t> sound = base.files["d.d88"];
  // The track table starts at 0x20 with 4 bytes an entry, so this is the file offset of track 1.
  // It is read from the sound image, before a case can damage the table.
  const std::size_t track1 = GetU32Le(sound.data() + 0x20 + 4);
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* reason;
  };
  // Unused entries that point at the end of the disk, as some tools write them, are no track.
  {
    MemoryFileSystem fs;
    fs.files["d.d88"] = sound;
    std::vector<std::uint8_t>& d = fs.files["d.d88"];
    // A 1232k disk uses entries 0 to 153, for 77 cylinders of two sides; these ten are the rest of
    // the 164.
    for (std::size_t t = 154; t < 164; ++t) PutU32Le(d.data() + 0x20 + 4 * t, static_cast<std::uint32_t>(d.size()));
    EXPECT_EQ(Disk(fs, {"check", "d.d88"}).status, 0);
  }
  // The file size is 688 bytes of header and table plus 154 tracks of 8 sectors of 16 + 1024
  // bytes, 1281968 in all. The doubled number is written to track1 + 16 + 1024 + 2, the number
  // byte in the header of the track's second sector. An entry of 0 means that there is no such
  // track.
  const Case cases[] = {
      {"a size past the file", [](auto& d) { PutU32Le(d.data() + 0x1C, static_cast<std::uint32_t>(d.size() + 1)); },
       "the D88 header gives the disk 1281969 bytes; the file has 1281968"},
      {"a track past the disk", [](auto& d) { PutU32Le(d.data() + 0x20 + 8, 0x7FFFFFFF); }, "D88 track 2 reaches byte 2147483647"},
      {"a missing track", [](auto& d) { PutU32Le(d.data() + 0x20 + 4, 0); }, "D88 track 1 is missing, but later tracks are there"},
      {"a sector numbered twice", [&](auto& d) { d[track1 + 16 + 1024 + 2] = 1; }, "D88 track 1 has a sector numbered 1, not one of 1..8 each once"},
      {"a sector of another size", [&](auto& d) { d[track1 + 3] = 2; }, "D88 track 1 sector 1 holds 1024 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["d.d88"] = sound;
    c.damage(fs.files["d.d88"]);
    const std::vector<std::uint8_t> damaged = fs.files["d.d88"];
    fs.files["a"] = {1};
    const Outcome o = Disk(fs, {"put", "d.d88", "a"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_EQ(fs.files["d.d88"], damaged);
  }
}

TEST(DiskCommandLine, UsageErrors) {
  MemoryFileSystem fs;
  // Several rows need this image to exist: the `new` that must keep it, and the put, ls and get
  // that fail for another reason.
  ASSERT_EQ(Disk(fs, {"new", "d.hdm"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {{}, 2, "zrktool disk: no action given"},
      {{"format", "d.hdm"}, 2, "zrktool disk: unknown action 'format'"},
      {{"new", "x.dsk"}, 2, "x.dsk: the name does not tell the format"},
      {{"new", "x.hdi", "--size", "1232k"}, 2, "--size '1232k': must be for hdi a hard disk size 5m..1024m"},
      {{"new", "x.fdi", "--size", "2m"}, 2, "must be for fdi one of 1232k, 1440k, 640k or 720k"},
      {{"new", "x.img", "--format", "dsk"}, 2, "--format 'dsk': must be hdm, fdi, d88, hdi or nhd"},
      {{"new", "d.hdm"}, 1, "zrktool disk new: d.hdm: exists and is kept (give --force to replace it)"},
      {{"put", "d.hdm"}, 2, "expects a disk image and the files to put on it"},
      {{"put", "d.hdm:SUB", "d.hdm", "--to", "X"}, 2, "the folder is given twice"},
      {{"ls", "d.hdm:NOPE"}, 1, "zrktool disk ls: d.hdm: \\NOPE: no such file or folder on the disk"},
      {{"get", "d.hdm", "bad*name"}, 1, "bad*name: not a DOS name: DOS names cannot hold '*'"},
  };
  for (const Case& c : cases) {
    // The first row has no arguments, so args[0] must not be read for it.
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    // All rows share one `fs`. That works because each of them is refused, so no row changes what
    // the next one finds.
    const Outcome o = Disk(fs, c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  }
  // Help that was asked for goes to the standard output; the errors above go to the error stream.
  EXPECT_NE(Disk(fs, {"--help"}).out.find("Usage: zrktool disk new IMAGE"), std::string::npos);
  // An empty file (a fuzz finding: no bytes to copy from) is no disk.
  fs.files["e.hdm"] = {};
  const Outcome empty = Disk(fs, {"check", "e.hdm"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("the disk is 0 bytes, too small for a boot sector"), std::string::npos) << empty.err;
}

}  // namespace
}  // namespace zrk
