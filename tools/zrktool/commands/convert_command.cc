// Authoring: indexing the picture, encoding it with the compiler's own image writers, and
// the palette line for the script.
#include "zrktool/commands/convert_command.h"

#include <algorithm>
#include <unordered_map>

#include "base/resource_set.h"
#include "image/ig_image.h"
#include "image/pck_image.h"
#include "zrktool/cli/command_line.h"
#include "zrktool/resource/pattern_pixels.h"
#include "zrktool/png/png_io.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/io/tool_input.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "convert";
constexpr int kMaxSide = 255;
constexpr int kPageWidth = 640;

const char* FormatName(ImageKind kind) {
  return kind == ImageKind::kIg ? "IG" : kind == ImageKind::kPck ? "PCK" : "MAG";
}

// One colour of an RGBA picture; every fully transparent pixel is the same colour.
std::uint32_t ColourKey(const std::uint8_t* rgba) {
  if (rgba[3] == 0) return 0;
  return (std::uint32_t{rgba[0]} << 24) | (std::uint32_t{rgba[1]} << 16) | (std::uint32_t{rgba[2]} << 8) |
         rgba[3];
}

Rgb KeyColour(std::uint32_t key) {
  return {static_cast<std::uint8_t>(key >> 24), static_cast<std::uint8_t>(key >> 16),
          static_cast<std::uint8_t>(key >> 8)};
}

bool OnBorder(int x, int y, int width, int height) {
  return x == 0 || y == 0 || x == width - 1 || y == height - 1;
}

// Indexes an RGBA picture; `colours` receives the colour of each index.
std::optional<std::string> IndexByColour(std::string_view command, const std::string& name,
                                         const PngPicture& picture, ImageKind kind, IndexedPicture& out,
                                         std::vector<Rgb>& colours) {
  const int limit = kind == ImageKind::kMag ? 16 : 8;
  const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
  // Colours in order of first appearance, and how often each lies on the border.
  std::unordered_map<std::uint32_t, std::size_t> order;
  std::vector<std::uint32_t> keys;
  std::vector<std::size_t> border;
  std::vector<std::size_t> pixel_order(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint32_t key = ColourKey(picture.pixels.data() + 4 * i);
    auto [it, added] = order.emplace(key, keys.size());
    if (added) {
      keys.push_back(key);
      border.push_back(0);
    }
    pixel_order[i] = it->second;
    const int x = static_cast<int>(i % picture.width);
    const int y = static_cast<int>(i / picture.width);
    if (OnBorder(x, y, picture.width, picture.height)) ++border[it->second];
  }
  if (keys.size() > static_cast<std::size_t>(limit)) {
    return msg::TooManyColours(command, name, keys.size(), limit, FormatName(kind));
  }
  // The first of the most common border colours wins a tie.
  const std::size_t background =
      static_cast<std::size_t>(std::max_element(border.begin(), border.end()) - border.begin());
  std::vector<std::uint8_t> index_of(keys.size());
  std::uint8_t next = 1;
  for (std::size_t k = 0; k < keys.size(); ++k) index_of[k] = k == background ? 0 : next++;
  colours.assign(keys.size(), Rgb{});
  for (std::size_t k = 0; k < keys.size(); ++k) colours[index_of[k]] = KeyColour(keys[k]);
  out.image.pixels.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) out.image.pixels[i] = index_of[pixel_order[i]];
  return std::nullopt;
}

}  // namespace

std::optional<std::string> IndexPicture(std::string_view command, const std::string& name,
                                        const PngPicture& picture, ImageKind kind, IndexedPicture& out) {
  out = IndexedPicture{};
  out.image.width = picture.width;
  out.image.height = picture.height;
  std::vector<Rgb> colours;
  if (picture.indexed) {
    if (picture.palette.size() > 16) return msg::TooManyPaletteEntries(command, name, picture.palette.size());
    std::array<bool, 16> used{};
    for (std::uint8_t index : picture.pixels) used[index] = true;
    if (kind != ImageKind::kMag) {
      const auto count = static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
      if (count > 8) return msg::TooManyIndexes(command, name, count, FormatName(kind));
      // Blocks keep the low three bits: say so when two used indexes end up the same.
      for (int a = 0; a < 8; ++a) {
        if (used[a] && used[a + 8])
          out.warnings.push_back(msg::IndexesShareColour(command, a, a + 8, FormatName(kind)));
      }
    }
    out.image.pixels = picture.pixels;
    colours = picture.palette;
  } else if (auto error = IndexByColour(command, name, picture, kind, out, colours)) {
    return error;
  }
  for (int i = 0; i < 16; ++i) {
    const Rgb full = i < static_cast<int>(colours.size()) ? colours[i] : GrbToRgb(kDefaultPalette.Entry[i]);
    out.words[i] = RgbToGrb(full);
    out.palette[i] = GrbToRgb(out.words[i]);
  }
  return std::nullopt;
}

