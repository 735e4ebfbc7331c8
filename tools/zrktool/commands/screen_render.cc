// Drawing the screen view; everything is clipped to the screen.
#include "zrktool/commands/screen_render.h"

#include <algorithm>

#include "base/pattern_block.h"
#include "zrktool/resource/pattern_pixels.h"

namespace zrk::tool {

namespace {

// Digits 1..4 in a 3 x 5 font, rows top first, bit 2 the left column.
constexpr std::array<std::array<std::uint8_t, 5>, 4> kDigits = {{
    {2, 6, 2, 2, 7},
    {6, 1, 2, 4, 7},
    {6, 1, 2, 1, 6},
    {5, 5, 7, 1, 1},
}};

class Canvas {
 public:
  explicit Canvas(RgbSheet& sheet) : sheet_(sheet) {}
  std::uint8_t* At(int x, int y) {
    if (x < 0 || y < 0 || x >= sheet_.width || y >= sheet_.height) return nullptr;
    return sheet_.rgb.data() + 3 * (static_cast<std::size_t>(y) * sheet_.width + x);
  }
  void Set(int x, int y, const Rgb& c) {
    if (std::uint8_t* p = At(x, y)) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  }
  void Add(int x, int y, const Rgb& c) {
    if (std::uint8_t* p = At(x, y)) {
      p[0] = static_cast<std::uint8_t>(std::min(255, p[0] + c.r));
      p[1] = static_cast<std::uint8_t>(std::min(255, p[1] + c.g));
      p[2] = static_cast<std::uint8_t>(std::min(255, p[2] + c.b));
    }
  }
  void Fill(int x0, int y0, int w, int h, const Rgb& c) {
    for (int y = std::max(0, y0); y < std::min(sheet_.height, y0 + h); ++y) {
      for (int x = std::max(0, x0); x < std::min(sheet_.width, x0 + w); ++x) Set(x, y, c);
    }
  }

 private:
  RgbSheet& sheet_;
};

}  // namespace

RgbSheet DrawScreen(const ResourceReport& report, const SheetOptions& options) {
  const int s = options.scale;
  RgbSheet sheet;
  sheet.width = kScreenWidth * s;
  sheet.height = kScreenHeight * s;
  sheet.rgb.assign(3 * static_cast<std::size_t>(sheet.width) * sheet.height, 0);
  Canvas canvas(sheet);
  canvas.Fill(0, 0, sheet.width, sheet.height, kScreenBackground);
  const ResourceHeader& h = report.header;

  for (int j = 0; j < report.used_chars; ++j) {
    const CharRecord& c = h.CharRecord[j];
    // The band runs from DispMinY down to DispMaxY, which is the first line below it.
    const int top = std::max(0, int{c.DispMinY}) * s;
    const int bottom = std::min(kScreenHeight, int{c.DispMaxY}) * s;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < sheet.width; ++x) canvas.Add(x, y, kBandShade[j]);
    }
  }
  for (int j = 0; j < report.used_chars; ++j) {
    const CharRecord& c = h.CharRecord[j];
    const int top = std::max(0, int{c.DispMinY}) * s;
    const int bottom = std::min(kScreenHeight, int{c.DispMaxY}) * s;
    canvas.Fill(BandBarColumn(j) * s, top, kBandBarWidth * s, bottom - top, kMarkColour[j]);
  }

  const std::array<Rgb, 16> colours = PaletteRgb(options.ret_palette ? h.RetPalet : h.SetPalet);
  const int exchanged = ExchangedPlanes(h.PlaneTable);
  for (int j = 0; j < report.used_chars; ++j) {
    const CharRecord& c = h.CharRecord[j];
    const std::uint8_t* block = report.PatternBytes(j, 1);
    const std::size_t size = static_cast<std::size_t>(BlockSize(c.SizeX, c.SizeY));
    const IndexedImage image = BlockPixels({block, size}, c.SizeX, c.SizeY);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        canvas.Fill((c.DispX + x) * s, (c.DispY + y) * s, s, s, colours[ShownColour(image.At(x, y), exchanged)]);
      }
    }
    // The outline lies just outside the rectangle, so that it hides no pattern pixel.
    const int left = c.DispX * s - 1;
    const int right = (c.DispX + c.SizeX + kOverlapMargin) * s;
    const int upper = c.DispY * s - 1;
    const int lower = (c.DispY + c.SizeY) * s;
    for (int x = left; x <= right; ++x) {
      canvas.Set(x, upper, kMarkColour[j]);
      canvas.Set(x, lower, kMarkColour[j]);
    }
    for (int y = upper; y <= lower; ++y) {
      canvas.Set(left, y, kMarkColour[j]);
      canvas.Set(right, y, kMarkColour[j]);
    }
    // The number, in font pixels of 2 x scale, right of the outline (left of it when the
    // right side is off the screen).
    const int dot = 2 * s;
    int nx = right + 3;
    if (nx + 3 * dot > sheet.width) nx = left - 2 - 3 * dot;
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 3; ++col) {
        if ((kDigits[j][row] >> (2 - col)) & 1) canvas.Fill(nx + col * dot, std::max(0, upper) + row * dot, dot, dot, kMarkColour[j]);
      }
    }
  }
  return sheet;
}

}  // namespace zrk::tool
