// The texts of zrktool's console output. Errors read "zrktool COMMAND: NAME: what is
// wrong", one line each.
#include "zrktool/text/tool_messages.h"

#include <algorithm>

#include "base/version.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/text/name_text.h"
#include "zrktool/text/translation.h"

namespace zrk::tool::msg {

namespace {

// The digits are laid down backwards from the end of the buffer, lowest first, so nothing has to
// be reversed. `digits` is a minimum width and not a limit: 7 at width 2 gives "07", while 0x1234
// at width 3 still gives "1234". The base must lie in 2 to 16, since the digit table has sixteen
// characters and base 1 would never bring a value down to zero.
std::string Digits(std::uint32_t value, int digits, std::uint32_t base) {
  // A 32-bit value has at most ten decimal digits, so the digit loop cannot leave the buffer; only
  // the padding could, and it stops at the buffer's start.
  char text[32];
  char* end = text + sizeof text;
  char* p = end;
  // The test comes after the body, so that 0 gives "0" and not an empty text.
  do {
    *--p = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  while (end - p < digits && p > text) *--p = '0';
  return std::string(p, end);
}

}  // namespace

// Upper-case digits without "0x": callers that want it put it in front, and PaletteEntryLine joins
// three of these results after one '#'.
std::string HexDigits(std::uint32_t value, int digits) { return Digits(value, digits, 16); }
std::string DecimalDigits(std::uint32_t value, int digits) { return Digits(value, digits, 10); }

namespace {

// Signed 64 bits hold a sum such as 310 plus a 32-bit offset without wrapping. Wider unsigned
// counts are cast at the call.
std::string N(std::int64_t v) { return std::to_string(v); }

// An empty command stands for the program itself: "" gives "zrktool: " and "check" gives "zrktool
// check: ". A command of two words, such as "disk put", passes through unchanged.
std::string Prefix(std::string_view command) {
  std::string s = "zrktool";
  if (!command.empty()) {
    s += ' ';
    s += command;
  }
  return s + ": ";
}

// A name from the command line or a file, as it shows in a line of text.
std::string Name(std::string_view name) { return ShownName(name); }

// "zrktool COMMAND: NAME: " followed by `text` and a newline.
std::string About(std::string_view command, std::string_view name, std::string_view text) {
  // `text` must arrive translated and without a line end, because the newline is added here; a
  // text with its own would leave an empty line. Only the name goes through Name, so outside bytes
  // inside `text` have to be made showable before the call.
  return Prefix(command) + Name(name) + ": " + std::string(text) + "\n";
}

// SeeHelp ends the message, newline included, so a caller that appends it adds no "\n" of its own.
// The blank before --help depends on the command: "" gives "zrktool --help" and "check" gives
// "zrktool check --help".
std::string SeeHelp(std::string_view command) {
  // Translators: {help} is the command to run, as "zrktool check --help".
  return " (" + Tr("see {help}", "zrktool " + std::string(command) + (command.empty() ? "" : " ") + "--help") + ")\n";
}

// A text of the script, as check's diagnostics quote it: decoded here, so that a translated
// message around Shift-JIS bytes stays UTF-8.
std::string Quoted(std::string_view s) { return "'" + ShownName(s) + "'"; }

// Names as a list: " a, b, c".
std::string NameList(std::span<const std::string> names) {
  // The list starts with a blank because the templates put it straight after a colon, as in
  // "written:{written}". An empty list then leaves no loose blank behind the colon, and two names
  // give " a.pck, b.pck".
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) s += (i == 0 ? " " : ", ") + Name(names[i]);
  return s;
}

// "FileNameN 'NAME'".
std::string FileNamed(std::string_view file_no, std::string_view name) {
  // `file_no` is text, so callers that hold a number pass it through N first. The key stays
  // untranslated because it is what the script itself says; only the name is decoded and quoted.
  return "FileName" + std::string(file_no) + " " + Quoted(name);
}

}  // namespace

// TrHelp translates a help text in the pieces that HelpPieces cuts. A line indented by exactly two
// blanks opens an entry and deeper lines continue it, so each command line here is a piece of its
// own, and rewording one leaves the others' translations valid. A third blank before a command
// would join it to the entry above.
std::string MainHelp() {
  return TrHelp("Usage: zrktool COMMAND [ARGUMENTS]\n"
         "\n"
         "Inspects, renders and authors the files of zrkmake.\n"
         "\n"
         "Commands:\n"
         "  info FILE.zrk [--json]              the header and blocks of a resource file, and a check of it\n"
         "  render FILE.zrk -o OUT.png          a PNG sheet of every character's two patterns\n"
         "  render FILE.zrk --screen -o OUT.png the screen: bands, start positions, overlap outlines\n"
         "  unpack FILE.zrk -o DIR              a script and images that rebuild a resource file\n"
         "  diff A.zrk B.zrk [--json]           the header fields and pixels in which two files differ\n"
         "  show IMAGE -o OUT.png               an IG, PCK or MAG image as zrkmake builds its block\n"
         "  convert A.png ... --format pck      PNG pictures as images on one palette (reduced, dithered)\n"
         "  convert IN.png OUT.{i_g,pck,mag}    one PNG picture as an image that zrkmake reads\n"
         "  palette SOURCE [-o SWATCH.png]      a palette (script, MAG, PNG or values) as text and swatch\n"
         "  deps SCRIPT [-o DEPFILE]            a make/ninja depfile of the files a compile reads\n"
         "  check SCRIPT [--format text|gnu|json] every problem of a script, with its line and the fix\n"
         "  new [-o FILE.zrc] [--chars N]       a script to start from, every key with its range\n"
         "  disk put IMAGE FILE...              files on a PC-98 disk image (new, ls, get, rm, mkdir, check)\n"
         "\n"
         "Run 'zrktool COMMAND --help' for the options of a command, 'zrktool --version' for the\n"
         "version.\n"
         "Every command takes --lang ja|en for the language of its messages; without it the\n"
         "language comes from LANGUAGE, LC_ALL, LC_MESSAGES and LANG (on Windows also from the\n"
         "user's UI language), English when none of them is Japanese.\n"
         "Exit status: 0 success, 1 bad input (a file missing, of the wrong kind or faulty), 2 bad usage.\n");
}

// This line does not go through Tr, so it reads the same whatever --lang says.
std::string Version() { return "zrktool (zrkmake) " + std::string(kVersion) + "\n"; }

// The 310 is the header's size written out by hand. It also stands in ResourceTooShort,
// ResourceTooLarge, InfoBlocksHeading, InfoBlockLine and several Problem texts, some of which add
// it to offsets. A header of another size would need these changed together with kHeaderSize.
std::string InfoHelp() {
  return TrHelp("Usage: zrktool info FILE.zrk [--json]\n"
         "\n"
         "Prints the header of a resource file in readable form: the signature, the message and\n"
         "designer texts, the character count, the time, the plane table, both palettes as 0xGRB,\n"
         "every field of the four character records, and the offset and size of each pattern block.\n"
         "Then checks the file: its size must be 310 plus the blocks that the characters' offsets\n"
         "and sizes imply, every offset must lie inside the file, and the reserved bytes must be 0.\n"
         "Every problem found is printed.\n"
         "\n"
         "Options:\n"
         "  --json    print the same as one JSON document\n"
         "\n"
         "Exit status: 0 when the check finds nothing; 1 when it finds a problem or the file\n"
         "cannot be read; 2 for bad usage.\n");
}

// An option too long for the left column, as --palette here, has its explanation on the next line.
// That line is indented deeper than two blanks, so HelpPieces keeps it in the same entry; at two
// blanks it would become an entry of its own, translated without its option.
std::string RenderHelp() {
  return TrHelp("Usage: zrktool render FILE.zrk [--screen] -o OUT.png [--palette set|ret|SOURCE] [--scale N]\n"
         "\n"
         "Writes a PNG sheet with one row per character: its first and its second pattern side\n"
         "by side, with a one-pixel grid between the cells. Colours come from the chosen palette\n"
         "(0xGRB intensities 0..15 shown as 0..255); a plane moved to the fourth plane by the\n"
         "plane exchange shows as bit 3 of the colour number, as the display program sees it.\n"
         "Cell space outside a smaller character is dark grey.\n"
         "\n"
         "With --screen it draws the 640 x 400 screen instead: each character's display band\n"
         "(DispMinY to DispMaxY) shaded in its own tint, its first pattern at DispX, DispY, its\n"
         "number beside it, and a one-pixel outline just outside the rectangle that the overlap\n"
         "check uses (the character and 7 more columns on the right).\n"
         "\n"
         "Options:\n"
         "  -o OUT.png         the PNG to write (required; - for standard output)\n"
         "  --palette set|ret|SOURCE\n"
         "                     the palette to use: SetPalet (the default), RetPalet, or a palette\n"
         "                     source as convert --palette takes it (a script, a MAG file, a\n"
         "                     palette PNG or sixteen 0xGRB values), its entry N the colour of\n"
         "                     colour number N before the plane exchange, as in a script\n"
         "  --scale N          draw each pixel as N x N pixels, N 1..8 (default 1)\n"
         "  --screen           draw the screen view instead of the sheet\n"
         "\n"
         "Exit status: 0 when the sheet was written; 1 for a file that cannot be read or written\n"
         "or a faulty resource file; 2 for bad usage.\n");
}

// The limit of 255 a side is repeated in ConvertHelp, ImageTooLarge and PngTooLarge, so a change
// of the limit touches those texts too.
std::string ShowHelp() {
  return TrHelp("Usage: zrktool show IMAGE.{i_g,pck,mag} -o OUT.png [--width W] [--height H] [--palette SOURCE]\n"
         "\n"
         "Writes one source image as zrkmake sees it: the pattern block it builds from the image,\n"
         "at the image's own size or at W x H, as a palette PNG whose indexes are the block's\n"
         "colour numbers 0..7. The colours are the default palette, or for a MAG image the\n"
         "image's own palette, or those of --palette.\n"
         "\n"
         "Options:\n"
         "  -o OUT.png    the PNG to write (required; - for standard output)\n"
         "  --width W     the block width, 1..255 (default: the image's width)\n"
         "  --height H    the block height, 1..255 (default: the image's height)\n"
         "  --palette SOURCE\n"
         "                the colours to show the numbers in: a palette source as convert\n"
         "                --palette takes it (a script, a MAG file, a palette PNG or sixteen\n"
         "                0xGRB values), e.g. the script of the set the image belongs to\n"
         "\n"
         "Exit status: 0 when the PNG was written; 1 for an image that cannot be read, is of the\n"
         "wrong kind or is larger than 255 x 255, or an output that cannot be written; 2 for bad usage.\n");
}

// The second and third usage lines are indented by seven blanks, so HelpPieces takes them as
// continuations and the three forms make one piece. The blank lines cut the long explanation into
// paragraphs that are translated alone; joining or splitting paragraphs makes new pieces that need
// translations of their own.
std::string ConvertHelp() {
  return TrHelp("Usage: zrktool convert A.png [B.png ...] --format pck|i_g|mag [-o DIR] [OPTIONS]\n"
         "       zrktool convert A.png [B.png ...] --into SCRIPT.zrc [--repalette] [OPTIONS]\n"
         "       zrktool convert IN.png OUT.{i_g,pck,mag} [OPTIONS]\n"
         "\n"
         "Converts a set of PNG pictures against ONE palette, so that a colour gets the same colour\n"
         "number in every picture, and writes one IG, PCK or MAG image per picture (DIR/NAME.EXT,\n"
         "NAME the picture's name without .png). It then prints the SetPalet= line and, for a set,\n"
         "the FileNameN= lines to paste into the script. The last form converts one picture into\n"
         "the named output and prints the SetPalet= line.\n"
         "\n"
         "With --into the pictures join the set of an existing script: the script gets FileNameN=\n"
         "lines on numbers it does not use yet (it never names one twice), and the pictures are\n"
         "mapped onto the set's palette, so that the other pictures keep their colours byte for\n"
         "byte. An output the script names already (a picture redrawn and converted again)\n"
         "replaces that file and keeps its FileName line. With --repalette the pictures get a\n"
         "palette of their own (or that of --palette), written as the script's one SetPalet= line\n"
         "in place of the one it had, and a warning names the set's other pictures whose colours\n"
         "that changes. The script is replaced whole once every image is written, its bytes and\n"
         "line ends kept but for those lines.\n"
         "\n"
         "Colours live on the screen's 4096-colour grid: 4 bits per channel, a channel value v shown\n"
         "as 17 x v; the palette is put on the grid, and each pixel takes the entry nearest to its\n"
         "true colour. A block carries colour numbers 0..7, so every output uses at most 8 colours\n"
         "(the plane exchange of the script moves palette entries as zrkmake compiles). Colour 0 is\n"
         "the background: the most common colour on the pictures' edges (black when that is\n"
         "transparency; the colour seen first wins a tie). Transparent pixels become colour 0;\n"
         "partly transparent ones under --alpha-threshold too, and the others are laid over the\n"
         "background colour. A set of no more colours than there are numbers keeps every colour\n"
         "and is never dithered; a larger set is reduced to the colours that keep the perceptual\n"
         "(OKLab) error small, small regions of a distinct colour weighing more than their size,\n"
         "and merged greys stay grey. A pixel whose colour is an entry is never dithered. The other\n"
         "entries are in the order of the first pixel (pictures in the order given, rows from the\n"
         "top, left to right) that takes them; entries 8..15, and those not used, are the default\n"
         "palette's. The same pictures and options give the same bytes.\n"
         "A set of palette PNGs that share one palette and use only indexes 0..7 keeps its indexes\n"
         "and palette (unless --palette, --colors or --keep is given).\n"
         "\n"
         "Whenever colours are merged or moved, the error stream says which source colours became\n"
         "which colour number and how many pixels they cover, and which palette indexes of a\n"
         "palette PNG moved to another colour number. Pictures larger than 255 x 255 are refused.\n"
         "\n"
         "Options:\n"
         "  --format pck|i_g|mag  the format of the outputs (required for a set; pck with --into)\n"
         "  -o DIR                the folder to write the outputs into (default: the current one)\n"
         "  --palette SOURCE      map to an existing palette instead of choosing one: a script\n"
         "                        (.zrc: its SetPalet as zrkmake reads it, a MAG named there\n"
         "                        included), a MAG file, a palette PNG, or the sixteen 0xGRB\n"
         "                        values of a SetPalet= line; each colour takes its nearest entry\n"
         "                        of 0..7 (of 0..N-1 with --colors N); a script's names are\n"
         "                        found from the current folder, as zrkmake finds them\n"
         "  --colors N            use at most N colour numbers, N 1..8 (default 8)\n"
         "  --keep I=0xGRB        keep entry I (0..7) at that colour; may be repeated\n"
         "  --dither KIND         none (the default), bayer2, bayer4 or bayer8 (ordered), or fs\n"
         "                        (Floyd-Steinberg, serpentine) with an optional strength fs=S,\n"
         "                        S 0.0..1.0 (default 1.0); a set whose colours fit is not dithered\n"
         "  --alpha-threshold N   the alpha, in percent of full (0..100, default 50), from which a\n"
         "                        partly transparent pixel is opaque; under it the pixel is colour 0\n"
         "  --preview FILE.png    also write each picture beside its conversion, scaled up\n"
         "                        crisply, in the palette of the result\n"
         "  --scale N             the preview's scale, N 1..8 (default 2..4 by the pictures' size)\n"
         "  --into SCRIPT.zrc     put the pictures into this script's set (see above); the\n"
         "                        FileName lines name the outputs as they are written\n"
         "  --repalette           with --into: a new palette for the set instead of its own\n"
         "  --x1 N                MAG only: the left edge stored in the MAG header, 0..639\n"
         "                        (default 0); N + width may not exceed 640\n"
         "\n"
         "Exit status: 0 when the images were written; 1 for a picture or palette source that\n"
         "cannot be read, or an output that cannot be written; 2 for bad usage.\n");
}

// The order of the 0xGRB word and the factor 17 given here are what PaletteEntryLine computes, and
// that function prints the line per entry which this text describes.
std::string PaletteHelp() {
  return TrHelp("Usage: zrktool palette SOURCE [-o SWATCH.png]\n"
         "\n"
         "Prints a palette as the SetPalet= line and one line per entry (number, 0xGRB word and\n"
         "the #RRGGBB colour it shows, each channel v as 17 x v). SOURCE is what convert --palette\n"
         "takes: a script (.zrc), a MAG file, a palette PNG, or sixteen 0xGRB values.\n"
         "\n"
         "Options:\n"
         "  -o SWATCH.png    also write a swatch: entries 0..7 (the colours a block carries) in\n"
         "                   the top row and 8..15 below, 16 x 16 pixels each (- for standard output)\n"
         "\n"
         "Exit status: 0 when the palette was read; 1 for a source that cannot be read; 2 for bad\n"
         "usage.\n");
}

// The limit on drawn positions is a literal in this text, while UnpackSearchStopped gets its count
// as an argument, so a changed limit does not reach the help by itself. The form
// SOURCE_DATE_EPOCH=N zrkmake NAME.zrc is also written by UnpackRebuildComment.
std::string UnpackHelp() {
  return TrHelp("Usage: zrktool unpack FILE.zrk -o DIR [--format i_g|pck|mag] [--utf8] [--force]\n"
         "\n"
         "Writes DIR/NAME.zrc and one image file per distinct pattern block (c1p1.pck for the\n"
         "block character 1 shows first, and so on), such that zrkmake NAME.zrc, run in DIR,\n"
         "rebuilds FILE.zrk byte for byte whenever a script can express it. The folder is made\n"
         "when it does not exist. The script names only the keys that differ from their defaults.\n"
         "Files that exist in DIR are not replaced without --force, and a symbolic link in DIR is\n"
         "never followed (with --force the link itself is replaced).\n"
         "\n"
         "The seed is searched: for every 16-bit seed and every choice of the characters whose\n"
         "position may have been drawn, zrkmake's placement and motion draws are replayed until\n"
         "they give the stored values; the positions so drawn are left out of the script and the\n"
         "command that rebuilds the file (SOURCE_DATE_EPOCH=N zrkmake NAME.zrc) is printed, quoted\n"
         "for the shell. The search draws at most 8388608 positions in all, then gives up.\n"
         "The result is compiled in memory and compared with FILE.zrk; every difference that\n"
         "remains (what no script can express) is listed field by field.\n"
         "\n"
         "A block whose rows have bits set beyond its width is written as IG, whose reader keeps\n"
         "those bits (the PCK and MAG readers clear them).\n"
         "\n"
         "Options:\n"
         "  -o DIR                   the folder to write into (required)\n"
         "  --format i_g|pck|mag     the image format (default pck)\n"
         "  --utf8                   also write NAME.utf8.txt, the script as UTF-8 with LF line\n"
         "                           ends, for reading only (zrkmake reads NAME.zrc, in CP932)\n"
         "  --force                  replace files that exist in DIR\n"
         "\n"
         "Exit status: 0 when the files were written, also when differences remain; 1 when the\n"
         "input is not a resource file or an output cannot be written (or would replace a file\n"
         "without --force, or the input); 2 for bad usage.\n");
}

// The promise that the script is ASCII binds the New functions further down: those that make
// script text build plain strings and bypass Tr, whose Japanese texts would not be ASCII.
std::string NewHelp() {
  return TrHelp("Usage: zrktool new [-o FILE.zrc] [--force] [--chars N]\n"
         "\n"
         "Prints a script to start from: N characters, each with two patterns read from images\n"
         "named char1a.pck, char1b.pck, char2a.pck and so on. It compiles as soon as those images\n"
         "exist in the folder zrkmake runs in (zrktool convert makes them from PNG pictures).\n"
         "Every other key is shown in a comment with its range and its default; remove the ';'\n"
         "before it to set it. The text is ASCII, which is also Shift-JIS as zrkmake reads\n"
         "scripts, and every line ends in CR LF.\n"
         "\n"
         "Options:\n"
         "  -o FILE     write the script there (standard output without it, or with -)\n"
         "  --force     replace FILE when it exists\n"
         "  --chars N   the number of characters, 1 to 4 (default 1)\n"
         "\n"
         "Exit status: 0 when the script was written; 1 when FILE exists (without --force) or\n"
         "cannot be written; 2 for bad usage.\n");
}

// The exit statuses differ from those of info and render: 1 means that the files differ, so a file
// that cannot be read has to take 2 along with bad usage. A caller that tests for 1 can then tell
// a difference from a failure.
std::string DiffHelp() {
  return TrHelp("Usage: zrktool diff A.zrk B.zrk [--json]\n"
         "\n"
         "Compares two resource files: every header field whose bytes differ (in the names that\n"
         "info uses, with both values), then for each character's pattern the pixels that differ\n"
         "(their count and bounding box; the padding bits of a row's last byte count as pixels),\n"
         "then the file size and pattern-area bytes outside every block.\n"
         "\n"
         "Options:\n"
         "  --json    print the same as one JSON document\n"
         "\n"
         "Exit status, as cmp and diff give it: 0 when the files are equal; 1 when they\n"
         "differ; 2 for trouble: a file that cannot be read or is no resource file, bad usage.\n");
}

// No command is known at this point, so both the prefix and the hint are built from "": "zrktool:
// no command given (see zrktool --help)".
std::string NoCommand() { return Prefix("") + Tr("no command given") + SeeHelp(""); }

// The unknown word goes into the message only. In the prefix or the hint it would make a line that
// points to the help of a command that does not exist.
std::string UnknownCommand(std::string_view name) {
  return Prefix("") + Tr("unknown command '{name}'", Name(name)) + SeeHelp("");
}

// The option is what the user typed, so it goes through Name, which writes control characters out;
// an argument with a line break in it still gives one line.
std::string UnknownOption(std::string_view command, std::string_view option) {
  return Prefix(command) + Tr("unknown option {option}", Name(option)) + SeeHelp(command);
}

std::string RepeatedOption(std::string_view command, std::string_view option) {
  return Prefix(command) + Tr("option {option} given twice", Name(option)) + SeeHelp(command);
}

std::string OptionTakesNoValue(std::string_view command, std::string_view option) {
  return Prefix(command) + Tr("option {option} takes no value", Name(option)) + SeeHelp(command);
}

std::string MissingValue(std::string_view command, std::string_view option) {
  return Prefix(command) + Tr("option {option} needs a value", Name(option)) + SeeHelp(command);
}

// `allowed` follows the words "must be", so it has to be a phrase without a final period, in the
// language of the message already. For --scale and 9 with "a whole number 1..8" the line reads
// "--scale '9': must be a whole number 1..8".
std::string BadOptionValue(std::string_view command, std::string_view option, std::string_view value,
                           std::string_view allowed) {
  // Translators: {allowed} is what the option takes, as "a whole number 1..8".
  return Prefix(command) + Tr("{option} '{value}': must be {allowed}", Name(option), Name(value), allowed) +
         SeeHelp(command);
}

std::string WrongArguments(std::string_view command, std::string_view expected) {
  // Translators: {expected} is what the command takes, as "one script" or "two resource files".
  return Prefix(command) + Tr("expects {expected}", expected) + SeeHelp(command);
}

std::string MissingOutput(std::string_view command, std::string_view example) {
  return Prefix(command) + Tr("the output is missing: give -o {example}", example) + SeeHelp(command);
}

// The name stands inside the translated sentence, not in front of it as About would put it, and
// the line ends in the help hint because the output name is part of how the command was given.
std::string OutputKindUnknown(std::string_view command, std::string_view name, std::string_view allowed) {
  return Prefix(command) + Tr("{name}: the output name must end in {allowed}", Name(name), allowed) +
         SeeHelp(command);
}

std::string X1OnlyForMag(std::string_view command) {
  return Prefix(command) + Tr("--x1 applies to MAG output only") + SeeHelp(command);
}

// LoadResourceReport picks CantOpen or CantRead by the input status and passes the file system's
// last error as `reason`. Name and reason are parts of one sentence given to Tr, so a translation
// can put them in another order, which the fixed "NAME: text" of About does not allow.
std::string CantOpen(std::string_view command, std::string_view name, std::string_view reason) {
  return Prefix(command) + Tr("cannot open {name}: {reason}", Name(name), reason) + "\n";
}

std::string CantRead(std::string_view command, std::string_view name, std::string_view reason) {
  return Prefix(command) + Tr("cannot read {name}: {reason}", Name(name), reason) + "\n";
}

// The text promises that nothing was written, so it fits a failure that leaves no output behind.
// When some outputs already stand on the disk, PartlyWritten is the message to use, since it lists
// both groups.
std::string CantWrite(std::string_view command, std::string_view name, std::string_view reason) {
  return Prefix(command) + Tr("cannot write {name}: {reason} (nothing was written)", Name(name), reason) + "\n";
}

// Standard output has no file name and this function is told no command, so the line starts with
// the bare "zrktool: ".
std::string CantWriteStdout(std::string_view reason) {
  return Prefix("") + Tr("cannot write standard output: {reason}", reason) + "\n";
}

std::string PngEncodeFailed(std::string_view command, std::string_view name) {
  return About(command, name, Tr("libpng could not encode the picture (nothing was written)"));
}

// Both names are shown because two different spellings can mean the same file, and the user may
// not see from the output name alone why it is refused.
std::string OutputIsInput(std::string_view command, std::string_view output, std::string_view input) {
  return Prefix(command) +
         Tr("will not write {output}: it is the input {input} (nothing was written)", Name(output), Name(input)) +
         "\n";
}

// The signature in the text is a literal, trailing blank included, while LoadResourceReport
// compares with the default text of the header's field, so the two have to be kept equal by hand.
// That comparison comes before the size checks: a short or huge file of another kind gets this
// message and not one about its size.
std::string NotResourceFile(std::string_view command, std::string_view name) {
  return About(command, name, Tr("not a resource file: it does not begin with \"ZRK   Ver 0.8 \""));
}

// LoadResourceReport gets here only after the signature matched, so the file is a resource file
// cut off inside its header, of at most 309 bytes.
std::string ResourceTooShort(std::string_view command, std::string_view name, std::uint64_t size) {
  return About(command, name, Tr("only {size} bytes, shorter than the 310-byte header", size));
}

// The two parts named in the text make 310 + 32768 = 33078 bytes. The message gives the limit and
// not the file's size, because such a file is not read to its end.
std::string ResourceTooLarge(std::string_view command, std::string_view name, std::uint64_t limit) {
  return About(command, name,
               Tr("more than {limit} bytes, larger than any resource file (the 310-byte header and a "
                  "pattern area of at most 32768 bytes)",
                  limit));
}

std::string NoCharacters(std::string_view command, std::string_view name, int char_no) {
  return About(command, name, Tr("CharNo is {count}: no character to render", char_no));
}

// `offset` comes before `size` in the parameters but after it in the sentence. The arguments of Tr
// follow the order in which the placeholders first appear in the English text, so the two are
// swapped in the call; in parameter order the offset would be printed as the size.
std::string RenderBlockOutside(std::string_view command, std::string_view name, int char_no, int pattern,
                               std::uint32_t offset, std::uint32_t size, std::uint64_t file_size) {
  return About(command, name,
               Tr("character {char} pattern {pattern}: its {size}-byte block at offset {offset} does not lie "
                  "inside the file ({file_size} bytes); see zrktool info",
                  char_no, pattern, size, offset, file_size));
}

// InspectResource collects the Problem texts in the report, so they have no prefix and no line
// end. `expected` and `area` come from the caller, which counts a block once however many
// characters share it: blocks of 128 and 256 bytes make an area of 384 and an expected size of
// 694.
std::string ProblemFileSize(std::uint64_t size, std::uint64_t expected, std::uint64_t area) {
  return Tr("the file is {size} bytes, but the header and the blocks that the offsets and sizes imply make "
            "{expected} (310 + {area})",
            size, expected, area);
}

// CheckInside uses this text when a block starts beyond the end of the file, or exactly at the end
// with a size above 0. The sum is made in 64 bits because the offset may be any 32-bit value:
// 4294967295 gives 4294967605, where 32 bits would wrap round to 309.
std::string ProblemOutside(int char_no, std::string_view field, std::uint32_t offset,
                           std::uint64_t file_size) {
  return Tr("character {char}: {field} {offset} (file offset {file_offset}) lies outside the file ({file_size} "
            "bytes)",
            char_no, field, offset, N(std::int64_t{310} + offset), file_size);
}

// Here the block starts inside the file but ends behind it. A 128-byte block at offset 100 starts
// at file offset 410 and ends at 538, too far for a file of 500 bytes. The size is the second
// placeholder, so it goes ahead of field and offset in the call.
std::string ProblemPastEnd(int char_no, std::string_view field, std::uint32_t offset, std::uint32_t size,
                           std::uint64_t file_size) {
  return Tr("character {char}: the {size}-byte block at {field} {offset} (file offset {file_offset}) runs past "
            "the end of the file ({file_size} bytes)",
            char_no, size, field, offset, N(std::int64_t{310} + offset), file_size);
}

// `byte` counts from the start of the character's record and `file_offset` from the start of the
// file; the first tells which reserved byte it is, the second where to find it in a hex viewer. A
// value of 5 shows as 0x05.
std::string ProblemReserved(std::size_t file_offset, int char_no, int byte, std::uint8_t value) {
  const std::string hex = "0x" + HexDigits(value, 2);
  return Tr("reserved byte {byte} of character {char} (file offset {file_offset}) is {value}, not 0", byte,
            char_no, N(static_cast<std::int64_t>(file_offset)), hex);
}

// This message is about the ending of the name. NotIgImage and NotMagImage are about the first
// bytes, for a file whose name promises a format that its content does not have.
std::string ImageKindUnknown(std::string_view command, std::string_view name) {
  return About(command, name, Tr("not an IG, PCK or MAG image: the name must end in .i_g, .pck or .mag"));
}

std::string NotIgImage(std::string_view command, std::string_view name) {
  return About(command, name, Tr("not an IG image: its first 8 bytes are not the IG signature"));
}

std::string NotMagImage(std::string_view command, std::string_view name) {
  return About(command, name, Tr("not a MAG image: it does not begin with \"MAKI02  \""));
}

std::string Mag256Colours(std::string_view command, std::string_view name) {
  return About(command, name, Tr("a 256-colour MAG image; only 16-colour images are read"));
}

std::string ImageTooLarge(std::string_view command, std::string_view name, int width, int height) {
  return About(command, name, Tr("the image is {width} x {height} pixels; the limit is 255 x 255", width, height));
}

// A side of 0 passes any upper limit, so ImageTooLarge does not cover this case. Both sides are
// printed, so the reader sees which one is 0.
std::string ImageEmpty(std::string_view command, std::string_view name, int width, int height) {
  return About(command, name, Tr("the image is {width} x {height} pixels: nothing to show", width, height));
}

std::string ConvertFailed(std::string_view command, std::string_view name) {
  return About(command, name, Tr("the image could not be converted into a block"));
}

std::string EncodeFailed(std::string_view command, std::string_view name) {
  return About(command, name, Tr("the image could not be encoded (nothing was written)"));
}

std::string NotPng(std::string_view command, std::string_view name) {
  return About(command, name, Tr("not a PNG file"));
}

// `reason` is a bare clause without prefix or line end. ReadPng supplies one with kBroken: the
// error text that libpng raised, which may come from CheckImageData, or the text of the palette
// index check; when Decode failed without any text it falls back to the one about memory.
std::string PngBroken(std::string_view command, std::string_view name, std::string_view reason) {
  return About(command, name, Tr("a faulty PNG file: {reason}", reason));
}

// The limit here is on the bytes of the file, not on the picture's sides, for which ImageTooLarge
// has the text.
std::string PngTooLarge(std::string_view command, std::string_view name, std::uint64_t limit) {
  return About(command, name, Tr("more than {limit} bytes, larger than a picture of at most 255 x 255 needs", limit));
}

// `entries` is a count and indexes start at 0, so with 16 entries index 16 is already beyond the
// palette and 15 is the last one allowed. The result is a clause that fits behind the colon of
// PngBroken.
std::string PngIndexBeyondPalette(int index, int entries) {
  return Tr("a pixel uses palette index {index}, beyond the {entries} palette entries", index, entries);
}

// In the sentence the format stands before the limit, the other way round than in the parameters,
// so the call swaps them.
std::string TooManyColours(std::string_view command, std::string_view name, std::size_t count, int limit,
                           std::string_view format) {
  return About(command, name,
               Tr("the picture has {count} colours; {format} images can hold at most {limit}", count, format, limit));
}

std::string TooManyPaletteEntries(std::string_view command, std::string_view name, std::size_t count) {
  return About(command, name, Tr("the palette has {count} entries; at most 16 can be kept", count));
}

// This counts the indexes that the picture uses, where TooManyPaletteEntries counts the entries
// that its palette has: a palette may be long although few of its entries appear in the pixels.
std::string TooManyIndexes(std::string_view command, std::string_view name, std::size_t count,
                           std::string_view format) {
  return About(command, name,
               Tr("the picture uses {count} palette indexes; {format} images can hold at most 8", count, format));
}

// The end is computed here, so the three numbers in the line agree. An end of exactly 640 is
// allowed; --x1 600 with a width of 48 ends at 648 and gets this message.
std::string X1TooLarge(std::string_view command, int x1, int width) {
  return Prefix(command) +
         Tr("--x1 {x1} with a width of {width} ends at {end}; x1 + width may be at most 640", x1, width, x1 + width) +
         "\n";
}

// The masked number is what is left of an index in three bits: 3 and 11 both become 3, since 11 &
// 7 is 3. Only `first` is masked here, so the caller must pass two indexes that agree in their low
// three bits.
std::string IndexesShareColour(std::string_view command, int first, int second, std::string_view format) {
  return Prefix(command) +
         Tr("warning: palette indexes {first} and {second} both become colour {colour} ({format} images keep the "
            "low three bits)",
            first, second, first & 7, format) +
         "\n";
}

namespace {

// The mask leaves the twelve bits of a 0x0GRB word, so exactly three digits follow "0x": the word
// 15 shows as 0x00F.
std::string Word(std::uint16_t word) {
  return "0x" + HexDigits(word & 0xFFFu, 3);
}

// One and many have a text each, because a translation may have to word the two cases differently.
// The singular text holds its number itself and takes no argument; 0 goes to the plural.
std::string Pixels(std::uint64_t count) { return count == 1 ? Tr("1 pixel") : Tr("{count} pixels", count); }

}  // namespace

// This is a line of a script, so it is not translated and the name does not go through Name: an
// escaped or decoded name would no longer be the bytes under which the file is to be found.
std::string FileNameLine(int number, std::string_view name) {
  return "FileName" + N(number) + "=" + std::string(name) + "\n";
}

// The 8 is a literal here; it is the same count as the file numbers 1..8 in NoFreeFileNumbers.
std::string TooManyPictures(std::string_view command, std::size_t count) {
  return Prefix(command) + Tr("{count} pictures given; a script names at most 8 image files", count) +
         SeeHelp(command);
}

std::string FolderNeedsFormat(std::string_view command) {
  return Prefix(command) + Tr("-o DIR applies with --format") + SeeHelp(command);
}

std::string FormatNeeded(std::string_view command) {
  return Prefix(command) + Tr("several pictures need --format pck, i_g or mag") + SeeHelp(command);
}

// {colours} stands twice in the text but is passed once, as a repeated placeholder shares one
// argument. With --colors 4 the colour numbers are 0..3, so --keep 4 is the first to lie beyond
// them.
std::string KeepBeyondColours(std::string_view command, int index, int colours) {
  return Prefix(command) +
         Tr("--keep {index} lies beyond the {colours} colour numbers of --colors {colours}", index, colours) +
         SeeHelp(command);
}

// Outputs are named after their pictures, so a/x.png and b/x.png would both become x.pck in one
// folder, and the second would replace the first.
std::string OutputTwice(std::string_view command, std::string_view name) {
  return Prefix(command) + Tr("{name}: two pictures would be written to this one output", name) + "\n";
}

// The count is of colours on the grid of 4 bits a channel (16 x 16 x 16 = 4096), so source colours
// that fall on one grid point count once. ColoursMapped is the counterpart for a palette that was
// given, where entries are matched and not chosen.
std::string ColoursReduced(std::string_view command, std::size_t colours, int kept) {
  return Prefix(command) +
         Tr("warning: the pictures have {colours} colours on the 4096-colour grid; they are reduced to {kept}",
            colours, kept) +
         "\n";
}

std::string ColoursMapped(std::string_view command, std::size_t colours, int kept) {
  return Prefix(command) +
         Tr("warning: the pictures' {colours} colours on the 4096-colour grid are mapped to the {kept} colours of "
            "the given palette",
            colours, kept) +
         "\n";
}

std::string ColourTakes(std::string_view command, int colour, std::uint16_t word,
                        std::span<const SourceColour> sources) {
  // Beyond six source colours the line names the first six and sums up the others, so that a
  // picture with hundreds of colours still gives one readable line. The order of `sources` decides
  // which six are named, so the caller should put the ones that matter in front.
  constexpr std::size_t kListed = 6;
  // The total covers the listed and the unlisted sources alike, so it equals the counts in
  // brackets plus `rest`.
  std::uint64_t total = 0;
  for (const SourceColour& s : sources) total += s.pixels;
  std::string list;
  std::uint64_t rest = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (i < kListed) {
      list += (i == 0 ? " " : ", ") + Word(sources[i].word) + " (" + N(static_cast<std::int64_t>(sources[i].pixels)) + ")";
    } else {
      rest += sources[i].pixels;
    }
  }
  if (sources.size() > kListed) {
    // With eight sources whose last two cover 10 and 5 pixels this adds " and 2 more (15)". The
    // blank in front belongs to the text, because the list before it ends without one.
    list += Tr(" and {count} more ({pixels})", sources.size() - kListed, rest);
  }
  // The counted phrases are translated first and then set into the sentence, so that singular and
  // plural of the colours and of the pixels can be chosen independently; one text for each
  // combination would take four.
  const std::string shown =
      sources.size() == 1 ? Tr("1 source colour") : Tr("{count} source colours", sources.size());
  // Translators: {sources} as "3 source colours", {pixels} as "120 pixels", {list} the words
  // with their pixel counts, each after a blank.
  return Prefix(command) +
         Tr("colour {colour} ({word}) shows {sources}, {pixels}:{list}", colour, Word(word), shown, Pixels(total),
            list) +
         "\n";
}