int RunConvert(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"--x1", true}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 2, msg::kPngAndImage, {}}, args, msg::ConvertHelp(),
                               parsed, console)) {
    return *stop;
  }
  const std::string& input = parsed.positional[0];
  const std::string& output = parsed.positional[1];
  const ImageKind kind = ImageKindOf(output);
  if (kind == ImageKind::kUnknown) {
    console.Err(msg::OutputKindUnknown(kCommand, output, msg::kImageExtensions));
    return kExitUsage;
  }
  int x1 = 0;
  if (parsed.Has("--x1")) {
    if (kind != ImageKind::kMag) {
      console.Err(msg::X1OnlyForMag(kCommand));
      return kExitUsage;
    }
    const std::optional<int> value = ParseInt(parsed.Value("--x1"), 0, kPageWidth - 1);
    if (!value) {
      console.Err(msg::BadOptionValue(kCommand, "--x1", parsed.Value("--x1"), msg::kX1Range));
      return kExitUsage;
    }
    x1 = *value;
  }

  std::vector<std::uint8_t> bytes;
  switch (ReadBoundedFile(fs, input, kMaxPngBytes, bytes)) {
    case InputStatus::kOk:
      break;
    case InputStatus::kCantOpen:
      console.Err(msg::CantOpen(kCommand, input, fs.LastError()));
      return kExitBadInput;
    case InputStatus::kCantRead:
      console.Err(msg::CantRead(kCommand, input, fs.LastError()));
      return kExitBadInput;
    case InputStatus::kTooLarge:
      console.Err(HasPngSignature(bytes) ? msg::PngTooLarge(kCommand, input, kMaxPngBytes)
                                         : msg::NotPng(kCommand, input));
      return kExitBadInput;
  }
  PngPicture picture;
  std::string reason;
  switch (ReadPng(bytes, kMaxSide, picture, reason)) {
    case PngStatus::kOk:
      break;
    case PngStatus::kNotPng:
      console.Err(msg::NotPng(kCommand, input));
      return kExitBadInput;
    case PngStatus::kTooLarge:
      console.Err(msg::ImageTooLarge(kCommand, input, picture.width, picture.height));
      return kExitBadInput;
    case PngStatus::kBroken:
      console.Err(msg::PngBroken(kCommand, input, reason));
      return kExitBadInput;
  }
  if (kind == ImageKind::kMag && x1 + picture.width > kPageWidth) {
    console.Err(msg::X1TooLarge(kCommand, x1, picture.width));
    return kExitUsage;
  }
  IndexedPicture indexed;
  if (auto error = IndexPicture(kCommand, input, picture, kind, indexed)) {
    console.Err(*error);
    return kExitBadInput;
  }

  std::vector<std::uint8_t> encoded;
  switch (kind) {
    case ImageKind::kIg:
      encoded = EncodeIg(indexed.image);
      break;
    case ImageKind::kPck:
      encoded = EncodePck(indexed.image);
      break;
    default:
      encoded = EncodeMag(indexed.image, indexed.palette, x1);
      break;
  }
  if (encoded.empty()) {
    console.Err(msg::EncodeFailed(kCommand, output));
    return kExitBadInput;
  }
  if (!WriteWholeFile(fs, output, encoded)) {
    console.Err(msg::CantWrite(kCommand, output, fs.LastError()));
    return kExitBadInput;
  }
  for (const std::string& warning : indexed.warnings) console.Err(warning);
  console.Out(msg::SetPaletLine(indexed.words));
  return kExitOk;
}

}  // namespace zrk::tool
