// Unpacking: the header is read back into script keys (only those that differ from their
// defaults), every distinct block becomes one image file, the seed search settles which
// positions were drawn, and an in-memory compile of the result checks it.
#include "zrktool/commands/unpack_command.h"

#include <algorithm>
#include <array>

#include "base/file_names.h"
#include "base/header_layout.h"
#include "base/pattern_block.h"
#include "base/utf8.h"
#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "zrktool/io/command_line.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/commands/rebuild_command.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/resource/pattern_pixels.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "unpack";
constexpr std::uint16_t kFourthPlaneSegment = 0xE000;
constexpr int kMaxScriptStem = 27;  // the script name stays within 31 characters

// One pattern block as the characters use it: the file bytes at an offset, at one size.
struct Block {
  std::uint32_t offset = 0;
  int width = 0;
  int height = 0;
  std::string name;  // the image file's name
};

// The bytes of a block; bytes past the end of the file are 0.
std::vector<std::uint8_t> BlockBytes(const ResourceReport& report, const Block& b) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(BlockSize(b.width, b.height)), 0);
  const std::uint64_t start = kHeaderSize + std::uint64_t{b.offset};
  for (std::size_t i = 0; i < out.size() && start + i < report.bytes.size(); ++i) out[i] = report.bytes[start + i];
  return out;
}

// Whether any row of the block has a bit set beyond the width in its last byte; the PCK
// and MAG readers clear those bits, the IG reader keeps them.
bool HasPaddingBits(const std::vector<std::uint8_t>& block, int width, int height) {
  const int used = width % 8;
  if (used == 0 || block.empty()) return false;
  const int row_bytes = BlockRowBytes(width);
  const auto mask = static_cast<std::uint8_t>(0xFF >> used);
  for (int r = 0; r < 3 * height; ++r) {
    if (block[static_cast<std::size_t>(r) * row_bytes + row_bytes - 1] & mask) return true;
  }
  return false;
}

// An IG file whose planes are exactly the block's bytes (the IG planes are laid out as a
// block's), padding bits included.
std::vector<std::uint8_t> IgFileOf(const std::vector<std::uint8_t>& block, int width, int height) {
  IndexedImage blank;
  blank.width = width;
  blank.height = height;
  blank.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  std::vector<std::uint8_t> file = EncodeIg(blank);
  std::copy(block.begin(), block.end(), file.end() - static_cast<std::ptrdiff_t>(block.size()));
  return file;
}

const char* Extension(ImageFormat f) {
  switch (f) {
    case ImageFormat::kIg:
      return ".i_g";
    case ImageFormat::kMag:
      return ".mag";
    case ImageFormat::kPck:
      break;
  }
  return ".pck";
}

// Bytes the script reader drops or stops at, so that no script value can hold them.
bool Writable(std::uint8_t c) {
  return c != 0x00 && c != '\t' && c != '\n' && c != '\r' && c != 0x1A && c != ' ' && c != ';';
}

// The value a "Message=" or "Desiner=" line needs: the field up to its last byte that
// differs from the default, cut before the first byte no script can write.
std::string TextValue(const std::uint8_t* field, std::size_t size, std::uint8_t fill) {
  std::size_t n = size;
  while (n > 0 && field[n - 1] == fill) --n;
  std::size_t m = 0;
  while (m < n && Writable(field[m])) ++m;
  return std::string(reinterpret_cast<const char*>(field), m);
}

// The "Message=" or "Desiner=" line; when the stored text holds bytes no script can write,
// a comment before it shows the stored text, such bytes as '?'.
template <typename Script>
void TextKey(Script& s, const std::string& key, const std::uint8_t* field, std::size_t size, std::uint8_t fill) {
  const std::string value = TextValue(field, size, fill);
  std::size_t n = size;
  while (n > 0 && field[n - 1] == fill) --n;
  if (value.size() < n) {
    std::string stored(reinterpret_cast<const char*>(field), n);
    for (char& c : stored) {
      if (!Writable(static_cast<std::uint8_t>(c)) && c != ' ') c = '?';
    }
    s.TextLine("; " + key + " as stored, which no script can write", "\"" + stored + "\"");
  }
  if (!value.empty()) s.TextLine(key, value);
}

std::string Hex3(std::uint16_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s = "0x";
  if (v > 0xFFF) s += kDigits[(v >> 12) & 15];
  for (int shift = 8; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 15];
  return s;
}

