// Authoring: a set of pictures on one palette through the quantiser, each encoded with the
// compiler's own image writers, the report of what became of the colours, the preview, and
// the lines for the script.
#include "zrktool/commands/convert_command.h"

#include <algorithm>

#include "base/resource_set.h"
#include "image/dither.h"
#include "image/ig_image.h"
#include "image/pck_image.h"
#include "zrktool/io/command_line.h"
#include "zrktool/commands/palette_source.h"
#include "zrktool/commands/picture_input.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/io/tool_input.h"
#include "zrktool/png/png_io.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "convert";
constexpr int kPageWidth = 640;
constexpr std::size_t kMaxPictures = 8;

Rgb WordRgb(std::uint16_t word) {
  const auto c = [&](int shift) { return static_cast<std::uint8_t>(((word >> shift) & 15) * 17); };
  return {c(4), c(8), c(0)};
}

// An entry's alpha in a palette picture: its tRNS value, or opaque.
std::uint8_t EntryAlpha(const PngPicture& picture, std::size_t index) {
  return index < picture.alpha.size() ? picture.alpha[index] : 255;
}

// R, G, B, A per pixel: palette pictures through their palette and its alpha.
std::vector<std::uint8_t> RgbaOf(const PngPicture& picture) {
  if (!picture.indexed) return picture.pixels;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(picture.pixels.size() * 4);
  for (std::uint8_t index : picture.pixels) {
    const Rgb c = index < picture.palette.size() ? picture.palette[index] : Rgb{};
    rgba.insert(rgba.end(), {c.r, c.g, c.b, EntryAlpha(picture, index)});
  }
  return rgba;
}

std::uint16_t EntryWord(const PngPicture& picture, std::size_t index) {
  const Rgb& c = picture.palette[index];
  return SnapToGrid(c.r, c.g, c.b);
}

// The palette of a set of palette pictures that can keep their indexes: every one uses
// indexes 0..7 only, all of them opaque, and an index means the same grid colour wherever
// it is used.
std::optional<std::array<std::uint16_t, 16>> SharedIndexes(std::span<const PngPicture> pictures) {
  if (pictures.empty()) return std::nullopt;
  std::array<std::optional<std::uint16_t>, 16> seen{};
  for (const PngPicture& p : pictures) {
    if (!p.indexed) return std::nullopt;
    std::array<bool, 256> used{};
    for (std::uint8_t index : p.pixels) used[index] = true;
    for (std::size_t i = 0; i < used.size(); ++i) {
      if (!used[i]) continue;
      if (i >= kBlockColours || i >= p.palette.size() || EntryAlpha(p, i) != 255) return std::nullopt;
      const std::uint16_t word = EntryWord(p, i);
      if (seen[i] && *seen[i] != word) return std::nullopt;
      seen[i] = word;
    }
  }
  std::array<std::uint16_t, 16> words = kDefaultPalette.Entry;
  const PngPicture& first = pictures.front();
  for (std::size_t i = 0; i < 16; ++i) {
    if (seen[i]) {
      words[i] = *seen[i];
    } else if (i < first.palette.size()) {
      words[i] = EntryWord(first, i);
    }
  }
  return words;
}

// Which source colours each colour number shows, whenever that is not exactly its own.
void ReportColours(const ColourHistogram& histogram, const SetPalette& palette, bool given,
                   std::vector<std::string>& out) {
  std::size_t occupied = 0;
  std::vector<std::vector<msg::SourceColour>> takes(static_cast<std::size_t>(palette.colours));
  for (int w = 0; w < kGridColours; ++w) {
    if (histogram.pixels[w] == 0) continue;
    ++occupied;
    takes[palette.nearest[w]].push_back({static_cast<std::uint16_t>(w), histogram.pixels[w]});
  }
  out.push_back(given ? msg::ColoursMapped(kCommand, occupied, palette.colours)
                      : msg::ColoursReduced(kCommand, occupied, palette.colours));
  for (int c = 0; c < palette.colours; ++c) {
    auto& sources = takes[static_cast<std::size_t>(c)];
    if (sources.empty() || (sources.size() == 1 && sources[0].word == palette.words[c])) continue;
    std::stable_sort(
        sources.begin(), sources.end(),
        [](const msg::SourceColour& a, const msg::SourceColour& b) { return a.pixels > b.pixels; });
    out.push_back(msg::ColourTakes(kCommand, c, palette.words[c], sources));
  }
}

