// The catalogue of the compiler's messages and the matching of printed bytes against the
// shapes the message functions give.
#include "base/message_catalogue.h"

#include <array>

#include "base/messages.h"

namespace zrk {

namespace {

using S = MessageSeverity;
// Passed to the message functions where a text is expected, so that a function itself prints the
// placeholder at the place its wording gives the argument; Split finds it there. The shapes thus
// follow the wording of the messages without a second copy of it. The lambdas of the table read kT
// when they are called, not when the table is built.
const std::string kT(kTextHole);
// This placeholder has to come out of a message function just as std::to_string(kNumberHole)
// spells it; padding or another base would hide it from Split. A message with two numbers gets the
// same one twice, and the holes are told apart by their order alone.
constexpr int kN = kNumberHole;

// clang-format off
const std::array<MessageEntry, 39> kCatalogue = {{
  {"banner", "Banner", S::kInfo, [] { return msg::Banner(); },
   "The program's name and version, printed first on every run.", "Nothing."},
  {"usage", "Usage", S::kError, [] { return msg::Usage(); },
   "The command line must name exactly one script.", "Run zrkmake with one script file name, e.g. zrkmake demo.zrc."},
  {"bad-source-date-epoch", "BadSourceDateEpoch", S::kError, [] { return msg::BadSourceDateEpoch(); },
   "SOURCE_DATE_EPOCH is set but is not a non-negative decimal integer.",
   "Set SOURCE_DATE_EPOCH to a number of seconds, e.g. 1700000000, or unset it."},
  {"pattern-area-too-large", "PatternAreaTooLarge", S::kError, [] { return msg::PatternAreaTooLarge(); },
   "The pattern blocks of all characters together need more than 32768 bytes.",
   "Use smaller images, fewer files, or the same size for every character that shares a file."},
  {"complete", "Compleate", S::kInfo, [] { return msg::Compleate(); },
   "The resource file was written.", "Nothing."},
  {"script-cant-open", "ScriptCantOpen", S::kError, [] { return msg::ScriptCantOpen(kT); },
   "The script file could not be opened.", "Check the script's name and that it can be read."},
  {"syntax-error", "SyntaxError", S::kError, [] { return msg::SyntaxError(kT, kN); },
   "The line is no key the script knows, or its value cannot be read.",
   "Check the key's spelling (Char1Speed, Designer... are not keys) and the value's form."},
  {"value-error", "ValueError", S::kError, [] { return msg::ValueError(kT, kN); },
   "The line's number is outside the range its key accepts.", "Give a value inside the key's range."},
  {"line-too-long", "LineTooLong", S::kError, [] { return msg::LineTooLong(kT, kN); },
   "The line has more than 255 characters once blanks and comments are removed.", "Shorten the line."},
  {"palette-count", "PaletteCount", S::kError, [] { return msg::PaletteCount(); },
   "A palette needs sixteen hexadecimal numbers separated by commas.",
   "Give all sixteen entries, or the name of a MAG file whose name does not begin with 0-9 or a-f."},
  {"cant-open", "CantOpen", S::kError, [] { return msg::CantOpen(kT); },
   "A file could not be opened. Names are looked up from the current folder, not the script's.",
   "Check the name, and run zrkmake from the folder the names are relative to."},
  {"ig-header-bad", "IgHeaderBad", S::kError, [] { return msg::IgHeaderBad(); },
   "The IG image's header is not one the compiler reads.", "Save the image again with all colours."},
  {"not-mag", "NotMag", S::kError, [] { return msg::NotMag(); },
   "The file named as a MAG image is not a MAG file.", "Convert the image to MAG or name the right file."},
  {"mag-256-colours", "Mag256Colours", S::kError, [] { return msg::Mag256Colours(); },
   "The MAG image has 256 colours; only 16-colour images are supported.", "Reduce the image to 16 colours."},
  {"error-file-name", "ErrorFileName", S::kError, [] { return msg::ErrorFileName(kT); },
   "The image file named here could not be converted.", "See the message before it."},
  {"perhaps-few-files", "PerhapsFewFiles", S::kError, [] { return msg::PerhapsFewFiles(); },
   "Printed after a MAG file that could not be opened: a file may be missing.",
   "Check that every image the script names exists."},
  {"cant-read", "CantRead", S::kError, [] { return msg::CantRead(kT); },
   "A file was opened but could not be read to its end.", "Check the file; it may be damaged or cut short."},
  {"out-of-memory", "OutOfMemory", S::kError, [] { return msg::OutOfMemory(); },
   "There was not enough memory.", "Use smaller images or free memory."},
  {"image-too-large", "ImageTooLarge", S::kError, [] { return msg::ImageTooLarge(kN, kN); },
   "The image is larger than 255 x 255 pixels.", "Crop or scale the image to at most 255 x 255."},
  {"image-empty", "ImageEmpty", S::kError, [] { return msg::ImageEmpty(kN, kN); },
   "The image has no pixels.", "Use an image of at least 1 x 1 pixels."},
  {"error-cant-read", "ErrorCantRead", S::kError, [] { return msg::ErrorCantRead(kT); },
   "A file was opened but could not be read.", "Check the file; it may be damaged or cut short."},
  {"bad-extension", "BadExtension", S::kError, [] { return msg::BadExtension(kN, kT); },
   "A pattern file's name must end in .i_g, .pck or .mag.", "Rename the file or convert it."},
  {"error-cant-open", "ErrorCantOpen", S::kError, [] { return msg::ErrorCantOpen(kT); },
   "A pattern file could not be opened. Names are looked up from the current folder, not the script's.",
   "Check the name, and run zrkmake from the folder the names are relative to."},
  {"file-name-failed", "FileNameFailed", S::kError, [] { return msg::FileNameFailed(kN, kT); },
   "The pattern file of this FileName line could not be read as an image.", "See the message before it."},
  {"pattern1-not-set", "Pattern1NotSet", S::kError, [] { return msg::Pattern1NotSet(kN); },
   "The character has no Pattern1.", "Add a CharnPattern1=FileNamek line for it."},
  {"file-name-not-set", "FileNameNotSet", S::kError, [] { return msg::FileNameNotSet(kN); },
   "A character's pattern names a file number that has no FileName line.",
   "Add the FileNamek=name line, or use a file number that has one."},
  {"size-x-differs", "SizeXDiffers", S::kWarning, [] { return msg::SizeXDiffers(kN); },
   "The character's two patterns differ in width; the smaller is widened to the larger.",
   "Give both patterns the same width."},
  {"size-y-differs", "SizeYDiffers", S::kWarning, [] { return msg::SizeYDiffers(kN); },
   "The character's two patterns differ in height; the smaller is made as high as the larger.",
   "Give both patterns the same height."},
  {"char-no-missing", "CharNoMissing", S::kError, [] { return msg::CharNoMissing(); },
   "CharNo is not set, or is not 1 to 4.", "Add a CharNo= line with the number of characters."},
  {"time-too-small", "TimeTooSmall", S::kWarning, [] { return msg::TimeTooSmall(); },
   "Time is below 60; 60 is used instead.", "Give Time a value of 60 or more."},
  {"band-too-narrow", "BandTooNarrow", S::kError, [] { return msg::BandTooNarrow(kN); },
   "DispMaxY - DispMinY must be at least the character's height plus 16.",
   "Widen the band between DispMinY and DispMaxY, or use a lower image."},
  {"disp-y-out-of-range", "DispYOutOfRange", S::kError, [] { return msg::DispYOutOfRange(kN); },
   "DispY must lie between DispMinY and DispMaxY minus the character's height.",
   "Move DispY inside the band, or leave DispX out so that the position is drawn."},
  {"chars-overlap", "CharsOverlap", S::kError, [] { return msg::CharsOverlap(kN); },
   "The character's rectangle (7 columns wider on the right) overlaps another character's.",
   "Move one of the two characters."},
  {"no-free-position", "NoFreePosition", S::kError, [] { return msg::NoFreePosition(kN); },
   "No free position was drawn for the character in the attempts allowed.",
   "Give the characters more room: smaller images, wider bands, or fixed positions."},
  {"cant-write-open", "CantWriteOpen", S::kError, [] { return msg::CantWriteOpen(kT); },
   "The resource file could not be created.", "Check that the folder can be written."},
  {"cant-write", "CantWrite", S::kError, [] { return msg::CantWrite(kT); },
   "The resource file could not be written completely; any earlier file is kept.",
   "See the message before it; check free space."},
  {"output-is-script", "OutputIsScript", S::kError, [] { return msg::OutputIsScript(kT); },
   "The resource file's name leads to the script itself.", "Give the script the extension .zrc."},
  {"output-is-input", "OutputIsInput", S::kError, [] { return msg::OutputIsInput(kT, kT); },
   "The resource file's name leads to an image the run reads.", "Rename the script or the image."},
  {"cant-write-stdout", "CantWriteStdout", S::kError, [] { return msg::CantWriteStdout(); },
   "Standard output could not be written.", "Check where the output is redirected."},
}};
// clang-format on

// A piece of a sample: literal bytes, or a placeholder.
enum class Hole { kNone, kText, kNumber };

// The literal stands before the hole, so a sample is a run of literal-and-hole pairs closed by one
// piece without a hole, which holds the tail. MatchFrom and SampleWith both depend on that order.
struct Piece {
  std::string literal;
  Hole hole = Hole::kNone;
};

// A sample with n placeholders becomes n + 1 pieces. One built from "at ", a number, ": " and a
// text gives "at " with kNumber, ": " with kText, and an empty closing piece with kNone.
std::vector<Piece> Split(const std::string& sample) {
  const std::string number = std::to_string(kNumberHole);
  std::vector<Piece> pieces;
  std::string literal;
  // The loop has no step of its own: each branch moves `i` itself, by the length of a placeholder
  // or by one byte.
  for (std::size_t i = 0; i < sample.size();) {
    Hole hole = Hole::kNone;
    // Near the end compare() looks at the shorter rest, which cannot equal the whole placeholder,
    // so nothing is read past the end of the sample.
    if (sample.compare(i, kTextHole.size(), kTextHole) == 0) {
      hole = Hole::kText;
      i += kTextHole.size();
    } else if (sample.compare(i, number.size(), number) == 0) {
      hole = Hole::kNumber;
      i += number.size();
    } else {
      literal += sample[i++];
      continue;
    }
    // Two placeholders side by side give a piece with an empty literal, which matches without
    // using up a byte.
    pieces.push_back({literal, hole});
    literal.clear();
  }
  // Added even when the literal is empty. Without this piece MatchFrom would run past the vector
  // after the last placeholder and would have nothing to test the end of the text with.
  pieces.push_back({literal, Hole::kNone});
  return pieces;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Matches pieces[k..] against text[at..], collecting the placeholders' texts.
bool MatchFrom(const std::vector<Piece>& pieces, std::size_t k, std::string_view text, std::size_t at,
               std::vector<std::string>& args) {
  // `k` stays inside the vector because the call for k + 1 is made only from a piece with a hole,
  // and the last piece has none.
  const Piece& p = pieces[k];
  // `at` is never above text.size(), as each call gets 0 or an `end` within the text, so the
  // subtraction does not wrap.
  if (text.size() - at < p.literal.size() || text.compare(at, p.literal.size(), p.literal) != 0) return false;
  at += p.literal.size();
  // The whole text must be used up, so bytes after the message, an extra line end included, make
  // it no match.
  if (p.hole == Hole::kNone) return at == text.size();
  // A text placeholder may take anything from no bytes at all to the whole rest.
  std::size_t low = at;
  std::size_t high = text.size();
  if (p.hole == Hole::kNumber) {
    std::size_t end = at;
    if (end < text.size() && text[end] == '-') ++end;
    const std::size_t digits = end;
    while (end < text.size() && IsDigit(text[end])) ++end;
    // A number needs at least one digit; a minus sign alone is not one.
    if (end == digits) return false;
    low = high = end;  // a number takes all its digits
  }
  // Tries the shortest text first and lengthens it until the rest matches. With the shape text,
  // ":", number and the input "a:b:7", the texts "" and "a:" fail on the literal, "a" fails
  // because "b" is no number, and "a:b" succeeds with 7. Where several splits fit, the earlier
  // placeholder thus gets the shortest text.
  for (std::size_t end = low; end <= high; ++end) {
    args.emplace_back(text.substr(at, end - at));
    if (MatchFrom(pieces, k + 1, text, end, args)) return true;
    // Undoes the attempt, so that after a failure `args` is as the caller left it, and after a
    // success it holds one text per placeholder, in order.
    args.pop_back();
  }
  return false;
}

}  // namespace

std::span<const MessageEntry> MessageCatalogue() { return kCatalogue; }

const MessageEntry* FindMessage(std::string_view code) {
  for (const MessageEntry& e : kCatalogue) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

std::optional<MessageMatch> MatchMessage(std::string_view printed) {
  for (const MessageEntry& e : kCatalogue) {
    // A fresh result for each entry, so nothing collected for one shape reaches the next; its
    // pointer leads into the static table and outlives the call.
    MessageMatch m{&e, {}};
    // Entries are tried in the table's order and the first whose whole shape fits wins, so an
    // entry whose shape also covers another message's bytes must stand after that message. The
    // sample is built and split anew for each entry tried.
    if (MatchFrom(Split(e.sample()), 0, printed, 0, m.args)) return m;
  }
  return std::nullopt;
}

std::string SampleWith(const MessageEntry& entry, std::string_view text, std::string_view number) {
  std::string out;
  // The one `text` fills every text hole and the one `number` every number hole, such as both
  // sizes of ImageTooLarge. `number` is a string and goes in as given; MatchMessage would accept
  // it again as a number only if it is digits with an optional minus sign.
  for (const Piece& p : Split(entry.sample())) {
    out += p.literal;
    if (p.hole == Hole::kText) out.append(text);
    if (p.hole == Hole::kNumber) out.append(number);
  }
  return out;
}

}  // namespace zrk
