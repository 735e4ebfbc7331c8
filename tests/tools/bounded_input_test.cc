// zrktool's inputs are read no further than their formats can use: a resource file past
// its largest size is refused after reading one byte more than that size, a source image
// with an endless tail shows as without it, and a PNG whose image data inflate beyond the
// rows its header declares (or fall short of them) is refused without inflating the rest.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/convert_command.h"
#include "zrktool/commands/info_command.h"
#include "zrktool/png/png_io.h"
#include "zrktool/commands/render_command.h"
#include "zrktool/commands/show_command.h"
#include "platform/memory_file_system.h"

namespace zrk::tool {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Files in memory, one of which may go on after its bytes with `tail_byte` up to a length
// of 2^40 bytes, as /dev/zero would; every byte handed out is counted.
class TailFiles final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    auto it = memory.files.find(name);
    if (it == memory.files.end()) return nullptr;
    return std::make_unique<File>(*this, it->second, name == endless ? kEndless : it->second.size());
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override {
    return memory.CreateReplacing(name);
  }

  MemoryFileSystem memory;
  std::string endless;        // the file that goes on
  std::uint8_t tail_byte = 0;
  std::uint64_t bytes_read = 0;
  std::uint64_t furthest = 0;  // one past the last byte read

 private:
  static constexpr std::uint64_t kEndless = std::uint64_t{1} << 40;
  class File final : public InputFile {
   public:
    File(TailFiles& owner, const Bytes& bytes, std::uint64_t length)
        : owner_(owner), bytes_(bytes), length_(length) {}
    std::optional<std::size_t> Read(std::uint8_t* dst, std::size_t n) override {
      if (position_ >= length_) return 0;
      const std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(n, length_ - position_));
      for (std::size_t i = 0; i < got; ++i) {
        const std::uint64_t at = position_ + i;
        dst[i] = at < bytes_.size() ? bytes_[static_cast<std::size_t>(at)] : owner_.tail_byte;
      }
      position_ += got;
      owner_.bytes_read += got;
      owner_.furthest = std::max(owner_.furthest, position_);
      return got;
    }
    // Passing over bytes, as a file that can be positioned does, reads none of them.
    bool Skip(std::uint64_t n) override {
      position_ = std::min(length_, position_ + n);
      return true;
    }

   private:
    TailFiles& owner_;
    const Bytes& bytes_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
  };
};

using test::RunIn;
using test::ToolRun;

constexpr std::uint64_t kLargestResource = 310 + 32768;

// A resource file of one 16 x 4 character.
Bytes SmallResource() {
  ResourceSet set;
  InitResourceSet(set);
  set.Header.CharNo = set.Header.CharNoCopy = 1;
  set.Header.CharRecord[0].SizeX = 16;
  set.Header.CharRecord[0].SizeY = 4;
  return test::ResourceBytes(set, {test::BlockOf(test::RandomImage(16, 4, 7), 16, 4)});
}

