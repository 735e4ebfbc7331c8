// zrktool render: a PNG sheet of every character's two patterns in the colours the display
// program shows them in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "image/mag_encoder.h"
#include "zrktool/resource/resource_report.h"

namespace zrk::tool {

// How the sheet is drawn.
struct SheetOptions {
  bool ret_palette = false;  // RetPalet instead of SetPalet
  int scale = 1;             // each pattern pixel as scale x scale pixels
  bool screen = false;       // the screen view (DrawScreen) instead of the sheet
};

// The colours of the parts of a sheet that are no pattern pixel.
inline constexpr Rgb kGridColour = {128, 128, 128};
inline constexpr Rgb kOutsideColour = {48, 48, 48};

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

// Every row of `picture` at once, in RGB.
RgbSheet DrawWhole(const RowPicture& picture);

// The sheet: one row per character (CharNo of them), pattern 1 left and pattern 2 right,
// each cell as large as the largest character, a one-pixel grid around and between cells.
// Every pattern's block must lie inside the file (ResourceReport::PatternBytes). The picture
// holds the characters' pixels; `report` need not outlive it.
std::unique_ptr<RowPicture> SheetPicture(const ResourceReport& report, const SheetOptions& options);
RgbSheet DrawSheet(const ResourceReport& report, const SheetOptions& options);

// Reads the resource file `name` and makes its sheet (or its screen); the
// error line instead when the file cannot be read, is no resource file, has no character or
// a pattern it shows outside the file.
std::optional<std::string> LoadPicture(std::string_view command, FileSystem& fs, const std::string& name,
                                       const SheetOptions& options, std::unique_ptr<RowPicture>& picture);

// As LoadPicture, drawn whole.
std::optional<std::string> RenderSheet(std::string_view command, FileSystem& fs, const std::string& name,
                                       const SheetOptions& options, RgbSheet& sheet);

// Runs `zrktool render` with the arguments after "render"; returns the exit status.
int RunRender(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