// Both colour words are shown, so the reader can tell an index that only changed its number from
// one whose colour changed as well.
std::string IndexMoved(std::string_view command, std::string_view name, int index, std::uint16_t word, int colour,
                       std::uint16_t colour_word) {
  return Prefix(command) +
         Tr("{name}: palette index {index} ({word}) becomes colour {colour} ({colour_word})", name, index, Word(word),
            colour, Word(colour_word)) +
         "\n";
}

// The note speaks of "the counts above", so it has to be printed after the ColourTakes lines;
// before them it would refer to nothing.
std::string DitherNote(std::string_view command, std::string_view dither) {
  return Prefix(command) +
         Tr("dithered with {dither}: a source colour's pixels mix neighbouring colour numbers; the counts above are "
            "before dithering",
            dither) +
         "\n";
}

// The chunk's type is read from the damaged file and may hold any bytes, so it goes through Name
// like a name from outside.
std::string PngChunkDamaged(std::string_view chunk) {
  return Tr("a damaged {chunk} chunk (its CRC is wrong)", Name(chunk));
}

// The count is a placeholder of the plural text only, so the singular call passes two arguments
// and the plural call three. A change to one of the texts has to keep its own arguments in step.
std::string PartlyTransparent(std::string_view command, std::uint64_t pixels, int percent, std::uint16_t background) {
  return Prefix(command) +
         (pixels == 1 ? Tr("1 pixel is partly transparent: colour 0 under {percent}% alpha, else laid over the "
                           "background colour {background} (--alpha-threshold)",
                           percent, Word(background))
                      : Tr("{count} pixels are partly transparent: colour 0 under {percent}% alpha, else laid over "
                           "the background colour {background} (--alpha-threshold)",
                           pixels, percent, Word(background))) +
         "\n";
}

