// Every line of console text zrktool prints, as UTF-8: the help texts, the errors and
// warnings (one line each, naming the subcommand and the file), the problems that `info`
// finds in a resource file, the SetPalet line of `convert`, and the English of `check`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zrktool/text/translation.h"

namespace zrk::tool::msg {

// `value` in upper-case hexadecimal, padded with zeros to at least `digits` digits (as
// printf's "%0*X"); and in decimal, padded the same way (as "%0*u").
std::string HexDigits(std::uint32_t value, int digits);
std::string DecimalDigits(std::uint32_t value, int digits);

// Help texts.
std::string MainHelp();
std::string Version();  // "zrktool (zrkmake) 0.81\n", the number from the build
std::string InfoHelp();
std::string RenderHelp();
std::string ShowHelp();
std::string ConvertHelp();
std::string PaletteHelp();
std::string UnpackHelp();
std::string DiffHelp();
std::string NewHelp();

// Command line errors (exit status 2).
std::string NoCommand();
std::string UnknownCommand(std::string_view name);
std::string UnknownOption(std::string_view command, std::string_view option);
std::string RepeatedOption(std::string_view command, std::string_view option);
std::string OptionTakesNoValue(std::string_view command, std::string_view option);
std::string MissingValue(std::string_view command, std::string_view option);
std::string BadOptionValue(std::string_view command, std::string_view option, std::string_view value,
                           std::string_view allowed);
std::string WrongArguments(std::string_view command, std::string_view expected);
std::string MissingOutput(std::string_view command, std::string_view example);
std::string OutputKindUnknown(std::string_view command, std::string_view name, std::string_view allowed);
std::string X1OnlyForMag(std::string_view command);

// Files that cannot be read or written (exit status 1); `reason` is the system's own.
std::string CantOpen(std::string_view command, std::string_view name, std::string_view reason);
std::string CantRead(std::string_view command, std::string_view name, std::string_view reason);
std::string CantWrite(std::string_view command, std::string_view name, std::string_view reason);
std::string CantWriteStdout(std::string_view reason);
std::string PngEncodeFailed(std::string_view command, std::string_view name);
// An output that is the same file as an input of the command (nothing is written).
std::string OutputIsInput(std::string_view command, std::string_view output, std::string_view input);

// Resource files.
std::string NotResourceFile(std::string_view command, std::string_view name);
std::string ResourceTooShort(std::string_view command, std::string_view name, std::uint64_t size);
std::string ResourceTooLarge(std::string_view command, std::string_view name, std::uint64_t limit);
std::string NoCharacters(std::string_view command, std::string_view name, int char_no);
std::string RenderBlockOutside(std::string_view command, std::string_view name, int char_no, int pattern,
                               std::uint32_t offset, std::uint32_t size, std::uint64_t file_size);

// The problems `info` reports about a resource file.
std::string ProblemFileSize(std::uint64_t size, std::uint64_t expected, std::uint64_t area);
std::string ProblemOutside(int char_no, std::string_view field, std::uint32_t offset,
                           std::uint64_t file_size);
std::string ProblemPastEnd(int char_no, std::string_view field, std::uint32_t offset, std::uint32_t size,
                           std::uint64_t file_size);
std::string ProblemReserved(std::size_t file_offset, int char_no, int byte, std::uint8_t value);

// Source images.
std::string ImageKindUnknown(std::string_view command, std::string_view name);
std::string NotIgImage(std::string_view command, std::string_view name);
std::string NotMagImage(std::string_view command, std::string_view name);
std::string Mag256Colours(std::string_view command, std::string_view name);
std::string ImageTooLarge(std::string_view command, std::string_view name, int width, int height);
std::string ImageEmpty(std::string_view command, std::string_view name, int width, int height);
std::string ConvertFailed(std::string_view command, std::string_view name);
std::string EncodeFailed(std::string_view command, std::string_view name);

// PNG input.
std::string NotPng(std::string_view command, std::string_view name);
std::string PngBroken(std::string_view command, std::string_view name, std::string_view reason);
std::string PngTooLarge(std::string_view command, std::string_view name, std::uint64_t limit);
std::string PngIndexBeyondPalette(int index, int entries);
std::string TooManyColours(std::string_view command, std::string_view name, std::size_t count, int limit,
                           std::string_view format);
std::string TooManyPaletteEntries(std::string_view command, std::string_view name, std::size_t count);
std::string TooManyIndexes(std::string_view command, std::string_view name, std::size_t count,
                           std::string_view format);
std::string X1TooLarge(std::string_view command, int x1, int width);
std::string IndexesShareColour(std::string_view command, int first, int second, std::string_view format);
// The script line that sets the first palette: "SetPalet=0x000,0x00F,...\n".
std::string SetPaletLine(std::span<const std::uint16_t> words);

// convert of a set of pictures: the script lines, its usage errors, and what became of the
// colours (lines for the error stream).
std::string FileNameLine(int number, std::string_view name);  // "FileName1=a.pck\n"
std::string TooManyPictures(std::string_view command, std::size_t count);
std::string FolderNeedsFormat(std::string_view command);
std::string FormatNeeded(std::string_view command);
std::string KeepBeyondColours(std::string_view command, int index, int colours);
std::string OutputTwice(std::string_view command, std::string_view name);
std::string ColoursReduced(std::string_view command, std::size_t colours, int kept);
std::string ColoursMapped(std::string_view command, std::size_t colours, int kept);
// One colour number and the source colours (0xGRB words on the grid, with their pixel counts,
// the most common first) that it shows.
struct SourceColour {
  std::uint16_t word;
  std::uint64_t pixels;
};
std::string ColourTakes(std::string_view command, int colour, std::uint16_t word,
                        std::span<const SourceColour> sources);
std::string IndexMoved(std::string_view command, std::string_view name, int index, std::uint16_t word, int colour,
                       std::uint16_t colour_word);
std::string DitherNote(std::string_view command, std::string_view dither);
// How the pictures' partly transparent pixels were decided by --alpha-threshold.
// Why a PNG is refused: a chunk whose CRC is wrong.
std::string PngChunkDamaged(std::string_view chunk);
std::string PartlyTransparent(std::string_view command, std::uint64_t pixels, int percent, std::uint16_t background);
std::string PreviewWrote(std::string_view name);
std::string KeepTwice(std::string_view command, int index);
std::string KeepChangesGiven(std::string_view command, int index, std::uint16_t given, std::uint16_t kept);
std::string OnlyWithOption(std::string_view command, std::string_view option, std::string_view needed);
std::string OutputNameUnusable(std::string_view command, std::string_view name, std::string_view why);
// A set written in part: what was put in place before `name` failed, and what was not.
std::string PartlyWritten(std::string_view command, std::string_view name, std::string_view reason,
                          std::span<const std::string> written, std::span<const std::string> unwritten);
// Why no script can name a file (ScriptNameFault).
inline constexpr Text kScriptNameEmpty{"the name is empty"};
inline constexpr Text kScriptNameBlank{"zrkmake drops the blanks and TABs of a line"};
inline constexpr Text kScriptNameComment{"a ';' begins a comment"};
inline constexpr Text kScriptNameLineEnd{"a line end splits the line"};
inline constexpr Text kScriptNameEndMark{"the byte 0x1A ends the script"};
inline constexpr Text kScriptNameZero{"a zero byte ends the name"};
std::string ScriptNameTooLong(std::size_t size, std::size_t room);

// convert --into: the set's script, the numbers it leaves, what the new palette changes,
// and what was put into the script.
std::string SetScriptTooLarge(std::string_view command, std::string_view name, std::size_t limit);
std::string SetScriptFailed(std::string_view command, std::string_view name);
std::string NoFreeFileNumbers(std::string_view command, std::string_view script, int free, std::size_t pictures);
std::string IntoNeedsRepalette(std::string_view command, std::string_view option);
// `changed`: the set's other pictures whose colours the new palette changes, as (number, name).
std::string RepaletteChanges(std::string_view command, std::string_view script,
                             std::span<const std::pair<int, std::string>> changed);
// What became of the script's palette.
enum class IntoPalette { kKept, kReplaced, kAdded };
std::string IntoDone(std::string_view script, std::size_t file_lines, IntoPalette palette);

// Palette sources, for convert --palette and for palette.
std::string PaletteScriptFailed(std::string_view command, std::string_view name);
std::string PaletteValuesFailed(std::string_view command, std::string_view value);
std::string NotPalettePng(std::string_view command, std::string_view name);
// palette: the table of entries.
std::string PaletteEntryLine(int index, std::uint16_t word);

// The info report's sentences: the blocks heading and lines, and the check's verdict.
std::string InfoBlocksHeading(std::size_t count, std::uint64_t area);
std::string InfoBlockLine(std::uint32_t offset, int width, int height, std::uint32_t size,
                          std::span<const std::pair<int, int>> users);  // (character, pattern) pairs
std::string InfoCheckVerdict(std::size_t problems);

// diff: the verdict, the summary line, one changed block, the differences outside fields and blocks.
std::string DiffEqual(std::string_view a, std::string_view b);
std::string DiffSummary(std::string_view a, std::string_view b, std::size_t fields, std::size_t blocks,
                        std::size_t other);
std::string DiffBlockLine(int char_no, int pattern, std::uint32_t offset_a, std::uint32_t offset_b, int width_a,
                          int height_a, int width_b, int height_b, std::uint64_t pixels, int x0, int y0, int x1,
                          int y1);
std::string DiffFileSize(std::uint64_t a, std::uint64_t b);
std::string DiffLooseBytes(std::uint64_t count, std::uint64_t first_offset);

// unpack: the script's comment lines, and what the command reports.
std::string UnpackUtf8Comment(std::string_view script);
std::string UnpackScriptComment(std::string_view source, std::uint64_t size);
std::string UnpackRebuildComment(std::uint16_t seed, std::string_view script);
std::string UnpackNoSeedComment();
std::string CantMakeFolder(std::string_view command, std::string_view folder, std::string_view reason);
std::string NotAFolder(std::string_view command, std::string_view name);
std::string UnpackWouldReplace(std::span<const std::string> names);
std::string UnpackPartlyWritten(std::string_view name, std::string_view reason, std::span<const std::string> written,
                                std::span<const std::string> unwritten);
std::string UnpackWrote(std::string_view script, std::string_view reading_copy, std::span<const std::string> images);
std::string UnpackPaddingNote(std::string_view preferred, std::string_view chosen, int width);
std::string UnpackSeedFound(std::uint16_t seed, unsigned drawn);
std::string UnpackNoSeed(std::span<const std::string> seeded);
std::string UnpackRefused(std::string_view zrkmake_output);
// `commands`: each as its shell ("" when there is one) and the line.
std::string UnpackExact(std::span<const std::pair<std::string, std::string>> commands, std::uint16_t seed);
std::string UnpackSearchStopped(std::uint64_t draws);
std::string UnpackInexact();

// What the command line errors say is expected.
inline constexpr Text kOneResourceFile{"one resource file"};
inline constexpr Text kTwoResourceFiles{"two resource files"};
inline constexpr char kFolderExample[] = "DIR";
inline constexpr Text kLanguages{"ja or en"};
inline constexpr Text kFormats{"i_g, pck or mag"};
inline constexpr Text kOneImageFile{"one image file"};
inline constexpr Text kPngAndImage{"a PNG file and an output image"};
inline constexpr char kPngExample[] = "OUT.png";
inline constexpr Text kImageExtensions{".i_g, .pck or .mag"};
inline constexpr Text kSetRetOrSource{"set, ret or a palette source as convert --palette takes it"};
inline constexpr Text kScaleRange{"a whole number 1..8"};
inline constexpr Text kSideRange{"a whole number 1..255"};
inline constexpr Text kX1Range{"a whole number 0..639"};
inline constexpr Text kPngPictures{"PNG pictures (with --format) or a PNG file and an output image"};
inline constexpr Text kOnePaletteSource{"one palette source"};
inline constexpr Text kColoursRange{"a whole number 1..8"};
inline constexpr Text kPreviewFile{"a PNG file name (standard output carries the script lines)"};
inline constexpr Text kKeepForm{"I=0xGRB with I 0..7 and GRB three hexadecimal digits"};
inline constexpr Text kDitherKinds{"none, bayer2, bayer4, bayer8, fs or fs=S with S 0.0..1.0"};
inline constexpr Text kAlphaThresholdForm{"a percentage of full alpha, a whole number 0..100 (50 or 50%)"};

// Reasons handed to libpng's error handler, which must not own memory.
inline constexpr Text kPngEndsEarly{"the file ends early"};
inline constexpr Text kPngNoHeader{"the file does not begin with its header (IHDR)"};
inline constexpr Text kPngHeaderTwice{"the file has a second header (IHDR)"};
inline constexpr Text kPngNoPixels{"the header gives a width or height of 0"};
inline constexpr Text kPngBadTransparency{"a transparency chunk (tRNS) that does not fit the picture"};
inline constexpr Text kPngNoPalette{"a palette image without a palette"};
inline constexpr Text kPngOddLayout{"an unexpected sample layout"};
inline constexpr Text kPngNoMemory{"libpng could not start"};
inline constexpr Text kPngExtraData{"more image data than its rows hold"};
inline constexpr Text kPngMissingData{"less image data than its rows need"};
inline constexpr Text kPngBadImageData{"faulty compressed image data"};
inline constexpr Text kPngUndecodable{"the image data cannot be decoded (damaged or unsupported)"};
inline constexpr Text kPngNoCodec{"the system's PNG codec could not start"};

// deps: the help, the refusals and notes (lines for the error stream), and the reasons a
// name cannot stand in a depfile.
std::string DepsHelp();
std::string DepsScriptFailed(std::string_view script);
std::string DepsInputMissing(std::string_view name);
std::string DepfileRefused(std::string_view name, std::string_view why);
std::string DepfileCharacter(char c);
inline constexpr Text kOneScript{"one script"};
inline constexpr Text kTargetName{"a file name"};
inline constexpr Text kDepfileEmptyName{"it is empty"};
inline constexpr Text kDepfileTilde{"make reads a leading '~' as a home folder"};
inline constexpr Text kDepfileBackslashLast{"a backslash at its end joins it to what follows"};
inline constexpr Text kDepfileBackslashBefore{"make and ninja read a backslash before '#' or ':' differently"};
inline constexpr Text kDepfileArchive{"make reads NAME(MEMBER) as a member of an archive"};
inline constexpr Text kDepfileControl{"it holds a control character"};
// zrktool check.
std::string CheckHelp();
inline constexpr Text kCheckFormats{"text, gnu or json"};
// "FILE:LINE:COLUMN: SEVERITY: MESSAGE [CODE]\n"; without LINE and COLUMN for line 0.
std::string CheckDiagnosticLine(std::string_view file, int line, int column, std::string_view severity,
                                std::string_view message, std::string_view code);
// The script line under a diagnostic, and the marker under its columns.
std::string CheckSourceLine(std::string_view utf8_line);
std::string CheckMarkerLine(int column, int end_column);
std::string CheckFixLine(std::string_view fix);
std::string CheckZrkmakeLine(std::string_view utf8_message);
std::string CheckSummary(int errors, int warnings, int notes);

// check: the English of each diagnostic, its message and its fix. A name in quotes is the
// script's own text; the meanings of zrkmake's messages come from its message catalogue.
// The line the reader refuses, and why.
std::string CheckLineTooLong(int max_bytes);
inline constexpr Text kCheckFixLineTooLong{"shorten the line or split it"};
std::string CheckPaletteCount(std::string_view key);
std::string CheckCantOpenPaletteMag(std::string_view name);
inline constexpr Text kCheckBomFirstKey{"the script begins with a UTF-8 byte-order mark, so its first line is no key"};
inline constexpr Text kCheckBomInKey{"the script begins with a UTF-8 byte-order mark, which the reader takes as part of the first key"};
inline constexpr Text kCheckFixBom{"save the script as Shift-JIS (CP932) without a byte-order mark, e.g. iconv -f UTF-8 -t CP932"};
std::string CheckCharNumber(int max_chars);
inline constexpr Text kCheckFixCharNumber{"write the keys of character n as CharnKey=, e.g. Char1DispX="};
std::string CheckUnknownKey(std::string_view shown);
std::string CheckUnknownKeyNear(std::string_view shown, std::string_view suggestion);
inline constexpr Text kCheckFixListedKey{"use one of the keys of the key list (zrkmake(1))"};
// "write 'TEXT'"; for a key spelt as the format spells it (Desiner), with a word on that.
std::string CheckFixWrite(std::string_view text);
std::string CheckFixWriteOwnSpelling(std::string_view text);
// What a value of a key must be: the wording of its range, and of its form.
std::string CheckNonZeroByteRange();
std::string CheckCappedRange(std::int32_t low);
std::string CheckFileNumberRange(std::int32_t low, std::int32_t high);
std::string CheckRange(std::int32_t low, std::int32_t high);
std::string CheckValueRange(std::string_view value, std::string_view key, std::string_view range);
std::string CheckFixValueRange(std::string_view key, std::string_view range);
inline constexpr Text kCheckNumberForm{"a number"};
std::string CheckPlaneForm();  // the letters of the planes
std::string CheckPatternFileForm(std::int32_t high);
std::string CheckBadValue(std::string_view key, std::string_view form);
// "write KEY=VALUE".
std::string CheckFixAssign(std::string_view key, std::string_view value);

// zrkmake's messages placed in the script: a meaning with what it is about. The meanings
// and the advice of the compiler's message catalogue, in the language of the texts.
std::string CheckMeaning(std::string_view english);
inline constexpr Text kCheckUnknownMessage{"the compile printed a message check does not know"};
std::string CheckAbout(std::string_view meaning, std::string_view detail);  // "MEANING (DETAIL)"
std::string CheckAboutSize(std::string_view meaning, std::string_view width, std::string_view height);
std::string CheckOfFile(std::string_view file_no, std::string_view name, std::string_view meaning);
std::string CheckOfChar(std::string_view char_no, std::string_view meaning);
std::string CheckCantOpenImage(std::string_view name);
// The band's numbers after the meaning: "MEANING (DispMinY A, DispMaxY B, height H: ...)".
std::string CheckBandTooNarrow(std::string_view meaning, int min_y, int max_y, int height, int need);
std::string CheckFileNameNotSet(std::string_view file_no);
std::string CheckCharsOverlap(std::string_view char_no);
// With the other character and the rectangle they share, its last column and row included.
std::string CheckCharsOverlapIn(std::string_view char_no, int other, int x0, int x1, int y0, int y1);
// `shares`: each file's name and the bytes of its blocks.
std::string CheckPatternAreaTooLarge(std::int32_t total, std::int32_t limit,
                                     std::span<const std::pair<std::string, std::int32_t>> shares);

// The mistakes the compile passes over.
std::string CheckImageBesideScript(std::string_view name, std::string_view beside);
std::string CheckFixImageBesideScript(std::string_view folder);
std::string CheckImageNotBesideScript(std::string_view name);
inline constexpr Text kCheckFixImageNotBesideScript{"keep the images beside the script and run zrkmake from the script's folder"};
inline constexpr Text kCheckUtf8Script{"the script is UTF-8; scripts are Shift-JIS (CP932), so its texts would show garbled"};
inline constexpr Text kCheckFixUtf8Script{"convert it: iconv -f UTF-8 -t CP932 script.zrc > new.zrc"};
inline constexpr Text kCheckNoFinalNewline{"the last line has no line feed, so the compile does not apply it"};
inline constexpr Text kCheckFixNoFinalNewline{"end the line with a line feed"};
std::string CheckKeyCase(std::string_view written, std::string_view key);
std::string CheckBlanksDropped(std::string_view key, std::string_view stored);
inline constexpr Text kCheckFixBlanksDropped{"write the text without blanks, or with full-width spaces (0x81 0x40)"};
std::string CheckTextTooLong(std::string_view key, std::size_t bytes, std::size_t kept);
std::string CheckFixTextTooLong(std::size_t kept);
std::string CheckPaletteNameHex(std::string_view name);
std::string CheckFixPaletteNameHex(std::string_view name);
std::string CheckValueCapped(long long value, std::string_view key, std::int32_t high);
std::string CheckFixValueCapped(std::int32_t low, std::int32_t high);
std::string CheckUnusedFile(int file_no, std::string_view name);
inline constexpr Text kCheckFixUnusedFile{"remove the line, or use the file in a CharnPattern line"};
std::string CheckRandomPosition(int char_no);
inline constexpr Text kCheckFixRandomPosition{"give DispX and DispY to place it yourself"};
std::string CheckHighColours(int file_no, std::string_view name);
inline constexpr Text kCheckFixHighColours{"draw the pattern with colour numbers 0 to 7 only"};
std::string CheckSizeReplaced(int char_no, std::string_view key, int given, int probed);
inline constexpr Text kCheckFixSizeReplaced{"remove the line, or give the image itself the size wanted"};
std::string CheckFileTwoSizes(int file_no, std::string_view name, int width, int height, int width2,
                              int height2);
inline constexpr Text kCheckFixFileTwoSizes{"give the characters that share the file patterns of the same size"};
inline constexpr Text kCheckScriptCantRead{"the script cannot be read"};
inline constexpr Text kCheckFixScriptCantRead{"check its name"};
inline constexpr Text kCheckCompileFails{"the compile fails"};
std::string CheckValueRangeNarrowed(std::string_view message, int narrowed);
std::string CheckScriptCantOpen(std::string_view meaning, std::string_view name, std::string_view reason);
std::string CheckDidYouMean(std::string_view message, std::string_view near);
inline constexpr Text kCheckUtf16Script{"the script is UTF-16 (saved as \"Unicode\"); scripts are Shift-JIS (CP932), so the compile reads no key in it"};
inline constexpr Text kCheckFixUtf16Script{"save it as Shift-JIS (ANSI), or convert it: iconv -f UTF-16 -t CP932 script.zrc > new.zrc"};
inline constexpr Text kCheckCrLineEnd{"a carriage return without a line feed ends no line: the compile drops it and reads what follows as part of "
    "this line"};
inline constexpr Text kCheckFixCrLineEnd{"end the lines with CR LF or LF, e.g. tr '\\r' '\\n' < old.zrc > new.zrc"};
std::string CheckEndMark(bool in_comment, long long lines_after);
// The end-mark message with the files that only the lines after the mark use (number, name).
std::string CheckEndMarkHidesUses(std::string_view end_mark, std::span<const std::pair<int, std::string>> files);
inline constexpr Text kCheckFixEndMark{"remove the 0x1A byte"};
std::string CheckKeyAgain(std::string_view key, long long earlier_line, bool partial);
inline constexpr Text kCheckFixKeyAgain{"remove one of the two lines"};
std::string CheckNumberForm(std::string_view key, std::string_view value, std::string_view ignored, long long read);
inline constexpr Text kCheckFixNumberDigits{"write the number in ASCII digits 0-9"};
std::string CheckTwosComplement(std::string_view key, long long value, std::int32_t stored, int bytes);
std::string CheckFixTwosComplement(std::int32_t stored);
std::string CheckValueWraps(std::string_view key, long long value, std::int32_t stored, int bytes);
std::string CheckFixValueWraps(std::int32_t low, std::int32_t high, int bytes, bool is_signed);
// A character `by` dots past the right (or bottom) edge: at DispX (DispY) `at`, `size` wide (high).
std::string CheckPastEdge(int char_no, int by, bool right, int at, int size, int screen);
std::string CheckFixPastEdge(bool right, int max);
std::string CheckSeedsFail(int char_no, std::uint32_t failed, std::uint32_t tried, std::uint32_t seeds);
inline constexpr Text kCheckFixSeedsFail{"give the characters DispX and DispY, or make room (smaller patterns, wider bands)"};
std::string CheckOmitted(int errors, int warnings, int notes);

// A problem check finds on its own (the compile's messages have codes of their own, in the
// message catalogue): its code, severity and what it finds, for the manual and the guide.
struct CheckCodeText {
  std::string_view code;
  std::string_view severity;  // "error", "warning" or "note"
  std::string_view what;
  std::string_view what_ja;  // the same in Japanese, for the Japanese manual page and guide
};
std::span<const CheckCodeText> CheckCodeTexts();

// new: the template script's English (its comment lines, each ending in '\n', and the parts
// they are made of; the sample texts of its Message and Desiner lines) and the refusal to
// replace a file.
std::string NewHead(int chars, std::string_view script, std::string_view pictures, std::string_view format);
std::string NewCharacterHeading(int char_no);
std::string NewKeyComment(std::string_view key, std::string_view range, std::string_view default_text,
                          std::string_view meaning);
std::string NewIntendedSpelling(std::string_view key);
std::string NewRange(std::int32_t low, std::int32_t high);
std::string NewByteRange(std::int32_t low, std::int32_t high);
std::string NewCappedRange(std::int32_t low, std::int32_t high);
std::string NewNonZeroByteRange();
std::string NewTextRange(int bytes);
std::string NewFileNumbers(int high);
std::string NewDefault(std::string_view value);
std::string NewOutputExists(std::string_view name);
inline constexpr char kNewPaletteRange[] = "sixteen values 0x000 to 0xFFF";
inline constexpr char kNewPaletteOrMagRange[] = "sixteen values 0x000 to 0xFFF, or a MAG file's name";
inline constexpr char kNewPlaneRange[] = "B, R or G";
inline constexpr char kNewNotGiven[] = "not given by default";
inline constexpr char kNewRequired[] = "required, no default";
inline constexpr char kNewEmpty[] = "empty by default";
inline constexpr char kNewMessageSample[] = "My-first-set";
inline constexpr char kNewDesinerSample[] = "me";
inline constexpr char kNewScriptName[] = "my.zrc";
inline constexpr Text kNewNoArguments{"no file names (the script goes to standard output or -o FILE)"};
inline constexpr Text kNewCharsRange{"a whole number 1..4"};

// disk: the help, the lines of its actions, their refusals, the reasons a name is no DOS
// name, and the problems the check of an image finds (container, BPB, FAT and entries).
// Paths on a disk are given as DOS writes them ("\SUB\MY.ZRK"), as UTF-8.
std::string DiskHelp();
std::string DiskNoAction();
std::string DiskUnknownAction(std::string_view action);
inline constexpr Text kDiskFormats{"hdm, fdi, d88, hdi or nhd"};
inline constexpr Text kDiskPartitionRange{"a whole number 1..16"};
inline constexpr Text kDiskOneImage{"one disk image"};
inline constexpr Text kDiskImageAndFiles{"a disk image and the files to put on it"};
inline constexpr Text kDiskImageAndNames{"a disk image and the names on it"};
std::string DiskUnknownFormat(std::string_view command, std::string_view image);
std::string DiskPartitionTwice(std::string_view command);
std::string DiskFolderTwice(std::string_view command);
std::string DiskHardDiskSizes(std::string_view format, int min_mb, int max_mb);
std::string DiskFloppySizes(std::string_view format);
std::string DiskImageExists(std::string_view command, std::string_view image);
std::string DiskOutputExists(std::string_view command, std::string_view name);
// `problems`: what is wrong; `wrote_nothing` adds that nothing was written.
std::string DiskDamaged(std::string_view command, std::string_view image, std::span<const std::string> problems,
                        bool wrote_nothing);
std::string DiskReadingDamaged(std::string_view command, std::string_view image, std::size_t problems);
std::string DiskNoPartitions(std::string_view command, std::string_view image);
std::string DiskNoSuchPartition(std::string_view command, std::string_view image, int number,
                                std::span<const int> numbers);
std::string DiskChoosePartition(std::string_view command, std::string_view image, std::size_t count);
std::string DiskFloppyNoPartitions(std::string_view command, std::string_view image);
std::string DiskBadName(std::string_view command, std::string_view name, std::string_view why);
std::string DiskNotFound(std::string_view command, std::string_view image, std::string_view path);
std::string DiskNotAFolder(std::string_view command, std::string_view image, std::string_view path);
std::string DiskIsFolder(std::string_view command, std::string_view image, std::string_view path);
std::string DiskFileExists(std::string_view command, std::string_view image, std::string_view path);
std::string DiskRefused(std::string_view command, std::string_view image, std::string_view path,
                        std::string_view why);
// What the actions print.
std::string DiskMade(std::string_view image, std::string_view format, std::string_view size, std::string_view fat,
                     std::uint64_t free_bytes);
std::string DiskPutLine(std::string_view file, std::string_view path, std::uint64_t bytes);
std::string DiskFreeLine(std::string_view image, std::uint64_t free_bytes);
std::string DiskGotLine(std::string_view path, std::string_view file, std::uint64_t bytes);
std::string DiskRemovedLine(std::string_view path);
std::string DiskMadeFolderLine(std::string_view path);
// ls: one entry (`name` UTF-8, `columns` the CP932 bytes it takes, which is its width).
std::string DiskListLine(std::string_view name, std::size_t columns, bool folder, std::uint32_t size,
                         std::uint16_t date, std::uint16_t time);
std::string DiskListSummary(std::uint32_t files, std::uint32_t folders, std::uint64_t free_bytes);
std::string DiskPartitionLine(int number, std::string_view name, std::string_view fat, std::uint64_t offset,
                              std::uint64_t size, std::uint8_t mid, std::uint8_t sid);
std::string DiskCheckSound(std::string_view image, int partition, std::string_view format, std::string_view fat,
                           std::uint32_t clusters, std::uint32_t cluster_bytes, std::uint32_t files,
                           std::uint32_t folders, std::uint64_t free_bytes);
std::string DiskLostClusters(std::string_view image, std::uint32_t clusters);
// Why a name is no DOS name.
inline constexpr Text kDiskNameEmpty{"the name is empty"};
inline constexpr Text kDiskNameBlank{"DOS names hold no blanks"};
inline constexpr Text kDiskNameLeadingDot{"a DOS name cannot begin with a dot"};
inline constexpr Text kDiskNameTwoDots{"a DOS name has at most one dot"};
inline constexpr Text kDiskNameTrailingDot{"a DOS name cannot end in a dot"};
std::string DiskNameBadByte(std::uint8_t byte);
std::string DiskNameControl(std::uint8_t byte);
std::string DiskNameForbidden(char c);
std::string DiskNameTooLong(std::size_t room, std::size_t bytes);
std::string DiskNameNotCp932(std::string_view character);
std::string DiskNameDevice(std::string_view device);
// Why a change is refused.
inline constexpr Text kDiskIsFolder{"a folder of that name is there"};
inline constexpr Text kDiskFolderExists{"the folder exists"};
inline constexpr Text kDiskFileExists{"a file of that name is there"};
inline constexpr Text kDiskFolderNotEmpty{"the folder is not empty"};
inline constexpr Text kDiskNoRoomForFolder{"no room: the folder needs another cluster and the disk has none free"};
std::string DiskNoRoom(std::uint64_t bytes, std::uint32_t clusters, std::uint32_t cluster_bytes,
                       std::uint32_t free_clusters);
std::string DiskRootFull(std::uint32_t entries);
// The problems of an image: its container.
inline constexpr Text kDiskNotNhd{"not an NHD image: it does not begin with \"T98HDDIMAGE.R0\""};
inline constexpr Text kDiskD88NoTracks{"the D88 track table lists no track"};
std::string DiskHeaderShort(std::uint64_t size, std::uint64_t header);
std::string DiskBadHeaderField(std::string_view field, std::uint64_t value);
std::string DiskGeometryMismatch(std::uint32_t cylinders, std::uint32_t heads, std::uint32_t sectors,
                                 std::uint32_t sector_bytes, std::uint64_t product, std::uint64_t size);
std::string DiskPastFile(std::uint64_t header, std::uint64_t size, std::uint64_t file_size);
std::string DiskD88Size(std::uint64_t size, std::uint64_t file_size);
std::string DiskD88TrackMissing(std::size_t track);
std::string DiskD88TrackOutside(std::size_t track, std::uint64_t offset, std::uint64_t size);
std::string DiskD88Sectors(std::size_t track, std::uint32_t count, std::uint32_t first);
std::string DiskD88SectorSize(std::size_t track, std::uint32_t sector, std::uint32_t bytes, std::uint32_t expected);
std::string DiskD88SectorNumber(std::size_t track, std::uint32_t sector, std::uint32_t count);
std::string DiskNoPartitionTable(std::uint64_t disk_size);
std::string DiskPartitionOutside(int number, std::uint64_t start, std::uint64_t end, std::uint64_t sectors);
// ... its boot sector and FAT.
inline constexpr Text kDiskFat32{"the file system is FAT32 (or no FAT at all); only FAT12 and FAT16 are read"};
std::string DiskVolumeTooSmall(std::uint64_t size);
std::string DiskBadBpb(std::string_view field, std::uint32_t value);
std::string DiskVolumeBeyondDisk(std::uint64_t volume, std::uint64_t room);
std::string DiskNoDataArea(std::uint64_t data_offset, std::uint64_t volume);
std::string DiskFatTooSmall(std::uint64_t bytes, std::uint64_t need);
std::string DiskFatsDiffer(std::uint32_t copy, std::uint64_t offset);
// ... and its entries (`path` CP932, as the entries hold it).
std::string DiskChainOutside(std::string_view path, std::uint32_t cluster);
std::string DiskChainLoops(std::string_view path, std::uint32_t cluster);
std::string DiskChainShared(std::string_view path, std::string_view other, std::uint32_t cluster);
std::string DiskChainFree(std::string_view path, std::uint32_t cluster);
std::string DiskChainBad(std::string_view path, std::uint32_t cluster);
std::string DiskBadEntryName(std::string_view path);
std::string DiskFolderNoCluster(std::string_view path);
std::string DiskSizeBeyondChain(std::string_view path, std::uint32_t size, std::uint64_t need, std::uint64_t count);

}  // namespace zrk::tool::msg
