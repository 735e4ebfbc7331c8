// The files, the placement and the pattern area of the script check, and the compile's own
// messages placed at the lines they are about.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/file_names.h"
#include "base/header_layout.h"
#include "base/message_catalogue.h"
#include "base/messages.h"
#include "base/pattern_block.h"
#include "base/random_source.h"
#include "check/pattern_probe.h"
#include "check/placement.h"
#include "image/mag_header.h"
#include "zrktool/commands/script_check_parts.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool::check {

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 400;
constexpr std::uint32_t kSeeds = 0x10000;
// A failing seed costs every attempt the placement makes; the replay stops after this many.
constexpr std::uint32_t kMaxFailingSeeds = 2048;

// The folder part of a path, "" when it has none.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

unsigned char Lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Whether `a` and `b` differ by case only, or by one edit or one swap of neighbours.
bool NearName(std::string_view a, std::string_view b) {
  auto eq = [](char x, char y) {
    return Lower(static_cast<unsigned char>(x)) == Lower(static_cast<unsigned char>(y));
  };
  if (a.size() == b.size()) {
    std::vector<std::size_t> diff;
    for (std::size_t i = 0; i < a.size() && diff.size() < 3; ++i) {
      if (!eq(a[i], b[i])) diff.push_back(i);
    }
    if (diff.size() <= 1) return true;
    return diff.size() == 2 && diff[1] == diff[0] + 1 && eq(a[diff[0]], b[diff[1]]) &&
           eq(a[diff[1]], b[diff[0]]);
  }
  const std::string_view& longer = a.size() > b.size() ? a : b;
  const std::string_view& shorter = a.size() > b.size() ? b : a;
  if (longer.size() != shorter.size() + 1) return false;
  std::size_t i = 0;
  while (i < shorter.size() && eq(longer[i], shorter[i])) ++i;
  for (std::size_t j = i; j < shorter.size(); ++j) {
    if (!eq(longer[j + 1], shorter[j])) return false;
  }
  return true;
}

const KeptLine* FileLine(Context& c, int file) { return c.LineOf(KeyId::kFileName, 0, file + 1); }

// Whether the pixel data of the MAG file held in `bytes` hold a colour number 8..15, which
// the three planes of a pattern block cannot keep.
bool MagUsesHighColours(const FileBytes& bytes) {
  MagHeader header;
  const std::uint64_t at = FindMagHeader(bytes.From(0), header);
  const std::uint64_t start = static_cast<std::uint32_t>(at + header.PixelOffset);
  const std::uint64_t end = start + header.PixelSize;
  for (std::uint64_t i = start; i < end;) {
    const std::span<const std::uint8_t> piece = bytes.From(i);
    if (piece.empty()) return false;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), end - i));
    for (std::size_t k = 0; k < n; ++k) {
      if (piece[k] & 0x88) return true;
    }
    i += n;
  }
  return false;
}

}  // namespace

std::string NearFileName(Context& c, const std::string& name) {
  const std::string folder = FolderOf(name);
  const std::string base = name.substr(folder.size());
  for (const std::string& entry : c.fs.ListFolder(folder.empty() ? "." : folder)) {
    if (entry != base && NearName(entry, base)) return folder + entry;
  }
  return "";
}

void LookForImage(Context& c, const KeptLine& l, std::string_view name) {
  const std::string folder = FolderOf(c.script);
  if (folder.empty() || name.empty() || name.front() == '/' || name.front() == '\\' ||
      (name.size() > 1 && name[1] == ':')) {
    return;
  }
  const std::string here(name);
  const std::string beside = folder + here;
  const bool in_current = c.Exists(here);
  const bool next_to_script = c.Exists(beside);
  if (!in_current && next_to_script) {
    c.AddLine(&l, Severity::kWarning, "image-beside-script", msg::CheckImageBesideScript(here, beside), "",
              msg::CheckFixImageBesideScript(folder));
  } else if (in_current && !next_to_script) {
    c.AddLine(&l, Severity::kWarning, "image-not-beside-script", msg::CheckImageNotBesideScript(here), "",
              msg::kCheckFixImageNotBesideScript);
  }
}

