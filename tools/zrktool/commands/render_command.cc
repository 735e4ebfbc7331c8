// Drawing the sheet: block bits to colour numbers, the plane exchange, the palette; each row
// of the sheet drawn on its own.
#include "zrktool/commands/render_command.h"

#include <algorithm>

#include "base/pattern_block.h"
#include "zrktool/commands/palette_source.h"
#include "zrktool/io/command_line.h"
#include "zrktool/io/input_record.h"
#include "zrktool/resource/pattern_pixels.h"
#include "zrktool/png/png_io.h"
#include "zrktool/commands/screen_render.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// Turns a resource file into an indexed PNG that is drawn and encoded row by row. RunRender
// settles the options and the palette, LoadPicture reads the file, checks the pattern blocks and
// builds a sheet or a screen, and the encoder then asks that picture for its rows. Sheet decodes
// its patterns once, in the constructor, so DrawRow depends on nothing but the row number. The
// block check has to come before the constructor, which uses the pattern pointers as they are.
// DrawSheet and RenderSheet draw the same pictures whole, in RGB.
constexpr char kCommand[] = "render";
constexpr int kMaxScale = 8;

// Does no clipping: the caller keeps x0 + w within the row.
void Fill(std::span<std::uint8_t> indexes, int x0, int w, std::uint8_t index) {
  std::fill_n(indexes.begin() + x0, w, index);
}

class Sheet : public RowPicture {
 public:
  // One leading grid line, then each cell is followed by its own. With cells 8 wide at scale 2 the
  // width is 1 + 2 * 17 = 35, and the grid columns are 0, 17 and 34.
  Sheet(const ResourceReport& report, const SheetOptions& options, int cell_w, int cell_h)
      : RowPicture(1 + 2 * (cell_w * options.scale + 1), 1 + report.used_chars * (cell_h * options.scale + 1)),
        scale_(options.scale),
        cell_w_(cell_w),
        cell_h_(cell_h) {
    const ResourceHeader& h = report.header;
    const std::array<Rgb, 16> colours = ShownPalette(h, options);
    std::copy(colours.begin(), colours.end(), palette_.begin());
    palette_[kGrid] = kGridColour;
    palette_[kOutside] = kOutsideColour;
    const int exchanged = ExchangedPlanes(h.PlaneTable);
    for (int j = 0; j < report.used_chars; ++j) {
      const CharRecord& record = h.CharRecord[j];
      for (int pattern = 1; pattern <= 2; ++pattern) {
        // PatternBytes must not be null here, since the span takes the pointer with the full block
        // size; LoadPicture has checked this for its callers.
        const std::size_t size = static_cast<std::size_t>(BlockSize(record.SizeX, record.SizeY));
        IndexedImage image = BlockPixels({report.PatternBytes(j, pattern), size}, record.SizeX, record.SizeY);
        // Mapped once here with the plane table that ShownPalette also gets, so the stored pixels
        // index palette_ directly.
        for (std::uint8_t& number : image.pixels) number = static_cast<std::uint8_t>(ShownColour(number, exchanged));
        cells_.push_back(std::move(image));
      }
    }
  }

  std::span<const Rgb> Palette() const override { return palette_; }

  void DrawRow(int y, std::span<std::uint8_t> indexes) const override {
    // The row starts as all grid; the cells drawn over it leave just the lines between and around
    // them.
    Fill(indexes, 0, width(), kGrid);
    const int pitch = cell_h_ * scale_ + 1;
    // For cells 16 high at scale 2 the pitch is 33: row 33 gives 32 % 33 == 32, a grid line, and
    // row 34 is the first of character 2.
    if (y == 0 || (y - 1) % pitch == cell_h_ * scale_) return;
    const int j = (y - 1) / pitch;
    // Dividing by the scale repeats a pattern row: at scale 2, rows 1 and 2 both give py 0.
    const int py = (y - 1) % pitch / scale_;
    for (int pattern = 1; pattern <= 2; ++pattern) {
      const IndexedImage& cell = cells_[2 * static_cast<std::size_t>(j) + pattern - 1];
      const int left = 1 + (pattern - 1) * (cell_w_ * scale_ + 1);
      // Covers the full cell first, so a pattern smaller than the largest one shows this colour to
      // its right and below it.
      Fill(indexes, left, cell_w_ * scale_, kOutside);
      if (py >= cell.height) continue;
      for (int x = 0; x < cell.width; ++x) Fill(indexes, left + x * scale_, scale_, cell.At(x, py));
    }
  }