std::optional<QuantizeOptions> ParseOptions(const ParsedArgs& parsed, FileSystem& fs, Console& console,
                                            int& status) {
  QuantizeOptions options;
  status = kExitUsage;
  if (parsed.Has("--colors")) {
    const std::optional<int> n = ParseInt(parsed.Value("--colors"), 1, kBlockColours);
    if (!n) {
      console.Err(msg::BadOptionValue(kCommand, "--colors", parsed.Value("--colors"), msg::kColoursRange));
      return std::nullopt;
    }
    options.colours = *n;
  }
  if (auto it = parsed.repeated.find("--keep"); it != parsed.repeated.end()) {
    for (const std::string& keep : it->second) {
      const std::size_t equals = keep.find('=');
      const std::optional<int> index =
          equals == std::string::npos ? std::nullopt : ParseInt(keep.substr(0, equals), 0, kBlockColours - 1);
      std::string hex = equals == std::string::npos ? "" : keep.substr(equals + 1);
      if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X')) hex = hex.substr(2);
      int word = 0;
      bool good = index && !hex.empty() && hex.size() <= 3;
      for (char c : hex) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) good = false;
        word = word * 16 + std::max(digit, 0);
      }
      if (!good) {
        console.Err(msg::BadOptionValue(kCommand, "--keep", keep, msg::kKeepForm));
        return std::nullopt;
      }
      if (*index >= options.colours) {
        console.Err(msg::KeepBeyondColours(kCommand, *index, options.colours));
        return std::nullopt;
      }
      options.keep[static_cast<std::size_t>(*index)] = static_cast<std::uint16_t>(word);
    }
  }
  if (parsed.Has("--dither")) {
    const std::string d = parsed.Value("--dither");
    if (d == "none") {
      options.dither = Dither::kNone;
    } else if (d == "bayer2") {
      options.dither = Dither::kBayer2;
    } else if (d == "bayer4") {
      options.dither = Dither::kBayer4;
    } else if (d == "bayer8") {
      options.dither = Dither::kBayer8;
    } else if (d == "fs" || d.rfind("fs=", 0) == 0) {
      options.dither = Dither::kFloydSteinberg;
      if (d.size() > 2) {
        // S as a decimal 0.0..1.0, kept in thousandths.
        const std::string s = d.substr(3);
        const std::size_t point = s.find('.');
        const std::string whole = s.substr(0, point);
        const std::string part = point == std::string::npos ? "" : s.substr(point + 1);
        bool good = !s.empty() && (whole == "0" || whole == "1" || whole.empty()) &&
                    !(whole.empty() && part.empty()) && !(point != std::string::npos && part.empty());
        int thousandths = whole == "1" ? 1000 : 0;
        for (std::size_t i = 0; i < part.size(); ++i) {
          if (part[i] < '0' || part[i] > '9') good = false;
          if (i < 3) thousandths += (part[i] - '0') * (i == 0 ? 100 : i == 1 ? 10 : 1);
        }
        if (whole == "1" && part.find_first_not_of('0') != std::string::npos) good = false;
        if (!good) {
          console.Err(msg::BadOptionValue(kCommand, "--dither", d, msg::kDitherKinds));
          return std::nullopt;
        }
        options.strength = thousandths;
      }
    } else {
      console.Err(msg::BadOptionValue(kCommand, "--dither", d, msg::kDitherKinds));
      return std::nullopt;
    }
  }
  if (parsed.Has("--alpha-threshold")) {
    // A percentage of full alpha, with or without its sign.
    std::string value = parsed.Value("--alpha-threshold");
    if (!value.empty() && value.back() == '%') value.pop_back();
    const std::optional<int> percent = ParseInt(value, 0, 100);
    if (!percent) {
      console.Err(msg::BadOptionValue(kCommand, "--alpha-threshold", parsed.Value("--alpha-threshold"),
                                      msg::kAlphaThresholdForm));
      return std::nullopt;
    }
    options.alpha_threshold = *percent;
  }
  if (parsed.Has("--palette")) {
    std::array<std::uint16_t, 16> words{};
    if (auto stop = ReadPaletteSource(kCommand, parsed.Value("--palette"), fs, console, words)) {
      status = *stop;
      return std::nullopt;
    }
    options.given = words;
  }
  return options;
}