void FilePitfalls(Context& c, const ResourceSet& applied, const ResourceSet& built) {
  std::set<int> used;
  for (int j = 0; j < std::min<int>(applied.Header.CharNo, kMaxChars); ++j) {
    used.insert(applied.PatternPair[j].Pattern1);
    used.insert(applied.PatternPair[j].Pattern2 < 0 ? applied.PatternPair[j].Pattern1
                                                    : applied.PatternPair[j].Pattern2);
  }
  for (int f = 0; f < kMaxPatternFiles; ++f) {
    const KeptLine* line = FileLine(c, f);
    const std::string_view name = FileNameText(applied.PatternFile[f]);
    if (!line || name.empty()) continue;
    LookForImage(c, *line, name);
    // Without a CharNo the compile refuses the script, and every file would look unused.
    const bool char_no_given = applied.Header.CharNo >= 1 && applied.Header.CharNo <= kMaxChars;
    if (char_no_given && !used.count(f)) {
      // One that only lines past a 0x1A use is told with the mark.
      if (c.used_after_mark.count(f)) {
        c.only_after_mark.emplace_back(f + 1, std::string(name));
        continue;
      }
      c.AddLine(line, Severity::kWarning, "unused-file", msg::CheckUnusedFile(f + 1, name), "",
                msg::kCheckFixUnusedFile);
    }
  }
  for (int f = 0; f < kMaxPatternFiles; ++f) {
    const KeptLine* line = FileLine(c, f);
    const std::string name(FileNameText(built.PatternFile[f]));
    if (!line || !used.count(f) || !built.PatternBytes[f] || ImageKindOf(name) != ImageKind::kMag) continue;
    if (!MagUsesHighColours(*built.PatternBytes[f])) continue;
    c.AddLine(line, Severity::kWarning, "high-colours", msg::CheckHighColours(f + 1, name), "",
              msg::kCheckFixHighColours);
  }
}

void PatternAreaPitfalls(Context& c, const ResourceSet& applied, const ResourceSet& built) {
  for (int j = 0; j < std::min<int>(built.Header.CharNo, kMaxChars); ++j) {
    const CharRecord& given = applied.Header.CharRecord[j];
    const CharRecord& made = built.Header.CharRecord[j];
    for (const auto& [id, script_value, probed] : {std::tuple{KeyId::kSizeX, given.SizeX, made.SizeX},
                                                   std::tuple{KeyId::kSizeY, given.SizeY, made.SizeY}}) {
      // The value is the one the set holds, so the line is the one that gave it.
      const KeptLine* line = c.LineOf(id, j + 1, 0, true);
      if (!line || script_value == probed) continue;
      c.AddLine(line, Severity::kWarning, "size-replaced",
                msg::CheckSizeReplaced(j + 1, KeyName(KeyOf(id)), script_value, probed), "",
                msg::kCheckFixSizeReplaced);
    }
  }
  for (const ExtraBlock& extra : built.ExtraBlocks) {
    const PatternFile& f = built.PatternFile[extra.File];
    const std::string m =
        msg::CheckFileTwoSizes(extra.File + 1, FileNameText(f), f.Width, f.Height, extra.Width, extra.Height);
    c.AddLine(FileLine(c, extra.File), Severity::kWarning, "file-two-sizes", m, "",
              msg::kCheckFixFileTwoSizes);
  }
}

namespace {

// For how many of the seeds the drawn placement of `probed` (the set as the probe left it)
// fails, how many seeds were tried, and the character it fails for most often.
struct SeedReplay {
  std::uint32_t failed = 0;
  std::uint32_t tried = 0;
  int worst = 0;
};

SeedReplay FailingSeeds(const ResourceSet& probed) {
  std::uint32_t failed = 0;
  std::uint32_t seed = 0;
  std::map<int, std::uint32_t> by_char;
  ResourceSet s;
  for (; seed < kSeeds && failed < kMaxFailingSeeds; ++seed) {
    s.Header = probed.Header;
    RecordingConsole quiet;
    CRandom random(seed);
    if (CheckPlacement(s, random, quiet) == 0) continue;
    ++failed;
    for (const std::string& p : quiet.printed) {
      const std::optional<MessageMatch> m = MatchMessage(p);
      if (m && m->entry->code == std::string_view("no-free-position"))
        ++by_char[std::atoi(m->args[0].c_str())];
    }
  }
  int worst = 0;
  for (const auto& [ch, n] : by_char) {
    if (worst == 0 || n > by_char[worst]) worst = ch;
  }
  return {failed, seed, worst};
}

}  // namespace