std::string PreviewWrote(std::string_view name) { return Tr("preview: {name}", name) + "\n"; }

std::string KeepTwice(std::string_view command, int index) {
  return Prefix(command) + Tr("--keep {index} given twice", index) + SeeHelp(command);
}

// The parameters give the palette's word first, but the sentence shows the kept word first, so the
// call swaps them. {index} stands twice in the text and is passed once.
std::string KeepChangesGiven(std::string_view command, int index, std::uint16_t given, std::uint16_t kept) {
  return Prefix(command) +
         Tr("warning: --keep {index}={kept} replaces entry {index} ({given}) of the palette given", index, Word(kept),
            Word(given)) +
         "\n";
}

std::string OnlyWithOption(std::string_view command, std::string_view option, std::string_view needed) {
  return Prefix(command) + Tr("{option} applies with {needed}", option, needed) + SeeHelp(command);
}

// `why` is a clause without a line end, set between a colon and the closing bracketed remark;
// ScriptNameTooLong returns a text of that form.
std::string OutputNameUnusable(std::string_view command, std::string_view name, std::string_view why) {
  return About(command, name, Tr("no script can name this output: {why} (nothing was written)", why));
}

// The file that failed and the reason come first, then the two lists, from which the user can tell
// which outputs are new and which are missing. Each list brings its own leading blank from
// NameList, so an empty one leaves just the colon.
std::string PartlyWritten(std::string_view command, std::string_view name, std::string_view reason,
                          std::span<const std::string> written, std::span<const std::string> unwritten) {
  return Prefix(command) +
         Tr("cannot write {name}: {reason}; written:{written}; not written:{unwritten}", Name(name), reason,
            NameList(written), NameList(unwritten)) +
         "\n";
}

std::string ScriptNameTooLong(std::size_t size, std::size_t room) {
  return Tr("it is {size} bytes long; a FileName line keeps {room}", size, room);
}

std::string SetScriptTooLarge(std::string_view command, std::string_view name, std::size_t limit) {
  return About(command, name, Tr("a script of more than {limit} bytes is not rewritten", limit));
}

// The line ends in "it says:", so zrkmake's own output has to be printed directly after it by the
// caller. PaletteScriptFailed, PaletteValuesFailed and DepsScriptFailed work the same way, while
// UnpackRefused takes that output as an argument and appends it.
std::string SetScriptFailed(std::string_view command, std::string_view name) {
  return About(command, name, Tr("zrkmake does not read this script; it says:"));
}

// The singular and plural texts are chosen by the number of pictures. Too few numbers for one
// picture can only mean that none is free; for three pictures `free` may be 0, 1 or 2.
std::string NoFreeFileNumbers(std::string_view command, std::string_view script, int free, std::size_t pictures) {
  return About(command, script,
               pictures == 1 ? Tr("the script leaves {free} of the file numbers 1..8 free, too few for 1 picture "
                                  "(nothing was written)",
                                  free)
                             : Tr("the script leaves {free} of the file numbers 1..8 free, too few for {count} "
                                  "pictures (nothing was written)",
                                  free, pictures));
}

std::string IntoNeedsRepalette(std::string_view command, std::string_view option) {
  return Prefix(command) +
         Tr("{option} with --into needs --repalette: without it the pictures take the script's palette", option) +
         SeeHelp(command);
}