std::string PaletteValue(const Palette& p) {
  std::string s;
  for (std::size_t i = 0; i < p.Entry.size(); ++i) s += (i ? "," : "") + Hex3(p.Entry[i]);
  return s;
}

// The plane exchange (0, 1, 2, or -1 for none) whose table is nearest to `table`: the one
// that gives the most of its six entries, no exchange first among equals. A table that no
// exchange gives is thus rebuilt with the fewest differences.
int ExchangedPlane(const PlaneTable& table) {
  ResourceSet fresh;
  InitResourceSet(fresh);
  int best = -1;
  int best_matches = -1;
  for (int p = -1; p < 3; ++p) {
    PlaneTable want = fresh.Header.PlaneTable;
    if (p >= 0) {
      want.PlaneSegment[p] = kFourthPlaneSegment;
      want.PlaneOffset[p] = 0;
    }
    int matches = 0;
    for (int i = 0; i < 3; ++i) {
      matches += (want.PlaneSegment[i] == table.PlaneSegment[i]) + (want.PlaneOffset[i] == table.PlaneOffset[i]);
    }
    if (matches > best_matches) {
      best = p;
      best_matches = matches;
    }
  }
  return best;
}

// The SetPalet the script gives so that the exchange of plane p rearranges it into `stored`:
// each moved colour goes back to its index with bit p set; the entry it came to is
// overwritten by the exchange, so it keeps the default palette's value.
Palette PaletteBeforeExchange(const Palette& stored, int p) {
  Palette before = stored;
  if (p < 0) return before;
  const int m = 1 << p;
  for (int i = 0; i < 8; ++i) {
    if ((i & m) == 0) continue;
    before.Entry[i] = stored.Entry[i - m + 8];
    before.Entry[i - m + 8] = kDefaultPalette.Entry[i - m + 8];
  }
  return before;
}

// Lines of the script; each is written with the chosen line end.
class ScriptText {
 public:
  explicit ScriptText(bool utf8) : utf8_(utf8) {}
  void Line(const std::string& text) { lines_.push_back(text); }
  // A key whose value is text from the header (CP932), converted for the UTF-8 copy.
  void TextLine(const std::string& key, const std::string& cp932) {
    lines_.push_back(key + " = " + (utf8_ ? Cp932ToUtf8(cp932) : cp932));
  }
  void Key(const std::string& key, long value) { lines_.push_back(key + " = " + std::to_string(value)); }
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    for (const std::string& line : lines_) {
      out.insert(out.end(), line.begin(), line.end());
      if (!utf8_) out.push_back('\r');
      out.push_back('\n');
    }
    return out;
  }

 private:
  bool utf8_;
  std::vector<std::string> lines_;
};

// The defaults of a character record, to leave out what the script need not say.
CharRecord DefaultRecord() {
  ResourceSet fresh;
  InitResourceSet(fresh);
  return fresh.Header.CharRecord[0];
}

// A key as a script line names it: its text up to '=', then " = ", the rest of its text
// (the "FileName" of a pattern key) and the value.
std::string KeyLine(const std::string& prefix, const ScriptKey& key, const std::string& value) {
  const std::size_t eq = key.text.find('=');
  return prefix + std::string(key.text.substr(0, eq)) + " = " +
         (eq == std::string_view::npos ? "" : std::string(key.text.substr(eq + 1))) + value;
}

