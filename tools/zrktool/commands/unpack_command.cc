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
#include "image/block_image.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "script/script_writer.h"
#include "zrktool/io/command_line.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/commands/rebuild_command.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/resource/pattern_pixels.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "unpack";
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

const char* Extension(ImageFormat f) {
  switch (f) {
    case ImageFormat::kIg:
      return ".i_g";
    case ImageFormat::kMag:
      return ".mag";
    case ImageFormat::kPck:
    case ImageFormat::kUnknown:
      break;
  }
  return ".pck";
}

// The script's bytes: the comment lines as they stand, then the body's lines; each line
// ends in CR LF, or for the UTF-8 copy in LF with the body's text from the header (CP932)
// converted.
std::vector<std::uint8_t> ScriptBytes(const std::vector<std::string>& comments, const std::vector<std::string>& body,
                                      bool utf8) {
  std::vector<std::uint8_t> out;
  const auto put = [&](const std::string& line) {
    out.insert(out.end(), line.begin(), line.end());
    if (!utf8) out.push_back('\r');
    out.push_back('\n');
  };
  for (const std::string& line : comments) put(line);
  for (const std::string& line : body) put(utf8 ? Cp932ToUtf8(line) : line);
  return out;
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
    BlockImageFile file = EncodeBlock(format, bytes, b.width, b.height, palette);
    b.name += Extension(file.kind);
    result.images.push_back({b.name, std::move(file.bytes)});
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
  ScriptPlan plan;
  for (const Block& b : blocks) plan.file_names.push_back(b.name);
  plan.uses = uses;
  plan.drawn = drawn;
  const std::vector<std::string> body = ScriptLines(h, plan);
  const auto build = [&](bool utf8) {
    std::vector<std::string> lines;
    if (utf8) lines.push_back(msg::UnpackUtf8Comment(CommentText(result.script.name)));
    lines.push_back(msg::UnpackScriptComment(CommentText(source_name), report.bytes.size()));
    if (result.seed) {
      lines.push_back(msg::UnpackRebuildComment(seed, CommentText(result.script.name)));
    } else {
      lines.push_back(msg::UnpackNoSeedComment());
    }
    return ScriptBytes(lines, body, utf8);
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