std::string RepaletteChanges(std::string_view command, std::string_view script,
                             std::span<const std::pair<int, std::string>> changed) {
  // No change is no reason for a warning, so this case has a sentence without that word. It also
  // returns before the list is built, as the other text would end in a colon with nothing behind
  // it.
  if (changed.empty()) {
    return Prefix(command) +
           Tr("{script}: the new SetPalet changes the colours of none of the set's other pictures", Name(script)) +
           "\n";
  }
  // The first of a pair is the number in the FileName key and the second the name. The list begins
  // with a blank because its placeholder follows a colon directly.
  std::string list;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    list += (i == 0 ? " " : ", ") + FileNamed(N(changed[i].first), changed[i].second);
  }
  // Translators: {list} names the pictures, each after a blank, as " FileName2 'b.pck', FileName3 'c.pck'".
  return Prefix(command) +
         Tr("warning: {script}: the new SetPalet changes the colours of the set's other pictures:{list}",
            Name(script), list) +
         "\n";
}

// Six whole sentences are kept, one for each pairing of line count and palette outcome, so that no
// translation has to be put together from fragments. A palette value other than kKept and
// kReplaced counts as added, and 0 lines, as when known outputs are only replaced, take the
// plural.
std::string IntoDone(std::string_view script, std::size_t file_lines, IntoPalette palette) {
  const std::string name = Name(script);
  std::string text;
  if (file_lines == 1) {
    text = palette == IntoPalette::kKept       ? Tr("{script}: 1 FileName line added; its palette kept", name)
           : palette == IntoPalette::kReplaced ? Tr("{script}: 1 FileName line added; its SetPalet replaced", name)
                                               : Tr("{script}: 1 FileName line added; a SetPalet added", name);
  } else {
    text = palette == IntoPalette::kKept
               ? Tr("{script}: {count} FileName lines added; its palette kept", name, file_lines)
           : palette == IntoPalette::kReplaced
               ? Tr("{script}: {count} FileName lines added; its SetPalet replaced", name, file_lines)
               : Tr("{script}: {count} FileName lines added; a SetPalet added", name, file_lines);
  }
  return text + "\n";
}

std::string PaletteScriptFailed(std::string_view command, std::string_view name) {
  return About(command, name, Tr("zrkmake cannot take a palette from it; it says:"));
}

// What failed here is an argument and not a file, so it stands in quotes inside the sentence and
// not in front of it as a file name would.
std::string PaletteValuesFailed(std::string_view command, std::string_view value) {
  return Prefix(command) +
         Tr("'{value}': not sixteen 0xGRB values (or a MAG file) as SetPalet= takes them; zrkmake says:", value) +
         "\n";
}

std::string NotPalettePng(std::string_view command, std::string_view name) {
  return About(command, name, Tr("not a palette PNG: a grey or RGB picture has no palette to take"));
}

std::string PaletteEntryLine(int index, std::uint16_t word) {
  // A 4-bit intensity times 17 fills the 8-bit range exactly: 0 gives 0, 8 gives 136 and 15 gives
  // 255.
  const auto c = [&](int shift) { return ((word >> shift) & 15) * 17; };
  // The word holds green, red and blue from the top down, but the '#' form wants red first, hence
  // the shifts 4, 8, 0. For 0xF80, red is 8, green 15 and blue 0, which gives #88FF00.
  const std::string rgb = "#" + HexDigits(c(4), 2) + HexDigits(c(8), 2) + HexDigits(c(0), 2);
  // Numbers below 10 get a blank in front, so the columns of sixteen entries line up: entry 3 with
  // the word 0xF80 gives " 3  0xF80  #88FF00".
  return (index < 10 ? " " : "") + N(index) + "  " + Word(word) + "  " + rgb + "\n";
}

std::string InfoBlocksHeading(std::size_t count, std::uint64_t area) {
  return Tr("blocks ({count}, {bytes} bytes from file offset 310)", count, area) + "\n";
}

// `users` holds pairs of character and pattern number, both printed as they come. A block that
// several patterns share is one line with several users, so the sizes of the lines add up without
// counting shared bytes twice.
std::string InfoBlockLine(std::uint32_t offset, int width, int height, std::uint32_t size,
                          std::span<const std::pair<int, int>> users) {
  // Unlike the lists that follow a colon directly, this one has no leading blank, because the text
  // already has one before {users}.
  std::string list;
  for (std::size_t i = 0; i < users.size(); ++i) {
    list += (i == 0 ? "" : ", ") + Tr("character {char} pattern {pattern}", users[i].first, users[i].second);
  }
  return "  " +
         Tr("offset {offset} (file offset {file_offset}): {width} x {height}, {size} bytes, {users}", offset,
            N(std::int64_t{310} + offset), width, height, size, list) +
         "\n";
}

// No problem, one problem and several each have a text, so the plural one is used from 2 up.
std::string InfoCheckVerdict(std::size_t problems) {
  if (problems == 0) return Tr("check: no problems") + "\n";
  return (problems == 1 ? Tr("check: 1 problem") : Tr("check: {count} problems", problems)) + "\n";
}

// The words are padded to three digits but not masked, so they must be 0x0GRB values already; a
// larger one would print a fourth digit. The words 0 and 0xF80 give "SetPalet=0x000,0xF80". The
// key keeps this spelling because that is how scripts write it.
std::string SetPaletLine(std::span<const std::uint16_t> words) {
  std::string line = "SetPalet=";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += ',';
    line += "0x" + HexDigits(words[i], 3);
  }
  return line + "\n";
}

std::string DiffEqual(std::string_view a, std::string_view b) {
  return Tr("{a} and {b} are equal", Name(a), Name(b)) + "\n";
}

// Fields and patterns are counted phrases of their own, while the last number stands before the
// word "other", which needs no plural.
std::string DiffSummary(std::string_view a, std::string_view b, std::size_t fields, std::size_t blocks,
                        std::size_t other) {
  const std::string f = fields == 1 ? Tr("1 header field") : Tr("{count} header fields", fields);
  const std::string p = blocks == 1 ? Tr("1 pattern") : Tr("{count} patterns", blocks);
  // Translators: {fields} and {patterns} are counted, as "3 header fields", "1 pattern".
  return Tr("{a} and {b} differ: {fields}, {patterns}, {other} other", Name(a), Name(b), f, p, other) + "\n";
}

// The corners come as x0, y0, x1, y1 but are printed as an x range and a y range, so y0 and x1
// change places in the call.
std::string DiffBlockLine(int char_no, int pattern, std::uint32_t offset_a, std::uint32_t offset_b, int width_a,
                          int height_a, int width_b, int height_b, std::uint64_t pixels, int x0, int y0, int x1,
                          int y1) {
  std::string where = Tr("offset {offset}, {width} x {height}", offset_a, width_a, height_a);
  // The second half is added only when offset or size differ. Equal blocks read "(offset 0, 32 x
  // 32)" and moved or resized ones "(offset 0, 32 x 32 -> offset 128, 32 x 48)".
  if (offset_a != offset_b || width_a != width_b || height_a != height_b) {
    where += " -> " + Tr("offset {offset}, {width} x {height}", offset_b, width_b, height_b);
  }
  const std::string differ = pixels == 1 ? Tr("1 pixel differs") : Tr("{count} pixels differ", pixels);
  return "Char" + N(char_no) + " Pattern" + N(pattern) + " (" + where + "): " +
         Tr("{pixels} in x {x0}..{x1}, y {y0}..{y1}", differ, x0, x1, y0, y1) + "\n";
}

// This text and DiffLooseBytes come without a line end, unlike DiffSummary and DiffBlockLine, so
// the caller has to supply it when it prints them.
std::string DiffFileSize(std::uint64_t a, std::uint64_t b) {
  return Tr("file size: {a} -> {b} bytes", a, b);
}

std::string DiffLooseBytes(std::uint64_t count, std::uint64_t first_offset) {
  return Tr("{count} pattern-area bytes outside the compared blocks differ, the first at file offset {offset}", count,
            first_offset);
}

// This text and the next three become comment lines of a script. They start with ';', stay in
// English whatever --lang says, and leave the line end to the caller, so that it can use the one
// that the file needs.
std::string UnpackUtf8Comment(std::string_view script) {
  return "; UTF-8 copy for reading only: zrkmake reads scripts as CP932 and compiles " + std::string(script) +
         " beside it.";
}

std::string UnpackScriptComment(std::string_view source, std::uint64_t size) {
  return "; Unpacked by zrktool from " + std::string(source) + " (" + N(static_cast<std::int64_t>(size)) + " bytes).";
}

// The seed has 16 bits, so the value shown for SOURCE_DATE_EPOCH lies in 0 to 65535. It is printed
// in decimal, as the variable takes a count of seconds.
std::string UnpackRebuildComment(std::uint16_t seed, std::string_view script) {
  return "; Rebuild it in this folder with:  SOURCE_DATE_EPOCH=" + N(seed) + " zrkmake " + std::string(script);
}

std::string UnpackNoSeedComment() {
  return "; No seed gives the stored random values: positions are written out, motion values will differ.";
}

std::string CantMakeFolder(std::string_view command, std::string_view folder, std::string_view reason) {
  return Prefix(command) +
         Tr("cannot make the folder {folder}: {reason} (nothing was written)", Name(folder), reason) + "\n";
}

std::string NotAFolder(std::string_view command, std::string_view name) {
  return Prefix(command) + Tr("{name} is a file, not a folder (nothing was written)", Name(name)) + "\n";
}

// The names come as one list, so the user sees everything that stands in the way at once and can
// decide about --force with the whole picture.
std::string UnpackWouldReplace(std::span<const std::string> names) {
  return Prefix("unpack") +
         Tr("these files exist and are kept (give --force to replace them):{names} (nothing was written)",
            NameList(names)) +
         "\n";
}

std::string UnpackPartlyWritten(std::string_view name, std::string_view reason, std::span<const std::string> written,
                                std::span<const std::string> unwritten) {
  return PartlyWritten("unpack", name, reason, written, unwritten);
}

// An empty `reading_copy` means that no UTF-8 copy was made, and the shorter sentence is used. The
// image list brings its own ": " in front, so without images the line ends after "0 images" with
// no loose colon.
std::string UnpackWrote(std::string_view script, std::string_view reading_copy, std::span<const std::string> images) {
  std::string list;
  for (std::size_t i = 0; i < images.size(); ++i) list += (i == 0 ? ": " : ", ") + Name(images[i]);
  const std::string count = images.size() == 1 ? Tr("1 image") : Tr("{count} images", images.size());
  if (reading_copy.empty()) return Tr("wrote {script} and {images}{list}", Name(script), count, list) + "\n";
  return Tr("wrote {script}, {copy} (UTF-8, for reading only) and {images}{list}", Name(script), Name(reading_copy),
            count, list) +
         "\n";
}

// `chosen` is the name of the file written and `preferred` the format that was asked for; the
// sentence needs the name first. Padding bits exist where the width is no multiple of 8: a row of
// width 12 takes (12 + 7) / 8 = 2 bytes, whose 16 bits leave 4 beyond the width.
std::string UnpackPaddingNote(std::string_view preferred, std::string_view chosen, int width) {
  return Tr("note: {name} is written as IG instead of {format}: its rows have bits set beyond width {width}, which "
            "only the IG reader keeps",
            Name(chosen), preferred, width) +
         "\n";
}

// `drawn` is a bit mask in which bit j stands for character j + 1. The value 5 has bits 0 and 2
// set and gives "1, 3".
std::string UnpackSeedFound(std::uint16_t seed, unsigned drawn) {
  std::string chars;
  int count = 0;
  for (int j = 0; j < 4; ++j) {
    if ((drawn >> j) & 1) chars += (count++ == 0 ? "" : ", ") + N(j + 1);
  }
  // Without a drawn position the sentence ends after the seed. Otherwise the count picks the
  // singular or the plural, since the list of numbers alone does not say which one fits.
  if (count == 0) return Tr("seed {seed} reproduces the random values", seed) + "\n";
  return (count == 1 ? Tr("seed {seed} reproduces the random values; positions drawn for character {chars}", seed,
                          chars)
                     : Tr("seed {seed} reproduces the random values; positions drawn for characters {chars}", seed,
                          chars)) +
         "\n";
}

// The message is for a search that ran to its end without a match; one that was cut short has
// UnpackSearchStopped. The names in `seeded` are listed as they come, without Name.
std::string UnpackNoSeed(std::span<const std::string> seeded) {
  std::string list;
  for (std::size_t i = 0; i < seeded.size(); ++i) list += (i == 0 ? " " : ", ") + seeded[i];
  return Tr("no seed reproduces the random values: positions are written out; these seeded values depend on the "
            "seed and will not all match:{list}",
            list) +
         "\n";
}

// The output of zrkmake is appended as it is. A line feed is added only when it ends without one,
// and none when it is empty, so that the next message starts on a line of its own and no empty
// line appears.
std::string UnpackRefused(std::string_view zrkmake_output) {
  return Tr("zrkmake refuses the nearest script; it says:") + "\n" + std::string(zrkmake_output) +
         (zrkmake_output.empty() || zrkmake_output.back() == '\n' ? "" : "\n");
}

// Each pair holds a shell's name and the command line for that shell. There are three layouts: no
// command that could be quoted, one command without a shell name on the same line, and a list with
// one labelled line per shell.
std::string UnpackExact(std::span<const std::pair<std::string, std::string>> commands, std::uint16_t seed) {
  // The file can be rebuilt even though no command line can be shown, so this case still reports
  // success and gives the seed, which would otherwise appear only inside the command.
  if (commands.empty()) {
    return Tr("the script rebuilds the file byte for byte with SOURCE_DATE_EPOCH={seed} (no command is shown: a "
              "name holds characters that the shell cannot take)",
              seed) +
           "\n";
  }
  const std::string s = Tr("the script rebuilds the file byte for byte");
  // An empty shell name means that the command needs no label.
  if (commands.size() == 1 && commands[0].first.empty()) return s + ":  " + commands[0].second + "\n";
  std::string out = s + ":\n";
  for (const auto& [shell, line] : commands) {
    // Translators: before the command line for that shell, as "in cmd:".
    const std::string in = Tr("in {shell}:", shell);
    // The lines line up when the label is as wide as in English.
    const std::size_t width = in.size() - 4;
    // The English frame "in " and ":" takes four characters, which leaves the length of the
    // shell's name as the width. "cmd" is 3 wide and gets 9 blanks, a name of ten letters gets 2,
    // and both commands start in the same column. A name of 12 or more still gets one blank.
    out += "  " + in + std::string(width < 12 ? 12 - width : 1, ' ') + line + "\n";
  }
  return out;
}

