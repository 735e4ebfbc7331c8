// Reading an image file once: only the ranges a block can use are kept, far parts of a huge
// file are skipped or read through, and a failed read is reported by the converters.
#include "image/image_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/messages.h"
#include "image/ig_image.h"
#include "image/mag_decoder.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "platform/memory_file_system.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace zrk {
namespace {

// One file of any length whose bytes are made on the fly: `head` at the start, then byte
// i is (i * 7) & 0xFF. It counts what was read and skipped, and can refuse to be positioned
// (as a pipe does).
class GeneratedFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenRead(const std::string&) override {
    ++opened;
    return std::make_unique<File>(*this);
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string&) override { return nullptr; }

  std::vector<std::uint8_t> head;
  std::uint64_t length = 0;
  bool seekable = true;
  int opened = 0;
  std::uint64_t bytes_read = 0;

 private:
  class File final : public InputFile {
   public:
    explicit File(GeneratedFileSystem& fs) : fs_(fs) {}
    std::optional<std::size_t> Read(std::uint8_t* dst, std::size_t n) override {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, fs_.length - std::min(at_, fs_.length)));
      for (std::size_t i = 0; i < count; ++i, ++at_) {
        dst[i] = at_ < fs_.head.size() ? fs_.head[at_] : static_cast<std::uint8_t>(at_ * 7);
      }
      fs_.bytes_read += count;
      return count;
    }
    bool Skip(std::uint64_t n) override {
      if (!fs_.seekable) return InputFile::Skip(n);
      at_ += n;
      return true;
    }

   private:
    GeneratedFileSystem& fs_;
    std::uint64_t at_ = 0;
  };
};

// A 16 x 8 MAG file whose three streams are moved `distance` bytes further into the file.
std::vector<std::uint8_t> FarMag(std::uint32_t distance) {
  const IndexedImage image = test::RandomImage(16, 8, 5);
  std::vector<std::uint8_t> mag = EncodeMag(image, {}, 0);
  const std::size_t header = 8 + 4 + 18 + 7 + 1;  // signature, machine, user, comment, 0x1A
  for (int field : {12, 16, 24}) PutU32Le(mag.data() + header + field, GetU32Le(mag.data() + header + field) + distance);
  // The gap of zeros goes between the palette and the streams.
  mag.insert(mag.begin() + static_cast<std::ptrdiff_t>(header + 80), distance, 0);
  return mag;
}

TEST(ImageFile, AHugeFileCostsOnlyWhatTheBlockCanUse) {
  // Streams 3.9 GB into a 4 GB file: positioned over when the file allows it, read through
  // otherwise; either way only the head and the stream ranges are kept.
  const std::uint32_t distance = 3900000000u;
  const std::vector<std::uint8_t> near = FarMag(0);
  for (bool seekable : {true, false}) {
    SCOPED_TRACE(seekable ? "seekable" : "pipe");
    GeneratedFileSystem fs;
    fs.head = FarMag(0);
    fs.head.resize(118);  // signature, comment, header and palette
    for (int field : {12, 16, 24}) PutU32Le(fs.head.data() + 38 + field, GetU32Le(fs.head.data() + 38 + field) + distance);
    fs.length = 4000000000ull;
    fs.seekable = seekable;
    if (!seekable) {
      // Reading 4 GB through is slow; a pipe case keeps to a file of 3 MB.
      for (int field : {12, 16, 24}) PutU32Le(fs.head.data() + 38 + field, GetU32Le(near.data() + 38 + field) + 3000000u);
      fs.length = 3200000;
    }
    FileBytes bytes;
    ASSERT_EQ(ReadImageFile(fs, "x.mag", ImageKind::kMag, bytes), ReadStatus::kOk);
    EXPECT_EQ(fs.opened, 1);
    // 8 lines of 2 flag bytes: 2 + 16 + 64 stream bytes at most, besides the head.
    EXPECT_LE(bytes.HeldBytes(), RangeReader::kChunk + 82);
    if (seekable) {
      EXPECT_LE(fs.bytes_read, 2 * RangeReader::kChunk + 82);
    }
  }
}

// A pipe named *.mag whose head is no MAG file: as the run holds it, its header's offsets are
// not followed, so only the head is read before the probe refuses it.
TEST(ImageFile, ANonMagHeadIsNotFollowed) {
  GeneratedFileSystem fs;
  fs.head = FarMag(0);
  fs.head.resize(118);
  fs.head[0] = 'X';
  for (int field : {12, 16, 24}) PutU32Le(fs.head.data() + 38 + field, 3000000u);
  fs.length = 3200000;
  fs.seekable = false;
  ResourceSet set;
  InitResourceSet(set);
  ReadStatus status = ReadStatus::kCannotOpen;
  ASSERT_NE(HoldImageFile(set, fs, "x.mag", ImageKind::kMag, false, status), nullptr);
  EXPECT_EQ(status, ReadStatus::kOk);
  EXPECT_LE(fs.bytes_read, RangeReader::kChunk);
}

TEST(ImageFile, StreamsFarIntoTheFileDecodeAsNearOnes) {
  const IndexedImage image = test::RandomImage(16, 8, 5);
  for (std::uint32_t distance : {0u, 70000u, 300000u}) {
    SCOPED_TRACE(distance);
    test::Conversion c = test::Convert(ConvertMag, FarMag(distance), 16, 8, "x.mag", "x.mag");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(test::Hex(c.block), test::Hex(test::BlockOf(image, 16, 8)));
  }
}

TEST(ImageFile, ConvertersReportAFailedRead) {
  const IndexedImage image = test::RandomImage(40, 30, 9);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    test::Converter convert;
  } cases[] = {
      {"x.i_g", EncodeIg(image), ConvertIg},
      {"x.pck", EncodePck(image), ConvertPck},
      {"x.mag", EncodeMag(image, {}, 0), ConvertMag},
  };
  for (const Case& c : cases) {
    for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{c.bytes.size() - 1}}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
      MemoryFileSystem fs;
      fs.files[c.name] = c.bytes;
      fs.read_fails_at[c.name] = at;
      PatternFile file;
      std::snprintf(file.FileName.data(), file.FileName.size(), "%s", c.name);
      file.Width = 40;
      file.Height = 30;
      BufferConsole console;
      std::vector<std::uint8_t> out = {0xAB};
      EXPECT_EQ(c.convert(file, fs, console, out), -1);
      EXPECT_EQ(console.out, msg::ErrorCantRead(c.name));
      EXPECT_EQ(out, std::vector<std::uint8_t>{0xAB});
    }
  }
}

}  // namespace
}  // namespace zrk
