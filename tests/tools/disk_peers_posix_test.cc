// zrktool disk against independent FAT tools: images that mkfs.fat and mformat made are read
// and changed, with what was on them kept; images that zrktool made are read by mtools at the
// container's offset and pass fsck.fat -n, the file bytes compared; CP932 names are read back
// by mtools with code page 932. The offsets and the D88 sectors are found here from the
// formats' descriptions, not through zrktool's own reader.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>

#include "base/byte_io.h"
#include "support/test_support.h"

namespace zrk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTools[] = {"/usr/bin/mcopy", "/usr/bin/mdir", "/usr/bin/mformat", "/usr/sbin/mkfs.fat",
                                  "/usr/sbin/fsck.fat"};

std::string ToolsMissing() {
  for (const char* tool : kTools) {
    if (!fs::exists(tool)) return std::string(tool) + " is not installed (Debian packages mtools, dosfstools)";
  }
  return "";
}

class DiskPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = ToolsMissing(); !missing.empty()) GTEST_SKIP() << missing;
    // mtools' own configuration: its check of the geometry off; code page 932 for the short
    // names where asked (UseCodePage932).
    dir_.Write("mtoolsrc", "mtools_skip_check=1\n");
    dir_.Write("mtoolsrc932", "mtools_skip_check=1\ndefault_codepage=932\n");
    options_.cwd = dir_.path();
    options_.env = {"MTOOLSRC=" + (dir_.path() / "mtoolsrc").string(), "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  }
  void UseCodePage932() { options_.env[0] = "MTOOLSRC=" + (dir_.path() / "mtoolsrc932").string(); }
  test::RunResult Tool(const std::string& program, const std::vector<std::string>& args) {
    return test::Run(program, args, options_);
  }
  test::RunResult Zrk(std::vector<std::string> args) {
    args.insert(args.begin(), "disk");
    return test::Run(ZRKTOOL_PATH, args, options_);
  }
  // fsck.fat -n over `size` bytes of `image` from `offset`, copied into a file of their own.
  void ExpectFsckPasses(const std::string& image, std::uint64_t offset, std::uint64_t size) {
    const std::vector<std::uint8_t> bytes = dir_.Read(image);
    ASSERT_LE(offset + size, bytes.size());
    dir_.Write("part.img", std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)));
    const test::RunResult r = Tool("/usr/sbin/fsck.fat", {"-n", "part.img"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  test::TempDir dir_;
  test::RunOptions options_;
};

std::vector<std::uint8_t> Pattern(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  return out;
}

TEST_F(DiskPeers, ImagesOfMkfsFatAndMformatReadAndChangedKeepingTheirFiles) {
  const auto one = Pattern(5000, 1);
  const auto two = Pattern(300, 2);
  const auto three = Pattern(12345, 3);
  dir_.Write("one.bin", one);
  dir_.Write("two.bin", two);
  dir_.Write("three.zrk", three);
  struct Maker {
    const char* image;
    std::vector<std::string> make;
  };
  const Maker makers[] = {
      {"k.hdm", {"/usr/sbin/mkfs.fat", "-C", "-S", "1024", "-s", "1", "-f", "2", "-r", "192", "-g", "2/8", "-M", "0xFE", "k.hdm", "1232"}},
      {"m.img", {"/usr/bin/mformat", "-C", "-f", "1440", "-i", "m.img", "::"}},
      {"s.img", {"/usr/sbin/mkfs.fat", "-C", "-F", "16", "s.img", "20480"}},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.image);
    test::RunResult r = Tool(m.make[0], std::vector<std::string>(m.make.begin() + 1, m.make.end()));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string i = m.image;
    ASSERT_EQ(Tool("/usr/bin/mcopy", {"-i", i, "one.bin", "::ONE.BIN"}).status, 0);
    ASSERT_EQ(Tool("/usr/bin/mmd", {"-i", i, "::SUB"}).status, 0);
    ASSERT_EQ(Tool("/usr/bin/mcopy", {"-i", i, "two.bin", "::SUB/Long name two.bin"}).status, 0);
    r = Zrk({"check", i, "--format", "hdm"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = Zrk({"get", i + ":SUB", "LONGNA~1.BIN", "--format", "hdm", "-o", "got"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Zrk({"get", i, "ONE.BIN", "--format", "hdm", "-o", "got"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.Read("got/ONE.BIN"), one);
    EXPECT_EQ(dir_.Read("got/LONGNA~1.BIN"), two);
    r = Zrk({"put", i, "three.zrk", "--to", "SUB", "--format", "hdm"});
    ASSERT_EQ(r.status, 0) << r.err;
    // mtools finds all three whole, the long name included.
    fs::create_directory(dir_.path() / "peer");
    ASSERT_EQ(Tool("/usr/bin/mcopy", {"-n", "-i", i, "::ONE.BIN", "::SUB/Long name two.bin", "::SUB/THREE.ZRK", "peer"}).status, 0)
        << Tool("/usr/bin/mdir", {"-/", "-i", i, "::"}).out;
    EXPECT_EQ(dir_.Read("peer/ONE.BIN"), one);
    EXPECT_EQ(dir_.Read("peer/Long name two.bin"), two);
    EXPECT_EQ(dir_.Read("peer/THREE.ZRK"), three);
    ExpectFsckPasses(i, 0, fs::file_size(dir_.path() / i));
    // Removing the long-named file takes its long-name entries with it.
    r = Zrk({"rm", i + ":SUB", "LONGNA~1.BIN", "--format", "hdm"});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectFsckPasses(i, 0, fs::file_size(dir_.path() / i));
    fs::remove_all(dir_.path() / "got");
    fs::remove_all(dir_.path() / "peer");
  }
}

// Where the FAT part of an image lies, from its header as the formats describe it.
struct FatPart {
  std::uint64_t offset;
  std::uint64_t size;
};

FatPart PartOf(const std::string& format, const std::vector<std::uint8_t>& f) {
  if (format == "hdm") return {0, f.size()};
  if (format == "fdi") return {GetU32Le(&f[8]), GetU32Le(&f[12])};
  std::uint64_t header = 0;
  std::uint64_t sector = 0;
  std::uint64_t sectors = 0;
  std::uint64_t heads = 0;
  if (format == "hdi") {
    header = GetU32Le(&f[8]);
    sector = GetU32Le(&f[16]);
    sectors = GetU32Le(&f[20]);
    heads = GetU32Le(&f[24]);
  } else {
    header = GetU32Le(&f[0x110]);
    heads = GetU16Le(&f[0x118]);
    sectors = GetU16Le(&f[0x11A]);
    sector = GetU16Le(&f[0x11C]);
  }
  // The first entry of the partition table in sector 1: start and end cylinder.
  const std::uint8_t* e = &f[header + sector];
  const std::uint64_t start = (std::uint64_t{GetU16Le(e + 10)} * heads + e[9]) * sectors + e[8];
  const std::uint64_t end = (std::uint64_t{GetU16Le(e + 14)} + 1) * heads * sectors;
  return {header + start * sector, (end - start) * sector};
}

// A D88 image's sectors in the order of its track table and sector numbers, headers left out.
std::vector<std::uint8_t> D88Sectors(const std::vector<std::uint8_t>& f) {
  std::vector<std::uint8_t> raw;
  for (std::size_t t = 0; t < 164; ++t) {
    const std::uint32_t at = GetU32Le(&f[0x20 + 4 * t]);
    if (at == 0) break;
    const std::size_t count = GetU16Le(&f[at + 4]);
    const std::size_t bytes = GetU16Le(&f[at + 14]);
    std::vector<std::uint8_t> track(count * bytes);
    for (std::size_t k = 0, pos = at; k < count; ++k, pos += 16 + bytes) {
      std::copy_n(f.begin() + static_cast<std::ptrdiff_t>(pos + 16), bytes, track.begin() + static_cast<std::ptrdiff_t>((f[pos + 2] - 1) * bytes));
    }
    raw.insert(raw.end(), track.begin(), track.end());
  }
  return raw;
}

TEST_F(DiskPeers, ImagesOfZrktoolReadByMtoolsAndPassFsck) {
  const auto data = Pattern(70000, 7);
  const auto small = Pattern(1025, 8);
  dir_.Write("my.zrk", data);
  dir_.Write("small.bin", small);
  const struct {
    const char* format;
    const char* size;
  } forms[] = {{"hdm", "1232k"}, {"hdm", "1440k"}, {"hdm", "640k"}, {"hdm", "720k"}, {"fdi", "1232k"}, {"fdi", "640k"},
               {"d88", "1232k"}, {"d88", "1440k"}, {"d88", "640k"}, {"hdi", "5m"},    {"hdi", "40m"},  {"nhd", "20m"}};
  for (const auto& form : forms) {
    const std::string image = std::string("z.") + form.format;
    SCOPED_TRACE(image + " " + form.size);
    ASSERT_EQ(Zrk({"new", image, "--size", form.size, "--force"}).status, 0);
    ASSERT_EQ(Zrk({"mkdir", image, "SUB"}).status, 0);
    test::RunResult r = Zrk({"put", image, "my.zrk", "small.bin"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Zrk({"put", image + ":SUB", "small.bin"}).status, 0);
    std::vector<std::uint8_t> bytes = dir_.Read(image);
    std::string at = image;
    FatPart part{0, 0};
    if (std::string(form.format) == "d88") {
      dir_.Write("d88.raw", D88Sectors(bytes));
      at = "d88.raw";
      part = {0, fs::file_size(dir_.path() / at)};
    } else {
      part = PartOf(form.format, bytes);
      at = image + "@@" + std::to_string(part.offset);
    }
    fs::create_directory(dir_.path() / "out");
    ASSERT_EQ(Tool("/usr/bin/mcopy", {"-n", "-i", at, "::MY.ZRK", "::SMALL.BIN", "out"}).status, 0);
    EXPECT_EQ(dir_.Read("out/MY.ZRK"), data);
    EXPECT_EQ(dir_.Read("out/SMALL.BIN"), small);
    ASSERT_EQ(Tool("/usr/bin/mcopy", {"-n", "-i", at, "::SUB/SMALL.BIN", "out/SUB.BIN"}).status, 0);
    EXPECT_EQ(dir_.Read("out/SUB.BIN"), small);
    ExpectFsckPasses(at == image + "@@" + std::to_string(part.offset) ? image : at, part.offset, part.size);
    fs::remove_all(dir_.path() / "out");
  }
}

TEST_F(DiskPeers, Cp932NamesReadBackByMtools) {
  dir_.Write("a.txt", std::string("soft\n"));
  dir_.Write("b.txt", std::string("table\n"));
  dir_.Write("c.txt", std::string("japan\n"));
  ASSERT_EQ(Zrk({"new", "n.hdm"}).status, 0);
  ASSERT_EQ(Zrk({"new", "f.hdm"}).status, 0);
  // ソ (83 5C) and 表 (95 5C) end in the byte of '\'; 日本 holds none.
  fs::copy_file(dir_.path() / "a.txt", dir_.path() / "ソフト.txt");
  fs::copy_file(dir_.path() / "b.txt", dir_.path() / "表.zrk");
  fs::copy_file(dir_.path() / "c.txt", dir_.path() / "日本.txt");
  ASSERT_EQ(Zrk({"put", "n.hdm", "ソフト.txt", "表.zrk", "日本.txt"}).status, 0);
  UseCodePage932();
  const test::RunResult dir = Tool("/usr/bin/mdir", {"-b", "-i", "n.hdm", "::"});
  EXPECT_NE(dir.out.find("ソフト.TXT"), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find("表.ZRK"), std::string::npos) << dir.out;
  EXPECT_NE(dir.out.find("日本.TXT"), std::string::npos) << dir.out;
  // Each to a name of its own: with code page 932, mtools 4.0.32 gives a file copied into a
  // folder a wrong name (a '_' after it), whatever its name.
  ASSERT_EQ(Tool("/usr/bin/mcopy", {"-n", "-i", "n.hdm", "::ソフト.TXT", "back-a"}).status, 0);
  ASSERT_EQ(Tool("/usr/bin/mcopy", {"-n", "-i", "n.hdm", "::表.ZRK", "back-b"}).status, 0);
  ASSERT_EQ(Tool("/usr/bin/mcopy", {"-n", "-i", "n.hdm", "::日本.TXT", "back-c"}).status, 0);
  EXPECT_EQ(dir_.Read("back-a"), dir_.Read("a.txt"));
  EXPECT_EQ(dir_.Read("back-b"), dir_.Read("b.txt"));
  EXPECT_EQ(dir_.Read("back-c"), dir_.Read("c.txt"));
  // fsck.fat takes the byte 0x5C in a short name for a bad name whatever its code page, so
  // it is given the names without one.
  ASSERT_EQ(Zrk({"put", "f.hdm", "日本.txt"}).status, 0);
  ExpectFsckPasses("f.hdm", 0, fs::file_size(dir_.path() / "f.hdm"));
}

}  // namespace
}  // namespace zrk

#endif  // ZRKTOOL_PATH
