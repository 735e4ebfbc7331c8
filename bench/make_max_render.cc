// Writes the worst cases of zrktool's PNG edge for whole-process timing (render_worst.sh):
// four.zrk, four 255 x 255 characters that show one block of noise (the largest sheet and
// the most pixels to draw), and text.png, an 8 x 8 palette PNG at the size limit of convert
// that is almost all one tEXt chunk.
//   make_max_render OUTPUT_FOLDER
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/resource_set.h"
#include "image/indexed_image.h"
#include "platform/real_file_system.h"
#include "zrktool/io/tool_input.h"
#include "zrktool/png/png_io.h"

namespace {

void Put32Be(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_max_render OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  zrk::RealFileSystem fs;

  zrk::ResourceSet set;
  zrk::InitResourceSet(set);
  set.Header.CharNo = set.Header.CharNoCopy = 4;
  for (int j = 0; j < 4; ++j) {
    set.Header.CharRecord[j].SizeX = set.Header.CharRecord[j].SizeY = 255;
    set.Header.CharRecord[j].DispX = static_cast<std::int16_t>(100 * j);
    set.Header.CharRecord[j].DispY = static_cast<std::int16_t>(40 * j);
  }
  const auto header = zrk::WriteHeaderBytes(set.Header);
  std::vector<std::uint8_t> zrk(header.begin(), header.end());
  std::uint32_t state = 12345;
  for (int i = 0; i < 3 * 255 * 32; ++i) {
    state = state * 1664525u + 1013904223u;
    zrk.push_back(static_cast<std::uint8_t>(state >> 24));
  }

  zrk::IndexedImage image;
  image.width = image.height = 8;
  image.pixels.assign(64, 1);
  const std::vector<zrk::Rgb> palette = {{0, 0, 0}, {255, 255, 255}};
  const std::vector<std::uint8_t> small = zrk::tool::EncodeIndexedPng(image, palette);
  // The signature and IHDR (8 + 25 bytes), one tEXt chunk, then the rest of the picture.
  const std::size_t split = 33;
  const std::size_t text_size = zrk::tool::kMaxPngBytes - small.size() - 12;
  std::vector<std::uint8_t> png(small.begin(), small.begin() + split);
  Put32Be(png, static_cast<std::uint32_t>(text_size));
  const std::size_t type_at = png.size();
  const std::string keyword = "Comment";
  png.insert(png.end(), {'t', 'E', 'X', 't'});
  png.insert(png.end(), keyword.begin(), keyword.end());
  png.push_back(0);
  png.resize(png.size() + text_size - keyword.size() - 1, 'x');
  Put32Be(png, static_cast<std::uint32_t>(crc32(0, png.data() + type_at, static_cast<uInt>(png.size() - type_at))));
  png.insert(png.end(), small.begin() + split, small.end());

  const bool ok = zrk::WriteWholeFile(fs, dir + "four.zrk", zrk) && zrk::WriteWholeFile(fs, dir + "text.png", png);
  if (!ok) std::fprintf(stderr, "make_max_render: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
