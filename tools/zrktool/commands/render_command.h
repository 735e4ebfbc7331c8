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
#include "zrktool/commands/row_picture.h"
#include "zrktool/resource/resource_report.h"

namespace zrk::tool {

// The colours of the parts of a sheet that are no pattern pixel.
inline constexpr Rgb kGridColour = {128, 128, 128};
inline constexpr Rgb kOutsideColour = {48, 48, 48};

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
