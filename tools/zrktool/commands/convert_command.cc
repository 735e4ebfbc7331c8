// Authoring: a set of pictures on one palette through the quantiser, each encoded with the
// compiler's own image writers, the report of what became of the colours, the preview, and
// the lines for the script.
#include "zrktool/commands/convert_command.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/resource_set.h"
#include "base/stable_order.h"
#include "image/dither.h"
#include "image/ig_image.h"
#include "image/pck_image.h"
#include "zrktool/io/command_line.h"
#include "zrktool/commands/palette_source.h"
#include "zrktool/commands/picture_input.h"
#include "zrktool/commands/set_script.h"
#include "zrktool/commands/show_command.h"
#include "zrktool/io/input_record.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/io/tool_input.h"
#include "zrktool/png/png_io.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "convert";
constexpr int kPageWidth = 640;
constexpr std::size_t kMaxPictures = 8;
constexpr int kMaxPreviewScale = 8;

Rgb WordRgb(std::uint16_t word) {
  // Multiplying by 17 repeats the four bits in both halves of the byte, so 0 stays 0 and 15
  // becomes 255. The word 0x0F80 has G 15, R 8 and B 0, which gives R 136, G 255, B 0.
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

// The palette entry as a grid word. The index is not checked here, so callers must keep it below
// palette.size().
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
    std::vector<std::uint64_t> keys;
    for (const msg::SourceColour& s : sources) keys.push_back(DescendingKey(s.pixels));
    SortByKeys(sources.begin(), keys);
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
      if (options.keep[static_cast<std::size_t>(*index)]) {
        console.Err(msg::KeepTwice(kCommand, *index));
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
    // A kept entry replaces the given one: said, as the palette is no longer the one given.
    for (int i = 0; i < kBlockColours; ++i) {
      const auto& kept = options.keep[static_cast<std::size_t>(i)];
      if (kept && *kept != words[static_cast<std::size_t>(i)])
        console.Err(msg::KeepChangesGiven(kCommand, i, words[static_cast<std::size_t>(i)], *kept));
    }
  }
  return options;
}

// The name of the output for `input` in `folder`: its last component without the extension.
std::string OutputFor(const std::string& input, const std::string& folder, std::string_view extension) {
  std::string stem = input.substr(0, input.size() - NameExtension(input).size());
  // Both kinds of slash separate folders, so a stem of "art/hero" becomes "hero". Inputs of the
  // same name from different folders therefore get the same output name, which RunConvert refuses
  // before it writes.
  const std::size_t slash = stem.find_last_of("/\\");
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  if (folder.empty()) return stem + std::string(extension);
  const bool ends = folder.back() == '/' || folder.back() == '\\';
  return folder + (ends ? "" : "/") + stem + std::string(extension);
}

// Whether the file `name` is one of `outputs`, by name or as the same file.
bool IsOutput(const std::string& name, std::span<const std::string> outputs, FileSystem& fs) {
  return std::any_of(outputs.begin(), outputs.end(),
                     [&](const std::string& output) { return output == name || fs.SameFile(name, output); });
}

// The set's other pictures (as number and name) that show another colour in `words` than in
// the script's palette: those that use a colour number whose entry changes. The pictures
// being written and those not there have no colours yet.
std::vector<std::pair<int, std::string>> PicturesRecoloured(const SetScript& script,
                                                            const std::array<std::uint16_t, 16>& words,
                                                            std::span<const std::string> outputs, FileSystem& fs) {
  std::vector<std::pair<int, std::string>> changed;
  std::array<bool, kBlockColours> differs{};
  bool any = false;
  for (int n = 0; n < kBlockColours; ++n) any |= differs[n] = script.palette[n] != words[n];
  if (!any) return changed;
  for (int k = 0; k < kMaxPatternFiles; ++k) {
    const std::string& name = script.file_names[k];
    if (name.empty() || IsOutput(name, outputs, fs)) continue;
    ShownImage image;
    if (ShowImage(kCommand, fs, name, std::nullopt, std::nullopt, image)) continue;
    bool recoloured = false;
    for (std::uint8_t n : image.pixels.pixels) recoloured |= n < kBlockColours && differs[n];
    if (recoloured) changed.emplace_back(k + 1, name);
  }
  return changed;
}