TEST(ToolBoundedInput, ResourceFileLargerThanAnyIsRefusedUnread) {
  const std::string too_large =
      "more than 33078 bytes, larger than any resource file (the 310-byte header and a pattern area of at "
      "most 32768 bytes)\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"info", {"f.zrk"}},
      {"info --json", {"f.zrk", "--json"}},
      {"render", {"f.zrk", "-o", "o.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto command = c.args.size() == 3 ? RunRender : RunInfo;
    const std::string prefix = std::string("zrktool ") + (c.args.size() == 3 ? "render" : "info") + ": f.zrk: ";

    // An endless file: one byte past the largest resource file is read, no more.
    TailFiles endless;
    endless.memory.files["f.zrk"] = SmallResource();
    endless.endless = "f.zrk";
    const ToolRun r = RunIn(command, endless, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, prefix + too_large);
    EXPECT_LE(endless.bytes_read, kLargestResource + 1);
    EXPECT_EQ(endless.memory.files.count("o.png"), 0u);

    // The largest file is read, one byte more is refused.
    for (const std::uint64_t size : {kLargestResource, kLargestResource + 1}) {
      SCOPED_TRACE(size);
      MemoryFileSystem fs;
      Bytes bytes = SmallResource();
      bytes.resize(size);
      fs.files["f.zrk"] = bytes;
      const ToolRun sized = RunIn(command, fs, c.args);
      if (size == kLargestResource) {
        EXPECT_NE(sized.err, prefix + too_large);
        EXPECT_EQ(sized.err.find("larger than"), std::string::npos) << sized.err;
      } else {
        EXPECT_EQ(sized.status, 1);
        EXPECT_EQ(sized.err, prefix + too_large);
      }
    }
  }
  // At the largest size the report is made, with the size's own problem.
  MemoryFileSystem fs;
  fs.files["f.zrk"] = SmallResource();
  fs.files["f.zrk"].resize(kLargestResource);
  const ToolRun r = RunIn(RunInfo, fs, {"f.zrk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("the file is 33078 bytes, but the header and the blocks that the offsets and sizes "
                       "imply make 334 (310 + 24)"),
            std::string::npos)
      << r.out;
}

TEST(ToolBoundedInput, SourceImageWithAnEndlessTailShowsAsWithout) {
  const IndexedImage image = test::RandomImage(37, 11, 9);
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"img.i_g", EncodeIg(image)},
      {"img.pck", EncodePck(image)},
      {"img.mag", EncodeMag(image, {}, 0)},
  };
  // Reads go on by whole buffers of the reader, not by the file.
  constexpr std::uint64_t kMost = 256 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::uint8_t tail_byte : {0x00, 0xFF}) {
      SCOPED_TRACE(int{tail_byte});
      TailFiles plain;
      plain.memory.files[c.name] = c.bytes;
      ASSERT_EQ(RunIn(RunShow, plain, {c.name, "-o", "o.png"}).status, 0);
      TailFiles endless;
      endless.memory.files[c.name] = c.bytes;
      endless.endless = c.name;
      endless.tail_byte = tail_byte;
      const ToolRun r = RunIn(RunShow, endless, {c.name, "-o", "o.png"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(endless.memory.files["o.png"], plain.memory.files["o.png"]);
      EXPECT_LE(endless.furthest, kMost);
    }
  }
}

TEST(ToolBoundedInput, PictureLargerThanTheLimitIsRefusedUnread) {
  TailFiles endless;
  endless.memory.files["p.png"] = test::SimplePng(2, 2, test::kPngGray, {0, 1, 2, 3});
  endless.memory.files["z.png"] = {};
  endless.endless = "p.png";
  ToolRun r = RunIn(RunConvert, endless, {"p.png", "o.pck"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zrktool convert: p.png: more than 16777216 bytes, larger than a picture of at most 255 x 255 "
            "needs\n");
  EXPECT_LE(endless.bytes_read, (std::uint64_t{16} << 20) + 1);
  // Without the PNG signature it is no PNG at all.
  endless.endless = "z.png";
  r = RunIn(RunConvert, endless, {"z.png", "o.pck"});
  EXPECT_EQ(r.err, "zrktool convert: z.png: not a PNG file\n");
  EXPECT_EQ(endless.memory.files.count("o.pck"), 0u);
}

// PNG files put together chunk by chunk, so that the image data can be made faulty.
void PutChunk(Bytes& png, const char* type, const Bytes& data) {
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(data.size() >> shift));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<std::uint8_t>(crc >> shift));
}

// Deflates `raw` followed by `zeros` zero bytes, fed in pieces so that no buffer of the
// whole is needed.
Bytes Deflate(const Bytes& raw, std::uint64_t zeros) {
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  Bytes out;
  Bytes buffer(1 << 16);
  const Bytes block(1 << 20, 0);
  const auto feed = [&](const std::uint8_t* data, std::size_t n, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (z.avail_out == 0);
  };
  feed(raw.data(), raw.size(), Z_NO_FLUSH);
  for (; zeros > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros, block.size()));
    feed(block.data(), n, Z_NO_FLUSH);
    zeros -= n;
  }
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// An 8-bit grey PNG whose IDAT chunks are `idats`.
Bytes GreyPng(int width, int height, const std::vector<Bytes>& idats) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  for (const int v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) ihdr.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  PutChunk(png, "IHDR", ihdr);
  for (const Bytes& idat : idats) PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", {});
  return png;
}

// The rows of a width x height grey picture with filter byte 0: levels 0, 40, 80, ...
Bytes GreyRows(int width, int height) {
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) raw.push_back(static_cast<std::uint8_t>(40 * ((x + y) % 5)));
  }
  return raw;
}

