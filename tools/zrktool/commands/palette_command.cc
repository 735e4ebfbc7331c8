// The palette as the SetPalet line and a table, and the swatch as a palette PNG whose
// indexes are the entry numbers.
#include "zrktool/commands/palette_command.h"

#include <array>

#include "image/mag_encoder.h"
#include "zrktool/io/command_line.h"
#include "zrktool/io/input_record.h"
#include "zrktool/commands/palette_source.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/png/png_io.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// Turns one palette source into sixteen words and prints them as a SetPalet line followed by a
// line per entry. With -o it first writes a 128 x 32 swatch of the same words, so a failed write
// ends the run before any text is printed. When the swatch goes to standard output the text is
// left out, since it would mix with the PNG bytes.
constexpr char kCommand[] = "palette";
constexpr int kCell = 16;

}  // namespace

int RunPalette(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"-o", true}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 1, msg::kOnePaletteSource, {}}, args, msg::PaletteHelp(),
                               parsed, console)) {
    return *stop;
  }
  // The swatch may replace none of the files the source leads to (a script's MAG included).
  InputRecorder reads(fs);
  std::array<std::uint16_t, 16> words{};
  if (auto stop = ReadPaletteSource(kCommand, parsed.positional[0], reads, console, words)) return *stop;
  if (parsed.Has("-o")) {
    // Entries 0..7 on the top row, 8..15 below.
    IndexedImage swatch{8 * kCell, 2 * kCell, {}};
    swatch.pixels.resize(static_cast<std::size_t>(swatch.width) * swatch.height);
    for (int y = 0; y < swatch.height; ++y) {
      for (int x = 0; x < swatch.width; ++x) {
        swatch.pixels[static_cast<std::size_t>(y) * swatch.width + x] =
            static_cast<std::uint8_t>((y / kCell) * 8 + x / kCell);
      }
    }
    std::array<Rgb, 16> colours{};
    for (int i = 0; i < 16; ++i) {
      const auto c = [&](int shift) { return static_cast<std::uint8_t>(((words[i] >> shift) & 15) * 17); };
      colours[i] = {c(4), c(8), c(0)};
    }
    const int status =
        WritePngOutput(fs, console, kCommand, parsed.Value("-o"), reads.opened(),
                       EncodeIndexedPng(swatch, colours));
    if (status != kExitOk) return status;
    if (parsed.Value("-o") == kStandardOutput) return kExitOk;
  }
  console.Out(msg::SetPaletLine(words));
  for (int i = 0; i < 16; ++i) console.Out(msg::PaletteEntryLine(i, words[i]));
  return kExitOk;
}

}  // namespace zrk::tool
