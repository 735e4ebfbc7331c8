// Drawing the sheet: block bits to colour numbers, the plane exchange, the palette.
#include "zrktool/commands/render_command.h"

#include <algorithm>

#include "base/pattern_block.h"
#include "zrktool/cli/command_line.h"
#include "zrktool/resource/pattern_pixels.h"
#include "zrktool/png/png_io.h"
#include "zrktool/commands/screen_render.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "render";
constexpr int kMaxScale = 8;

void Fill(RgbSheet& sheet, int x0, int y0, int w, int h, const Rgb& colour) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      std::uint8_t* p = sheet.rgb.data() + 3 * (static_cast<std::size_t>(y) * sheet.width + x);
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

}  // namespace

RgbSheet DrawSheet(const ResourceReport& report, const SheetOptions& options) {
  const ResourceHeader& h = report.header;
  int cell_w = 1;
  int cell_h = 1;
  for (int j = 0; j < report.used_chars; ++j) {
    cell_w = std::max<int>(cell_w, h.CharRecord[j].SizeX);
    cell_h = std::max<int>(cell_h, h.CharRecord[j].SizeY);
  }
  const int s = options.scale;
  RgbSheet sheet;
  sheet.width = 1 + 2 * (cell_w * s + 1);
  sheet.height = 1 + report.used_chars * (cell_h * s + 1);
  sheet.rgb.assign(3 * static_cast<std::size_t>(sheet.width) * sheet.height, 0);
  Fill(sheet, 0, 0, sheet.width, sheet.height, kGridColour);

  const std::array<Rgb, 16> colours = PaletteRgb(options.ret_palette ? h.RetPalet : h.SetPalet);
  const int exchanged = ExchangedPlanes(h.PlaneTable);
  for (int j = 0; j < report.used_chars; ++j) {
    const CharRecord& record = h.CharRecord[j];
    const int top = 1 + j * (cell_h * s + 1);
    for (int pattern = 1; pattern <= 2; ++pattern) {
      const int left = 1 + (pattern - 1) * (cell_w * s + 1);
      Fill(sheet, left, top, cell_w * s, cell_h * s, kOutsideColour);
      const std::uint8_t* block = report.PatternBytes(j, pattern);
      const std::size_t size = static_cast<std::size_t>(BlockSize(record.SizeX, record.SizeY));
      const IndexedImage image = BlockPixels({block, size}, record.SizeX, record.SizeY);
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
          Fill(sheet, left + x * s, top + y * s, s, s, colours[ShownColour(image.At(x, y), exchanged)]);
        }
      }
    }
  }
  return sheet;
}

std::optional<std::string> RenderSheet(std::string_view command, FileSystem& fs, const std::string& name,
                                       const SheetOptions& options, RgbSheet& sheet) {
  ResourceReport report;
  if (auto error = LoadResourceReport(command, fs, name, report)) return error;
  if (report.used_chars == 0) return msg::NoCharacters(command, name, report.header.CharNo);
  // The screen shows first patterns only.
  for (int j = 0; j < report.used_chars; ++j) {
    for (int pattern = 1; pattern <= (options.screen ? 1 : 2); ++pattern) {
      if (report.PatternBytes(j, pattern) == nullptr) {
        const CharRecord& record = report.header.CharRecord[j];
        return msg::RenderBlockOutside(command, name, j + 1, pattern, PatternOffset(record, pattern),
                                       static_cast<std::uint32_t>(BlockSize(record.SizeX, record.SizeY)),
                                       report.bytes.size());
      }
    }
  }
  sheet = options.screen ? DrawScreen(report, options) : DrawSheet(report, options);
  return std::nullopt;
}

int RunRender(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"-o", true}, {"--palette", true}, {"--scale", true},
                                            {"--screen", false}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 1, msg::kOneResourceFile, msg::kPngExample}, args,
                               msg::RenderHelp(), parsed, console)) {
    return *stop;
  }
  SheetOptions options;
  const std::string palette = parsed.Value("--palette", "set");
  if (palette != "set" && palette != "ret") {
    console.Err(msg::BadOptionValue(kCommand, "--palette", palette, msg::kSetOrRet));
    return kExitUsage;
  }
  options.ret_palette = palette == "ret";
  if (parsed.Has("--scale")) {
    const std::optional<int> scale = ParseInt(parsed.Value("--scale"), 1, kMaxScale);
    if (!scale) {
      console.Err(msg::BadOptionValue(kCommand, "--scale", parsed.Value("--scale"), msg::kScaleRange));
      return kExitUsage;
    }
    options.scale = *scale;
  }
  options.screen = parsed.Has("--screen");

  const std::string& name = parsed.positional[0];
  RgbSheet sheet;
  if (auto error = RenderSheet(kCommand, fs, name, options, sheet)) {
    console.Err(*error);
    return kExitBadInput;
  }
  return WritePngOutput(fs, console, kCommand, parsed.Value("-o"),
                        EncodeRgbPng(sheet.width, sheet.height, sheet.rgb));
}

}  // namespace zrk::tool