// Each output's file number in the script's set, and the lines the script gets for them: a
// picture the script names and nobody has made yet (the template's) is the output of that
// name, and so is one it names that is there (an earlier conversion, the picture redrawn); any
// other takes the next number the script leaves free. False when too few are free.
bool NumberOutputs(const SetScript& script, std::span<const std::string> outputs, FileSystem& fs,
                   std::vector<int>& numbers, std::vector<NewFileLine>& lines) {
  std::array<bool, kMaxPatternFiles> taken = script.used;
  for (int k = 0; k < kMaxPatternFiles; ++k) taken[k] = taken[k] || !script.file_names[k].empty();
  for (const std::string& output : outputs) {
    int number = 0;
    for (int k = 0; k < kMaxPatternFiles && number == 0; ++k) {
      const std::string& named = script.file_names[k];
      if (!named.empty() && IsOutput(named, std::span(&output, 1), fs)) number = k + 1;
    }
    for (int k = 0; k < kMaxPatternFiles && number == 0; ++k) {
      if (!taken[k]) {
        taken[k] = true;
        number = k + 1;
        lines.push_back({number, output});
      }
    }
    if (number == 0) return false;
    numbers.push_back(number);
  }
  return true;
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
  out.seen = std::move(rgba);
  return out;
}

// Runs ConvertPictures on a set of one, with plain true so that a fitting palette keeps its
// indexes. Both of its paths add one image per picture, so front() exists. The Rgb palette is
// derived from the words, which keeps the two forms in step.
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