// The name of the output for `input` in `folder`: its last component without the extension.
std::string OutputFor(const std::string& input, const std::string& folder, std::string_view extension) {
  std::string stem = input.substr(0, input.size() - NameExtension(input).size());
  const std::size_t slash = stem.find_last_of("/\\");
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  if (folder.empty()) return stem + std::string(extension);
  const bool ends = folder.back() == '/' || folder.back() == '\\';
  return folder + (ends ? "" : "/") + stem + std::string(extension);
}

}  // namespace

ConvertedSet ConvertPictures(std::string_view command, std::span<const std::string> names,
                             std::span<const PngPicture> pictures, const QuantizeOptions& options, bool plain,
                             std::string_view dither_name) {
  ConvertedSet out;
  if (plain) {
    if (auto words = SharedIndexes(pictures)) {
      out.words = *words;
      for (const PngPicture& p : pictures) out.images.push_back({p.width, p.height, p.pixels});
      return out;
    }
  }
  // Partly transparent pixels: colour 0 under the threshold, else laid over the background
  // (entry 0 as it is kept or given, or else as the pictures' edges decide it).
  std::vector<std::vector<std::uint8_t>> rgba;
  std::uint64_t partly = 0;
  const int opaque_alpha = OpaqueAlpha(options.alpha_threshold);
  for (const PngPicture& p : pictures) {
    rgba.push_back(RgbaOf(p));
    partly += CutAlpha(rgba.back(), opaque_alpha);
  }
  QuantizeOptions choice = options;
  if (partly > 0) {
    ColourHistogram edges;
    for (std::size_t i = 0; i < pictures.size(); ++i)
      AddToHistogram({pictures[i].width, pictures[i].height, rgba[i]}, edges);
    const std::uint16_t background = options.keep[0] ? *options.keep[0] & 0xFFF
                                     : options.given ? (*options.given)[0] & 0xFFF
                                                     : BackgroundColour(edges);
    if (!options.given) choice.keep[0] = background;
    for (std::vector<std::uint8_t>& picture : rgba) LayOverBackground(picture, background);
    out.warnings.push_back(msg::PartlyTransparent(command, partly, options.alpha_threshold, background));
  }
  ColourHistogram histogram;
  for (std::size_t i = 0; i < pictures.size(); ++i)
    AddToHistogram({pictures[i].width, pictures[i].height, rgba[i]}, histogram);
  const SetPalette palette =
      ChoosePalette(histogram, choice, options.given ? *options.given : kDefaultPalette.Entry);
  out.words = palette.words;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    out.images.push_back(MapPicture({pictures[i].width, pictures[i].height, rgba[i]}, palette, options));
  }
  if (!palette.exact) ReportColours(histogram, palette, options.given.has_value(), out.warnings);
  // A palette picture's index that now has another number, also for the MAG images, whose
  // colour numbers 8..15 a block cannot show.
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const PngPicture& p = pictures[i];
    if (!p.indexed) continue;
    std::array<bool, 256> used{};
    for (std::uint8_t index : p.pixels) used[index] = true;
    for (std::size_t index = 0; index < used.size() && index < p.palette.size(); ++index) {
      // A transparent index is colour 0 as transparency, not as a colour.
      if (!used[index] || EntryAlpha(p, index) < opaque_alpha) continue;
      const std::uint16_t word = EntryWord(p, index);
      const int colour = palette.nearest[word];
      if (colour != static_cast<int>(index)) {
        out.warnings.push_back(msg::IndexMoved(command, i < names.size() ? names[i] : std::string(),
                                               static_cast<int>(index), word, colour, palette.words[colour]));
      }
    }
  }
  if (options.dither != Dither::kNone && !palette.exact)
    out.warnings.push_back(msg::DitherNote(command, dither_name));
  return out;
}

