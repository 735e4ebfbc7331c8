// The script is read twice over: once by the compiler's reader, for what the set is, and
// once line by line under the reader's lexical rules, for where each key stands, so that the
// changes land on the lines the compiler applies and nowhere else.
#include "zrktool/commands/set_script.h"

#include <algorithm>
#include <memory>

#include "base/file_names.h"
#include "script/script_keywords.h"
#include "script/script_reader.h"
#include "zrktool/commands/palette_source.h"
#include "zrktool/io/exit_status.h"
#include "zrktool/io/tool_input.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// The script's bytes, already read, under its own name, and every other file from `inner`:
// the compiler's reader reads the script from here, so that it is read once (a pipe gives
// its bytes only once).
class HeldScript final : public FileSystem {
 public:
  HeldScript(FileSystem& inner, const std::string& name, const std::vector<std::uint8_t>& bytes)
      : inner_(inner), name_(name), bytes_(bytes) {}
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    if (name != name_) return inner_.OpenRead(name);
    return std::make_unique<Held>(bytes_);
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& /*name*/) override { return nullptr; }
  bool SameFile(const std::string& a, const std::string& b) override { return inner_.SameFile(a, b); }
  std::string LastError() const override { return inner_.LastError(); }

 private:
  class Held final : public InputFile {
   public:
    explicit Held(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::optional<std::size_t> Read(std::uint8_t* dst, std::size_t n) override {
      const std::size_t count = std::min(n, bytes_.size() - at_);
      std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, dst);
      at_ += count;
      return count;
    }

   private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
  };
  FileSystem& inner_;
  const std::string& name_;
  const std::vector<std::uint8_t>& bytes_;
};

// One line the reader applies: where it lies in the file and its stripped text.
struct AppliedLine {
  std::size_t begin = 0;
  std::size_t end = 0;   // the line feed (and a CR before it) not included
  std::size_t after = 0; // just past the line feed
  std::string text;
};

// The lines that end in a line feed before the end of the input (0x1A or the file's end), as
// the reader strips them: carriage returns, blanks and comments dropped, the text ending at a
// zero byte. Only such lines are ever applied.
std::vector<AppliedLine> AppliedLines(const std::vector<std::uint8_t>& bytes) {
  std::vector<AppliedLine> lines;
  AppliedLine cur;
  bool comment = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t c = bytes[i];
    if (c == 0x1A) break;
    if (c == '\n') {
      cur.end = i;
      while (cur.end > cur.begin && bytes[cur.end - 1] == '\r') --cur.end;
      cur.after = i + 1;
      cur.text = cur.text.substr(0, cur.text.find('\0'));
      if (!cur.text.empty()) lines.push_back(cur);
      cur = AppliedLine{};
      cur.begin = i + 1;
      comment = false;
      continue;
    }
    if (comment || c == '\r' || c == ' ' || c == '\t') continue;
    if (c == ';') {
      comment = true;
      continue;
    }
    cur.text += static_cast<char>(c);
  }
  return lines;
}

// The file number a FileName line names, found by applying it as the compiler does: the
// field it fills no longer holds the mark put into every field.
int FileNumberOf(const std::string& text, FileSystem& fs) {
  ResourceSet scratch;
  InitResourceSet(scratch);
  PatternFile marked;
  marked.FileName.fill('\x01');
  for (PatternFile& file : scratch.PatternFile) file.FileName = marked.FileName;
  BufferConsole quiet;
  if (ApplyScriptLine(scratch, text, fs, quiet) != 0) return 0;
  for (int k = 0; k < kMaxPatternFiles; ++k) {
    if (scratch.PatternFile[k].FileName != marked.FileName) return k + 1;
  }
  return 0;
}

// " = " when a key's line has a blank on both sides of its '=', else "=".
std::string SeparatorOf(const std::vector<std::uint8_t>& bytes, const AppliedLine& line) {
  for (std::size_t i = line.begin; i < line.end; ++i) {
    if (bytes[i] != '=') continue;
    const bool before = i > line.begin && (bytes[i - 1] == ' ' || bytes[i - 1] == '\t');
    const bool after = i + 1 < line.end && (bytes[i + 1] == ' ' || bytes[i + 1] == '\t');
    return before && after ? " = " : "=";
  }
  return "=";
}

std::string PaletteText(const std::array<std::uint16_t, 16>& words) {
  std::string line = msg::SetPaletLine(words);
  line.pop_back();  // the line end is the script's
  return line.substr(line.find('=') + 1);
}

}  // namespace