void PlacementPitfalls(Context& c, const ResourceSet& applied, const ResourceSet& built, bool built_ok) {
  const int count = std::min<int>(applied.Header.CharNo, kMaxChars);
  bool drawn = false;
  for (int j = 0; j < count; ++j) {
    const CharRecord& given = applied.Header.CharRecord[j];
    const CharRecord& made = built.Header.CharRecord[j];
    if (given.DispX < 0) {
      drawn = true;
      // A DispX line that was refused is told at that line; the note would contradict it.
      if (c.LineOf(KeyId::kDispX, j + 1)) continue;
      c.AddLine(c.LineOf(KeyId::kPattern1, j + 1), Severity::kNote, "random-position",
                msg::CheckRandomPosition(j + 1), "", msg::kCheckFixRandomPosition);
      continue;
    }
    if (!built_ok) continue;
    for (const bool right : {true, false}) {
      const int at = right ? made.DispX : made.DispY;
      const int size = right ? made.SizeX : made.SizeY;
      const int screen = right ? kScreenWidth : kScreenHeight;
      if (at + size <= screen) continue;
      c.AddLine(c.LineOf(right ? KeyId::kDispX : KeyId::kDispY, j + 1, 0, true), Severity::kWarning,
                "off-screen", msg::CheckPastEdge(j + 1, at + size - screen, right, at, size, screen), "",
                msg::CheckFixPastEdge(right, screen - size));
    }
  }
  if (!drawn) return;
  // The placement as the probe leaves it, replayed for every seed the clock can give.
  ResourceSet probed = applied;
  probed.HeldFiles = built.HeldFiles;
  RecordingConsole quiet;
  if (ProbePatternFiles(probed, c.fs, quiet) != 0) return;
  const SeedReplay replay = FailingSeeds(probed);
  // A placement that fails for every seed tried is the compile's error, told already.
  if (replay.failed == 0 || replay.failed == replay.tried) return;
  c.AddLine(replay.worst > 0 ? c.LineOf(KeyId::kPattern1, replay.worst) : nullptr, Severity::kWarning,
            "seeds-fail", msg::CheckSeedsFail(replay.worst, replay.failed, replay.tried, kSeeds), "",
            msg::kCheckFixSeedsFail);
}

namespace {

// Character j + 1 (named `char_no`) overlaps: with which character, and where.
std::string OverlapMessage(const std::string& char_no, int j, const ResourceSet& set) {
  if (j < 0 || j >= kMaxChars) return msg::CheckCharsOverlap(char_no);
  const CharRecord& a = set.Header.CharRecord[j];
  for (int k = 0; k < std::min<int>(set.Header.CharNo, kMaxChars); ++k) {
    const CharRecord& b = set.Header.CharRecord[k];
    if (k == j) continue;
    const int x0 = std::max(a.DispX, b.DispX), x1 = std::min(a.DispX + a.SizeX + 7, b.DispX + b.SizeX + 7);
    const int y0 = std::max(a.DispY, b.DispY), y1 = std::min(a.DispY + a.SizeY, b.DispY + b.SizeY);
    if (x0 < x1 && y0 < y1) return msg::CheckCharsOverlapIn(char_no, k + 1, x0, x1 - 1, y0, y1 - 1);
  }
  return msg::CheckCharsOverlap(char_no);
}

// The pattern area's bytes, file by file.
std::string PatternAreaMessage(const ResourceSet& set) {
  std::map<int, std::int32_t> share;
  std::int32_t total = 0;
  for (int f = 0; f < kMaxPatternFiles; ++f) {
    const PatternFile& p = set.PatternFile[f];
    if (p.DataOffset >= 0) share[f] += BlockSize(p.Width, p.Height);
  }
  for (const ExtraBlock& x : set.ExtraBlocks) share[x.File] += BlockSize(x.Width, x.Height);
  std::vector<std::pair<std::string, std::int32_t>> shares;
  for (const auto& [f, bytes_of] : share) {
    total += bytes_of;
    shares.emplace_back(FileNameText(set.PatternFile[f]), bytes_of);
  }
  return msg::CheckPatternAreaTooLarge(total, kPatternAreaLimit, shares);
}

}  // namespace