std::optional<std::string> IndexPicture(std::string_view command, const std::string& name,
                                        const PngPicture& picture, ImageKind /*kind*/, IndexedPicture& out) {
  out = IndexedPicture{};
  const std::string names[] = {name};
  ConvertedSet set = ConvertPictures(command, names, std::span(&picture, 1), QuantizeOptions{}, true, "none");
  out.image = std::move(set.images.front());
  out.words = set.words;
  for (int i = 0; i < 16; ++i) out.palette[i] = WordRgb(out.words[i]);
  out.warnings = std::move(set.warnings);
  return std::nullopt;
}

Preview MakePreview(std::span<const PngPicture> pictures, const ConvertedSet& set) {
  constexpr int kMargin = 4;
  constexpr std::uint8_t kGrey = 0x40;
  int widest = 1;
  int highest = 1;
  int rows = 0;
  for (const PngPicture& p : pictures) {
    widest = std::max(widest, p.width);
    highest = std::max(highest, p.height);
  }
  Preview out;
  out.scale = std::clamp(128 / std::max(widest, highest), 1, 4);
  const int s = out.scale;
  for (const PngPicture& p : pictures) rows += p.height * s;
  out.width = 3 * kMargin + 2 * widest * s;
  out.height = kMargin + rows + kMargin * static_cast<int>(pictures.size());
  out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, kGrey);
  const auto put = [&](int x, int y, Rgb c) {
    std::uint8_t* d = out.rgb.data() + (static_cast<std::size_t>(y) * out.width + x) * 3;
    d[0] = c.r;
    d[1] = c.g;
    d[2] = c.b;
  };
  std::array<Rgb, 16> shown{};
  for (int i = 0; i < 16; ++i) shown[i] = WordRgb(set.words[i]);
  int top = kMargin;
  for (std::size_t k = 0; k < pictures.size(); ++k) {
    const PngPicture& p = pictures[k];
    const std::vector<std::uint8_t> rgba = RgbaOf(p);
    for (int y = 0; y < p.height * s; ++y) {
      for (int x = 0; x < p.width * s; ++x) {
        const std::size_t at = static_cast<std::size_t>(y / s) * p.width + x / s;
        const std::uint8_t* c = rgba.data() + 4 * at;
        if (c[3] != 0) put(kMargin + x, top + y, {c[0], c[1], c[2]});
        put(2 * kMargin + widest * s + x, top + y, shown[set.images[k].pixels[at] & 15]);
      }
    }
    top += p.height * s + kMargin;
  }
  return out;
}