std::optional<int> ReadSetScript(std::string_view command, const std::string& name, FileSystem& fs,
                                 Console& console, SetScript& out) {
  out = SetScript{};
  const auto too_large = [&](std::span<const std::uint8_t>) {
    return msg::SetScriptTooLarge(command, name, kMaxSetScriptBytes);
  };
  if (auto stop = ReadInput(command, name, kMaxSetScriptBytes, fs, console, out.bytes, too_large)) return stop;
  BufferConsole compiler;
  ResourceSet set;
  InitResourceSet(set);
  HeldScript held(fs, name, out.bytes);
  if (ReadScript(set, name, held, compiler) != 0) {
    console.Err(msg::SetScriptFailed(command, name));
    console.Err(CompilerSaid(compiler));
    return kExitBadInput;
  }
  out.palette = set.Header.SetPalet.Entry;
  for (int k = 0; k < kMaxPatternFiles; ++k) out.file_names[k] = std::string(FileNameText(set.PatternFile[k]));
  for (const PatternPair& pair : set.PatternPair) {
    for (const std::int16_t p : {pair.Pattern1, pair.Pattern2}) {
      if (p >= 0 && p < kMaxPatternFiles) out.used[p] = true;
    }
  }

  const std::vector<AppliedLine> lines = AppliedLines(out.bytes);
  const AppliedLine* last_file = nullptr;
  const AppliedLine* last_palette = nullptr;
  for (const AppliedLine& line : lines) {
    const LineKey key = FindLineKey(line.text);
    if (key.key == nullptr) continue;
    if (key.key->id == KeyId::kFileName) {
      const int k = FileNumberOf(line.text, fs);
      if (k > 0) out.used[k - 1] = true;
      last_file = &line;
    } else if (key.key->id == KeyId::kSetPalet) {
      last_palette = &line;
    }
  }
  // After the last line the reader reads to its line feed (comments included).
  for (std::size_t i = 0; i < out.bytes.size() && out.bytes[i] != 0x1A; ++i) {
    if (out.bytes[i] == '\n') out.insert_at = i + 1;
  }
  if (last_file != nullptr) {
    out.insert_at = last_file->after;
    out.separator = SeparatorOf(out.bytes, *last_file);
  }
  if (last_palette != nullptr) {
    out.has_palette_line = true;
    out.palette_begin = last_palette->begin;
    out.palette_end = last_palette->end;
    if (last_file == nullptr) out.separator = SeparatorOf(out.bytes, *last_palette);
  }
  const auto lf = std::find(out.bytes.begin(), out.bytes.end(), '\n');
  if (lf != out.bytes.begin() && lf != out.bytes.end() && *(lf - 1) == '\r') out.line_end = "\r\n";
  return std::nullopt;
}

std::vector<std::uint8_t> EditedScript(const SetScript& script, const std::vector<NewFileLine>& files,
                                       const std::optional<std::array<std::uint16_t, 16>>& palette) {
  std::string added;
  for (const NewFileLine& file : files) {
    added += "FileName" + std::to_string(file.number) + script.separator + file.name + script.line_end;
  }
  const std::string palette_line = palette ? "SetPalet" + script.separator + PaletteText(*palette) : "";
  if (palette && !script.has_palette_line) added += palette_line + script.line_end;
  // The replaced line and the added ones, in the order they stand in the file.
  struct Change {
    std::size_t begin, end;
    std::string text;
  };
  std::vector<Change> changes = {{script.insert_at, script.insert_at, added}};
  if (palette && script.has_palette_line) {
    const Change replaced = {script.palette_begin, script.palette_end, palette_line};
    changes.insert(script.palette_begin < script.insert_at ? changes.begin() : changes.end(), replaced);
  }
  std::vector<std::uint8_t> out;
  out.reserve(script.bytes.size() + added.size() + palette_line.size());
  std::size_t at = 0;
  for (const Change& c : changes) {
    out.insert(out.end(), script.bytes.begin() + static_cast<std::ptrdiff_t>(at),
               script.bytes.begin() + static_cast<std::ptrdiff_t>(c.begin));
    out.insert(out.end(), c.text.begin(), c.text.end());
    at = c.end;
  }
  out.insert(out.end(), script.bytes.begin() + static_cast<std::ptrdiff_t>(at), script.bytes.end());
  return out;
}

std::optional<std::string> ScriptNameFault(std::string_view name) {
  if (name.empty()) return std::string(msg::kScriptNameEmpty);
  for (const char ch : name) {
    switch (ch) {
      case ' ':
      case '\t':
        return std::string(msg::kScriptNameBlank);
      case ';':
        return std::string(msg::kScriptNameComment);
      case '\n':
      case '\r':
        return std::string(msg::kScriptNameLineEnd);
      case '\x1A':
        return std::string(msg::kScriptNameEndMark);
      case '\0':
        return std::string(msg::kScriptNameZero);
      default:
        break;
    }
  }
  const std::size_t room = PatternFile{}.FileName.size() - 1;
  if (name.size() > room) return msg::ScriptNameTooLong(name.size(), room);
  return std::nullopt;
}

}  // namespace zrk::tool