// The lines of a character's keys, in the key table's order: its patterns when it is in use;
// its position unless it was drawn; its size only beyond CharNo (the probe sizes a character
// in use); every other key only when its field differs from the default, with the value
// that stores the field back.
std::vector<std::string> CharacterLines(int j, const CharRecord& c, bool in_use, bool drawn,
                                        const std::array<int, 2>& use) {
  const CharRecord d = DefaultRecord();
  const std::string k = "Char" + std::to_string(j + 1);
  std::vector<std::string> lines;
  for (const ScriptKey& key : ScriptKeys()) {
    if (key.family != KeyFamily::kCharacter) continue;
    const RecordField* f = FindRecordField(key.field);
    const auto changed = [&] { return f->get(c, 0) != f->get(d, 0); };
    const auto value = [&] { return KeyLine(k, key, std::to_string(ScriptValueFor(key, f->get(c, 0)))); };
    switch (key.id) {
      case KeyId::kPattern1:
        if (in_use) lines.push_back(KeyLine(k, key, std::to_string(use[0] + 1)));
        break;
      case KeyId::kPattern2:
        if (in_use && use[1] != use[0]) lines.push_back(KeyLine(k, key, std::to_string(use[1] + 1)));
        break;
      case KeyId::kDispX:
      case KeyId::kDispY:
        // One beyond CharNo keeps whichever coordinate the script set.
        if (in_use ? !drawn : changed()) lines.push_back(value());
        break;
      case KeyId::kSizeX:
      case KeyId::kSizeY:
        if (!in_use && changed()) lines.push_back(value());
        break;
      case KeyId::kDispMinY:
      case KeyId::kDispMaxY:
      case KeyId::kPt1Time:
      case KeyId::kPt2Time:
      case KeyId::kPer255:
      case KeyId::kAnimeMode:
      case KeyId::kMove1MaskX:
      case KeyId::kMove1MaskY:
      case KeyId::kMove1AddX:
      case KeyId::kMove1AddY:
      case KeyId::kMove1TimeMask:
      case KeyId::kMove1TimeAdd:
      case KeyId::kMove2MaskX:
      case KeyId::kMove2MaskY:
      case KeyId::kMove2AddX:
      case KeyId::kMove2AddY:
      case KeyId::kMove2TimeMask:
      case KeyId::kMove2TimeAdd:
        if (changed()) lines.push_back(value());
        break;
      case KeyId::kCharNo:
      case KeyId::kMessage:
      case KeyId::kDesiner:
      case KeyId::kTime:
      case KeyId::kSetPalet:
      case KeyId::kRetPalet:
      case KeyId::kXChangePlane:
      case KeyId::kFileName:
        break;  // global keys
    }
  }
  return lines;
}

// Everything but the comment header: the keys, the file names and the characters.
void ScriptBody(ScriptText& s, const ResourceReport& report, const std::vector<Block>& blocks,
                const std::array<std::array<int, 2>, kMaxChars>& uses, unsigned drawn) {
  const ResourceHeader& h = report.header;
  ResourceSet fresh;
  InitResourceSet(fresh);
  const ResourceHeader& def = fresh.Header;
  const int plane = ExchangedPlane(h.PlaneTable);

  // The global keys in the key table's order; each is written from the header, as the
  // reader would store it back.
  for (const ScriptKey& key : ScriptKeys()) {
    if (key.family != KeyFamily::kGlobal) continue;
    const std::string name(key.text.substr(0, key.text.find('=')));
    switch (key.id) {
      case KeyId::kCharNo:
        // A count outside 1..4 is written as the nearest the script accepts.
        s.Key(name, ScriptValueFor(key, h.CharNo));
        break;
      case KeyId::kMessage:
      case KeyId::kDesiner: {
        const HeaderField& f = *FindHeaderField(key.field);
        std::vector<std::uint8_t> text(f.count);
        for (int i = 0; i < f.count; ++i) text[i] = static_cast<std::uint8_t>(f.get(h, i));
        TextKey(s, name, text.data(), text.size(), static_cast<std::uint8_t>(f.value));
        break;
      }
      case KeyId::kTime:
        if (h.Time != def.Time) s.Key(name, ScriptValueFor(key, h.Time));
        break;
      case KeyId::kSetPalet: {
        const Palette set_palet = PaletteBeforeExchange(h.SetPalet, plane);
        if (set_palet.Entry != kDefaultPalette.Entry) s.Line(name + " = " + PaletteValue(set_palet));
        break;
      }
      case KeyId::kRetPalet:
        if (h.RetPalet.Entry != kDefaultPalette.Entry) s.Line(name + " = " + PaletteValue(h.RetPalet));
        break;
      case KeyId::kXChangePlane:
        if (plane >= 0) s.Line(name + " = " + "BRG"[plane]);
        break;
      case KeyId::kFileName:
        if (!blocks.empty()) s.Line("");
        for (std::size_t f = 0; f < blocks.size(); ++f) s.Line(name + std::to_string(f + 1) + " = " + blocks[f].name);
        break;
      case KeyId::kPattern1:
      case KeyId::kPattern2:
      case KeyId::kDispX:
      case KeyId::kDispY:
      case KeyId::kSizeX:
      case KeyId::kSizeY:
      case KeyId::kDispMinY:
      case KeyId::kDispMaxY:
      case KeyId::kPt1Time:
      case KeyId::kPt2Time:
      case KeyId::kPer255:
      case KeyId::kAnimeMode:
      case KeyId::kMove1MaskX:
      case KeyId::kMove1MaskY:
      case KeyId::kMove1AddX:
      case KeyId::kMove1AddY:
      case KeyId::kMove1TimeMask:
      case KeyId::kMove1TimeAdd:
      case KeyId::kMove2MaskX:
      case KeyId::kMove2MaskY:
      case KeyId::kMove2AddX:
      case KeyId::kMove2AddY:
      case KeyId::kMove2TimeMask:
      case KeyId::kMove2TimeAdd:
        break;  // character keys
    }
  }

  const int used = std::min<int>(h.CharNo, kMaxChars);
  for (int j = 0; j < kMaxChars; ++j) {
    const CharRecord& c = h.CharRecord[j];
    const bool in_use = j < used;
    const std::string k = "Char" + std::to_string(j + 1);
    const std::vector<std::string> lines = CharacterLines(j, c, in_use, (drawn >> j) & 1, uses[j]);
    if (in_use) {
      s.Line("");
      s.Line("; " + k + ": " + std::to_string(c.SizeX) + " x " + std::to_string(c.SizeY) +
             ((drawn >> j) & 1 ? ", position drawn at random" : ""));
    } else if (!lines.empty()) {
      s.Line("");
      s.Line("; " + k + ": not shown (beyond CharNo), kept as stored");
    }
    for (const std::string& line : lines) s.Line(line);
  }
}