int RunConvert(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {
      {"--x1", true},     {"--format", true},     {"-o", true},       {"--palette", true},
      {"--colors", true}, {"--keep", true, true}, {"--dither", true}, {"--preview", true},
      {"--alpha-threshold", true},
  };
  ParsedArgs parsed;
  if (auto error = ParseArgs(kCommand, args, kOptions, parsed)) {
    console.Err(*error);
    return kExitUsage;
  }
  if (parsed.help) {
    console.Out(msg::ConvertHelp());
    return kExitOk;
  }
  // The outputs: DIR/NAME.EXT per picture with --format, else the one named output.
  const bool set_form = parsed.Has("--format");
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  ImageKind kind = ImageKind::kUnknown;
  if (set_form) {
    const std::string format = parsed.Value("--format");
    kind = format == "pck"   ? ImageKind::kPck
           : format == "i_g" ? ImageKind::kIg
           : format == "mag" ? ImageKind::kMag
                             : ImageKind::kUnknown;
    if (kind == ImageKind::kUnknown) {
      console.Err(msg::BadOptionValue(kCommand, "--format", format, msg::kFormats));
      return kExitUsage;
    }
    if (parsed.positional.empty()) {
      console.Err(msg::WrongArguments(kCommand, msg::kPngPictures));
      return kExitUsage;
    }
    if (parsed.positional.size() > kMaxPictures) {
      console.Err(msg::TooManyPictures(kCommand, parsed.positional.size()));
      return kExitUsage;
    }
    inputs = parsed.positional;
    for (const std::string& input : inputs)
      outputs.push_back(OutputFor(input, parsed.Value("-o"), "." + format));
  } else {
    if (parsed.Has("-o")) {
      console.Err(msg::FolderNeedsFormat(kCommand));
      return kExitUsage;
    }
    if (parsed.positional.size() != 2) {
      console.Err(parsed.positional.size() > 2 ? msg::FormatNeeded(kCommand)
                                               : msg::WrongArguments(kCommand, msg::kPngPictures));
      return kExitUsage;
    }
    inputs = {parsed.positional[0]};
    outputs = {parsed.positional[1]};
    kind = ImageKindOf(outputs[0]);
    if (kind == ImageKind::kUnknown) {
      console.Err(msg::OutputKindUnknown(kCommand, outputs[0], msg::kImageExtensions));
      return kExitUsage;
    }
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
  int status = kExitOk;
  const std::optional<QuantizeOptions> options = ParseOptions(parsed, fs, console, status);
  if (!options) return status;
  const bool plain = !parsed.Has("--palette") && !parsed.Has("--colors") && !parsed.Has("--keep");

  // Standard output carries the script lines, so the preview goes to a file.
  if (parsed.Has("--preview") && parsed.Value("--preview") == kStandardOutput) {
    console.Err(msg::BadOptionValue(kCommand, "--preview", kStandardOutput, msg::kPreviewFile));
    return kExitUsage;
  }
  // No output may be an input, the preview or another output.
  std::vector<std::string> written = outputs;
  if (parsed.Has("--preview")) written.push_back(parsed.Value("--preview"));
  for (std::size_t i = 0; i < written.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (fs.SameFile(written[i], written[j]) || written[i] == written[j]) {
        console.Err(msg::OutputTwice(kCommand, written[i]));
        return kExitUsage;
      }
    }
    if (auto refused = OutputIsInput(fs, kCommand, written[i], inputs)) {
      console.Err(*refused);
      return kExitBadInput;
    }
  }

  std::vector<PngPicture> pictures(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (auto stop = LoadPicture(kCommand, inputs[i], fs, console, pictures[i])) return *stop;
    if (kind == ImageKind::kMag && x1 + pictures[i].width > kPageWidth) {
      console.Err(msg::X1TooLarge(kCommand, x1, pictures[i].width));
      return kExitUsage;
    }
  }
  const ConvertedSet set =
      ConvertPictures(kCommand, inputs, pictures, *options, plain, parsed.Value("--dither", "none"));

  std::array<Rgb, 16> shown{};
  for (int i = 0; i < 16; ++i) shown[i] = WordRgb(set.words[i]);
  std::vector<std::vector<std::uint8_t>> encoded;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    switch (kind) {
      case ImageKind::kIg:
        encoded.push_back(EncodeIg(set.images[i]));
        break;
      case ImageKind::kPck:
        encoded.push_back(EncodePck(set.images[i]));
        break;
      default:
        encoded.push_back(EncodeMag(set.images[i], shown, x1));
        break;
    }
    if (encoded.back().empty()) {
      console.Err(msg::EncodeFailed(kCommand, outputs[i]));
      return kExitBadInput;
    }
  }
  if (set_form && !parsed.Value("-o").empty() && !fs.MakeFolder(parsed.Value("-o"))) {
    console.Err(msg::CantMakeFolder(kCommand, parsed.Value("-o"), fs.LastError()));
    return kExitBadInput;
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!WriteWholeFile(fs, outputs[i], encoded[i])) {
      console.Err(msg::CantWrite(kCommand, outputs[i], fs.LastError()));
      return kExitBadInput;
    }
  }
  for (const std::string& warning : set.warnings) console.Err(warning);
  if (parsed.Has("--preview")) {
    const Preview preview = MakePreview(pictures, set);
    const int written_status = WritePngOutput(fs, console, kCommand, parsed.Value("--preview"), inputs,
                                              EncodeRgbPng(preview.width, preview.height, preview.rgb));
    if (written_status != kExitOk) return written_status;
  }
  console.Out(msg::SetPaletLine(set.words));
  if (set_form) {
    for (std::size_t i = 0; i < outputs.size(); ++i)
      console.Out(msg::FileNameLine(static_cast<int>(i + 1), outputs[i]));
  }
  return kExitOk;
}

}  // namespace zrk::tool
