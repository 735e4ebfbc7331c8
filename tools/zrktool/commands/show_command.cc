// The image goes through the compiler's own reading, probes and converters, so that it is
// read no further than a block of it can use.
#include "zrktool/commands/show_command.h"

#include <cstdio>
#include <memory>
#include <span>

#include "base/byte_stream.h"
#include "base/file_names.h"
#include "base/pattern_block.h"
#include "base/resource_set.h"
#include "image/ig_image.h"
#include "image/image_file.h"
#include "image/mag_decoder.h"
#include "image/mag_header.h"
#include "image/pck_image.h"
#include "zrktool/commands/palette_source.h"
#include "zrktool/io/command_line.h"
#include "zrktool/io/input_record.h"
#include "zrktool/resource/pattern_pixels.h"
#include "zrktool/png/png_io.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "show";
// Bounds both the size an image's header gives and the values --width and --height accept.
constexpr int kMaxSide = 255;

// Why ProbeMagHeader refused a file: no signature, or a 256-colour image.
std::string MagRefusal(std::string_view command, const std::string& name, std::span<const std::uint8_t> head) {
  // A fresh stream starts at the first byte again, whatever the failed probe has already consumed.
  ByteStream in(head);
  return ReadMagSignature(in) ? msg::Mag256Colours(command, name) : msg::NotMagImage(command, name);
}

// Reads the header a second time from its start. The three reads must keep this order, as each
// leaves the stream where the next begins. The signature's result is ignored because ShowImage
// comes here only after ProbeMagHeader has accepted the same bytes.
std::array<Rgb, 16> MagPalette(std::span<const std::uint8_t> head) {
  ByteStream in(head);
  ReadMagSignature(in);
  SkipToMagHeader(in);
  const MagHeader header = ReadMagHeader(in);
  Palette palette;
  for (int i = 0; i < 16; ++i) palette.Entry[i] = MagPaletteWord(header, i);
  return PaletteRgb(palette);
}

}  // namespace

// `out` is filled only after every check has passed, so an error return leaves it as the caller
// had it.
std::optional<std::string> ShowImage(std::string_view command, FileSystem& fs, const std::string& name,
                                     std::optional<int> width, std::optional<int> height, ShownImage& out) {
  const ImageKind kind = ImageKindOf(name);
  if (kind == ImageKind::kUnknown) return msg::ImageKindUnknown(command, name);
  // The compiler's own reading: the header, then only what a block of the image can use.
  FileBytes file;
  switch (ReadImageFile(fs, name, kind, file)) {
    case ReadStatus::kOk:
      break;
    case ReadStatus::kCannotOpen:
      return msg::CantOpen(command, name, fs.LastError());
    case ReadStatus::kReadError:
      return msg::CantRead(command, name, fs.LastError());
  }
  // A view into `file`, not a copy: `file` must stay alive while the probe, the refusal message
  // and the palette read from it.
  const std::span<const std::uint8_t> head = file.From(0);

  // The probes print the compiler's own (Shift-JIS) messages; the tool says it its way.
  BufferConsole quiet;
  std::int16_t image_w = 0;
  std::int16_t image_h = 0;
  ByteStream in(head);
  switch (kind) {
    case ImageKind::kIg:
      if (ProbeIgHeader(in, image_w, image_h, quiet) != 0) return msg::NotIgImage(command, name);
      break;
    case ImageKind::kPck:
      // No result is tested here; the size checks below judge what the probe leaves, and a side
      // still at its initial 0 is reported as empty.
      ProbePckHeader(in, image_w, image_h, quiet);
      break;
    default:
      if (ProbeMagHeader(in, image_w, image_h, quiet) != 0) return MagRefusal(command, name, head);
      break;
  }
  // The image's own size is tested before any requested one, so an image 256 wide is refused even
  // with --width 64. The sizes are signed, hence the test for negative ones too.
  if (image_w > kMaxSide || image_h > kMaxSide) return msg::ImageTooLarge(command, name, image_w, image_h);
  if (image_w <= 0 || image_h <= 0) return msg::ImageEmpty(command, name, image_w, image_h);

  // Each side falls back on its own: a 40 x 30 image with --width 32 gives a 32 x 30 block.
  const int block_w = width.value_or(image_w);
  const int block_h = height.value_or(image_h);
  std::vector<std::uint8_t> block;
  // The converter appends to an empty vector, so its length must equal that of one block;
  // BlockPixels is never given a shorter or longer one.
  if (AppendImageBlock(kind, file, name, block_w, block_h, quiet, block) != 0 ||
      block.size() != static_cast<std::size_t>(BlockSize(block_w, block_h))) {
    return msg::ConvertFailed(command, name);
  }
  out.pixels = BlockPixels(block, block_w, block_h);
  out.palette = kind == ImageKind::kMag ? MagPalette(head) : PaletteRgb(kDefaultPalette);
  return std::nullopt;
}

int RunShow(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"-o", true}, {"--width", true}, {"--height", true}, {"--palette", true}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 1, msg::kOneImageFile, msg::kPngExample}, args,
                               msg::ShowHelp(), parsed, console)) {
    return *stop;
  }
  // An empty entry means the image's own side. A given 0 is refused by the range 1 to 255 instead
  // of standing for that.
  std::optional<int> size[2];
  const char* const kSizeOptions[2] = {"--width", "--height"};
  for (int i = 0; i < 2; ++i) {
    if (!parsed.Has(kSizeOptions[i])) continue;
    size[i] = ParseInt(parsed.Value(kSizeOptions[i]), 1, kMaxSide);
    if (!size[i]) {
      console.Err(
          msg::BadOptionValue(kCommand, kSizeOptions[i], parsed.Value(kSizeOptions[i]), msg::kSideRange));
      return kExitUsage;
    }
  }

  // Everything read is an input: the image and what the palette source leads to.
  InputRecorder reads(fs);
  // Kept apart until the image is built, because ShowImage sets the whole palette and would
  // overwrite it.
  std::optional<std::array<std::uint16_t, 16>> given;
  if (parsed.Has("--palette")) {
    std::array<std::uint16_t, 16> words{};
    if (auto stop = ReadPaletteSource(kCommand, parsed.Value("--palette"), reads, console, words)) return *stop;
    given = words;
  }
  const std::string& name = parsed.positional[0];
  const std::string output = parsed.Value("-o");
  ShownImage shown;
  if (auto error = ShowImage(kCommand, reads, name, size[0], size[1], shown)) {
    console.Err(*error);
    return kExitBadInput;
  }
  if (given) {
    for (int i = 0; i < 16; ++i) shown.palette[i] = GrbToRgb((*given)[i]);
  }
  // The list of opened names is complete only now, after both the palette source and the image
  // were read through `reads`.
  return WritePngOutput(fs, console, kCommand, output, reads.opened(), EncodeIndexedPng(shown.pixels, shown.palette));
}

}  // namespace zrk::tool