// Compiles the script and images in memory with the seed and compares the output with the
// input.
void CheckRebuild(const ResourceReport& report, const UnpackedFile& script, const std::vector<UnpackedFile>& images,
                  std::uint16_t seed, UnpackResult& result) {
  MemoryFileSystem memory;
  memory.files[script.name] = script.bytes;
  for (const UnpackedFile& image : images) memory.files[image.name] = image.bytes;
  DriverInput input;
  input.args = {script.name};
  input.source_date_epoch = std::to_string(seed);
  BufferConsole console;
  if (RunZrkmake(input, memory, console) != 0) {
    result.rebuild_refused = Cp932ToUtf8(console.out);
    return;
  }
  const ResourceReport rebuilt = InspectResource(memory.files[OutputName(script.name)]);
  result.differences = DiffResources(report, rebuilt);
  result.exact = result.differences.equal;
}

// A name as a comment line shows it: control bytes (a line end would start a script line)
// as \xNN.
std::string CommentText(std::string_view name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// The reading copy's name: the script's with ".utf8.txt" for ".zrc".
std::string ReadingCopyName(const std::string& script) {
  return script.substr(0, script.size() - NameExtension(script).size()) + ".utf8.txt";
}

// Writes every output into the folder (`prefix` ends in '/') or none: all are written in
// full before the first is put in place, so that a full disk leaves nothing behind; only
// a failure between the commits leaves some, and the message lists which. Nothing is
// written over the input, nor without `force` over a file that exists, nor through a link.
std::optional<int> WriteOutputs(FileSystem& fs, const std::string& input, const std::string& prefix,
                                const std::vector<const UnpackedFile*>& outputs, bool force, Console& console) {
  std::vector<std::string> existing;
  for (const UnpackedFile* file : outputs) {
    const std::string path = prefix + file->name;
    if (auto refused = OutputIsInput(fs, kCommand, path, std::span(&input, 1))) {
      console.Err(*refused);
      return kExitBadInput;
    }
    if (!force && fs.OpenRead(path) != nullptr) existing.push_back(path);
  }
  if (!existing.empty()) {
    console.Err(msg::UnpackWouldReplace(existing));
    return kExitBadInput;
  }
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const UnpackedFile* file : outputs) {
    const std::string path = prefix + file->name;
    std::unique_ptr<OutputFile> out = fs.CreateNoFollow(path, force);
    if (out == nullptr || !out->Write(file->bytes)) {
      console.Err(msg::CantWrite(kCommand, path, fs.LastError()));
      return kExitBadInput;
    }
    files.push_back(std::move(out));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i]->Commit()) continue;
    const std::string reason = fs.LastError();
    std::vector<std::string> written;
    std::vector<std::string> unwritten;
    for (std::size_t k = 0; k < outputs.size(); ++k) (k < i ? written : unwritten).push_back(prefix + outputs[k]->name);
    console.Err(msg::UnpackPartlyWritten(prefix + outputs[i]->name, reason, written, unwritten));
    return kExitBadInput;
  }
  return std::nullopt;
}

}  // namespace