// Giving up says nothing about the seeds that were not tried, so this text does not claim that no
// seed fits, as UnpackNoSeed does.
std::string UnpackSearchStopped(std::uint64_t draws) {
  return Tr("the seed search gave up after drawing {count} positions", draws) + "\n";
}

std::string UnpackInexact() {
  return Tr("no script expresses this file exactly; the nearest one rebuilds with these differences:") + "\n";
}

// deps.

std::string DepsHelp() {
  // The characters in brackets are examples. When a name is refused, DepfileCharacter names the
  // one that was found, and DepfileRefused puts that reason behind the name.
  return TrHelp("Usage: zrktool deps SCRIPT [-o DEPFILE] [--target NAME] [--prefix DIR]\n"
         "\n"
         "Writes a depfile for make and ninja: the resource file that zrkmake SCRIPT writes\n"
         "depends on the script, on a MAG file whose palette SetPalet takes, and on every image\n"
         "a FileName key names, each as the compile opens it. zrkmake looks images up\n"
         "from the current folder, not the script's, and so do these names: run deps where\n"
         "zrkmake runs. Each image also gets an empty rule, so that an image the script no longer\n"
         "names does not stop make. Blanks, '#', ':' and '$' in names are escaped; a name that\n"
         "make and ninja cannot both read back (one with ;|=%*?[ or a quote, for example) is\n"
         "refused.\n"
         "\n"
         "Options:\n"
         "  -o DEPFILE       write the depfile there (standard output without it, or with -)\n"
         "  --target NAME    the rule's target (the script's name with .zrk without it, the\n"
         "                   name zrkmake writes)\n"
         "  --prefix DIR     write DIR/ before every name that is not absolute, for a build tool\n"
         "                   that finds names from another folder than the one deps runs in\n"
         "\n"
         "Exit status: 0 when the depfile was written (an image missing in the current folder is\n"
         "only noted); 1 when the script cannot be read or a name cannot be written; 2 for bad\n"
         "usage.\n");
}

std::string DepsScriptFailed(std::string_view script) {
  return About("deps", script, Tr("zrkmake cannot read this script; it says:"));
}

// A missing image is a remark and not a failure of deps: the depfile is still written, as DepsHelp
// says of the exit status. The text therefore speaks of the compile, which is where the missing
// file will matter.
std::string DepsInputMissing(std::string_view name) {
  return About("deps", name,
               Tr("not in the current folder, where zrkmake looks for images (the compile will fail until it is "
                  "there)"));
}

std::string DepfileRefused(std::string_view name, std::string_view why) {
  return About("deps", name, Tr("cannot be written in a depfile: {why}", why));
}

std::string DepfileCharacter(char c) {
  return Tr("make or ninja reads '{character}' in a name as something else", std::string(1, c));
}

// The gnu form described here is the one that CheckDiagnosticLine builds, so the two have to
// change together.
std::string CheckHelp() {
  return TrHelp("Usage: zrktool check SCRIPT [--format text|gnu|json]\n"
         "\n"
         "Runs what zrkmake SCRIPT runs (reading, probing the images, placement and layout) in\n"
         "memory, writing nothing, and reports every problem it finds in one run, each with its\n"
         "line and column and an explanation: the errors zrkmake would stop at, in its order,\n"
         "every other bad line, and warnings for mistakes zrkmake passes over (a UTF-8 script, a\n"
         "last line without a line feed, blanks dropped from a text, misplaced images...).\n"
         "Columns count bytes of the line from 1. SOURCE_DATE_EPOCH seeds the random positions as\n"
         "it does for zrkmake.\n"
         "\n"
         "Options:\n"
         "  --format FORMAT  text (the default: each problem with its line and a marker), gnu (one\n"
         "                   line FILE:LINE:COLUMN: SEVERITY: MESSAGE [CODE] each) or json (one\n"
         "                   document, described by docs/check-schema.json)\n"
         "\n"
         "Exit status: 0 when zrkmake would succeed (warnings only); 1 when it would fail; 2 for\n"
         "bad usage.\n");
}

// The result has the form FILE:LINE:COLUMN: SEVERITY: MESSAGE [CODE], which editors and build
// tools read. Severity and code are not translated here, so that a program can rely on them while
// the message follows the user's language.
std::string CheckDiagnosticLine(std::string_view file, int line, int column, std::string_view severity,
                                std::string_view message, std::string_view code) {
  std::string s(file);
  // Lines count from 1, so 0 means that the problem belongs to the whole file; the line then reads
  // "FILE: SEVERITY: ..." without a position.
  if (line > 0) s += ":" + std::to_string(line) + ":" + std::to_string(column);
  return s + ": " + std::string(severity) + ": " + std::string(message) + " [" + std::string(code) + "]\n";
}

std::string CheckSourceLine(std::string_view utf8_line) { return "  | " + std::string(utf8_line) + "\n"; }

// The marker starts with the same four characters as CheckSourceLine, so that it stands under the
// text. Columns count from 1 and `end_column` is the first one behind the marked part: 5 and 9
// give four blanks and "^~~~".
std::string CheckMarkerLine(int column, int end_column) {
  // A span that is empty or runs backwards still gets its '^', and the width never falls below 1,
  // so the count of '~' below cannot become negative and turn into a huge size.
  const int width = std::max(1, end_column - column);
  return "  | " + std::string(static_cast<std::size_t>(std::max(0, column - 1)), ' ') + "^" +
         std::string(static_cast<std::size_t>(width - 1), '~') + "\n";
}

std::string CheckFixLine(std::string_view fix) { return "  = " + Tr("fix: {fix}", fix) + "\n"; }

std::string CheckZrkmakeLine(std::string_view utf8_message) {
  return "  = " + Tr("zrkmake says: {message}", utf8_message) + "\n";
}

// The three counts are worded one by one and then joined by a text that is only placeholders and
// commas, which lets a translation use its own separators.
std::string CheckSummary(int errors, int warnings, int notes) {
  const std::string e = errors == 1 ? Tr("1 error") : Tr("{count} errors", errors);
  const std::string w = warnings == 1 ? Tr("1 warning") : Tr("{count} warnings", warnings);
  const std::string n = notes == 1 ? Tr("1 note") : Tr("{count} notes", notes);
  // Translators: the counts, as "2 errors", "1 warning" and "0 notes".
  return Tr("{errors}, {warnings}, {notes}", e, w, n) + "\n";
}

std::string CheckLineTooLong(int max_bytes) {
  return Tr("the line has more than {count} bytes once blanks and comments are removed", max_bytes);
}

std::string CheckPaletteCount(std::string_view key) {
  return Tr("{key} needs sixteen hexadecimal numbers separated by commas", Quoted(key));
}

std::string CheckCantOpenPaletteMag(std::string_view name) {
  return Tr("cannot open the MAG file {name} for the palette; names are looked up from the current folder, not the "
            "script's",
            Quoted(name));
}

std::string CheckCharNumber(int max_chars) {
  return Tr("the character number after 'Char' must be 1 to {max}", max_chars);
}

std::string CheckUnknownKey(std::string_view shown) { return Tr("unknown key {key}", Quoted(shown)); }

std::string CheckUnknownKeyNear(std::string_view shown, std::string_view suggestion) {
  return Tr("unknown key {key}; did you mean {suggestion}?", Quoted(shown), Quoted(suggestion));
}

std::string CheckFixWrite(std::string_view text) { return Tr("write {text}", Quoted(text)); }

// For keys such as Desiner and SetPalet, which NewHead calls the intended spellings: without the
// remark, a reader could take the suggestion itself for a misprint and correct it.
std::string CheckFixWriteOwnSpelling(std::string_view text) {
  return Tr("write {text}: that is the key's own spelling, not a typing mistake", Quoted(text));
}

// The test behind this wording looks at the low byte alone: 256 has the low byte 0 and does not
// qualify, while 257 has the low byte 1.
std::string CheckNonZeroByteRange() { return Tr("a number whose low byte is not 0 (1 to 255)"); }

std::string CheckCappedRange(std::int32_t low) { return Tr("{low} or more", low); }

std::string CheckFileNumberRange(std::int32_t low, std::int32_t high) {
  return Tr("a file number {range}", CheckRange(low, high));
}

// The range phrases are made to be nested. CheckRange(1, 8) gives "1 to 8", CheckFileNumberRange
// makes "a file number 1 to 8" of it, and CheckValueRange sets that after "it must be", so a
// phrase has to read well in that place, without a capital or a period.
std::string CheckRange(std::int32_t low, std::int32_t high) { return Tr("{low} to {high}", low, high); }

std::string CheckValueRange(std::string_view value, std::string_view key, std::string_view range) {
  return Tr("value {value} of {key} is out of range: it must be {range}", Quoted(value), Quoted(key), range);
}

// It wraps a finished message, for numbers that lose bits on their way into 16: 65537 is read as
// 1, so the value complained about is not the one that the user typed.
std::string CheckValueRangeNarrowed(std::string_view message, int narrowed) {
  return Tr("{message} (numbers are kept to 16 bits, so it is read as {narrowed})", message, narrowed);
}

std::string CheckFixValueRange(std::string_view key, std::string_view range) {
  return Tr("give {key} a value of {range}", key, range);
}

std::string CheckPlaneForm() { return Tr("B, R or G"); }

std::string CheckPatternFileForm(std::int32_t high) { return Tr("FileNamek, k from 1 to {high}", high); }

// `form` completes the words "it must be"; CheckPlaneForm and CheckPatternFileForm return phrases
// of that shape.
std::string CheckBadValue(std::string_view key, std::string_view form) {
  return Tr("the value of {key} cannot be read: it must be {form}", Quoted(key), form);
}

std::string CheckFixAssign(std::string_view key, std::string_view value) {
  return Tr("write {key}={value}", key, value);
}

// The English text is what is looked up, so it has to be passed as it stands; a name or number put
// in beforehand would make a different text. Details are added after translation, through
// CheckAbout and its neighbours.
std::string CheckMeaning(std::string_view english) { return std::string(Translate(english)); }

std::string CheckAbout(std::string_view meaning, std::string_view detail) {
  return std::string(meaning) + " (" + std::string(detail) + ")";
}

std::string CheckAboutSize(std::string_view meaning, std::string_view width, std::string_view height) {
  return CheckAbout(meaning, std::string(width) + " x " + std::string(height));
}

std::string CheckOfFile(std::string_view file_no, std::string_view name, std::string_view meaning) {
  return FileNamed(file_no, name) + ": " + std::string(meaning);
}

std::string CheckOfChar(std::string_view char_no, std::string_view meaning) {
  return "Char" + std::string(char_no) + ": " + std::string(meaning);
}

std::string CheckCantOpenImage(std::string_view name) {
  return Tr("cannot open {name}; names are looked up from the current folder, not the script's", Quoted(name));
}

// The numbers go into the brackets that CheckAbout puts behind the meaning. `need` comes from the
// caller and is not worked out here from the height.
std::string CheckBandTooNarrow(std::string_view meaning, int min_y, int max_y, int height, int need) {
  return CheckAbout(meaning, Tr("DispMinY {min_y}, DispMaxY {max_y}, height {height}: the band must be at least "
                                "{need}",
                                min_y, max_y, height, need));
}

// The key is used twice in the sentence and given once, put together from the fixed word and the
// number.
std::string CheckFileNameNotSet(std::string_view file_no) {
  return Tr("{key} is used by a character but no {key}= line names it", "FileName" + std::string(file_no));
}

std::string CheckCharsOverlap(std::string_view char_no) {
  return Tr("Char{char} overlaps (each character counts 7 columns wider on the right)", char_no);
}

// The seven extra columns can make two characters overlap that do not touch on the screen. One at
// x 100 with width 32 is drawn up to column 131 but counts up to 138, so another at 135 overlaps
// it in x 135..138.
std::string CheckCharsOverlapIn(std::string_view char_no, int other, int x0, int x1, int y0, int y1) {
  return Tr("Char{char} overlaps Char{other} in the rectangle x {x0}..{x1}, y {y0}..{y1} (each character counts 7 "
            "columns wider on the right)",
            char_no, other, x0, x1, y0, y1);
}

// Each share is a name with its bytes, so the reader can see which block to make smaller. `total`
// is the caller's sum and is not checked against the shares.
std::string CheckPatternAreaTooLarge(std::int32_t total, std::int32_t limit,
                                     std::span<const std::pair<std::string, std::int32_t>> shares) {
  std::string parts;
  for (const auto& [name, bytes] : shares) parts += (parts.empty() ? "" : ", ") + name + " " + N(bytes);
  return Tr("the pattern area needs {total} bytes, more than {limit} ({shares})", total, limit, parts);
}

std::string CheckImageBesideScript(std::string_view name, std::string_view beside) {
  return Tr("{name} is beside the script ({beside}) but not in the current folder, where the compile looks for it",
            Quoted(name), beside);
}

std::string CheckFixImageBesideScript(std::string_view folder) {
  return Tr("run zrkmake from {folder}, or write the name as the current folder sees it", folder);
}

// This is the mirror of CheckImageBesideScript. There the compile does not find the image; here it
// does, but only as long as it is started in this folder.
std::string CheckImageNotBesideScript(std::string_view name) {
  return Tr("{name} is found in the current folder but not beside the script; the compile works only when run from "
            "this folder",
            Quoted(name));
}

std::string CheckKeyCase(std::string_view written, std::string_view key) {
  return Tr("key written {written}; the key list spells it {key}", Quoted(written), Quoted(key));
}

std::string CheckBlanksDropped(std::string_view key, std::string_view stored) {
  return Tr("the blanks in the value of {key} are dropped: it is stored as {stored}", Quoted(key), Quoted(stored));
}

// Both numbers count bytes and not characters; a double-byte Shift-JIS character takes two, so a
// text of 10 such characters has 20 bytes.
std::string CheckTextTooLong(std::string_view key, std::size_t bytes, std::size_t kept) {
  return Tr("the value of {key} has {bytes} bytes; only the first {kept} are kept", Quoted(key), bytes, kept);
}

std::string CheckFixTextTooLong(std::size_t kept) { return Tr("shorten the text to {kept} bytes", kept); }

// A name such as face.mag begins with 'f', which is also a hexadecimal digit, and is therefore
// taken for the first palette number.
std::string CheckPaletteNameHex(std::string_view name) {
  return Tr("the MAG file name {name} begins with a hexadecimal digit, so it is read as palette numbers, not as a "
            "file name",
            Quoted(name));
}

// The added "./" changes the first character to a dot, which is no hexadecimal digit, while the
// path still leads to the same file: ./face.mag is read as a name.
std::string CheckFixPaletteNameHex(std::string_view name) {
  return Tr("write it as {name} or rename the file to begin with a letter g-z", Quoted("./" + std::string(name)));
}

