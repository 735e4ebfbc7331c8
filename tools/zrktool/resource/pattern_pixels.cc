// The colour arithmetic of the display.
#include "zrktool/resource/pattern_pixels.h"


namespace zrk::tool {

int ExchangedPlanes(const PlaneTable& table) {
  int planes = 0;
  for (int p = 0; p < 3; ++p) {
    // Segment and offset must both match: an entry E000:0010 lies in the same segment but does not
    // count as exchanged.
    if (table.PlaneSegment[p] == 0xE000 && table.PlaneOffset[p] == 0) planes |= 1 << p;
  }
  return planes;
}

std::uint8_t ShownColour(std::uint8_t colour, int exchanged) {
  int shown = colour;
  for (int p = 0; p < 3; ++p) {
    // The bits are tested in `colour`, which stays as it was, while `shown` changes. Colour 5 with
    // exchanged 1 loses bit 0 and gains bit 3: 12.
    if ((exchanged >> p) & 1 && (colour >> p) & 1) shown = (shown & ~(1 << p)) | 8;
  }
  return static_cast<std::uint8_t>(shown);
}

Rgb GrbToRgb(std::uint16_t word) {
  // The mask drops the neighbouring components that the shift leaves above the low four bits. Word
  // 0x0F80 gives r 136, g 255, b 0.
  const auto scale = [](int v) { return static_cast<std::uint8_t>((v & 15) * 17); };
  return {scale(word >> 4), scale(word >> 8), scale(word)};
}

std::uint16_t RgbToGrb(const Rgb& colour) {
  return static_cast<std::uint16_t>(((colour.g >> 4) << 8) | ((colour.r >> 4) << 4) | (colour.b >> 4));
}

std::array<Rgb, 16> PaletteRgb(const Palette& palette) {
  std::array<Rgb, 16> colours;
  for (int i = 0; i < 16; ++i) colours[i] = GrbToRgb(palette.Entry[i]);
  return colours;
}

}  // namespace zrk::tool
