// Drawing the screen view one row at a time; everything is clipped to the screen. Each row
// goes through the whole drawing, clipped to that row, in the same order, so that where
// marks overlap the later one shows, as on a picture drawn whole.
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

// Palette entries 0..15 are the screen with the bands of a set of characters over it (bit j
// for character j + 1), 16..31 the colour numbers, then the characters' marks.
constexpr int kNumberBase = 16;
constexpr int kMarkBase = 32;

// One row of the screen (row `y` of a picture `width` pixels wide) to draw palette indexes on
// with the picture's coordinates; what lies outside the row is dropped.
class RowCanvas {
 public:
  RowCanvas(std::span<std::uint8_t> indexes, int width, int y) : indexes_(indexes), width_(width), y_(y) {}
  void Set(int x, int y, int index) {
    if (y == y_ && x >= 0 && x < width_) indexes_[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
  }
  // Puts the band of character j over the whole row.
  void AddBand(int j) {
    for (std::uint8_t& index : indexes_) index = static_cast<std::uint8_t>(index | (1 << j));
  }
  void Fill(int x0, int y0, int w, int h, int index) {
    if (y_ < y0 || y_ >= y0 + h) return;
    const int begin = std::max(0, x0);
    const int end = std::min(width_, x0 + w);
    if (begin < end) std::fill(indexes_.begin() + begin, indexes_.begin() + end, static_cast<std::uint8_t>(index));
  }

 private:
  std::span<std::uint8_t> indexes_;
  int width_;
  int y_;
};

class Screen : public RowPicture {
 public:
  Screen(const ResourceReport& report, const SheetOptions& options)
      : RowPicture(kScreenWidth * options.scale, kScreenHeight * options.scale), scale_(options.scale) {
    const ResourceHeader& h = report.header;
    for (int mask = 0; mask < 16; ++mask) {
      int r = kScreenBackground.r;
      int g = kScreenBackground.g;
      int b = kScreenBackground.b;
      for (int j = 0; j < 4; ++j) {
        if ((mask >> j & 1) == 0) continue;
        r = std::min(255, r + kBandShade[j].r);
        g = std::min(255, g + kBandShade[j].g);
        b = std::min(255, b + kBandShade[j].b);
      }
      palette_[mask] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
    }
    const std::array<Rgb, 16> colours = ShownPalette(h, options);
    std::copy(colours.begin(), colours.end(), palette_.begin() + kNumberBase);
    std::copy(kMarkColour.begin(), kMarkColour.end(), palette_.begin() + kMarkBase);
    const int exchanged = ExchangedPlanes(h.PlaneTable);
    for (int j = 0; j < report.used_chars; ++j) {
      const CharRecord& c = h.CharRecord[j];
      const std::size_t size = static_cast<std::size_t>(BlockSize(c.SizeX, c.SizeY));
      Character& character = characters_.emplace_back();
      character.record = c;
      character.pixels = BlockPixels({report.PatternBytes(j, 1), size}, c.SizeX, c.SizeY);
      for (std::uint8_t& number : character.pixels.pixels) {
        number = static_cast<std::uint8_t>(kNumberBase + ShownColour(number, exchanged));
      }
    }
  }

  std::span<const Rgb> Palette() const override { return palette_; }
  void DrawRow(int row, std::span<std::uint8_t> indexes) const override;

 private:
  // A character's record and its first pattern's pixels as palette indexes.
  struct Character {
    CharRecord record;
    IndexedImage pixels;
  };
  int scale_;
  std::array<Rgb, kMarkBase + 4> palette_{};
  std::vector<Character> characters_;
};

void Screen::DrawRow(int row, std::span<std::uint8_t> indexes) const {
  const int s = scale_;
  RowCanvas canvas(indexes, width(), row);
  canvas.Fill(0, row, width(), 1, 0);
  const int count = static_cast<int>(characters_.size());
  for (int j = 0; j < count; ++j) {
    const CharRecord& c = characters_[j].record;
    // The band runs from DispMinY down to DispMaxY, which is the first line below it.
    const int top = std::max(0, int{c.DispMinY}) * s;
    const int bottom = std::min(kScreenHeight, int{c.DispMaxY}) * s;
    if (row < top || row >= bottom) continue;
    canvas.AddBand(j);
  }
  for (int j = 0; j < count; ++j) {
    const CharRecord& c = characters_[j].record;
    const int top = std::max(0, int{c.DispMinY}) * s;
    const int bottom = std::min(kScreenHeight, int{c.DispMaxY}) * s;
    canvas.Fill(BandBarColumn(j) * s, top, kBandBarWidth * s, bottom - top, kMarkBase + j);
  }

  for (int j = 0; j < count; ++j) {
    const CharRecord& c = characters_[j].record;
    // Only the pattern row that covers this screen row: (DispY + y) * s <= row < (DispY + y + 1) * s.
    const int y = row / s - c.DispY;
    if (y >= 0 && y < c.SizeY) {
      for (int x = 0; x < c.SizeX; ++x) {
        canvas.Fill((c.DispX + x) * s, (c.DispY + y) * s, s, s,
                    characters_[j].pixels.At(x, y));
      }
    }
    // The outline lies just outside the rectangle, so that it hides no pattern pixel.
    const int left = c.DispX * s - 1;
    const int right = (c.DispX + c.SizeX + kOverlapMargin) * s;
    const int upper = c.DispY * s - 1;
    const int lower = (c.DispY + c.SizeY) * s;
    canvas.Fill(left, upper, right - left + 1, 1, kMarkBase + j);
    canvas.Fill(left, lower, right - left + 1, 1, kMarkBase + j);
    if (row >= upper && row <= lower) {
      canvas.Set(left, row, kMarkBase + j);
      canvas.Set(right, row, kMarkBase + j);
    }
    // The number, in font pixels of 2 x scale, right of the outline (left of it when the
    // right side is off the screen).
    const int dot = 2 * s;
    int nx = right + 3;
    if (nx + 3 * dot > width()) nx = left - 2 - 3 * dot;
    for (int r = 0; r < 5; ++r) {
      for (int col = 0; col < 3; ++col) {
        if ((kDigits[j][r] >> (2 - col)) & 1) {
          canvas.Fill(nx + col * dot, std::max(0, upper) + r * dot, dot, dot, kMarkBase + j);
        }
      }
    }
  }
}

}  // namespace

std::unique_ptr<RowPicture> ScreenPicture(const ResourceReport& report, const SheetOptions& options) {
  return std::make_unique<Screen>(report, options);
}

RgbSheet DrawScreen(const ResourceReport& report, const SheetOptions& options) {
  return DrawWhole(*ScreenPicture(report, options));
}

}  // namespace zrk::tool