// {high} is named twice, as the limit and as the value stored, and is passed once because in a
// capped field the two are equal.
std::string CheckValueCapped(long long value, std::string_view key, std::int32_t high) {
  return Tr("value {value} of {key} is above {high} and is stored as {high}", value, Quoted(key), high);
}

std::string CheckFixValueCapped(std::int32_t low, std::int32_t high) {
  return Tr("give a value from {range}", CheckRange(low, high));
}

std::string CheckUnusedFile(int file_no, std::string_view name) {
  return Tr("{file} is used by no character, but the compile still reads it", FileNamed(N(file_no), name));
}

std::string CheckRandomPosition(int char_no) {
  return Tr("Char{char} has no DispX, so its position is drawn at random", char_no);
}

std::string CheckHighColours(int file_no, std::string_view name) {
  return Tr("{file} uses colour numbers 8 to 15, which a pattern cannot hold: they show as colours 0 to 7",
            FileNamed(N(file_no), name));
}

// {char} and {key} stand side by side without a blank, so that they form the key as the script has
// it: character 2 with SizeX gives "Char2SizeX=40".
std::string CheckSizeReplaced(int char_no, std::string_view key, int given, int probed) {
  return Tr("Char{char}{key}={given} is replaced by the size of the character's patterns, {probed}", char_no, key,
            given, probed);
}

std::string CheckFileTwoSizes(int file_no, std::string_view name, int width, int height, int width2,
                              int height2) {
  return Tr("{file} is used at two sizes, {width} x {height} and {width2} x {height2}, so the pattern area holds it "
            "twice",
            FileNamed(N(file_no), name), width, height, width2, height2);
}

// The meaning may end in a bracketed remark of its own. It is cut at the last " (" before
// CheckAbout adds the brackets with name and reason, so that there are not two pairs in a row.
// When there is no bracket, rfind gives npos and substr keeps the whole text.
std::string CheckScriptCantOpen(std::string_view meaning, std::string_view name, std::string_view reason) {
  return CheckAbout(meaning.substr(0, meaning.rfind(" (")), std::string(name) + ": " + std::string(reason));
}

std::string CheckDidYouMean(std::string_view message, std::string_view near) {
  return Tr("{message}; did you mean {near}?", message, Quoted(near));
}

// Four whole sentences cover one line or several, in a comment or not. The comment case has its
// own wording because a reader would expect a byte in a comment to have no effect.
std::string CheckEndMark(bool in_comment, long long lines_after) {
  if (lines_after == 1) {
    return in_comment ? Tr("the compile stops reading at this 0x1A byte, although it stands in a comment: the rest "
                           "of the script (1 line) is not read")
                      : Tr("the compile stops reading at this 0x1A byte: the rest of the script (1 line) is not read");
  }
  return in_comment ? Tr("the compile stops reading at this 0x1A byte, although it stands in a comment: the rest "
                         "of the script ({count} lines) is not read",
                         lines_after)
                    : Tr("the compile stops reading at this 0x1A byte: the rest of the script ({count} lines) is "
                         "not read",
                         lines_after);
}

// The message about the end mark is extended and not repeated. Files used only by the unread lines
// would otherwise look like plain unused files, although the cause is the mark. `files` must not
// be empty, or the plural sentence would name nothing.
std::string CheckEndMarkHidesUses(std::string_view end_mark, std::span<const std::pair<int, std::string>> files) {
  if (files.size() == 1) {
    return Tr("{message}; only those lines use {file}: no character shows it, but the compile still reads it",
              end_mark, FileNamed(N(files[0].first), files[0].second));
  }
  std::string list;
  for (std::size_t i = 0; i < files.size(); ++i) list += (i == 0 ? "" : ", ") + FileNamed(N(files[i].first), files[i].second);
  // Translators: {files} names the files as "FileName2 'b.pck', FileName3 'c.pck'".
  return Tr("{message}; only those lines use {files}: no character shows them, but the compile still reads them",
            end_mark, list);
}

// `partial` is for texts, where the later line overwrites from the start but leaves the rest:
// "ABCDE" followed by "xy" ends as "xyCDE". For other keys the later value replaces the earlier
// one as a whole.
std::string CheckKeyAgain(std::string_view key, long long earlier_line, bool partial) {
  return partial ? Tr("{key} was given on line {line} too; this later line wins, but replaces only as many bytes "
                      "as it has",
                      Quoted(key), earlier_line)
                 : Tr("{key} was given on line {line} too; this later line wins", Quoted(key), earlier_line);
}

std::string CheckNumberForm(std::string_view key, std::string_view value, std::string_view ignored, long long read) {
  // A non-empty `ignored` means that digits were found with something else around them. When it is
  // empty, the value has no ASCII digit at all, and the second text explains that full-width
  // digits do not count.
  if (!ignored.empty()) {
    return Tr("the value {value} of {key} is no plain number: the compile ignores {ignored} and stores {read}",
              Quoted(value), Quoted(key), Quoted(ignored), read);
  }
  return Tr("the value {value} of {key} has no ASCII digits (full-width digits are not read): the compile "
            "stores {read}",
            Quoted(value), Quoted(key), read);
}

// `bytes` picks the wording for a field of one byte or of 16 bits. The stored value comes from the
// caller: -1 is 255 in a byte and 65535 in 16 bits.
std::string CheckTwosComplement(std::string_view key, long long value, std::int32_t stored, int bytes) {
  return bytes == 1 ? Tr("{key}={value} is stored in its byte as {stored}, its two's complement", key, value, stored)
                    : Tr("{key}={value} is stored in its 16 bits as {stored}, its two's complement", key, value,
                         stored);
}

// A negative value may be intended here, so the advice starts with "nothing" and offers the stored
// number as the clearer way to write the same bits.
std::string CheckFixTwosComplement(std::int32_t stored) {
  return Tr("nothing, if that is meant; write {stored} to say so", stored);
}

std::string CheckValueWraps(std::string_view key, long long value, std::int32_t stored, int bytes) {
  return bytes == 1 ? Tr("value {value} of {key} does not fit its one byte: it is stored as {stored}", value,
                         Quoted(key), stored)
                    : Tr("value {value} of {key} does not fit 16 bits: it is stored as {stored}", value, Quoted(key),
                         stored);
}

std::string CheckFixValueWraps(std::int32_t low, std::int32_t high, int bytes, bool is_signed) {
  // The range of the key is narrowed to what its field can hold, so that the advice never names a
  // value that would wrap again. One byte holds -128..127 signed or 0..255 unsigned, two bytes
  // -32768..32767 or 0..65535; a key range of 0..65535 in one unsigned byte becomes 0..255.
  const std::int32_t span = bytes == 1 ? 256 : 65536;
  low = std::max(low, is_signed ? -span / 2 : 0);
  high = std::min(high, is_signed ? span / 2 - 1 : span - 1);
  return Tr("give a value from {range}", CheckRange(low, high));
}

// The caller passes `by`, which should equal at + size - screen: DispX 620 with width 32 ends at
// 652, 12 dots past a screen of 640. Only the right and the bottom edge have texts, so `right`
// false means the bottom.
std::string CheckPastEdge(int char_no, int by, bool right, int at, int size, int screen) {
  if (by == 1) {
    return right ? Tr("Char{char} runs 1 dot past the right edge of the screen (DispX {at} + width {size} > "
                      "{screen})",
                      char_no, at, size, screen)
                 : Tr("Char{char} runs 1 dot past the bottom edge of the screen (DispY {at} + height {size} > "
                      "{screen})",
                      char_no, at, size, screen);
  }
  return right ? Tr("Char{char} runs {by} dots past the right edge of the screen (DispX {at} + width {size} > "
                    "{screen})",
                    char_no, by, at, size, screen)
               : Tr("Char{char} runs {by} dots past the bottom edge of the screen (DispY {at} + height {size} > "
                    "{screen})",
                    char_no, by, at, size, screen);
}

// A box larger than the screen would make the maximum negative, so the value shown never falls
// below 0; for a width of 32 on 640 columns it is 608.
std::string CheckFixPastEdge(bool right, int max) {
  return right ? Tr("give DispX a value of at most {max}", std::max(0, max))
               : Tr("give DispY a value of at most {max}", std::max(0, max));
}

std::string CheckSeedsFail(int char_no, std::uint32_t failed, std::uint32_t tried, std::uint32_t seeds) {
  // Translators: {placement} is "the drawn placement" or "the drawn placement of Char2"; {share} is
  // "3 of the 65536 seeds" or "3 of the first 4096 of the 65536 seeds".
  const std::string placement =
      char_no > 0 ? Tr("the drawn placement of Char{char}", char_no) : Tr("the drawn placement");
  // When only some of the seeds were tried, the sentence has to say so, because the share found
  // among the first 4096 is no exact count for all 65536.
  const std::string share = tried == seeds ? Tr("{failed} of the {seeds} seeds", failed, seeds)
                                           : Tr("{failed} of the first {tried} of the {seeds} seeds", failed, tried,
                                                seeds);
  return Tr("{placement} fails for {share}: without SOURCE_DATE_EPOCH the seed comes from the clock, so the "
            "compile fails now and then",
            placement, share);
}

// The total is the sum of the three counts, made here so that it cannot disagree with them. The
// bytes in front are the ellipsis U+2026 in UTF-8, and the blank after them ends the last
// hexadecimal escape.
std::string CheckOmitted(int errors, int warnings, int notes) {
  const std::string e = errors == 1 ? Tr("1 error") : Tr("{count} errors", errors);
  const std::string w = warnings == 1 ? Tr("1 warning") : Tr("{count} warnings", warnings);
  const std::string n = notes == 1 ? Tr("1 note") : Tr("{count} notes", notes);
  // Translators: {errors}, {warnings} and {notes} are counts, as "2 errors", "1 warning" and "0 notes".
  return "\xE2\x80\xA6 " +
         Tr("and {count} more ({errors}, {warnings}, {notes}) not shown", errors + warnings + notes, e, w, n) + "\n";
}

namespace {

// Each row holds the code, its usual severity, the English text and the Japanese one. Both
// languages stand in the table itself and not in the catalogue, so a new code needs both written
// here. The severity is the usual one only: the text of utf8-bom names a case in which it is a
// warning.
constexpr CheckCodeText kCheckCodes[] = {
    {"unknown-key", "error", "A line names no key. The nearest key of the key list is suggested: one letter wrong, "
                             "missing, added or two letters swapped, in any case.",
     "どのキーでもない行です。キーの一覧からいちばん近いキーを候補として示します（1 文字違い、1 文字抜け、1 文字多い、隣の 2 文字の入れ替わり。大文字小文字は問いません）。"},
    {"char-number", "error", "The number after Char is no character's, 1 to 4.",
     "Char のあとの番号が、どのキャラクターの番号（1 から 4）でもありません。"},
    {"value-range", "error", "A value outside its range. The 16 bits a number is cut to are named where cutting "
                             "changed it.",
     "範囲の外の値です。16 ビットに切り詰めると値が変わるときは、切り詰めたあとの値も示します。"},
    {"bad-value", "error", "A value that cannot be read: a plane letter, a pattern's FileNamek.",
     "読めない値です（プレーンの文字、パターンの FileNamek）。"},
    {"utf8-bom", "error", "A UTF-8 byte-order mark before the first key (a warning when the first line is empty).",
     "最初のキーの前に UTF-8 のバイトオーダーマークがあります（最初の行が空なら警告です）。"},
    {"utf16-script", "error", "The script is UTF-16 (saved as \"Unicode\"): the compile reads no key in it.",
     "スクリプトが UTF-16（「Unicode」で保存したもの）です。コンパイルではキーが 1 つも読めません。"},
    {"compile-failed", "error", "The compile fails where check has no more to say.",
     "check にそれ以上言えることのないところで、コンパイルが失敗します。"},
    {"message", "error", "The compile printed a message check does not know.",
     "check の知らないメッセージをコンパイルが表示しました。"},
    {"number-form", "warning", "A number that is not plain ASCII digits: full-width digits, letters or a unit after "
                               "the digits. The message says what the compile stores.",
     "ふつうの ASCII の数字だけでない数値です（全角の数字、文字、数字のあとの単位）。コンパイルが何を格納するかをメッセージで示します。"},
    {"value-wraps", "warning", "A value that does not fit its field: the stored value is given.",
     "フィールドに収まらない値です。格納される値を示します。"},
    {"twos-complement", "note", "A negative value stored in an unsigned field as its two's complement, as documented.",
     "符号なしのフィールドに、説明どおり 2 の補数で格納される負の値です。"},
    {"value-capped", "warning", "A value above its cap, stored as the cap.",
     "上限を超える値で、上限の値として格納されます。"},
    {"key-again", "warning", "A key given on two lines: both are named, and the later wins (a text replaces only as "
                             "many bytes as it has).",
     "2 つの行に書かれたキーです。両方の行を示し、あとの行が勝ちます（テキストは、あとの行にあるバイトの数だけを置き換えます）。"},
    {"key-case", "warning", "A key written in another case than the key list's.",
     "キーの一覧と大文字小文字の違うキーです。"},
    {"blanks-dropped", "warning", "Blanks inside a text, which the compile drops.",
     "テキストの中の空白で、コンパイルでは取り除かれます。"},
    {"text-too-long", "warning", "A text longer than its field, which keeps only its first bytes.",
     "フィールドより長いテキストで、フィールドには先頭のバイトだけが入ります。"},
    {"palette-name-hex", "warning", "A MAG file name for SetPalet that begins with a hexadecimal digit, so it is read "
                                    "as numbers.",
     "SetPalet の MAG ファイルの名前が 16 進数の数字で始まっているので、数値として読まれます。"},
    {"utf8-script", "warning", "The script is UTF-8, not Shift-JIS.",
     "スクリプトが Shift-JIS ではなく UTF-8 です。"},
    {"no-final-newline", "warning", "A last line with a key but no line feed, which the compile never applies.",
     "キーのある最後の行に改行がなく、コンパイルではその行が適用されません。"},
    {"cr-line-end", "warning", "A carriage return with no line feed after it: it ends no line, and the compile reads "
                               "what follows as part of the line.",
     "あとに改行のないキャリッジリターンです。行を終わらせないので、コンパイルはそのあとを同じ行の続きとして読みます。"},
    {"end-mark", "warning", "A 0x1A byte (in a comment too) before more of the script: the compile stops reading "
                            "there. Files that only the lines after it use are named with it, not as unused-file.",
     "スクリプトの続きの前に 0x1A のバイトがあります（コメントの中でも同じです）。コンパイルはそこで読むのをやめます。"
     "そのあとの行だけが使うファイルは、unused-file ではなくここで示します。"},
    {"image-beside-script", "warning", "An image beside the script but not in the current folder, where the compile "
                                       "looks.",
     "スクリプトの隣にはあるが、コンパイルが探すカレントフォルダーにはない画像です。"},
    {"image-not-beside-script", "warning", "An image in the current folder but not beside the script.",
     "カレントフォルダーにはあるが、スクリプトの隣にはない画像です。"},
    {"unused-file", "warning", "A FileName that no character uses, which the compile still reads.",
     "どのキャラクターも使わない FileName で、コンパイルはそれでも読みます。"},
    {"high-colours", "warning", "A MAG pattern with colour numbers 8 to 15, which a pattern cannot hold.",
     "色番号 8 から 15 を使っている MAG のパターンで、パターンにはその色を入れられません。"},
    {"size-replaced", "warning", "A SizeX or SizeY that the patterns' size replaces.",
     "パターンの大きさで置き換えられる SizeX や SizeY です。"},
    {"file-two-sizes", "warning", "A file used at two sizes, which the pattern area holds twice.",
     "2 つの大きさで使われるファイルで、パターン領域に 2 回入ります。"},
    {"off-screen", "warning", "A character whose box runs past the screen's right or bottom edge, by so many dots.",
     "箱が画面の右端か下端からはみ出すキャラクターで、何ドットはみ出すかを示します。"},
    {"seeds-fail", "warning", "A drawn placement that fails for some of the 65536 seeds the clock can give.",
     "時計から来る 65536 通りのシードのうち、いくつかでランダムな配置が失敗します。"},
    {"random-position", "note", "A character without DispX, whose position is drawn at random.",
     "DispX のないキャラクターで、位置はランダムに決まります。"},
};

}  // namespace