Preview MakePreview(std::span<const PngPicture> pictures, const ConvertedSet& set, int scale) {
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
  // Small pictures up to 4 times, and even the largest twice: each pixel stays a square.
  out.scale = scale > 0 ? scale : std::clamp(128 / std::max(widest, highest), 2, 4);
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
    const std::vector<std::uint8_t> rgba = k < set.seen.size() ? set.seen[k] : RgbaOf(p);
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
      // Into a set, and the preview's size.
      {"--into", true},   {"--repalette", false}, {"--scale", true},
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
  const bool into = parsed.Has("--into");
  const bool repalette = parsed.Has("--repalette");
  if (repalette && !into) {
    console.Err(msg::OnlyWithOption(kCommand, "--repalette", "--into"));
    return kExitUsage;
  }
  if (into && !repalette) {
    // The script's palette stays; the pictures are mapped onto it.
    for (const char* option : {"--palette", "--keep"}) {
      if (parsed.Has(option)) {
        console.Err(msg::IntoNeedsRepalette(kCommand, option));
        return kExitUsage;
      }
    }
  }
  int scale = 0;
  if (parsed.Has("--scale")) {
    if (!parsed.Has("--preview")) {
      console.Err(msg::OnlyWithOption(kCommand, "--scale", "--preview"));
      return kExitUsage;
    }
    const std::optional<int> value = ParseInt(parsed.Value("--scale"), 1, kMaxPreviewScale);
    if (!value) {
      console.Err(msg::BadOptionValue(kCommand, "--scale", parsed.Value("--scale"), msg::kScaleRange));
      return kExitUsage;
    }
    scale = *value;
  }
  // The outputs: DIR/NAME.EXT per picture with --format (or --into), else the one named output.
  const bool set_form = parsed.Has("--format") || into;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  ImageKind kind = ImageKind::kUnknown;
  if (set_form) {
    const std::string format = parsed.Value("--format", "pck");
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
    // Each output is named by a FileName line.
    for (const std::string& output : outputs) {
      if (auto why = ScriptNameFault(output)) {
        console.Err(msg::OutputNameUnusable(kCommand, output, *why));
        return kExitUsage;
      }
    }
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
  // Standard output carries the script lines, so the preview goes to a file.
  if (parsed.Has("--preview") && parsed.Value("--preview") == kStandardOutput) {
    console.Err(msg::BadOptionValue(kCommand, "--preview", kStandardOutput, msg::kPreviewFile));
    return kExitUsage;
  }
  // No output may be the preview or another output.
  std::vector<std::string> written = outputs;
  if (parsed.Has("--preview")) written.push_back(parsed.Value("--preview"));
  for (std::size_t i = 0; i < written.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (fs.SameFile(written[i], written[j]) || written[i] == written[j]) {
        console.Err(msg::OutputTwice(kCommand, written[i]));
        return kExitUsage;
      }
    }
  }

  // Every file read from here on is an input, whatever led to it.
  InputRecorder reads(fs);
  int status = kExitOk;
  std::optional<QuantizeOptions> options = ParseOptions(parsed, reads, console, status);
  if (!options) return status;
  bool plain = !parsed.Has("--palette") && !parsed.Has("--colors") && !parsed.Has("--keep");

  const std::string script_name = parsed.Value("--into");
  SetScript script;
  std::vector<int> numbers;            // each output's file number
  std::vector<NewFileLine> new_lines;  // the lines the script gets for them
  // The palette the script gets: none when the set keeps its own.
  bool write_palette = repalette;
  if (into) {
    if (auto stop = ReadSetScript(kCommand, script_name, reads, console, script)) return *stop;
    if (!NumberOutputs(script, outputs, fs, numbers, new_lines)) {
      int free = 0;
      for (int k = 0; k < kMaxPatternFiles; ++k) free += script.used[k] || !script.file_names[k].empty() ? 0 : 1;
      console.Err(msg::NoFreeFileNumbers(kCommand, script_name, free, inputs.size()));
      return kExitBadInput;
    }
    // A picture of the set that this run writes anew (a redrawn one) has no colours to keep.
    bool set_has_pictures = false;
    for (const std::string& name : script.file_names) {
      if (!name.empty() && !IsOutput(name, outputs, fs) && fs.OpenRead(name) != nullptr) set_has_pictures = true;
    }
    if (!repalette) {
      if (script.has_palette_line || set_has_pictures) {
        options->given = script.palette;
        plain = false;
      } else {
        // Nothing in the set has colours to keep: the pictures' own palette becomes the set's.
        write_palette = true;
      }
    }
  }

  std::vector<PngPicture> pictures(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (auto stop = LoadPicture(kCommand, inputs[i], reads, console, pictures[i])) return *stop;
    if (kind == ImageKind::kMag && x1 + pictures[i].width > kPageWidth) {
      console.Err(msg::X1TooLarge(kCommand, x1, pictures[i].width));
      return kExitUsage;
    }
  }
  // No output may replace a file read (a picture, the palette source, the script or the MAG
  // it names). A picture the script names that is no input is an earlier conversion: the
  // output of that name replaces it, on its own FileName line.
  for (const std::string& output : written) {
    if (auto refused = OutputIsInput(fs, kCommand, output, reads.opened())) {
      console.Err(*refused);
      return kExitBadInput;
    }
  }
  if (into) {
    if (auto refused = OutputIsInput(fs, kCommand, script_name, inputs)) {
      console.Err(*refused);
      return kExitBadInput;
    }
  }
  const ConvertedSet set =
      ConvertPictures(kCommand, inputs, pictures, *options, plain, parsed.Value("--dither", "none"));

  std::array<Rgb, 16> shown{};
  for (int i = 0; i < 16; ++i) shown[i] = WordRgb(set.words[i]);
  std::vector<SetOutput> files;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SetOutput& file = files.emplace_back();
    file.name = outputs[i];
    // A link planted in the folder is replaced, never written through.
    file.no_follow = set_form;
    switch (kind) {
      case ImageKind::kIg:
        file.bytes = EncodeIg(set.images[i]);
        break;
      case ImageKind::kPck:
        file.bytes = EncodePck(set.images[i]);
        break;
      default:
        file.bytes = EncodeMag(set.images[i], shown, x1);
        break;
    }
    if (file.bytes.empty()) {
      console.Err(msg::EncodeFailed(kCommand, outputs[i]));
      return kExitBadInput;
    }
  }
  if (parsed.Has("--preview")) {
    const Preview preview = MakePreview(pictures, set, scale);
    files.push_back({parsed.Value("--preview"), EncodeRgbPng(preview.width, preview.height, preview.rgb)});
    if (files.back().bytes.empty()) {
      console.Err(msg::PngEncodeFailed(kCommand, files.back().name));
      return kExitBadInput;
    }
  }
  std::vector<std::pair<int, std::string>> changed;
  if (into) {
    if (write_palette) changed = PicturesRecoloured(script, set.words, outputs, reads);
    // The script last, so that it never names an image that is not there.
    files.push_back({script_name, EditedScript(script, new_lines, write_palette ? std::optional(set.words) : std::nullopt)});
  }
  if (set_form && !parsed.Value("-o").empty() && !fs.MakeFolder(parsed.Value("-o"))) {
    console.Err(msg::CantMakeFolder(kCommand, parsed.Value("-o"), fs.LastError()));
    return kExitBadInput;
  }
  if (const int written_status = WriteOutputSet(fs, console, kCommand, files); written_status != kExitOk)
    return written_status;
  for (const std::string& warning : set.warnings) console.Err(warning);
  if (into && write_palette && (repalette || !changed.empty())) console.Err(msg::RepaletteChanges(kCommand, script_name, changed));
  if (!into || write_palette) console.Out(msg::SetPaletLine(set.words));
  if (set_form) {
    for (std::size_t i = 0; i < outputs.size(); ++i)
      console.Out(msg::FileNameLine(into ? numbers[i] : static_cast<int>(i + 1), outputs[i]));
  }
  if (into) {
    const msg::IntoPalette palette = !write_palette           ? msg::IntoPalette::kKept
                                     : script.has_palette_line ? msg::IntoPalette::kReplaced
                                                               : msg::IntoPalette::kAdded;
    console.Out(msg::IntoDone(script_name, new_lines.size(), palette));
  }
  return kExitOk;
}

}  // namespace zrk::tool