std::string UnpackScriptName(const std::string& source_name) {
  // A name that is well-formed UTF-8 is read as UTF-8, whose characters hold no '/' or '\\'
  // byte; any other as the compiler reads names, CP932.
  const auto is_utf8 = [](std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t n = Utf8SequenceLength(s.substr(i));
      if (n == 0) return false;
      i += n;
    }
    return true;
  };
  const bool utf8 = is_utf8(source_name);
  const std::size_t slash = source_name.find_last_of("/\\");
  const std::string_view base = utf8 ? std::string_view(source_name).substr(slash == std::string::npos ? 0 : slash + 1)
                                     : BaseName(source_name);
  std::string_view stem = base.substr(0, base.size() - NameExtension(base).size());
  // The cut falls between characters whether the name is read as CP932 or, when it is
  // UTF-8, as UTF-8.
  std::size_t cut = 0;
  for (std::size_t i = 0; i <= stem.size() && i <= kMaxScriptStem;) {
    bool boundary = true;
    if (utf8) {
      std::size_t j = 0;
      while (j < i) j += Utf8SequenceLength(stem.substr(j));
      boundary = j == i;
    }
    if (boundary) cut = i;
    if (i == stem.size()) break;
    i += Cp932CharLength(stem.substr(i));
  }
  stem = stem.substr(0, cut);
  return (stem.empty() ? std::string("unpacked") : std::string(stem)) + ".zrc";
}

UnpackResult Unpack(const ResourceReport& report, const std::string& source_name, const UnpackOptions& options) {
  UnpackResult result;
  const ResourceHeader& h = report.header;
  const int used = report.used_chars;

  // Each distinct block in the order the characters first use it, which is the order the
  // compiler lays them out in.
  std::vector<Block> blocks;
  std::array<std::array<int, 2>, kMaxChars> uses{};
  for (int j = 0; j < used; ++j) {
    const CharRecord& c = h.CharRecord[j];
    for (int p = 0; p < 2; ++p) {
      const std::uint32_t offset = PatternOffset(c, p + 1);
      auto it = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) {
        return b.offset == offset && b.width == c.SizeX && b.height == c.SizeY;
      });
      if (it == blocks.end()) {
        blocks.push_back({offset, c.SizeX, c.SizeY, "c" + std::to_string(j + 1) + "p" + std::to_string(p + 1)});
        it = blocks.end() - 1;
      }
      uses[j][p] = static_cast<int>(it - blocks.begin());
    }
  }

  const std::array<Rgb, 16> palette = PaletteRgb(h.SetPalet);
  for (Block& b : blocks) {
    const std::vector<std::uint8_t> bytes = BlockBytes(report, b);
    ImageFormat format = options.format;
    if (format != ImageFormat::kIg && HasPaddingBits(bytes, b.width, b.height)) {
      result.notes.push_back(msg::UnpackPaddingNote(b.name + Extension(format), b.name + Extension(ImageFormat::kIg), b.width));
      format = ImageFormat::kIg;
    }
    const IndexedImage image = BlockPixels(bytes, b.width, b.height);
    std::vector<std::uint8_t> file;
    if (format == ImageFormat::kPck) file = EncodePck(image);
    if (format == ImageFormat::kMag) file = EncodeMag(image, palette, 0);
    if (file.empty()) {
      // The IG file can hold any block, an empty one included.
      format = ImageFormat::kIg;
      file = IgFileOf(bytes, b.width, b.height);
    }
    b.name += Extension(format);
    result.images.push_back({b.name, std::move(file)});
  }

  const unsigned drawable = DrawableCharacters(h);
  // Without characters nothing is drawn, and every seed gives the same file.
  if (used == 0) {
    result.seed = SeedMatch{};
  } else {
    const SeedSearch search = FindSeed(h, drawable, options.seeds);
    result.seed = search.match;
    result.seed_search_stopped = search.stopped;
  }
  const unsigned drawn = result.seed ? result.seed->drawn : 0;
  const std::uint16_t seed = result.seed ? result.seed->seed : 0;
  if (!result.seed) {
    for (int j = 0; j < used; ++j) {
      for (const char* field : {"VelocityX", "VelocityY", "Speed", "MoveTimer"}) {
        result.seeded.push_back("Char" + std::to_string(j + 1) + " " + field);
      }
    }
  }

  result.script.name = UnpackScriptName(source_name);
  const auto build = [&](bool utf8) {
    ScriptText s(utf8);
    if (utf8) s.Line(msg::UnpackUtf8Comment(CommentText(result.script.name)));
    s.Line(msg::UnpackScriptComment(CommentText(source_name), report.bytes.size()));
    if (result.seed) {
      s.Line(msg::UnpackRebuildComment(seed, CommentText(result.script.name)));
    } else {
      s.Line(msg::UnpackNoSeedComment());
    }
    ScriptBody(s, report, blocks, uses, drawn);
    return s.Bytes();
  };
  result.script.bytes = build(false);
  CheckRebuild(report, result.script, result.images, seed, result);
  if (options.utf8) {
    // Beside the script, under a name that no one takes for it.
    result.reading_copy = UnpackedFile{ReadingCopyName(result.script.name), build(true)};
  }
  return result;
}