// The span points into a constant with static lifetime, so callers may keep it without copying the
// rows.
std::span<const CheckCodeText> CheckCodeTexts() { return kCheckCodes; }

// This is the start of a script, not console output: each line begins with ';' and the text stays
// in English and ASCII. Names and format go in unchanged, so the caller must pass them as they are
// to be typed on a command line.
std::string NewHead(int chars, std::string_view script, std::string_view pictures, std::string_view format) {
  const std::string s(script);
  return "; A zrkmake script to start from, for " + N(chars) + (chars == 1 ? " character" : " characters") +
         ".\n"
         "; Draw each picture as a PNG and convert them together, so that they share one palette:\n"
         ";   zrktool convert " + std::string(pictures) + " --format " + std::string(format) + "\n"
         "; then paste the SetPalet= line it prints over the one below, check and compile:\n"
         ";   zrktool check " + s + "\n"
         ";   zrkmake " + s + "\n"
         "; zrkmake looks the images up from the folder it runs in, not from the script's folder.\n"
         "; Keep the script in Shift-JIS (plain ASCII is Shift-JIS too) and end its last line with\n"
         "; a line feed. A line that begins with ';' is a comment, and blanks in a line are dropped.\n"
         "; Every key is shown with its range and its default; remove the ';' before a key to set it.\n"
         "; Desiner and SetPalet are the intended spellings, as is Compleate in zrkmake's message:\n"
         "; do not correct them.\n";
}

std::string NewCharacterHeading(int char_no) {
  return "; Character " + N(char_no) + ": its two patterns, then the keys it may set.\n";
}

// The New functions for ranges and defaults return the phrases that stand in these brackets, for
// example "; KEY (1 to 255; default 3): meaning". They are fragments without a line end, while
// this function ends the line.
std::string NewKeyComment(std::string_view key, std::string_view range, std::string_view default_text,
                          std::string_view meaning) {
  return "; " + std::string(key) + " (" + std::string(range) + "; " + std::string(default_text) +
         "): " + std::string(meaning) + "\n";
}

std::string NewIntendedSpelling(std::string_view key) {
  return "; (" + std::string(key) + " is the intended spelling.)\n";
}

// The words match the English of CheckRange, but without Tr, because the result goes into the
// script.
std::string NewRange(std::int32_t low, std::int32_t high) { return N(low) + " to " + N(high); }

std::string NewByteRange(std::int32_t low, std::int32_t high) {
  return NewRange(low, high) + ", kept in one byte";
}

// The high end is printed twice, as the limit and as the value that a larger number is stored as.
std::string NewCappedRange(std::int32_t low, std::int32_t high) {
  return NewRange(low, high) + ", a larger value stored as " + N(high);
}

std::string NewNonZeroByteRange() { return "1 to 255"; }

std::string NewTextRange(int bytes) { return "up to " + N(bytes) + " bytes"; }

std::string NewFileNumbers(int high) { return "FileName1 to FileName" + N(high); }

std::string NewDefault(std::string_view value) { return "default " + std::string(value); }

// This message goes to the console and not into the script, so it is translated and has the usual
// prefix, unlike the New texts before it.
std::string NewOutputExists(std::string_view name) {
  return About("new", name, Tr("exists and is kept (give --force to replace it)"));
}

// disk.

namespace {

// A path or name from a disk entry (CP932) as it shows in a line of text.
std::string DosText(std::string_view cp932) { return ShownName(Cp932ToUtf8(cp932)); }

// "zrktool disk ACTION: IMAGE: " followed by `text` and a newline.
std::string OnImage(std::string_view command, std::string_view image, std::string_view text) {
  // The command here has two words, such as "disk put", and About prints them as given. The
  // messages about an image's content thus start with action and image.
  return About(command, image, text);
}

// The mask keeps one byte, so exactly two digits follow "0x": a media byte of 254 shows as 0xFE.
std::string Hex2(std::uint32_t v) {
  return "0x" + HexDigits(v & 0xFFu, 2);
}

std::string DiskFiles(std::uint32_t files) { return files == 1 ? Tr("1 file") : Tr("{count} files", files); }

std::string DiskFolders(std::uint32_t folders) {
  return folders == 1 ? Tr("1 folder") : Tr("{count} folders", folders);
}

}  // namespace

// The default floppy follows from its geometry: 1024 x 8 x 2 x 77 = 1261568 bytes, which is 1232 x
// 1024 and hence "1232k". On a hard disk a cylinder has 512 x 17 x 8 = 69632 bytes, and the
// partition starts behind the first one.
std::string DiskHelp() {
  return TrHelp("Usage: zrktool disk new IMAGE [--format hdm|fdi|d88|hdi|nhd] [--size SIZE] [--force]\n"
         "       zrktool disk ls IMAGE[:PATH]\n"
         "       zrktool disk put IMAGE[:PATH] FILE... [--to DIR] [--force]\n"
         "       zrktool disk get IMAGE[:PATH] [NAME...] [-o DIR] [--force]\n"
         "       zrktool disk rm IMAGE[:PATH] [NAME...]\n"
         "       zrktool disk mkdir IMAGE[:PATH] [DIR...]\n"
         "       zrktool disk check IMAGE\n"
         "\n"
         "Puts files (the resource file, and any other) on the disk images that PC-98 emulators\n"
         "use, and takes them off again: HDM (a raw 2HD floppy), FDI and D88 floppy images, HDI\n"
         "and NHD hard disk images. The format follows from the name's extension (.hdm, .img,\n"
         ".fdi, .d88, .88d, .hdi, .nhd) unless --format gives it.\n"
         "\n"
         "new makes an empty image, formatted as PC-98 MS-DOS formats its disks. Floppy sizes:\n"
         "1232k (2HD: 1024-byte sectors, 8 a track, 2 heads, 77 cylinders, media byte 0xFE; the\n"
         "default), 1440k, 640k (2DD) and 720k, all FAT12. Hard disks (hdi, nhd): 5m to 1024m\n"
         "(default 40m), 512-byte sectors, 17 a track, 8 heads, one FAT16 partition after the\n"
         "first cylinder in a PC-98 partition table. put makes the image in the same way when it\n"
         "does not exist.\n"
         "\n"
         "Names on the disk are DOS names: at most 8 bytes, a dot and 3, in Shift-JIS (CP932),\n"
         "ASCII letters upper-cased. A name that DOS cannot hold is refused with the reason, never\n"
         "changed. PATH and DIR are paths on the disk, '/' or '\\' between names; the NAMEs of get,\n"
         "rm and mkdir are taken in the folder PATH, and without NAMEs PATH itself is meant. A\n"
         "hard disk's partition is chosen with IMAGE:N (IMAGE:N:PATH) or --partition N; ls of a\n"
         "disk with several lists them.\n"
         "\n"
         "check checks the container's header, the boot sector's BPB, that the FAT copies are\n"
         "alike, every cluster chain (inside the disk, ending, not looping, shared by no other\n"
         "file, as long as the file's size needs) and the directory entries. Every change runs it\n"
         "first and refuses a damaged image. A change is made on a copy and the image replaced\n"
         "whole, so a refusal, a failure or an interruption leaves the old image as it was; the\n"
         "other bytes of the image stay as they were. Files get the date 1980-01-01 00:00, so the\n"
         "same command gives the same image on every system.\n"
         "\n"
         "Options:\n"
         "  --format F       hdm, fdi, d88, hdi or nhd (default: from the extension)\n"
         "  --size SIZE      the size of a new image: 1232k, 1440k, 640k, 720k, or NNm\n"
         "  --partition N    the partition of a hard disk image, 1..16\n"
         "  --to DIR         put: the folder on the disk (default: the top folder)\n"
         "  -o DIR           get: the folder to write into (default: the current one)\n"
         "  --force          put, get: replace a file that exists; new: replace the image\n"
         "\n"
         "Exit status: 0 success; 1 for an image or file that cannot be read or written, a\n"
         "damaged image (check: any problem), a name DOS cannot hold, no room; 2 for bad usage.\n");
}

std::string DiskNoAction() {
  return Prefix("disk") + Tr("no action given: new, ls, put, get, rm, mkdir or check") + SeeHelp("disk");
}

std::string DiskUnknownAction(std::string_view action) {
  return Prefix("disk") + Tr("unknown action '{action}'", Name(action)) + SeeHelp("disk");
}

// The prefix names the action, but the hint always leads to "zrktool disk --help", since one help
// text covers the actions. The other usage errors of disk pass "disk" to SeeHelp for the same
// reason.
std::string DiskUnknownFormat(std::string_view command, std::string_view image) {
  return Prefix(command) +
         Tr("{image}: the name does not tell the format (.hdm, .img, .fdi, .d88, .hdi or .nhd): give --format",
            Name(image)) +
         SeeHelp("disk");
}

std::string DiskPartitionTwice(std::string_view command) {
  return Prefix(command) + Tr("the partition is given twice, differently (IMAGE:N and --partition)") +
         SeeHelp("disk");
}

std::string DiskFolderTwice(std::string_view command) {
  return Prefix(command) + Tr("the folder is given twice (IMAGE:PATH and --to)") + SeeHelp("disk");
}

// The smallest and largest size come from the caller because they depend on the format; the floppy
// sizes in DiskFloppySizes are a fixed list of names.
std::string DiskHardDiskSizes(std::string_view format, int min_mb, int max_mb) {
  return Tr("for {format} a hard disk size {min}m..{max}m", format, min_mb, max_mb);
}

std::string DiskFloppySizes(std::string_view format) {
  return Tr("for {format} one of 1232k, 1440k, 640k or 720k", format);
}

std::string DiskImageExists(std::string_view command, std::string_view image) {
  return About(command, image, Tr("exists and is kept (give --force to replace it)"));
}

std::string DiskOutputExists(std::string_view command, std::string_view name) {
  return About(command, name, Tr("exists and is kept (give --force to replace it)"));
}

// Each problem becomes a line of its own with the full prefix, and the last line is added only for
// a command that meant to change the image. Without problems and with `wrote_nothing` false the
// result is empty.
std::string DiskDamaged(std::string_view command, std::string_view image, std::span<const std::string> problems,
                        bool wrote_nothing) {
  std::string out;
  for (const std::string& p : problems) out += OnImage(command, image, p);
  if (wrote_nothing) out += OnImage(command, image, Tr("the image is damaged: nothing was written"));
  return out;
}

// Reading changes nothing on the image, so damage is only a warning here, where a change is
// refused with DiskDamaged.
std::string DiskReadingDamaged(std::string_view command, std::string_view image, std::size_t problems) {
  return OnImage(command, image,
                 problems == 1
                     ? Tr("warning: the image is damaged (1 problem, see zrktool disk check); reading it anyway")
                     : Tr("warning: the image is damaged ({count} problems, see zrktool disk check); reading it "
                          "anyway",
                          problems));
}

std::string DiskNoPartitions(std::string_view command, std::string_view image) {
  return OnImage(command, image, Tr("the hard disk's partition table lists no partition"));
}

// The partitions that do exist are listed, because their numbers need not run without gaps and the
// user cannot guess them from a count.
std::string DiskNoSuchPartition(std::string_view command, std::string_view image, int number,
                                std::span<const int> numbers) {
  std::string list;
  for (int n : numbers) list += (list.empty() ? "" : ", ") + N(n);
  return OnImage(command, image, Tr("no partition {number} (the disk has {list})", number, list));
}

std::string DiskChoosePartition(std::string_view command, std::string_view image, std::size_t count) {
  return Prefix(command) +
         Tr("{image}: the disk has {count} partitions: choose one with IMAGE:N or --partition N (zrktool disk ls "
            "IMAGE lists them)",
            Name(image), count) +
         "\n";
}

std::string DiskFloppyNoPartitions(std::string_view command, std::string_view image) {
  return Prefix(command) + Tr("{image}: a floppy image has no partitions", Name(image)) + SeeHelp("disk");
}

// `why` is one of the reasons that the DiskName functions return: a clause without prefix or line
// end.
std::string DiskBadName(std::string_view command, std::string_view name, std::string_view why) {
  return About(command, name, Tr("not a DOS name: {why}", why));
}

std::string DiskNotFound(std::string_view command, std::string_view image, std::string_view path) {
  return OnImage(command, image, Tr("{path}: no such file or folder on the disk", Name(path)));
}

std::string DiskNotAFolder(std::string_view command, std::string_view image, std::string_view path) {
  return OnImage(command, image, Tr("{path}: not a folder", Name(path)));
}

std::string DiskIsFolder(std::string_view command, std::string_view image, std::string_view path) {
  return OnImage(command, image, Tr("{path}: a folder, not a file", Name(path)));
}

// The bracketed remark covers the whole command: one file in the way stops it before the image is
// replaced, so the other files of the same call are not on the disk either.
std::string DiskFileExists(std::string_view command, std::string_view image, std::string_view path) {
  return OnImage(command, image,
                 Tr("{path} exists on the disk and is kept (give --force to replace it; nothing was written)",
                    Name(path)));
}

