// The resource writer over in-memory files: block order, dispatch by extension, and that
// a failure at any point leaves the previous file as it was.
#include "pipeline/resource_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "base/messages.h"
#include "image/ig_image.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

// Records which files were opened for reading.
class RecordingFileSystem final : public FileSystem {
 public:
  // The name is noted before the open, so failed opens are listed too, and a file opened twice
  // appears twice. The order of the list is the order of the opens.
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    opened.push_back(name);
    return inner.OpenRead(name);
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override {
    return inner.CreateReplacing(name);
  }
  // Tests reach in here to set up and inspect files without leaving entries in opened.
  MemoryFileSystem inner;
  std::vector<std::string> opened;
};

// snprintf cuts a name that is too long and still ends it with a zero byte. Passing it through
// "%s" keeps a percent sign in a name from being read as a format.
void Name(PatternFile& f, const char* name) { std::snprintf(f.FileName.data(), f.FileName.size(), "%s", name); }

// Gives a file its block. A file that gets just a Name has no block and must not be opened.
void Place(PatternFile& f, const char* name, std::int32_t offset, std::uint8_t w, std::uint8_t h) {
  Name(f, name);
  f.DataOffset = offset;
  f.Width = w;
  f.Height = h;
}

// Three images of different sizes and seeds, so swapped blocks show in the bytes. The extensions
// mix upper and lower case, so the choice of converter must not depend on case.
class WriterTest : public ::testing::Test {
 protected:
  // Runs before each test and is also called by hand for each failure case below.
  void SetUp() override {
    InitResourceSet(set_);
    a_ = test::RandomImage(16, 4, 11);
    b_ = test::RandomImage(9, 3, 12);
    c_ = test::RandomImage(8, 8, 13);
    fs_.inner.files["a.pck"] = EncodePck(a_);
    fs_.inner.files["B.I_G"] = EncodeIg(b_);
    fs_.inner.files["c.Pck"] = EncodePck(c_);
  }
  std::vector<std::uint8_t> HeaderBytes() const {
    auto h = WriteHeaderBytes(set_.Header);
    return {h.begin(), h.end()};
  }

  ResourceSet set_;
  RecordingFileSystem fs_;
  BufferConsole console_;
  IndexedImage a_, b_, c_;
};

TEST_F(WriterTest, WritesBlocksInOffsetOrderAndOpensOnlyUsedFiles) {
  // File 1 lies behind file 2 in the pattern area; file 3 is named but has no block.
  Place(set_.PatternFile[0], "a.pck", 12, 16, 4);   // 3 * 4 * 2 = 24 bytes
  Place(set_.PatternFile[1], "B.I_G", 0, 9, 2);     // 3 * 2 * 2 = 12 bytes, cut to two rows
  Name(set_.PatternFile[2], "c.Pck");
  // The folder name has a dot too: the extension must be replaced in the last part alone, giving
  // dir.v2/s.zrk.
  ASSERT_EQ(WriteResourceFile(set_, "dir.v2/s.zrc", fs_, console_), 0);
  EXPECT_EQ(console_.out, "");
  std::vector<std::uint8_t> want = HeaderBytes();
  // b_ comes first because its offset is 0, although it is the second entry; its 12 bytes end
  // where a.pck's offset 12 begins.
  for (const auto& block : {test::BlockOf(b_, 9, 2), test::BlockOf(a_, 16, 4)}) want.insert(want.end(), block.begin(), block.end());
  EXPECT_EQ(test::Hex(fs_.inner.files["dir.v2/s.zrk"]), test::Hex(want));
  EXPECT_EQ(fs_.opened, (std::vector<std::string>{"B.I_G", "a.pck"}));
}

TEST_F(WriterTest, HeaderAloneWhenNoFileHasABlock) {
  // Old contents of another length: the comparison of the whole file would show any tail left from
  // them.
  fs_.inner.files["s.zrk"] = std::vector<std::uint8_t>(5000, 0xEE);
  ASSERT_EQ(WriteResourceFile(set_, "s.zrc", fs_, console_), 0);
  EXPECT_EQ(fs_.inner.files["s.zrk"], HeaderBytes());
  EXPECT_TRUE(fs_.opened.empty());
}

TEST_F(WriterTest, ExtraBlocksOfOneFileAtOtherSizes) {
  Place(set_.PatternFile[0], "c.Pck", 0, 8, 8);  // 24 bytes
  // The fields are file index, width, height and offset. Offset 24 lies directly behind the first
  // block, 3 planes * 1 byte * 8 rows.
  set_.ExtraBlocks.push_back({0, 16, 2, 24});    // the same file at 16 x 2: 12 bytes
  ASSERT_EQ(WriteResourceFile(set_, "s.zrc", fs_, console_), 0);
  std::vector<std::uint8_t> want = HeaderBytes();
  for (const auto& block : {test::BlockOf(c_, 8, 8), test::BlockOf(c_, 16, 2)}) want.insert(want.end(), block.begin(), block.end());
  EXPECT_EQ(test::Hex(fs_.inner.files["s.zrk"]), test::Hex(want));
}

TEST_F(WriterTest, FailuresLeaveThePreviousFile) {
  const std::vector<std::uint8_t> previous(777, 0x5A);
  struct Case {
    const char* name;
    std::function<void(ResourceSet&, RecordingFileSystem&)> arrange;
    std::string want;
  } cases[] = {
      {"second of three converters fails",
       [](ResourceSet& s, RecordingFileSystem& fs) {
         // The blocks lie at 0, 24 and 48, each 24 bytes long, so the failure falls after one
         // block has been converted and before another.
         Place(s.PatternFile[0], "a.pck", 0, 16, 4);
         Place(s.PatternFile[1], "gone.pck", 24, 8, 8);
         Place(s.PatternFile[2], "c.Pck", 48, 8, 8);
         fs.inner.files.erase("gone.pck");
       },
       "Can't open [gone.pck]\nError : Can't write [s.zrk]\n"},
      {"write refused after the header",
       [](ResourceSet& s, RecordingFileSystem& fs) {
         Place(s.PatternFile[0], "a.pck", 0, 16, 4);
         // Leaves room for the header and 10 bytes, fewer than the 24 of the block.
         fs.inner.write_limit = kHeaderSize + 10;
       },
       "Error : Can't write [s.zrk]\n"},
      {"header write refused",
       [](ResourceSet&, RecordingFileSystem& fs) { fs.inner.write_limit = 100; },
       "Error : Can't write [s.zrk]\n"},
      {"output cannot be created",
       [](ResourceSet&, RecordingFileSystem& fs) { fs.inner.unwritable.push_back("s.zrk"); },
       "Error : Can't write open [s.zrk]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restores the resource set and the input files the previous case changed. Console text, write
    // limit and unwritable names are not touched by it, so they are reset separately, before
    // arrange sets up the new failure.
    SetUp();
    console_.out.clear();
    fs_.inner.files["s.zrk"] = previous;
    fs_.inner.write_limit = SIZE_MAX;
    fs_.inner.unwritable.clear();
    c.arrange(set_, fs_);
    EXPECT_EQ(WriteResourceFile(set_, "s.zrc", fs_, console_), -1);
    EXPECT_EQ(console_.out, c.want);
    // The old 777 bytes must survive even where part of the new file had already been written.
    EXPECT_EQ(fs_.inner.files["s.zrk"], previous);
  }
}

}  // namespace
}  // namespace zrk