int RunUnpack(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"-o", true}, {"--format", true}, {"--utf8", false}, {"--force", false}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 1, msg::kOneResourceFile, msg::kFolderExample}, args,
                               msg::UnpackHelp(), parsed, console)) {
    return *stop;
  }
  UnpackOptions options;
  const std::string format = parsed.Value("--format", "pck");
  if (format == "i_g") {
    options.format = ImageFormat::kIg;
  } else if (format == "mag") {
    options.format = ImageFormat::kMag;
  } else if (format != "pck") {
    console.Err(msg::BadOptionValue(kCommand, "--format", format, msg::kFormats));
    return kExitUsage;
  }
  options.utf8 = parsed.Has("--utf8");
  const std::string folder = parsed.Value("-o");
  if (folder.empty()) {
    console.Err(msg::MissingOutput(kCommand, msg::kFolderExample));
    return kExitUsage;
  }

  const std::string& name = parsed.positional[0];
  ResourceReport report;
  if (auto error = LoadResourceReport(kCommand, fs, name, report)) {
    console.Err(*error);
    return kExitBadInput;
  }
  const UnpackResult result = Unpack(report, name, options);

  if (!fs.MakeFolder(folder)) {
    // A file in the way says more than the system's "File exists".
    if (fs.OpenRead(folder) != nullptr) {
      console.Err(msg::NotAFolder(kCommand, folder));
    } else {
      console.Err(msg::CantMakeFolder(kCommand, folder, fs.LastError()));
    }
    return kExitBadInput;
  }
  const std::string prefix = folder.back() == '/' ? folder : folder + '/';
  std::vector<const UnpackedFile*> outputs = {&result.script};
  if (result.reading_copy) outputs.push_back(&*result.reading_copy);
  for (const UnpackedFile& image : result.images) outputs.push_back(&image);
  if (auto status = WriteOutputs(fs, name, prefix, outputs, parsed.Has("--force"), console)) return *status;

  std::vector<std::string> image_names;
  for (const UnpackedFile& image : result.images) image_names.push_back(image.name);
  console.Out(msg::UnpackWrote(prefix + result.script.name, result.reading_copy ? result.reading_copy->name : "",
                               image_names));
  for (const std::string& note : result.notes) console.Out(note);
  if (report.used_chars == 0) {
    // Nothing is drawn: there is no seed to report.
  } else if (result.seed) {
    console.Out(msg::UnpackSeedFound(result.seed->seed, result.seed->drawn));
  } else {
    if (result.seed_search_stopped) console.Out(msg::UnpackSearchStopped(kSeedSearchDraws));
    console.Out(msg::UnpackNoSeed(result.seeded));
  }
  if (!result.rebuild_refused.empty()) {
    console.Out(msg::UnpackRefused(result.rebuild_refused));
  } else if (result.exact) {
    const std::uint16_t seed = result.seed ? result.seed->seed : 0;
    console.Out(msg::UnpackExact(RebuildCommands(folder, result.script.name, seed), seed));
  } else {
    console.Out(msg::UnpackInexact());
    console.Out(DiffText("stored", "rebuilt", result.differences));
  }
  return kExitOk;
}

}  // namespace zrk::tool