std::string DiskRefused(std::string_view command, std::string_view image, std::string_view path,
                        std::string_view why) {
  return OnImage(command, image, Tr("{path}: {why} (nothing was written)", Name(path), why));
}

// Size comes before format in the sentence, the other way round than in the parameters, so the
// call swaps the two.
std::string DiskMade(std::string_view image, std::string_view format, std::string_view size, std::string_view fat,
                     std::uint64_t free_bytes) {
  // Translators: as "a.hdm: a new 1232k HDM image, FAT12, 1261568 bytes free".
  return Tr("{image}: a new {size} {format} image, {fat}, {free} bytes free", Name(image), size, format, fat,
            free_bytes) +
         "\n";
}

// DiskPutLine and DiskGotLine share one text, and only the direction differs: put goes from the
// file to the path on the disk, get from the path to the file.
std::string DiskPutLine(std::string_view file, std::string_view path, std::uint64_t bytes) {
  return Tr("{from} -> {to} ({bytes} bytes)", Name(file), Name(path), bytes) + "\n";
}

std::string DiskFreeLine(std::string_view image, std::uint64_t free_bytes) {
  return Tr("{image}: {free} bytes free", Name(image), free_bytes) + "\n";
}

std::string DiskGotLine(std::string_view path, std::string_view file, std::uint64_t bytes) {
  return Tr("{from} -> {to} ({bytes} bytes)", Name(path), Name(file), bytes) + "\n";
}

std::string DiskRemovedLine(std::string_view path) { return Tr("removed {path}", Name(path)) + "\n"; }

std::string DiskMadeFolderLine(std::string_view path) { return Tr("made the folder {path}", Name(path)) + "\n"; }

std::string DiskListLine(std::string_view name, std::size_t columns, bool folder, std::uint32_t size,
                         std::uint16_t date, std::uint16_t time) {
  // The date packs the years since 1980 into its top seven bits, then the month in four and the
  // day in five; the time has the hour in five bits and the minute in six. A date of 0x0021 is
  // 1980-01-01 and a time of 0x6C20 is 13:33. The low five bits of the time, which count steps of
  // two seconds, are not shown.
  const std::string stamp = DecimalDigits(1980u + (date >> 9), 4) + "-" + DecimalDigits((date >> 5) & 15u, 2) + "-" +
                            DecimalDigits(date & 31u, 2) + " " + DecimalDigits(static_cast<unsigned>(time >> 11), 2) +
                            ":" + DecimalDigits((time >> 5) & 63u, 2);
  const std::string count = folder ? "<DIR>" : N(size);
  std::string line = ShownName(name) + (folder ? "\\" : "");
  // The width comes as `columns` because the byte length of UTF-8 text is not its width on the
  // screen. A folder gets one more for its backslash.
  const std::size_t width = columns + (folder ? 1 : 0);
  // Names fill 13 columns: a name of 10 gets 3 blanks, and one that is already 13 wide or more
  // gets a single blank, so that name and size never run together.
  line.append(width < 13 ? 13 - width : 1, ' ');
  // The size is right-aligned in ten columns, enough for the largest 32-bit number. A folder shows
  // "<DIR>" there, and its size is not printed.
  line.append(count.size() < 10 ? 10 - count.size() : 0, ' ');
  return line + count + "  " + stamp + "\n";
}

std::string DiskListSummary(std::uint32_t files, std::uint32_t folders, std::uint64_t free_bytes) {
  // Translators: {files} and {folders} are counted, as "3 files" and "1 folder".
  return Tr("{files}, {folders}, {free} bytes free", DiskFiles(files), DiskFolders(folders), free_bytes) + "\n";
}

// The size is printed before the offset, so these two change places in the call. A partition may
// hold something other than a FAT file system; `fat` is empty then, and a phrase takes its place
// instead of leaving a gap between the commas.
std::string DiskPartitionLine(int number, std::string_view name, std::string_view fat, std::uint64_t offset,
                              std::uint64_t size, std::uint8_t mid, std::uint8_t sid) {
  return Tr("partition {number}: {name}, {fat}, {size} bytes from byte {offset} of the disk (mid {mid}, sid {sid})",
            number, Quoted(name), fat.empty() ? Tr("no FAT file system") : std::string(fat), size, offset, Hex2(mid),
            Hex2(sid)) +
         "\n";
}

// Partition 0 means that the image has none to name. For the others the name takes the form
// IMAGE:N, as in "d.hdi:2", which is also what the user types to choose that partition.
std::string DiskCheckSound(std::string_view image, int partition, std::string_view format, std::string_view fat,
                           std::uint32_t clusters, std::uint32_t cluster_bytes, std::uint32_t files,
                           std::uint32_t folders, std::uint64_t free_bytes) {
  return Tr("{image}: sound ({format}, {fat}, {clusters} clusters of {bytes} bytes, {files}, {folders}, {free} bytes "
            "free)",
            Name(image) + (partition == 0 ? "" : ":" + N(partition)), format, fat, clusters, cluster_bytes,
            DiskFiles(files), DiskFolders(folders), free_bytes) +
         "\n";
}

// Lost clusters are a note and not a problem: no file is harmed, only space is taken, so the image
// can still count as sound.
std::string DiskLostClusters(std::string_view image, std::uint32_t clusters) {
  return Tr("{image}: note: {count} clusters are marked in use but belong to no file (lost clusters; they cost "
            "room, nothing else)",
            Name(image), clusters) +
         "\n";
}

std::string DiskNameBadByte(std::uint8_t byte) {
  return Tr("the byte {byte} begins no Shift-JIS character", Hex2(byte));
}

std::string DiskNameControl(std::uint8_t byte) { return Tr("DOS names hold no control characters ({byte})", Hex2(byte)); }

std::string DiskNameForbidden(char c) { return Tr("DOS names cannot hold '{character}'", std::string(1, c)); }

// `room` tells which part of the name is meant: 8 for the part before the dot, any other value for
// the extension. The count is in bytes, so five double-byte characters make 10 and are too long
// for 8.
std::string DiskNameTooLong(std::size_t room, std::size_t bytes) {
  return room == 8 ? Tr("the name before the dot is {bytes} bytes in Shift-JIS; DOS holds 8 (a double-byte "
                         "character takes 2)",
                         bytes)
                   : Tr("the extension is {bytes} bytes in Shift-JIS; DOS holds 3 (a double-byte character takes 2)",
                        bytes);
}

// The character goes through ShownName and not Name's quoting partner Quoted, because the quotes
// are part of the text itself; a control character is still written out.
std::string DiskNameNotCp932(std::string_view character) {
  return Tr("'{character}' has no Shift-JIS (CP932) code", ShownName(character));
}

std::string DiskNameDevice(std::string_view device) { return Tr("{device} is the name of a DOS device", device); }

// Files take whole clusters, so the need is rounded up: 1025 bytes on clusters of 1024 bytes need
// 2. The text gives bytes, clusters and cluster size together so that this can be followed.
std::string DiskNoRoom(std::uint64_t bytes, std::uint32_t clusters, std::uint32_t cluster_bytes,
                       std::uint32_t free_clusters) {
  return Tr("no room: {bytes} bytes need {clusters} clusters of {cluster_bytes} bytes, the disk has {free} free",
            bytes, clusters, cluster_bytes, free_clusters);
}

// On FAT12 and FAT16 the top folder has a fixed number of entries, so it can be full while
// clusters are still free; DiskNoRoom would mislead in that case.
std::string DiskRootFull(std::uint32_t entries) {
  return Tr("no room: the top folder holds at most {entries} entries and they are taken", entries);
}

std::string DiskHeaderShort(std::uint64_t size, std::uint64_t header) {
  return Tr("the file is {size} bytes, shorter than its {header}-byte header", size, header);
}

std::string DiskBadHeaderField(std::string_view field, std::uint64_t value) {
  return Tr("the header's {field} is {value}", field, value);
}

// `product` is passed in and is the result of multiplying the four numbers before it: 77
// cylinders, 2 heads and 8 sectors of 1024 bytes make 1261568. Showing the factors lets the reader
// see which one is wrong.
std::string DiskGeometryMismatch(std::uint32_t cylinders, std::uint32_t heads, std::uint32_t sectors,
                                 std::uint32_t sector_bytes, std::uint64_t product, std::uint64_t size) {
  return Tr("the header's geometry ({cylinders} cylinders, {heads} heads, {sectors} sectors of {sector_bytes} bytes) "
            "makes {product} bytes, but its size is {size}",
            cylinders, heads, sectors, sector_bytes, product, size);
}

std::string DiskPastFile(std::uint64_t header, std::uint64_t size, std::uint64_t file_size) {
  return Tr("the header puts {size} bytes of disk after byte {header}, past the end of the file ({file_size} bytes)",
            size, header, file_size);
}

std::string DiskD88Size(std::uint64_t size, std::uint64_t file_size) {
  return Tr("the D88 header gives the disk {size} bytes; the file has {file_size}", size, file_size);
}

std::string DiskD88TrackMissing(std::size_t track) {
  return Tr("D88 track {track} is missing, but later tracks are there", track);
}

std::string DiskD88TrackOutside(std::size_t track, std::uint64_t offset, std::uint64_t size) {
  return Tr("D88 track {track} reaches byte {offset}, outside the disk's {size} bytes", track, offset, size);
}

// Track 0 sets the count that the other tracks are measured against, so an odd track 0 shows up as
// complaints about the later ones.
std::string DiskD88Sectors(std::size_t track, std::uint32_t count, std::uint32_t first) {
  return Tr("D88 track {track} has {count} sectors; track 0 has {first}", track, count, first);
}

std::string DiskD88SectorSize(std::size_t track, std::uint32_t sector, std::uint32_t bytes, std::uint32_t expected) {
  return Tr("D88 track {track} sector {sector} holds {bytes} bytes; a FAT disk needs sectors of one size "
            "({expected})",
            track, sector, bytes, expected);
}

// One text covers a number out of range and a number used twice, since "each once" excludes both.
// Among 8 sectors, a 9 and a second 3 are reported alike.
std::string DiskD88SectorNumber(std::size_t track, std::uint32_t sector, std::uint32_t count) {
  return Tr("D88 track {track} has a sector numbered {sector}, not one of 1..{count} each once", track, sector,
            count);
}

std::string DiskNoPartitionTable(std::uint64_t disk_size) {
  return Tr("the disk ({size} bytes) is too small for a partition table", disk_size);
}

std::string DiskPartitionOutside(int number, std::uint64_t start, std::uint64_t end, std::uint64_t sectors) {
  return Tr("partition {number} runs from sector {start} to {end}, not inside the disk's {sectors} sectors", number,
            start, end, sectors);
}

std::string DiskVolumeTooSmall(std::uint64_t size) {
  return Tr("the disk is {size} bytes, too small for a boot sector", size);
}

// `field` names a value of the boot sector and is put into the sentence as it is, so it has to
// read well after "its".
std::string DiskBadBpb(std::string_view field, std::uint32_t value) {
  return Tr("the boot sector holds no FAT file system: its {field} is {value}", field, value);
}

std::string DiskVolumeBeyondDisk(std::uint64_t volume, std::uint64_t room) {
  return Tr("the boot sector gives the file system {volume} bytes; the disk has {room}", volume, room);
}

std::string DiskNoDataArea(std::uint64_t data_offset, std::uint64_t volume) {
  return Tr("the FATs and the top folder end at byte {offset}, leaving no room for data in the file system's "
            "{volume} bytes",
            data_offset, volume);
}

// A FAT12 entry takes 12 bits and a FAT16 entry 16, so 1000 entries need 1500 or 2000 bytes. The
// caller works out `need` for the kind at hand.
std::string DiskFatTooSmall(std::uint64_t bytes, std::uint64_t need) {
  return Tr("a FAT of {bytes} bytes is too small for the clusters ({need} bytes needed)", bytes, need);
}

// The offset counts from the start of a FAT and not from the start of the disk, so it means the
// same place in either copy.
std::string DiskFatsDiffer(std::uint32_t copy, std::uint64_t offset) {
  return Tr("FAT copy {copy} differs from the first, from byte {offset} of the FAT on", copy, offset);
}

// The paths in this message and the ones below come from directory entries, so they go through
// DosText, which decodes CP932 in any case. Name would keep bytes that happen to be well-formed
// UTF-8: C2 A1 is one such character, but two half-width characters in CP932.
std::string DiskChainOutside(std::string_view path, std::uint32_t cluster) {
  return Tr("{path}: its cluster chain reaches cluster {cluster}, outside the data area", DosText(path), cluster);
}

// The cluster named is the one that the chain comes back to, which is where it has to be cut, and
// not the last one before the jump.
std::string DiskChainLoops(std::string_view path, std::uint32_t cluster) {
  return Tr("{path}: its cluster chain loops (back to cluster {cluster})", DosText(path), cluster);
}

// Two files that lead into the same cluster overwrite each other's data, so both paths are named.
// The other path comes after the cluster in the sentence, so it is passed last.
std::string DiskChainShared(std::string_view path, std::string_view other, std::uint32_t cluster) {
  return Tr("{path}: shares cluster {cluster} with {other} (cross-linked)", DosText(path), cluster, DosText(other));
}

// A used cluster whose entry says free could be handed out again to another file. DiskChainBad is
// the separate case of an entry that marks the cluster as bad.
std::string DiskChainFree(std::string_view path, std::uint32_t cluster) {
  return Tr("{path}: its cluster chain runs into cluster {cluster}, whose FAT entry says free", DosText(path),
            cluster);
}

std::string DiskChainBad(std::string_view path, std::uint32_t cluster) {
  return Tr("{path}: its cluster chain runs into cluster {cluster}, whose FAT entry marks it bad", DosText(path),
            cluster);
}

std::string DiskBadEntryName(std::string_view path) {
  return Tr("{path}: the directory entry's name holds control bytes or begins with a blank or a dot",
            DosText(path));
}

// A folder's entries are stored in clusters, so a folder without one has no place for them; an
// empty file may well have none.
std::string DiskFolderNoCluster(std::string_view path) {
  return Tr("{path}: a folder without a cluster", DosText(path));
}

// The text fits a chain that is too short and one that is too long, since it gives both counts. A
// file of 5000 bytes on clusters of 1024 bytes needs 5, so chains of 4 and of 6 are both wrong.
std::string DiskSizeBeyondChain(std::string_view path, std::uint32_t size, std::uint64_t need, std::uint64_t count) {
  return Tr("{path}: its size, {size} bytes, needs {need} clusters, but its chain has {count}", DosText(path), size,
            need, count);
}

}  // namespace zrk::tool::msg
