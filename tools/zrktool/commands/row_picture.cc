// A row picture drawn whole.
#include "zrktool/commands/row_picture.h"

#include "zrktool/resource/pattern_pixels.h"

namespace zrk::tool {

std::array<Rgb, 16> ShownPalette(const ResourceHeader& header, const SheetOptions& options) {
  if (!options.given) return PaletteRgb(options.ret_palette ? header.RetPalet : header.SetPalet);
  std::array<Rgb, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[i] = GrbToRgb((*options.given)[i]);
  // A given palette is a script's, before the exchange: colour number n shows entry n, at
  // the index it is shown by; an index that a moved plane leaves is black, as the compile
  // leaves it.
  const int exchanged = ExchangedPlanes(header.PlaneTable);
  for (std::uint8_t n = 0; n < 8; ++n) {
    const std::uint8_t shown = ShownColour(n, exchanged);
    colours[shown] = GrbToRgb((*options.given)[n]);
    if (shown != n) colours[n] = GrbToRgb(0);
  }
  return colours;
}

RgbSheet DrawWhole(const RowPicture& picture) {
  RgbSheet sheet;
  sheet.width = picture.width();
  sheet.height = picture.height();
  const std::span<const Rgb> palette = picture.Palette();
  std::vector<std::uint8_t> row(static_cast<std::size_t>(sheet.width));
  sheet.rgb.reserve(3 * row.size() * static_cast<std::size_t>(sheet.height));
  for (int y = 0; y < sheet.height; ++y) {
    picture.DrawRow(y, row);
    for (std::uint8_t index : row) {
      const Rgb& c = palette[index];
      sheet.rgb.insert(sheet.rgb.end(), {c.r, c.g, c.b});
    }
  }
  return sheet;
}

}  // namespace zrk::tool
