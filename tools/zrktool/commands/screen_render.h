// The screen view of a resource file: the 640 x 400 screen with every character's display
// band shaded, its first pattern at its start position, its number beside it and the outline
// of the rectangle that the overlap check uses.
#pragma once

#include <array>
#include <memory>

#include "zrktool/commands/row_picture.h"
#include "zrktool/resource/resource_report.h"

namespace zrk::tool {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;
// Columns the overlap check adds to the right of every character.
inline constexpr int kOverlapMargin = 7;

// The screen's colour where no band and no character is.
inline constexpr Rgb kScreenBackground = {0, 0, 0};
// What each character's band adds to the colour below it (characters 1..4), and the colour
// of its outline and number.
inline constexpr std::array<Rgb, 4> kBandShade = {{{40, 0, 0}, {0, 40, 0}, {0, 0, 56}, {40, 40, 0}}};
inline constexpr std::array<Rgb, 4> kMarkColour = {{{255, 96, 96}, {96, 255, 96}, {96, 160, 255}, {255, 255, 96}}};

// Where the band bar of character j (0-based) starts, in screen columns: four bars of 6
// columns at the right edge, 8 columns apart, mark each band in the character's own colour
// where the shaded bands overlap.
constexpr int BandBarColumn(int j) { return kScreenWidth - 32 + 8 * j + 1; }
inline constexpr int kBandBarWidth = 6;

// The screen at options.scale (640 x scale by 400 x scale). Bands come first, then for each
// character in turn its first pattern (every pixel drawn, in the chosen palette), the
// one-pixel outline just outside its overlap rectangle and its number to the right of it.
// Every character's first pattern must lie inside the file. The picture holds what it draws;
// `report` need not outlive it.
std::unique_ptr<RowPicture> ScreenPicture(const ResourceReport& report, const SheetOptions& options);
RgbSheet DrawScreen(const ResourceReport& report, const SheetOptions& options);

}  // namespace zrk::tool