// Turns what the phases after the reader printed into diagnostics placed at the lines they
// are about.
void ExplainPrinted(Context& c, const std::vector<std::string>& printed, const ResourceSet& set) {
  for (const std::string& bytes : printed) {
    std::optional<MessageMatch> m = MatchMessage(bytes);
    if (!m) {
      c.Add(nullptr, 0, 0, Severity::kError, "message", msg::kCheckUnknownMessage, bytes, "", true);
      continue;
    }
    const MessageEntry& e = *m->entry;
    const std::string code(e.code);
    const Severity s = e.severity == MessageSeverity::kWarning ? Severity::kWarning : Severity::kError;
    auto number = [&](std::size_t i) { return i < m->args.size() ? std::atoi(m->args[i].c_str()) : 0; };
    const KeptLine* line = nullptr;
    std::string message = msg::CheckMeaning(e.english);
    std::string fix = msg::CheckMeaning(e.todo);
    if (code == "bad-extension" || code == "file-name-failed") {
      line = c.LineOf(KeyId::kFileName, 0, number(0));
      message = msg::CheckOfFile(m->args[0], m->args[1], message);
    } else if (code == "error-cant-open" || code == "cant-open") {
      const std::string& name = m->args[0];
      for (int f = 0; f < kMaxPatternFiles && !line; ++f) {
        if (FileNameText(set.PatternFile[f]) == name) line = FileLine(c, f);
      }
      if (!line) line = c.LineOf(KeyId::kSetPalet);
      message = msg::CheckCantOpenImage(name);
      const std::string near = NearFileName(c, name);
      if (!near.empty()) {
        message = msg::CheckDidYouMean(message, near);
        fix = msg::CheckFixWrite(near);
      }
    } else if (code == "pattern1-not-set" || code == "no-free-position" || code == "band-too-narrow") {
      const int ch = number(0);
      if (code == "band-too-narrow") {
        line = c.LineOf(KeyId::kDispMaxY, ch);
        if (!line) line = c.LineOf(KeyId::kDispMinY, ch);
      }
      if (!line) line = c.LineOf(KeyId::kPattern1, ch);
      if (!line) line = c.LineOf(KeyId::kCharNo);
      message = msg::CheckOfChar(m->args[0], message);
      if (code == "band-too-narrow" && ch >= 1 && ch <= kMaxChars) {
        const CharRecord& r = set.Header.CharRecord[ch - 1];
        message = msg::CheckBandTooNarrow(message, r.DispMinY, r.DispMaxY, r.SizeY, r.SizeY + 16);
      }
    } else if (code == "file-name-not-set") {
      for (int ch = 1; ch <= kMaxChars && !line; ++ch) {
        const KeptLine* a = c.LineOf(KeyId::kPattern1, ch, 0);
        const KeptLine* b = c.LineOf(KeyId::kPattern2, ch, 0);
        const PatternPair& p = set.PatternPair[ch - 1];
        if (a && p.Pattern1 == number(0) - 1) line = a;
        if (b && p.Pattern2 == number(0) - 1 && (!line || b->number > line->number)) line = b;
      }
      message = msg::CheckFileNameNotSet(m->args[0]);
    } else if (code == "size-x-differs" || code == "size-y-differs") {
      line = c.LineOf(KeyId::kPattern2, number(0));
      message = msg::CheckOfChar(m->args[0], message);
    } else if (code == "disp-y-out-of-range") {
      line = c.LineOf(KeyId::kDispY, number(0));
      if (!line) line = c.LineOf(KeyId::kDispX, number(0));
      message = msg::CheckOfChar(m->args[0], message);
    } else if (code == "chars-overlap") {
      const int j = number(0) - 1;
      line = c.LineOf(KeyId::kDispX, j + 1);
      message = OverlapMessage(m->args[0], j, set);
    } else if (code == "time-too-small") {
      line = c.LineOf(KeyId::kTime);
    } else if (code == "char-no-missing") {
      line = c.LineOf(KeyId::kCharNo);
    } else if (code == "pattern-area-too-large") {
      message = PatternAreaMessage(set);
    } else if (!m->args.empty() && (code == "image-too-large" || code == "image-empty")) {
      message = msg::CheckAboutSize(message, m->args[0], m->args[1]);
    } else if (!m->args.empty()) {
      message = msg::CheckAbout(message, m->args.front());
    }
    c.AddLine(line, s, code, message, bytes, fix, true);
  }
}

}  // namespace zrk::tool::check
