// Pictures of few colours drawn a row at a time, what both the sheet and the screen view of
// a resource file are: the picture's interface, the options both are drawn with, and the
// whole picture in RGB.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/resource_set.h"
#include "image/mag_encoder.h"

namespace zrk::tool {

// How the sheet or the screen is drawn.
struct SheetOptions {
  bool ret_palette = false;  // RetPalet instead of SetPalet
  int scale = 1;             // each pattern pixel as scale x scale pixels
  bool screen = false;       // the screen view (DrawScreen) instead of the sheet
  // The colour each block colour number 0..7 shows, instead of the file's own palette
  // (entries 8..15 stand for themselves): a palette source as a script's SetPalet gives it,
  // before the plane exchange.
  std::optional<std::array<std::uint16_t, 16>> given;
};

// An RGB picture, three bytes per pixel, rows top first.
struct RgbSheet {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// A picture of few colours drawn one row at a time, as indexes into its palette, so that
// drawing and encoding a large one needs no more memory than a row of it.
class RowPicture {
 public:
  RowPicture(int width, int height) : width_(width), height_(height) {}
  virtual ~RowPicture() = default;
  int width() const { return width_; }
  int height() const { return height_; }
  // The colours the indexes stand for (at most 256).
  virtual std::span<const Rgb> Palette() const = 0;
  // Draws row y (0 <= y < height) into `indexes`, one palette index for each of the width pixels.
  virtual void DrawRow(int y, std::span<std::uint8_t> indexes) const = 0;

 private:
  int width_;
  int height_;
};

// The sixteen colours a file's pixels are drawn in, indexed by the colour number shown once
// the planes the file's plane table moved are in the fourth plane (ShownColour).
std::array<Rgb, 16> ShownPalette(const ResourceHeader& header, const SheetOptions& options);

// Every row of `picture` at once, in RGB.
RgbSheet DrawWhole(const RowPicture& picture);

}  // namespace zrk::tool