 private:
  // Palette entries 0..15 are the colour numbers, then the grid and the space outside a pattern.
  static constexpr std::uint8_t kGrid = 16;
  static constexpr std::uint8_t kOutside = 17;
  int scale_;
  int cell_w_;
  int cell_h_;
  std::array<Rgb, 18> palette_{};
  std::vector<IndexedImage> cells_;  // character 1 pattern 1, character 1 pattern 2, ...: shown colour numbers
};

}  // namespace

std::unique_ptr<RowPicture> SheetPicture(const ResourceReport& report, const SheetOptions& options) {
  const ResourceHeader& h = report.header;
  // Starting from 1 keeps a cell at least one pixel wide and high even if the records hold a size
  // of 0.
  int cell_w = 1;
  int cell_h = 1;
  for (int j = 0; j < report.used_chars; ++j) {
    cell_w = std::max<int>(cell_w, h.CharRecord[j].SizeX);
    cell_h = std::max<int>(cell_h, h.CharRecord[j].SizeY);
  }
  return std::make_unique<Sheet>(report, options, cell_w, cell_h);
}

RgbSheet DrawSheet(const ResourceReport& report, const SheetOptions& options) {
  return DrawWhole(*SheetPicture(report, options));
}

std::optional<std::string> LoadPicture(std::string_view command, FileSystem& fs, const std::string& name,
                                       const SheetOptions& options, std::unique_ptr<RowPicture>& picture) {
  ResourceReport report;
  if (auto error = LoadResourceReport(command, fs, name, report)) return error;
  if (report.used_chars == 0) return msg::NoCharacters(command, name, report.header.CharNo);
  // The screen shows first patterns only.
  for (int j = 0; j < report.used_chars; ++j) {
    for (int pattern = 1; pattern <= (options.screen ? 1 : 2); ++pattern) {
      // Both kinds of picture build spans from these pointers, so a missing block has to stop the
      // load before either is made.
      if (report.PatternBytes(j, pattern) == nullptr) {
        const CharRecord& record = report.header.CharRecord[j];
        return msg::RenderBlockOutside(command, name, j + 1, pattern, PatternOffset(record, pattern),
                                       static_cast<std::uint32_t>(BlockSize(record.SizeX, record.SizeY)),
                                       report.bytes.size());
      }
    }
  }
  // `picture` is assigned only here; after an error it still holds what the caller passed in.
  picture = options.screen ? ScreenPicture(report, options) : SheetPicture(report, options);
  return std::nullopt;
}

std::optional<std::string> RenderSheet(std::string_view command, FileSystem& fs, const std::string& name,
                                       const SheetOptions& options, RgbSheet& sheet) {
  std::unique_ptr<RowPicture> picture;
  if (auto error = LoadPicture(command, fs, name, options, picture)) return error;
  sheet = DrawWhole(*picture);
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
  // Everything read is an input: the file and what the palette source leads to.
  InputRecorder reads(fs);
  const std::string palette = parsed.Value("--palette", "set");
  options.ret_palette = palette == "ret";
  // An empty word is refused here, before it could go to ReadPaletteSource as a source.
  if (palette.empty()) {
    console.Err(msg::BadOptionValue(kCommand, "--palette", palette, msg::kSetRetOrSource));
    return kExitUsage;
  }
  if (parsed.Has("--scale")) {
    const std::optional<int> scale = ParseInt(parsed.Value("--scale"), 1, kMaxScale);
    if (!scale) {
      console.Err(msg::BadOptionValue(kCommand, "--scale", parsed.Value("--scale"), msg::kScaleRange));
      return kExitUsage;
    }
    options.scale = *scale;
  }
  options.screen = parsed.Has("--screen");
  // "set" and "ret" choose a palette of the resource file itself; other words name a source, whose
  // failure is reported before the resource file is opened.
  if (palette != "set" && palette != "ret") {
    std::array<std::uint16_t, 16> words{};
    if (auto stop = ReadPaletteSource(kCommand, palette, reads, console, words)) return *stop;
    options.given = words;
  }

  const std::string& name = parsed.positional[0];
  const std::string output = parsed.Value("-o");
  std::unique_ptr<RowPicture> picture;
  // Read through the recorder, not `fs`, so that reads.opened() below covers the resource file as
  // well as the palette source.
  if (auto error = LoadPicture(kCommand, reads, name, options, picture)) {
    console.Err(*error);
    return kExitBadInput;
  }
  // Holds `picture` by reference, so the picture has to live until the output is written.
  const auto rows = [&picture](int y, std::span<std::uint8_t> indexes) { picture->DrawRow(y, indexes); };
  return WriteStreamedOutput(
      fs, console, kCommand, output, reads.opened(),
      [&](const OutputSink& sink) {
        return StreamIndexedPng(picture->width(), picture->height(), picture->Palette(), rows, sink);
      },
      msg::PngEncodeFailed(kCommand, output));
}

}  // namespace zrk::tool