TEST(ToolPngImageData, MustFillTheDeclaredRowsExactly) {
  const Bytes rows = GreyRows(200, 200);
  const Bytes whole = Deflate(rows, 0);
  const Bytes short_rows(rows.begin(), rows.end() - 201);
  const Bytes one_more = [&] {
    Bytes r = rows;
    r.push_back(0);
    return r;
  }();
  struct Case {
    const char* name;
    Bytes png;
    const char* reason;  // nullptr: accepted; empty: refused for a reason of libpng's
  } cases[] = {
      {"exact", GreyPng(200, 200, {whole}), nullptr},
      {"exact, in many small chunks",
       [&] {
         std::vector<Bytes> pieces;
         for (std::size_t at = 0; at < whole.size(); at += 7)
           pieces.emplace_back(whole.begin() + at, whole.begin() + std::min(at + 7, whole.size()));
         return GreyPng(200, 200, pieces);
       }(),
       nullptr},
      // 64 MiB of zeros after the rows, in about 64 KB: refused at once.
      {"inflates far beyond the rows", GreyPng(200, 200, {Deflate(rows, std::uint64_t{64} << 20)}),
       "more image data than its rows hold"},
      {"one byte beyond the rows", GreyPng(200, 200, {Deflate(one_more, 0)}), "more image data than its rows hold"},
      {"a row short", GreyPng(200, 200, {Deflate(short_rows, 0)}), "less image data than its rows need"},
      {"compressed bytes after the end of the stream", GreyPng(200, 200, {whole, Deflate({1, 2, 3}, 0)}),
       "more image data than its rows hold"},
      {"a stream cut short", GreyPng(200, 200, {Bytes(whole.begin(), whole.end() - 100)}),
       "less image data than its rows need"},
      {"a stream without its checksum", GreyPng(200, 200, {Bytes(whole.begin(), whole.end() - 4)}),
       "faulty compressed image data"},
      {"no image data", GreyPng(200, 200, {}), ""},  // libpng's own reason
      {"not a zlib stream", GreyPng(200, 200, {Bytes(100, 0xAB)}), "faulty compressed image data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPicture picture;
    std::string reason;
    const PngStatus status = ReadPng(c.png, 255, picture, reason);
    if (c.reason == nullptr) {
      ASSERT_EQ(status, PngStatus::kOk) << reason;
      EXPECT_EQ(picture.width, 200);
      EXPECT_EQ(picture.pixels[4 * (200 * 3 + 1)], 40 * 4);  // pixel (1, 3), red channel
    } else {
      EXPECT_EQ(status, PngStatus::kBroken);
      if (*c.reason != '\0') {
        EXPECT_EQ(reason, c.reason);
      } else {
        EXPECT_NE(reason, "");
      }
    }
  }
  // convert says so in its one line.
  MemoryFileSystem fs;
  fs.files["in.png"] = GreyPng(200, 200, {Deflate(rows, std::uint64_t{1} << 20)});
  BufferConsole console;
  EXPECT_EQ(RunConvert({"in.png", "o.pck"}, fs, console), 1);
  EXPECT_EQ(console.err, "zrktool convert: in.png: a faulty PNG file: more image data than its rows hold\n");
}

// An interlaced PNG of `channels` (1: grey, 3: RGB) 8-bit samples per pixel, written by the
// tests' own encoder.
Bytes InterlacedPng(int width, int height, int channels, const Bytes& pixels) {
  return test::PngOf(width, height, channels == 1 ? test::kPngGray : test::kPngRgb, 8,
                     std::vector<std::uint16_t>(pixels.begin(), pixels.end()), {}, true);
}

TEST(ToolPngImageData, InterlacedPicturesOfEverySmallSizeAreRead) {
  // Sizes where some of the seven reduced images are empty, and the largest.
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{
           {1, 1}, {1, 9}, {2, 3}, {3, 2}, {5, 5}, {8, 8}, {9, 1}, {13, 7}, {255, 255}}) {
    for (const int channels : {1, 3}) {
      SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", channels " + std::to_string(channels));
      Bytes pixels(static_cast<std::size_t>(width * height * channels));
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 % 5 * 50);
      const Bytes png = InterlacedPng(width, height, channels, pixels);
      ASSERT_FALSE(png.empty());
      PngPicture picture;
      std::string reason;
      ASSERT_EQ(ReadPng(png, 255, picture, reason), PngStatus::kOk) << reason;
      const int last = width * height - 1;
      EXPECT_EQ(picture.pixels[4 * static_cast<std::size_t>(last)], pixels[static_cast<std::size_t>(last * channels)]);
    }
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
