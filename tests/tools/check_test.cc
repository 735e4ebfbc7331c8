// zrktool check: one mistake per script and the diagnostic it gives, agreement with the
// compile over the corpora, the catalogue of the compiler's messages, and the output forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/console_text.h"
#include "base/message_catalogue.h"
#include "base/messages.h"
#include "image/mag_encoder.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "support/json_reader.h"
#include "zrktool/cli/zrktool.h"
#include "zrktool/commands/check_command.h"
#include "zrktool/commands/script_check.h"
#include "zrktool/io/exit_status.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {
namespace {

namespace fs = std::filesystem;

// Exercises zrktool check by putting small scripts into an in-memory file system, running
// CheckScript and comparing the diagnostics with expected codes, places and texts. The usual input
// is kBase with one mistaken line added, and ExampleFiles supplies the images that it names.
// ExpectAgreement also runs the compile on the same files and ties the two results together; the
// same 722 goes to both, so they work from one seed. Later tests cover the text and JSON forms,
// the message catalogue and the command line as a whole.
std::string ReadText(const fs::path& path) {
  // Binary mode keeps CR LF and 0x1A bytes as they are on Windows, which both the images and the
  // corpus scripts need. A file that cannot be opened gives an empty string, not a failure.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A byte above 0x7F, negative where char is signed, becomes its unsigned value: 0x82 is stored as
// 130. A script with NUL bytes must come in as a std::string, since a view made from a plain
// literal ends at the first NUL.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The example's images, in memory under `folder`.
MemoryFileSystem ExampleFiles(const std::string& folder = "") {
  // The folder is put before the name as it stands, so it needs its own slash: "ex/" gives
  // "ex/fish1.pck". With no folder the files lie in what the compile takes as the current folder.
  MemoryFileSystem files;
  for (const auto& entry : fs::directory_iterator(fs::path(ZRK_SOURCE_DIR) / "examples")) {
    const std::string name = entry.path().filename().string();
    // Other files of the examples folder are left out; the .zrc scripts are taken along because
    // the corpus test compiles demo.zrc.
    if (name.ends_with(".pck") || name.ends_with(".mag") || name.ends_with(".i_g") ||
        name.ends_with(".zrc")) {
      files.files[folder + name] = Bytes(ReadText(entry.path()));
    }
  }
  return files;
}

// Puts both output streams into one string in the order written. ExpectAgreement compares the
// order of messages, which two separate buffers would lose, and does not care which stream carried
// them.
class MergedConsole final : public Console {
 public:
  void Out(std::string_view bytes) override { all.append(bytes); }
  void Err(std::string_view bytes) override { all.append(bytes); }
  std::string all;
};

// Check and the compile agree on `script` in `files`: an error exactly when the compile
// fails, and the compile's messages first, in its order.
void ExpectAgreement(MemoryFileSystem files, const std::string& script) {
  // Check goes first, while the files hold only the inputs. They were passed by value, so whatever
  // the compile writes stays out of the caller's set and cannot change a later check of it.
  const CheckReport report = CheckScript(script, files, 722);
  DriverInput run;
  // The epoch is text, as the environment variable would be, and must be the same number as the
  // one given to CheckScript; with different seeds a drawn position could fail on one side only.
  run.args = {script};
  run.source_date_epoch = "722";
  MergedConsole console;
  const int status = RunZrkmake(run, files, console);
  bool errors = false;
  std::string said;
  for (const Diagnostic& d : report.diagnostics) {
    errors = errors || d.severity == Severity::kError;
    // The compile's own wording of each diagnostic is strung together in report order, to be
    // compared with what the compile printed.
    said += d.zrkmake;
    // Every code is listed: the compile's in its catalogue, check's own in the manual's.
    const auto own = msg::CheckCodeTexts();
    const bool listed = FindMessage(d.code) || std::any_of(own.begin(), own.end(), [&](const msg::CheckCodeText& c) {
                          return c.code == d.code;
                        });
    EXPECT_TRUE(listed) << d.code;
  }
  // This holds in both directions: an error that check invents for a script that compiles fails
  // here, and so does a failing compile that check lets pass.
  EXPECT_EQ(errors, status != 0) << console.all;
  EXPECT_EQ(report.compiles, status == 0);
  // Drops the first line of the compile's output, which is no diagnostic. Without a line feed,
  // find gives npos, npos + 1 wraps to 0, and the whole text is kept.
  std::string printed = console.all.substr(console.all.find('\n') + 1);
  // A successful compile ends with the Compleate text, which no diagnostic carries, so it is cut
  // by its length. This relies on that text being the last thing printed.
  if (status == 0) printed.resize(printed.size() - zrk::msg::Compleate().size());
  // Only a prefix is compared, so check may add text of its own after the compile's. If check says
  // less than the compile, substr returns the shorter string and the comparison fails, so a
  // missing message is noticed too.
  EXPECT_EQ(said.substr(0, printed.size()), printed);
}

// A script the compile takes without a word.
constexpr char kBase[] =
    "CharNo=1\n"
    "FileName1=fish1.pck\n"
    "Char1Pattern1=FileName1\n"
    "Char1DispX=100\n"
    "Char1DispY=100\n"
    "Time=300\n";

// Borderline scripts that must give no diagnostic at all. A comment or blanks may stand on a last
// line without a line feed, since nothing is lost there, whereas a key on such a line is reported
// elsewhere. The 0x1A mark may end the script, with or without a CR LF and a second mark after it,
// CR LF line ends are accepted, and -3 fits a signed byte.
TEST(Check, CleanScripts) {
  const std::string base = kBase;
  for (const std::string& script : {base, base + "; a last line of comment only", base + " \t ", base + "\x1A",
                                    base + "\x1A\r\n\x1A", std::string("CharNo=1\r\nFileName1=fish1.pck\r\nChar1Pattern1=FileName1\r\n"
                                    "Char1DispX=100\r\nChar1DispY=100\r\n"), base + "Char1Move1AddX=-3\n"}) {
    SCOPED_TRACE(script);
    MemoryFileSystem files = ExampleFiles();
    files.files["s.zrc"] = Bytes(script);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    EXPECT_TRUE(report.compiles);
    // Each unwanted diagnostic is a failure of its own, so a run shows the whole list, not just
    // the fact that there was one.
    for (const Diagnostic& d : report.diagnostics) ADD_FAILURE() << d.code << ": " << d.message;
  }
}

struct Mistake {
  const char* name;
  std::string script;  // the whole script
  std::string code;
  Severity severity;
  int line;
  int column;
  std::string message;  // the whole message; empty to leave it unchecked
  std::string fix;      // the whole fix; empty to leave it unchecked
};

// Looks up the first diagnostic with the expected code and compares its fields; further
// diagnostics are allowed, because one mistake can have side effects. Each script then goes
// through ExpectAgreement as well, so a new case also tests the compile's side.
TEST(Check, OneMistakeEach) {
  const std::string base = kBase;
  const std::string two_chars = base + "CharNo=2\nFileName2=fish2.pck\nChar2Pattern1=FileName2\n";
  // Most numbers can be worked out. The long line passes 255 bytes at column 256; the Desiner text
  // starts at column 9, so its first byte too many, the 17th, is at 25. One byte keeps 999 - 3 *
  // 256 = 231 and 300 - 256 = 44; 16 bits keep 65636 - 65536 = 100 and 70000 - 65536 = 4464. A
  // width of 44 at DispX 620 ends at 664, 24 past 640, and 640 - 44 = 596 is the last place that
  // fits.
  const std::vector<Mistake> cases = {
      {"misspelt global key", base + "Designer=me\n", "unknown-key", Severity::kError, 7, 1,
       "unknown key 'Designer'; did you mean 'Desiner'?",
       "write 'Desiner': that is the key's own spelling, not a typing mistake"},
      {"no such character key", base + "Char1Speed=3\n", "unknown-key", Severity::kError, 7, 1,
       "unknown key 'Char1Speed'",
       "use one of the keys of the key list (zrkmake(1))"},
      {"misspelt file key", base + "FileNme2=fish2.pck\n", "unknown-key", Severity::kError, 7, 1,
       "unknown key 'FileNme2'; did you mean 'FileName2'?",
       "write 'FileName2'"},
      {"character 5", base + "Char5DispX=3\n", "char-number", Severity::kError, 7, 1,
       "the character number after 'Char' must be 1 to 4",
       "write the keys of character n as CharnKey=, e.g. Char1DispX="},
      {"value over the range", base + "Char1DispX = 700\n", "value-range", Severity::kError, 7, 14,
       "value '700' of 'Char1DispX' is out of range: it must be 0 to 640",
       "give Char1DispX a value of 0 to 640"},
      {"a range of another character's key, named with the character's number as the key list spells it", base + "char3dispx=700\n", "value-range",
       Severity::kError, 7, 12, "value '700' of 'Char3DispX' is out of range: it must be 0 to 640",
       "give Char3DispX a value of 0 to 640"},
      {"size whose low byte is 0", base + "Char1SizeX=256\n", "value-range", Severity::kError, 7, 12,
       "value '256' of 'Char1SizeX' is out of range: it must be a number whose low byte is not 0 (1 to 255)",
       "give Char1SizeX a value of a number whose low byte is not 0 (1 to 255)"},
      {"rate below its floor", base + "Char1Per255=-1\n", "value-range", Severity::kError, 7, 13,
       "value '-1' of 'Char1Per255' is out of range: it must be 0 or more",
       "give Char1Per255 a value of 0 or more"},
      {"file number over the range", base + "Char1Pattern2=FileName9\n", "value-range", Severity::kError, 7, 23,
       "value '9' of 'Char1Pattern2' is out of range: it must be a file number 1 to 8",
       "give Char1Pattern2 a value of a file number 1 to 8"},
      {"pattern given as a file name", base + "Char1Pattern2=fish2.pck\n", "bad-value", Severity::kError, 7, 15,
       "the value of 'Char1Pattern2' cannot be read: it must be FileNamek, k from 1 to 8",
       "write Char1Pattern2=FileName1"},
      {"pattern without a value", base + "Char1Pattern2=\n", "bad-value", Severity::kError, 7, 15,
       "the value of 'Char1Pattern2' cannot be read: it must be FileNamek, k from 1 to 8",
       "write Char1Pattern2=FileName1"},
      {"short palette", base + "SetPalet=1,2\n", "palette-count", Severity::kError, 7, 10,
       "'SetPalet' needs sixteen hexadecimal numbers separated by commas",
       "Give all sixteen entries, or the name of a MAG file whose name does not begin with 0-9 or a-f."},
      {"plane letter", base + "XChangePlane=Q\n", "bad-value", Severity::kError, 7, 14,
       "the value of 'XChangePlane' cannot be read: it must be B, R or G",
       "write XChangePlane=B"},
      {"line too long", base + "Message=" + std::string(300, 'a') + "\n", "line-too-long", Severity::kError,
       7, 256, "the line has more than 255 bytes once blanks and comments are removed",
       "shorten the line or split it"},
      {"missing image", "CharNo=1\nFileName1=nothere.pck\nChar1Pattern1=FileName1\n", "error-cant-open",
       Severity::kError, 2, 1,
       "cannot open 'nothere.pck'; names are looked up from the current folder, not the script's",
       "Check the name, and run zrkmake from the folder the names are relative to."},
      {"missing MAG palette", base + "SetPalet=ghost9.mag\n", "cant-open", Severity::kError, 7, 1,
       "cannot open the MAG file 'ghost9.mag' for the palette; names are looked up from the current folder, "
       "not the script's; did you mean 'ghost1.mag'?",
       "Check the name, and run zrkmake from the folder the names are relative to."},
      {"pattern 1 missing", "CharNo=1\nFileName1=fish1.pck\n", "pattern1-not-set", Severity::kError, 1, 1,
       "Char1: The character has no Pattern1.", "Add a CharnPattern1=FileNamek line for it."},
      {"file number without a name", "CharNo=1\nChar1Pattern1=FileName3\n", "file-name-not-set",
       Severity::kError, 2, 1, "FileName3 is used by a character but no FileName3= line names it",
       "Add the FileNamek=name line, or use a file number that has one."},
      {"no CharNo", "FileName1=fish1.pck\n", "char-no-missing", Severity::kError, 0, 0,
       "CharNo is not set, or is not 1 to 4.", "Add a CharNo= line with the number of characters."},
      {"overlap", two_chars + "Char2DispX=110\nChar2DispY=104\n", "chars-overlap", Severity::kError, 4, 1,
       "", "Move one of the two characters."},
      {"BOM", "\xEF\xBB\xBF" + base, "utf8-bom", Severity::kError, 1, 1,
       "the script begins with a UTF-8 byte-order mark, so its first line is no key",
       "save the script as Shift-JIS (CP932) without a byte-order mark, e.g. iconv -f UTF-8 -t CP932"},
      {"UTF-8 text", base + "Message=\xE3\x81\x82\xE3\x81\x84\n", "utf8-script", Severity::kWarning, 7, 9,
       "the script is UTF-8; scripts are Shift-JIS (CP932), so its texts would show garbled",
       "convert it: iconv -f UTF-8 -t CP932 script.zrc > new.zrc"},
      {"no last line feed", base + "Time=200", "no-final-newline", Severity::kWarning, 7, 1,
       "the last line has no line feed, so the compile does not apply it",
       "end the line with a line feed"},
      {"blanks in Message", base + "Message = hello world\n", "blanks-dropped", Severity::kWarning, 7, 1,
       "the blanks in the value of 'Message' are dropped: it is stored as 'helloworld'",
       "write the text without blanks, or with full-width spaces (0x81 0x40)"},
      {"Desiner too long", base + "Desiner=" + std::string(20, 'x') + "\n", "text-too-long",
       Severity::kWarning, 7, 25, "the value of 'Desiner' has 20 bytes; only the first 16 are kept",
       "shorten the text to 16 bytes"},
      {"MAG name read as numbers", base + "SetPalet=cat.mag\n", "palette-name-hex", Severity::kWarning, 7, 10,
       "the MAG file name 'cat.mag' begins with a hexadecimal digit, so it is read as palette numbers, not "
       "as a "
       "file name",
       "write it as './cat.mag' or rename the file to begin with a letter g-z"},
      {"key in other case", base + "charno=1\n", "key-case", Severity::kWarning, 7, 1,
       "key written 'charno'; the key list spells it 'CharNo'",
       "write 'CharNo'"},
      {"rate capped", base + "Char1Per255=300\n", "value-capped", Severity::kWarning, 7, 13,
       "value 300 of 'Char1Per255' is above 255 and is stored as 255",
       ""},
      {"rate capped, of the second character", base + "Char2Per255=300\n", "value-capped", Severity::kWarning, 7, 13,
       "value 300 of 'Char2Per255' is above 255 and is stored as 255",
       "give a value from 0 to 255"},
      {"unused file", base + "FileName2=fish2.pck\n", "unused-file", Severity::kWarning, 7, 1,
       "FileName2 'fish2.pck' is used by no character, but the compile still reads it",
       "remove the line, or use the file in a CharnPattern line"},
      {"time small", base + "Time=10\n", "time-too-small", Severity::kWarning, 7, 1,
       "Time is below 60; 60 is used instead.", "Give Time a value of 60 or more."},
      {"size given but replaced", base + "Char1SizeX=8\n", "size-replaced", Severity::kWarning, 7, 1,
       "Char1SizeX=8 is replaced by the size of the character's patterns, 44",
       "remove the line, or give the image itself the size wanted"},
      {"one file at two sizes",
       base + "CharNo=2\nFileName2=ghost1.mag\nChar2Pattern1=FileName1\nChar2Pattern2=FileName2\nChar2DispX="
              "300\nChar2DispY=100\n",
       "file-two-sizes", Severity::kWarning, 2, 1,
       "FileName1 'fish1.pck' is used at two sizes, 44 x 22 and 44 x 34, so the pattern area holds it twice",
       "give the characters that share the file patterns of the same size"},
      {"random position", "CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\n", "random-position",
       Severity::kNote, 3, 1, "Char1 has no DispX, so its position is drawn at random",
       "give DispX and DispY to place it yourself"},
      {"full-width digits", base + "Char1DispY = \x82\x52\x82\x4F\x82\x4F\n", "number-form", Severity::kWarning, 7,
       14,
       "the value '\xEF\xBC\x93\xEF\xBC\x90\xEF\xBC\x90' of 'Char1DispY' has no ASCII digits (full-width digits are "
       "not read): the compile stores 0",
       "write Char1DispY=300"},
      {"letters O for zeros", base + "Char1DispY=3OO\n", "number-form", Severity::kWarning, 7, 12,
       "the value '3OO' of 'Char1DispY' is no plain number: the compile ignores 'OO' and stores 3",
       "write Char1DispY=300"},
      {"a unit after the digits", base + "Char1DispY=150px\n", "number-form", Severity::kWarning, 7, 12,
       "the value '150px' of 'Char1DispY' is no plain number: the compile ignores 'px' and stores 150",
       "write the number in ASCII digits 0-9"},
      {"a byte that wraps", base + "Char1Pt1Time=999\n", "value-wraps", Severity::kWarning, 7, 14,
       "value 999 of 'Char1Pt1Time' does not fit its one byte: it is stored as 231", "give a value from 0 to 255"},
      {"a signed byte that wraps", base + "Char1Move1AddX=300\n", "value-wraps", Severity::kWarning, 7, 16,
       "value 300 of 'Char1Move1AddX' does not fit its one byte: it is stored as 44", "give a value from -128 to 127"},
      {"16 bits that wrap", base + "Char1DispY=65636\n", "value-wraps", Severity::kWarning, 7, 12,
       "value 65636 of 'Char1DispY' does not fit 16 bits: it is stored as 100", "give a value from 0 to 32767"},
      {"a negative mask", base + "Char1Move1MaskX=-1\n", "twos-complement", Severity::kNote, 7, 17,
       "Char1Move1MaskX=-1 is stored in its byte as 255, its two's complement",
       "nothing, if that is meant; write 255 to say so"},
      {"a range error the 16 bits explain", base + "Char1DispX=70000\n", "value-range", Severity::kError, 7, 12,
       "value '70000' of 'Char1DispX' is out of range: it must be 0 to 640 (numbers are kept to 16 bits, so it is read "
       "as 4464)",
       ""},
      {"a file named twice", base + "FileName1 = fish2.pck\n", "key-again", Severity::kWarning, 7, 1,
       "'FileName1' was given on line 2 too; this later line wins", "remove one of the two lines"},
      {"a palette given twice",
       base + "SetPalet=0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F\nSetPalet = ghost1.mag\n", "key-again", Severity::kWarning,
       8, 1, "'SetPalet' was given on line 7 too; this later line wins", ""},
      {"a text given twice", base + "Message=ABCDEFGH\nMessage=XY\n", "key-again", Severity::kWarning, 8, 1,
       "'Message' was given on line 7 too; this later line wins, but replaces only as many bytes as it has", ""},
      {"letters swapped in a character key", base + "Char1DsipX=3\n", "unknown-key", Severity::kError, 7, 1,
       "unknown key 'Char1DsipX'; did you mean 'Char1DispX'?", "write 'Char1DispX'"},
      {"letters swapped in a global key", base + "Tiem=300\n", "unknown-key", Severity::kError, 7, 1,
       "unknown key 'Tiem'; did you mean 'Time'?", "write 'Time'"},
      {"CharNum", "CharNum=1\n" + base, "unknown-key", Severity::kError, 1, 1,
       "unknown key 'CharNum'; did you mean 'CharNo'?", "write 'CharNo'"},
      {"an image name in another case", "CharNo=1\nFileName1=Orb.MAG\nChar1Pattern1=FileName1\n", "error-cant-open",
       Severity::kError, 2, 1,
       "cannot open 'Orb.MAG'; names are looked up from the current folder, not the script's; did you mean "
       "'orb.mag'?",
       "write 'orb.mag'"},
      {"an image name one letter off", "CharNo=1\nFileName1=orbb.mag\nChar1Pattern1=FileName1\n", "error-cant-open",
       Severity::kError, 2, 1,
       "cannot open 'orbb.mag'; names are looked up from the current folder, not the script's; did you mean "
       "'orb.mag'?",
       "write 'orb.mag'"},
      {"past the right edge", base + "Char1DispX=620\n", "off-screen", Severity::kWarning, 7, 1,
       "Char1 runs 24 dots past the right edge of the screen (DispX 620 + width 44 > 640)",
       "give DispX a value of at most 596"},
      {"a band too narrow, told at DispMaxY",
       "CharNo=1\nFileName1=fish1.pck\nChar1DispMaxY=60\nChar1Pattern1=FileName1\n", "band-too-narrow",
       Severity::kError, 3, 1, "", ""},
      {"a carriage return alone", base + "Time=200\rChar1DispY=120\n", "cr-line-end", Severity::kWarning, 7, 9,
       "a carriage return without a line feed ends no line: the compile drops it and reads what follows as part of "
       "this line",
       ""},
      {"a carriage return alone in a comment", "; set\rCharNo=1\n" + base, "cr-line-end", Severity::kWarning, 1, 6,
       "", "end the lines with CR LF or LF, e.g. tr '\\r' '\\n' < old.zrc > new.zrc"},
      {"0x1A in a comment", "CharNo=1\nFileName1=fish1.pck\n; end\x1A\nChar1Pattern1=FileName1\n", "end-mark",
       Severity::kWarning, 3, 6,
       "the compile stops reading at this 0x1A byte, although it stands in a comment: the rest of the script (1 "
       "line) is not read; only those lines use FileName1 'fish1.pck': no character shows it, but the compile "
       "still reads it",
       "remove the 0x1A byte"},
      {"UTF-16", std::string("\xFF\xFE") + [] {
         std::string wide;
         // Follows each ASCII character with a NUL, which makes little-endian UTF-16 to suit the
         // FF FE mark. The NULs are appended as characters, so the string's length counts them
         // instead of ending at the first.
         for (char ch : std::string(kBase)) wide += std::string(1, ch) + '\0';
         return wide;
       }(), "utf16-script", Severity::kError, 1, 1, "", ""},
      {"a CP932 key", base + "\x8A\x43=1\n", "unknown-key", Severity::kError, 7, 1, "unknown key '\xE6\xB5\xB7'", ""},
      {"controls in a key", base + "De\x1B[2Jsiner=x\n", "unknown-key", Severity::kError, 7, 1,
       "unknown key 'De\\x1B[2Jsiner'", ""},
  };
  for (const Mistake& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set for each case, because the compile and the check must see this script and no
    // leftovers of the case before.
    MemoryFileSystem files = ExampleFiles();
    files.files["s.zrc"] = Bytes(c.script);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    const Diagnostic* found = nullptr;
    for (const Diagnostic& d : report.diagnostics) {
      // The first match is kept, since a script can give the same code more than once and the
      // table names the earliest.
      if (d.code == c.code && !found) found = &d;
    }
    // A missing diagnostic ends the test here, as the lines below dereference the pointer; the
    // report is printed to show what was said instead.
    ASSERT_NE(found, nullptr) << CheckText("s.zrc", report, false);
    EXPECT_EQ(found->severity, c.severity);
    EXPECT_EQ(found->line, c.line);
    EXPECT_EQ(found->column, c.column);
    if (!c.message.empty()) {
      EXPECT_EQ(found->message, c.message);
    }
    if (!c.fix.empty()) {
      EXPECT_EQ(found->fix, c.fix);
    }
    // An error of the compile is the first thing said.
    if (c.severity == Severity::kError) {
      // Comparing addresses proves that it is the very first element, not merely one with equal
      // contents. Warnings and notes are exempt, since other diagnostics may stand before them.
      EXPECT_EQ(&report.diagnostics.front(), found);
    }
    ExpectAgreement(files, "s.zrc");
  }
}

// In a translated message the script's Shift-JIS bytes are decoded where they are quoted,
// so the translation around them stays readable UTF-8.
TEST(Check, TranslatedMessagesDecodeTheScriptsBytes) {
  // The quoted values are the CP932 bytes of the scripts in UTF-8: 0x82 0x52 is a full-width 3 and
  // becomes EF BC 93. In the second case the blank is absent from the quote, because the message
  // shows the text as it is stored.
  const std::string base = kBase;
  const struct {
    std::string script;
    std::string code;
    std::string quoted;
  } cases[] = {
      {base + "Char1DispY = \x82\x52\x82\x4F\x82\x4F\n", "number-form", "'\xEF\xBC\x93\xEF\xBC\x90\xEF\xBC\x90'"},
      // "夜 の海": a blank inside a text of the script.
      {base + "Message=\x96\xE9 \x82\xCC\x8A\x43\n", "blanks-dropped", "'\xE5\xA4\x9C\xE3\x81\xAE\xE6\xB5\xB7'"},
  };
  // The language is set for the whole process and not for one report, so it has to be chosen
  // before CheckScript puts the messages together.
  msg::SetLanguage(msg::Language::kJapanese);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    MemoryFileSystem files = ExampleFiles();
    files.files["s.zrc"] = Bytes(c.script);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    const Diagnostic* found = nullptr;
    for (const Diagnostic& d : report.diagnostics) {
      if (d.code == c.code && !found) found = &d;
    }
    ASSERT_NE(found, nullptr);
    // Raw script bytes would be caught here: 0x82 can only continue a UTF-8 character, never begin
    // one, so a single undecoded quote makes the whole message invalid.
    EXPECT_TRUE(IsUtf8(found->message)) << found->message;
    EXPECT_NE(found->message.find(c.quoted), std::string::npos) << found->message;
    // The translation's own words came through as they are: "の値" (of the value).
    EXPECT_NE(found->message.find("\xE3\x81\xAE\xE5\x80\xA4"), std::string::npos) << found->message;
  }
  // Other tests in this program compare English texts, so the language goes back before they run.
  msg::SetLanguage(msg::Language::kEnglish);
}

// A line the reader refuses sets nothing: what check says of the value in the set names the
// line that gave it, or nothing.
TEST(Check, RefusedLineGivesNoValue) {
  struct Case {
    const char* name;
    std::string script;
    // The complete list in report order, not a selection.
    std::vector<std::tuple<int, std::string, std::string>> want;  // line, code, message
  };
  const std::string base = kBase;
  // 256 is 0x100, whose low byte is 0, so a size kept in one byte would come out as 0.
  const std::string range = "value '256' of 'Char1SizeX' is out of range: it must be a number whose low byte is not 0 "
                            "(1 to 255)";
  const std::vector<Case> cases = {
      {"only the refused size", base + "Char1SizeX=256\n", {{7, "value-range", range}}},
      {"a refused DispX, and no note that DispX is missing",
       "CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\nChar1DispX = 900\n",
       {{4, "value-range", "value '900' of 'Char1DispX' is out of range: it must be 0 to 640"}}},
      {"the whole script's diagnostics after the lines'",
       "CharNo=1\nFileName1=fish1.pck\n; end\x1A\nChar1Pattern1=FileName1\n",
       {{1, "pattern1-not-set", "Char1: The character has no Pattern1."},
        {3, "end-mark",
         "the compile stops reading at this 0x1A byte, although it stands in a comment: the rest of the script (1 "
         "line) is not read; only those lines use FileName1 'fish1.pck': no character shows it, but the compile "
         "still reads it"},
        {0, "random-position", "Char1 has no DispX, so its position is drawn at random"}}},
      {"a size taken, then one refused",
       base + "Char1SizeX=8\nChar1SizeX=256\n",
       {{8, "value-range", range},
        {7, "size-replaced", "Char1SizeX=8 is replaced by the size of the character's patterns, 44"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files = ExampleFiles();
    files.files["s.zrc"] = Bytes(c.script);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    std::vector<std::tuple<int, std::string, std::string>> got;
    for (const Diagnostic& d : report.diagnostics) got.emplace_back(d.line, d.code, d.message);
    // Comparing whole lists makes an extra diagnostic, a missing one or a change of order fail,
    // which looking up single codes would not do.
    EXPECT_EQ(got, c.want);
  }
}

// Files that only the lines after a 0x1A use are not called unused: the end mark names them,
// alike in every form; a file no line uses at all still is.
TEST(Check, FilesUsedOnlyAfterTheEndMarkAreToldWithIt) {
  MemoryFileSystem files = ExampleFiles();
  files.files["s.zrc"] = Bytes(
      "CharNo=2\nFileName1=fish1.pck\nFileName2=fish2.pck\nFileName3=orb.mag\nFileName4=ghost2.pck\n"
      "Char1Pattern1=FileName1\n\x1A\nChar2Pattern1=FileName2\n; Char2Pattern2=FileName4\nChar2Pattern2 = FileName3\n"
      "Char1Pattern2=FileName1\n");
  const CheckReport report = CheckScript("s.zrc", files, 722);
  std::vector<std::tuple<int, std::string, std::string>> got;
  for (const Diagnostic& d : report.diagnostics) {
    // Other codes are left out of the comparison, because the cut also takes away the second
    // character's pattern, which is a mistake of its own.
    if (d.code == "unused-file" || d.code == "end-mark") got.emplace_back(d.line, d.code, d.message);
  }
  // Kept in one place because the same sentence is looked for in the report, the text form and the
  // JSON form below.
  const std::string told =
      "the compile stops reading at this 0x1A byte: the rest of the script (4 lines) is not read; only those lines "
      "use FileName2 'fish2.pck', FileName3 'orb.mag': no character shows them, but the compile still reads them";
  const std::vector<std::tuple<int, std::string, std::string>> want = {
      {5, "unused-file", "FileName4 'ghost2.pck' is used by no character, but the compile still reads it"},
      {7, "end-mark", told}};
  EXPECT_EQ(got, want);
  const std::string text = CheckText("s.zrc", report, true);
  EXPECT_NE(text.find("s.zrc:7:1: warning: " + told + " [end-mark]"), std::string::npos) << text;
  EXPECT_NE(CheckJson("s.zrc", report).find("\"message\": \"" + told + "\""), std::string::npos);
}

// Works out the rectangle from known sizes. Char1 starts at x 100 and is 44 wide, and the 7 extra
// columns take it to 100 + 44 + 7 - 1 = 150; Char2 starts at 110, so they share 110 to 150.
// Vertically Char1 covers 100 to 121 and Char2 begins at 104, which leaves 104 to 121.
TEST(Check, OverlapNamesBothCharactersAndTheRectangle) {
  MemoryFileSystem files = ExampleFiles();
  files.files["s.zrc"] =
      Bytes(std::string(kBase) +
            "CharNo=2\nFileName2=fish2.pck\nChar2Pattern1=FileName2\nChar2DispX=110\nChar2DispY=104\n");
  const CheckReport report = CheckScript("s.zrc", files, 722);
  ASSERT_FALSE(report.diagnostics.empty());
  const Diagnostic& d = report.diagnostics.front();
  EXPECT_EQ(d.code, "chars-overlap");
  // The compile's text has only the character's number; the rectangle exists in check's own
  // message alone, so the two texts are compared separately.
  EXPECT_EQ(d.zrkmake, zrk::msg::CharsOverlap(1));
  // fish1 and fish2 are 44 x 22 and 44 x 34 pixels.
  EXPECT_EQ(d.message,
            "Char1 overlaps Char2 in the rectangle x 110..150, y 104..121 (each character counts 7 columns "
            "wider on "
            "the right)");
}

// Two different images of the largest size overfill the area. A row of 255 dots takes 32 bytes,
// times 255 rows and 3 planes gives 24480 bytes for one file and 48960 for both, above the limit
// of 32768. They must be two files, since characters that share a file at one size share its
// space.
TEST(Check, FullPatternAreaGivesEachFilesShare) {
  MemoryFileSystem files;
  IndexedImage big{255, 255, std::vector<std::uint8_t>(255 * 255, 1)};
  files.files["a.mag"] = EncodeMag(big, {}, 0);
  files.files["b.mag"] = EncodeMag(big, {}, 0);
  // The positions and the bands of 0 to 400 are given so that the two large characters lie side by
  // side without overlapping; otherwise a placement error could come before the one wanted here.
  files.files["s.zrc"] = Bytes(
      "CharNo=2\nFileName1=a.mag\nFileName2=b.mag\nChar1Pattern1=FileName1\nChar2Pattern1=FileName2\n"
      "Char1DispX=0\nChar1DispY=0\nChar1DispMinY=0\nChar1DispMaxY=400\n"
      "Char2DispX=300\nChar2DispY=0\nChar2DispMinY=0\nChar2DispMaxY=400\n");
  const CheckReport report = CheckScript("s.zrc", files, 722);
  ASSERT_FALSE(report.diagnostics.empty());
  const Diagnostic& d = report.diagnostics.front();
  EXPECT_EQ(d.code, "pattern-area-too-large");
  EXPECT_EQ(d.line, 0);
  EXPECT_EQ(d.message, "the pattern area needs 48960 bytes, more than 32768 (a.mag 24480, b.mag 24480)");
  EXPECT_EQ(d.zrkmake, zrk::msg::PatternAreaTooLarge());
  ExpectAgreement(files, "s.zrc");
}

// A script of many bad lines: the first 200 diagnostics, the compile's first error among
// them, and the rest counted.
// The line of a UTF-16 script shows decoded from UTF-16, its controls written out, in either
// byte order; the carriage return, the byte-order mark and the line feed's other half show
// as nothing, and the marker spans the characters.
TEST(Check, Utf16LinesShowDecoded) {
  // "Desiner=夜" and an ESC, then CR LF.
  const std::u16string first = u"Desiner=\u591C\x1B\r\n";
  // The same text is encoded in both byte orders and must give the same picture, so the
  // expectations below do not depend on the order.
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // The byte-order mark is the only difference a reader of the script can go by before decoding.
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : first + u"CharNo=1\r\n") {
      const char high = static_cast<char>(u >> 8);
      const char low = static_cast<char>(u & 0xFF);
      // The braces build strings of exactly two characters, so a zero high byte, as in every ASCII
      // letter, is kept.
      bytes += big ? std::string{high, low} : std::string{low, high};
    }
    MemoryFileSystem files;
    files.files["s.zrc"] = Bytes(bytes);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    const std::string text = CheckText("s.zrc", report, true);
    // The marker counts screen columns and not bytes: "Desiner=" takes 8, the Japanese character 2
    // and the written-out \x1B 4, which makes 14.
    EXPECT_NE(text.find("[utf16-script]\n  | Desiner=\xE5\xA4\x9C\\x1B\n  | ^~~~~~~~~~~~~~\n"), std::string::npos)
        << text;
    // In UTF-16 a zero byte can stand between CR and LF. Read byte by byte, that would look like a
    // carriage return on its own, and no such warning may appear.
    EXPECT_EQ(text.find("cr-line-end"), std::string::npos) << text;
  }
  // A line that begins with the other half of the line feed before it, a surrogate pair and
  // a lone last byte.
  CheckReport report;
  report.utf16 = CheckReport::Utf16::kLittleEndian;
  // The length is given because the literal is full of NULs. Splitting at the 0x0A byte of a
  // little-endian line feed (0A 00) leaves its zero half at the start of the next line; after it
  // come A, the pair D83D DE00 and CR, 1 + 2 + 4 + 2 = 9 bytes.
  report.lines[2] = std::string("\0A\0\x3D\xD8\x00\xDE\r\0", 9);
  // Tells the decoder that this line starts with such a half, so that it pairs bytes from the
  // second one on. Pairing from the first would join 00 with A and put everything after it out of
  // step.
  report.odd_lines.insert(2);
  // The report is filled in by hand to reach a line that no simple script gives. The range of
  // columns 2 to 8, end excluded, is in bytes; the marker must come out 3 wide, 1 for A and 2 for
  // the pair.
  report.diagnostics.push_back({2, 2, 8, Severity::kError, "utf16-script", "m", "", ""});
  EXPECT_NE(CheckText("s.zrc", report, true).find("  | A\xF0\x9F\x98\x80\n  | ^~~\n"), std::string::npos)
      << CheckText("s.zrc", report, true);
  report.utf16 = CheckReport::Utf16::kBigEndian;
  // A big-endian line feed is 00 0A, so the stray half is now the last byte of the line before it
  // and the line itself starts even.
  report.odd_lines.clear();
  // Again 9 bytes, but with the lone byte at the end. Columns 2 to 8 now start in the middle of A
  // and end inside the CR; the marker still covers both visible characters whole and gives nothing
  // to the CR.
  report.lines[2] = std::string("\0A\xD8\x3D\xDE\x00\0\r\0", 9);
  EXPECT_NE(CheckText("s.zrc", report, true).find("  | A\xF0\x9F\x98\x80\n  | ^~~\n"), std::string::npos)
      << CheckText("s.zrc", report, true);
}

TEST(Check, DiagnosticsAreCapped) {
  MemoryFileSystem files = ExampleFiles();
  std::string script = kBase;
  for (int i = 0; i < 300; ++i) script += "Desinr=" + std::to_string(i) + "\n";
  files.files["s.zrc"] = Bytes(script);
  const CheckReport report = CheckScript("s.zrc", files, 722);
  ASSERT_EQ(report.diagnostics.size(), 200u);
  EXPECT_EQ(report.diagnostics[0].zrkmake, zrk::msg::SyntaxError("s.zrc", 7));
  // The counts stand in the order errors, warnings, notes, as the text form names them.
  EXPECT_EQ(report.omitted, (std::array<int, 3>{100, 0, 0}));
  // Source lines are kept for showing under diagnostics, so there need be no more of them than
  // diagnostics.
  EXPECT_LE(report.lines.size(), 200u);
  const std::string text = CheckText("s.zrc", report, true);
  EXPECT_NE(text.find("\n\xE2\x80\xA6 and 100 more (100 errors, 0 warnings, 0 notes) not shown\n300 errors, 0 warnings, 0 notes\n"),
            std::string::npos);
  // Agreement must hold under the cap too: what the compile prints has to be found among the
  // diagnostics that were kept.
  ExpectAgreement(files, "s.zrc");
}

// The line under a diagnostic as the script holds it: CP932 decoded, UTF-8 as it is, controls
// written out, and the marker under the bytes it marks.
TEST(CheckText, ShowsTheLineDecodedWithTheMarkerBelow) {
  struct Case {
    const char* name;
    std::string line;  // the seventh line
    std::string shown;
  };
  // The blank in each Message value raises blanks-dropped, whose mark runs over the line from
  // column 1. The Japanese character is two bytes in CP932 and three in UTF-8 but two columns wide
  // either way, so both lines measure 8 + 2 + 2 = 12; the control is written as four characters,
  // so its line measures 14.
  const std::vector<Case> cases = {
      {"CP932", "Message=\x82\xA0 a\n",
       "  | Message=\xE3\x81\x82 a\n"
       "  | ^~~~~~~~~~~~\n"},
      {"UTF-8", "Message=\xE3\x81\x82 a\n",
       "  | Message=\xE3\x81\x82 a\n"
       "  | ^~~~~~~~~~~~\n"},
      {"a control", "Message=\x1B a\n",
       "  | Message=\\x1B a\n"
       "  | ^~~~~~~~~~~~~~\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files = ExampleFiles();
    files.files["s.zrc"] = Bytes(std::string(kBase) + c.line);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    const std::string text = CheckText("s.zrc", report, true);
    // The text is searched for this code because other diagnostics may come first, such as the one
    // for a script in UTF-8.
    const std::size_t at = text.find("[blanks-dropped]\n");
    ASSERT_NE(at, std::string::npos) << text;
    // 17 is the length of "[blanks-dropped]" with its line feed, so the comparison starts on the
    // shown line. It has to follow any change to the searched text.
    EXPECT_EQ(text.substr(at + 17, c.shown.size()), c.shown);
  }
}

TEST(Check, MagPatternWithColoursAboveSeven) {
  // Tries the boundary with a single pixel: colour 7 passes in silence and 9 gives the warning.
  // One pixel out of 128 is enough, so the check has to look at the whole image and not at a
  // sample of it.
  for (const auto& [colour, warned] : {std::pair{7, false}, std::pair{9, true}}) {
    SCOPED_TRACE(colour);
    MemoryFileSystem files;
    IndexedImage image{16, 8, std::vector<std::uint8_t>(16 * 8, 1)};
    image.pixels[5] = static_cast<std::uint8_t>(colour);
    files.files["p.mag"] = EncodeMag(image, {}, 0);
    files.files["s.zrc"] = Bytes("CharNo=1\nFileName1=p.mag\nChar1Pattern1=FileName1\nChar1DispX=0\nChar1DispY=100\n");
    const CheckReport report = CheckScript("s.zrc", files, 722);
    if (warned) {
      // Exactly one diagnostic, so that a file with many high pixels or none at all cannot blur
      // the count; indexing below also needs it.
      ASSERT_EQ(report.diagnostics.size(), 1u);
      EXPECT_EQ(report.diagnostics[0].code, "high-colours");
      EXPECT_EQ(report.diagnostics[0].line, 2);
      EXPECT_EQ(report.diagnostics[0].message,
                "FileName1 'p.mag' uses colour numbers 8 to 15, which a pattern cannot hold: they show as colours 0 to 7");
    } else {
      EXPECT_TRUE(report.diagnostics.empty()) << CheckText("s.zrc", report, false);
    }
    // High colours are a warning only, so the script compiles in both cases.
    EXPECT_TRUE(report.compiles);
  }
}

// Reading goes on after a bad line, so three mistakes in a row are told in one run and in line
// order, each with the compile's text for its own line.
TEST(Check, EveryBadLineInOneRun) {
  MemoryFileSystem files = ExampleFiles();
  files.files["s.zrc"] = Bytes(std::string(kBase) + "Designer=a\nChar1DispX=900\nSetPalet=1\n");
  const CheckReport report = CheckScript("s.zrc", files, 722);
  std::vector<std::pair<int, std::string>> got;
  for (const Diagnostic& d : report.diagnostics) got.emplace_back(d.line, d.code);
  const std::vector<std::pair<int, std::string>> want = {
      {7, "unknown-key"}, {8, "value-range"}, {9, "palette-count"}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(report.diagnostics[0].zrkmake, zrk::msg::SyntaxError("s.zrc", 7));
  EXPECT_EQ(report.diagnostics[1].zrkmake, zrk::msg::ValueError("s.zrc", 8));
  // One mistake can make the compile print two messages. They belong to a single diagnostic,
  // joined in printing order, so that the report does not list the palette line twice.
  EXPECT_EQ(report.diagnostics[2].zrkmake, zrk::msg::PaletteCount() + zrk::msg::SyntaxError("s.zrc", 9));
}

TEST(Check, ImagesBesideTheScriptOrOnlyInTheCurrentFolder) {
  {
    SCOPED_TRACE("beside the script only");
    // The images now exist only as ex/fish1.pck while the script says fish1.pck, which is looked
    // up from the current folder. The compile fails, and check adds a second diagnostic on the
    // same line that says where the file is.
    MemoryFileSystem files = ExampleFiles("ex/");
    files.files["ex/s.zrc"] = Bytes(kBase);
    const CheckReport report = CheckScript("ex/s.zrc", files, 722);
    // Guards the two indexed reads below; more diagnostics are allowed.
    ASSERT_GE(report.diagnostics.size(), 2u);
    EXPECT_EQ(report.diagnostics[0].code, "error-cant-open");
    EXPECT_EQ(report.diagnostics[1].code, "image-beside-script");
    EXPECT_EQ(report.diagnostics[1].line, 2);
    EXPECT_EQ(
        report.diagnostics[1].message,
        "'fish1.pck' is beside the script (ex/fish1.pck) but not in the current folder, where the compile "
        "looks for it");
  }
  {
    SCOPED_TRACE("in the current folder only");
    MemoryFileSystem files = ExampleFiles();
    files.files["ex/s.zrc"] = Bytes(kBase);
    // The other way round the compile succeeds, so this is only a warning: the script works from
    // this folder and not from its own.
    const CheckReport report = CheckScript("ex/s.zrc", files, 722);
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].code, "image-not-beside-script");
    EXPECT_EQ(report.diagnostics[0].severity, Severity::kWarning);
    EXPECT_TRUE(report.compiles);
  }
}

TEST(Check, AgreesWithTheCompileOverTheCorpora) {
  const fs::path corpus = fs::path(ZRK_SOURCE_DIR) / "fuzz/corpus";
  // The order in which a pipeline corpus file holds its parts; each one becomes a file of this
  // name.
  const char* parts[] = {"s.zrc", "i.i_g", "p.pck", "m.mag", "n.mag"};
  const std::string separator = "\n%%zrk%%\n";
  int cases = 0;
  for (const char* kind : {"pipeline", "script", "script_line"}) {
    for (const auto& entry : fs::directory_iterator(corpus / kind)) {
      SCOPED_TRACE(entry.path().string());
      std::string input = ReadText(entry.path());
      // The example images are there for scripts of the corpus that name them. A part of a
      // pipeline input then replaces or adds a file under its own name.
      MemoryFileSystem files = ExampleFiles();
      if (std::string_view(kind) == "pipeline") {
        for (std::size_t i = 0; i < std::size(parts); ++i) {
          // The last part takes whatever is left, even if the separator occurs in it again, as
          // there is no further name to give a piece to.
          const std::size_t at = i + 1 < std::size(parts) ? input.find(separator) : std::string::npos;
          files.files[parts[i]] = Bytes(input.substr(0, at));
          // An input may have fewer than five parts. The names without a part are not created, so
          // the script sees them as missing files.
          if (at == std::string::npos) break;
          input.erase(0, at + separator.size());
        }
      } else {
        // A script_line input is a single line, and a last line without a line feed is not applied
        // by the compile; adding one makes the line count.
        files.files["s.zrc"] = Bytes(std::string_view(kind) == "script_line" ? input + "\n" : input);
      }
      ExpectAgreement(files, "s.zrc");
      ++cases;
    }
  }
  {
    SCOPED_TRACE("the example, run in its folder");
    ExpectAgreement(ExampleFiles(), "demo.zrc");
  }
  {
    SCOPED_TRACE("the example, run from above its folder");
    // Here the images lie in examples/ and not in the current folder, so both sides are expected
    // to agree on a failure as much as on a success.
    ExpectAgreement(ExampleFiles("examples/"), "examples/demo.zrc");
  }
  // Without this, empty corpus folders would let the test pass with nothing compared.
  EXPECT_GT(cases, 0) << "no corpus found";
}

// The names of the message functions declared in base/messages.h.
std::vector<std::string> DeclaredMessages() {
  // The names are read from the header's text, since C++ cannot list the functions of a namespace.
  // A new message is thus noticed without anyone adding it to this test.
  const std::string header = ReadText(fs::path(ZRK_SOURCE_DIR) / "src/base/messages.h");
  std::vector<std::string> names;
  // Only a declaration that starts its line with this return type is found. An indented one, or
  // one with another return type, would be passed over.
  const std::string start = "\nstd::string ";
  // Goes on from one character after the last hit, so the search ends when no later line starts
  // this way.
  for (std::size_t at = header.find(start); at != std::string::npos; at = header.find(start, at + 1)) {
    const std::size_t name = at + start.size();
    const std::size_t paren = header.find('(', name);
    if (paren != std::string::npos) names.push_back(header.substr(name, paren - name));
  }
  return names;
}

// Checks the catalogue from both sides: every function found in the header needs an entry with its
// texts filled in, and a message printed from that entry must be recognised as the same entry.
TEST(MessageCatalogue, EveryMessageHasACodeAndEnglish) {
  const std::vector<std::string> declared = DeclaredMessages();
  // An empty list would make the loop below pass without testing anything, for example after a
  // change in how the header is written.
  ASSERT_FALSE(declared.empty());
  for (const std::string& name : declared) {
    SCOPED_TRACE(name);
    const MessageEntry* entry = nullptr;
    for (const MessageEntry& e : MessageCatalogue()) {
      // The pointer is used after the loop, so the catalogue must hand out entries that outlive
      // it, not copies.
      if (e.function == name) entry = &e;
    }
    ASSERT_NE(entry, nullptr) << "no catalogue entry for msg::" << name;
    EXPECT_FALSE(entry->code.empty());
    EXPECT_FALSE(entry->english.empty());
    EXPECT_FALSE(entry->todo.empty());
    // Its own shape is recognised; standard output's write error prints the bytes that
    // CantWrite gives for "stdout", and is told as that.
    const std::optional<MessageMatch> m = MatchMessage(entry->sample());
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->entry->code, entry->code == "cant-write-stdout" ? "cant-write" : entry->code);
  }
  std::set<std::string_view> codes;
  // A code serves as the key in the output forms, so two messages may not share one; insert
  // reports false in second for a repeated code.
  for (const MessageEntry& e : MessageCatalogue()) EXPECT_TRUE(codes.insert(e.code).second) << e.code;
}

TEST(MessageCatalogue, PrintedMessagesAreToldApart) {
  struct Case {
    std::string printed;
    std::string code;
    std::vector<std::string> args;
  };
  // Chooses messages that are easy to mix up: pairs whose names differ by a word, a file name with
  // a bracket in it, which must not end the argument early, and a negative number, whose sign
  // belongs to the argument. Arguments come back as text, in the order in which the function takes
  // them.
  const std::vector<Case> cases = {
      {zrk::msg::SyntaxError("a b.zrc", 12), "syntax-error", {"a b.zrc", "12"}},
      {zrk::msg::ValueError("x.zrc", 3), "value-error", {"x.zrc", "3"}},
      {zrk::msg::BadExtension(3, "x.png"), "bad-extension", {"3", "x.png"}},
      {zrk::msg::FileNameFailed(2, "a].mag"), "file-name-failed", {"2", "a].mag"}},
      {zrk::msg::ImageTooLarge(300, 20), "image-too-large", {"300", "20"}},
      {zrk::msg::ImageTooLarge(-3, 20), "image-too-large", {"-3", "20"}},
      {zrk::msg::CantWriteOpen("o.zrk"), "cant-write-open", {"o.zrk"}},
      {zrk::msg::CantWrite("o.zrk"), "cant-write", {"o.zrk"}},
      {zrk::msg::CantOpen("g.mag"), "cant-open", {"g.mag"}},
      {zrk::msg::ErrorCantOpen("g.mag"), "error-cant-open", {"g.mag"}},
      {zrk::msg::OutputIsInput("a.zrk", "b.pck"), "output-is-input", {"a.zrk", "b.pck"}},
      {zrk::msg::CharsOverlap(4), "chars-overlap", {"4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::optional<MessageMatch> m = MatchMessage(c.printed);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->entry->code, c.code);
    EXPECT_EQ(m->args, c.args);
  }
  // Foreign text must give no match at all, not the nearest one.
  EXPECT_FALSE(MatchMessage("no message of the compiler\n").has_value());
}

// A small validator for the JSON Schema keywords docs/check-schema.json uses.
void Validate(const test::JsonValue& schema, const test::JsonValue& value, const std::string& where) {
  using T = test::JsonValue::Type;
  // Each keyword is tested only if the schema object has it, so one function serves objects,
  // arrays and plain values alike. A keyword not handled here is ignored in silence; a schema that
  // starts to use one needs a new branch.
  if (schema.Has("type")) {
    const std::string& type = schema["type"].String();
    const bool ok =
        (type == "object" && value.type() == T::kObject) || (type == "array" && value.type() == T::kArray) ||
        (type == "string" && value.type() == T::kString) || (type == "boolean" && value.type() == T::kBool) ||
        (type == "integer" && value.type() == T::kNumber);
    // A wrong type ends this call only: the keywords below would read the value as something it is
    // not. The caller goes on with the neighbouring members.
    ASSERT_TRUE(ok) << where << " is not " << type;
  }
  // Constants are compared as integers and the values of enum as strings; a schema with other
  // kinds would need more here.
  if (schema.Has("const")) {
    EXPECT_EQ(value.Int(), schema["const"].Int()) << where;
  }
  if (schema.Has("minimum")) {
    EXPECT_GE(value.Int(), schema["minimum"].Int()) << where;
  }
  if (schema.Has("enum")) {
    bool found = false;
    for (const test::JsonValue& e : schema["enum"].Array()) found = found || e.String() == value.String();
    EXPECT_TRUE(found) << where << " = " << value.String();
  }
  if (schema.Has("pattern")) {
    // The two patterns the schema uses, as predicates.
    const std::string& pattern = schema["pattern"].String();
    const std::string& v = value.String();
    auto all_of = [&](auto ok) { return std::all_of(v.begin(), v.end(), ok); };
    // Words of lower-case letters and digits joined by single hyphens: "value-range" passes, while
    // "-a", "a-", "a--b" and the empty string do not.
    if (pattern == "^[a-z0-9]+(-[a-z0-9]+)*$") {
      EXPECT_TRUE(!v.empty() && v.front() != '-' && v.back() != '-' && v.find("--") == std::string::npos &&
                  all_of([](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }))
          << where << " = " << v;
    } else if (pattern == "^([0-9a-f]{2})*$") {
      // Pairs of lower-case hexadecimal digits. The empty string passes, as it has an even length
      // and no character to object to.
      EXPECT_TRUE(v.size() % 2 == 0 &&
                  all_of([](char c) { return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9'); }))
          << where << " = " << v;
    } else {
      // An unknown pattern fails loudly instead of being skipped, so a new one in the schema
      // cannot go untested.
      ADD_FAILURE() << "the test does not know the pattern " << pattern;
    }
  }
  if (schema.Has("required")) {
    for (const test::JsonValue& r : schema["required"].Array())
      EXPECT_TRUE(value.Has(r.String())) << where << "." << r.String();
  }
  if (schema.Has("properties")) {
    // Walks the members that the value has, not those that the schema lists; absent ones are the
    // business of required above.
    for (const auto& [name, member] : value.Members()) {
      if (schema["properties"].Has(name)) {
        Validate(schema["properties"][name], member, where + "." + name);
      } else {
        // Stricter than JSON Schema itself, which allows unlisted members unless told otherwise:
        // here they pass only if the schema says so outright. A field added to the output
        // therefore fails until it is documented.
        EXPECT_TRUE(schema.Has("additionalProperties") && schema["additionalProperties"].Bool())
            << where << "." << name << " is not in the schema";
      }
    }
  }
  if (schema.Has("items")) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      // The path grows with the descent, for example $.diagnostics[0].line, so a failure names the
      // exact place in the document.
      Validate(schema["items"], value[static_cast<int>(i)], where + "[" + std::to_string(i) + "]");
    }
  }
}

TEST(CheckJson, FollowsItsSchema) {
  const std::optional<test::JsonValue> schema =
      test::ParseJson(ReadText(fs::path(ZRK_SOURCE_DIR) / "docs/check-schema.json"));
  ASSERT_TRUE(schema.has_value());
  // Ties the document to the program: raising the version in one without the other fails here.
  EXPECT_EQ((*schema)["properties"]["schema"]["const"].Int(), kCheckSchemaVersion);
  MemoryFileSystem files = ExampleFiles();
  files.files["s.zrc"] = Bytes(std::string(kBase) + "Designer=a\nMessage=a b\nTime=30");
  BufferConsole console;
  EXPECT_EQ(RunZrktool({"check", "s.zrc", "--format", "json"}, files, console), kExitBadInput);
  std::string error;
  const std::optional<test::JsonValue> doc = test::ParseJson(console.out, &error);
  ASSERT_TRUE(doc.has_value()) << error;
  Validate(*schema, *doc, "$");
  const test::JsonValue& first = (*doc)["diagnostics"][0];
  EXPECT_EQ(first["code"].String(), "unknown-key");
  EXPECT_EQ(first["line"].Int(), 7);
  EXPECT_EQ(first["column"].Int(), 1);
  // The end is the column after the last marked byte: the eight letters of Designer fill columns 1
  // to 8.
  EXPECT_EQ(first["end_column"].Int(), 9);
  // "Error s.zrc 7 : 構文が異常です\n" as UTF-8 and as its CP932 bytes.
  EXPECT_EQ(first["zrkmake"].String(),
            "Error s.zrc 7 : \xE6\xA7\x8B\xE6\x96\x87\xE3\x81\x8C\xE7\x95\xB0\xE5\xB8\xB8"
            "\xE3\x81\xA7\xE3\x81\x99\n");
  // The bytes as the compile prints them, two hexadecimal digits each, beside the decoded text
  // above; JSON strings cannot hold raw CP932.
  EXPECT_EQ(first["zrkmake_cp932"].String(),
            "4572726f7220732e7a72632037203a208d5c95b682aa88d98fed82c582b70a");
  EXPECT_EQ((*doc)["diagnostics"].size(), 3u);
  EXPECT_FALSE((*doc)["compiles"].Bool());
}

// A CP932 script name in JSON and in the lines of text, decoded as the names of the text
// output are (海, 0x8A 0x43).
TEST(CheckJson, NamesAreDecoded) {
  MemoryFileSystem files = ExampleFiles();
  // The file is stored and opened under its raw CP932 bytes and only shown decoded; opening by the
  // decoded name would find nothing.
  files.files["\x8A\x43.zrc"] = Bytes(std::string(kBase) + "Desinr=a\n");
  BufferConsole json;
  EXPECT_EQ(RunZrktool({"check", "\x8A\x43.zrc", "--format", "json"}, files, json), kExitBadInput);
  const std::optional<test::JsonValue> doc = test::ParseJson(json.out);
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ((*doc)["file"].String(), "\xE6\xB5\xB7.zrc");
  EXPECT_EQ((*doc)["diagnostics"][0]["file"].String(), "\xE6\xB5\xB7.zrc");
  BufferConsole gnu;
  RunZrktool({"check", "\x8A\x43.zrc", "--format", "gnu"}, files, gnu);
  // Eleven bytes: three for the character in UTF-8, four for ".zrc" and four for ":7:1".
  EXPECT_EQ(gnu.out.substr(0, 11), "\xE6\xB5\xB7.zrc:7:1");
}

// Runs the whole command and compares both streams in full, so a stray blank or line fails. The
// exit status is 1 for an error in the script or a script that cannot be opened, 0 for warnings
// alone and 2 for wrong usage. Diagnostics go to standard output, even the one for a missing
// script; only the usage error goes to the error stream.
TEST(CheckCommand, FormsAndExitStatus) {
  MemoryFileSystem files = ExampleFiles();
  files.files["s.zrc"] = Bytes(std::string(kBase) + "Desinger=me\n");
  files.files["w.zrc"] = Bytes(std::string(kBase).replace(std::string(kBase).find("Time=300"), 8, "Time=30"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"check", "s.zrc", "--format", "gnu"},
       1,
       "s.zrc:7:1: error: unknown key 'Desinger'; did you mean 'Desiner'? [unknown-key]\n",
       ""},
      {{"check", "s.zrc"},
       1,
       "s.zrc:7:1: error: unknown key 'Desinger'; did you mean 'Desiner'? [unknown-key]\n"
       "  | Desinger=me\n"
       "  | ^~~~~~~~\n"
       "  = zrkmake says: Error s.zrc 7 : "
       "\xE6\xA7\x8B\xE6\x96\x87\xE3\x81\x8C\xE7\x95\xB0\xE5\xB8\xB8\xE3\x81\xA7"
       "\xE3\x81\x99\n"
       "  = fix: write 'Desiner': that is the key's own spelling, not a typing mistake\n"
       "1 error, 0 warnings, 0 notes\n",
       ""},
      {{"check", "w.zrc", "--format=gnu"},
       0,
       "w.zrc:6:1: warning: Time is below 60; 60 is used instead. [time-too-small]\n",
       ""},
      {{"check", "s.zrc", "--format", "xml"},
       2,
       "",
       zrk::tool::msg::BadOptionValue("check", "--format", "xml", zrk::tool::msg::kCheckFormats)},
      {{"check", "nothere.zrc", "--format", "gnu"},
       1,
       "nothere.zrc: error: The script file could not be opened. (nothere.zrc: refused by the in-memory file "
       "system) [script-cant-open]\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    BufferConsole console;
    EXPECT_EQ(RunZrktool(c.args, files, console), c.status);
    EXPECT_EQ(console.out, c.out);
    EXPECT_EQ(console.err, c.err);
  }
  BufferConsole none;
  // Without a script there is nothing to check, which counts as wrong usage and not as bad input;
  // the wording of the message is left open.
  EXPECT_EQ(RunZrktool({"check"}, files, none), kExitUsage);
  EXPECT_FALSE(none.err.empty());
}

}  // namespace
}  // namespace zrk::tool

namespace zrk::tool {
namespace {

// The drawn placement replayed for the seeds the clock can give: the count is the compile's
// own, seed by seed. Three characters of 200 dots in one band fail often (the replay stops
// early), of 175 dots seldom.
TEST(Check, PlacementThatFailsForSomeSeeds) {
  for (const int width : {175, 200}) {
    SCOPED_TRACE(width);
    MemoryFileSystem files;
    IndexedImage wide{width, 20, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 20, 1)};
    files.files["w.mag"] = EncodeMag(wide, {}, 0);
    std::string script = "CharNo=3\nFileName1=w.mag\n";
    for (int c = 1; c <= 3; ++c) {
      const std::string n = std::to_string(c);
      script += "Char" + n + "Pattern1=FileName1\nChar" + n + "DispMinY=0\nChar" + n + "DispMaxY=36\n";
    }
    files.files["s.zrc"] = Bytes(script);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    const auto it = std::find_if(report.diagnostics.begin(), report.diagnostics.end(),
                                 [](const Diagnostic& d) { return d.code == "seeds-fail"; });
    ASSERT_NE(it, report.diagnostics.end()) << CheckText("s.zrc", report, false);
    EXPECT_EQ(it->line, 9);  // Char3Pattern1, the character that finds no room
    // The same count from the compile itself.
    int failed = 0;
    int tried = 0;
    // Must stop by the same rule as check's replay, or the counts differ: after 65536 seeds or at
    // the 2048th failure. The increment still runs after the failure that ends the loop, so tried
    // is the number of seeds compiled, not the last seed.
    for (; tried < 0x10000 && failed < 2048; ++tried) {
      DriverInput run;
      run.args = {"s.zrc"};
      run.source_date_epoch = std::to_string(tried);
      BufferConsole quiet;
      // A failed run adds 1 and a good one 0, the comparison being converted to a number.
      failed += RunZrkmake(run, files, quiet) != 0;
    }
    // If the replay went through all the seeds the message gives the plain total; if it stopped
    // early it names how many seeds the count is for, so that the share is not misread.
    const std::string seeds = tried == 0x10000 ? " of the 65536 seeds" : " of the first " + std::to_string(tried) + " of the 65536 seeds";
    EXPECT_EQ(it->message, "the drawn placement of Char3 fails for " + std::to_string(failed) + seeds +
                               ": without SOURCE_DATE_EPOCH the seed comes from the clock, so the compile fails now "
                               "and then");
  }
}


// A key-again or key-case diagnostic marks the key as written: a file's number included,
// the blanks and '=' after it left out.
TEST(Check, KeyMarkedAsWritten) {
  struct Case {
    const char* name;
    std::string script;
    std::string code;
    int line, column, end_column;
  };
  const std::string base = kBase;
  // The end column is the one after the key's last byte. FileName1 has nine letters and ends at
  // 10, SetPalet has eight and ends at 9, and time starts at column 3 after two blanks and ends at
  // 7.
  const Case cases[] = {
      {"a file named twice", base + "FileName1 = fish2.pck\n", "key-again", 7, 1, 10},
      {"a palette given twice", base + "SetPalet=0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F\nSetPalet = ghost1.mag\n",
       "key-again", 8, 1, 9},
      {"a key in other case", base + "  time  = 300\n", "key-case", 7, 3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files = ExampleFiles();
    files.files["s.zrc"] = Bytes(c.script);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    const auto it = std::find_if(report.diagnostics.begin(), report.diagnostics.end(),
                                 [&](const Diagnostic& d) { return d.code == c.code; });
    ASSERT_NE(it, report.diagnostics.end()) << CheckText("s.zrc", report, false);
    EXPECT_EQ(it->line, c.line);
    EXPECT_EQ(it->column, c.column);
    EXPECT_EQ(it->end_column, c.end_column);
  }
}

// Without a CharNo (misspelt, or left out) the one error is told: the files the characters
// name are not called unused.
TEST(Check, NoCharNoCallsNoFileUnused) {
  // Cuts the first line off kBase. The loop then tries it replaced by a misspelt key, which the
  // compile does not know, and left out altogether; in both cases no number of characters is set.
  const std::string rest = std::string(kBase).substr(std::string("CharNo=1\n").size());
  for (const std::string& script : {"CharNum=1\n" + rest, rest}) {
    SCOPED_TRACE(script);
    MemoryFileSystem files = ExampleFiles();
    files.files["s.zrc"] = Bytes(script);
    const CheckReport report = CheckScript("s.zrc", files, 722);
    // Confirms that the situation has arisen; otherwise the loop below could pass simply because
    // the report says nothing.
    ASSERT_TRUE(std::any_of(report.diagnostics.begin(), report.diagnostics.end(),
                            [](const Diagnostic& d) { return d.code == "char-no-missing"; }))
        << CheckText("s.zrc", report, false);
    for (const Diagnostic& d : report.diagnostics) EXPECT_NE(d.code, "unused-file") << d.message;
  }
}

// A placement that fails whatever the seed (a given position outside its band) is the
// compile's error alone: no word of seeds that fail "now and then".
TEST(Check, PlacementThatFailsForEverySeed) {
  // Char1 has no position, so something is still drawn, but Char2 is fixed at DispY 390 and fails
  // there for whatever seed. Counting seeds would only repeat the error in misleading words.
  MemoryFileSystem files = ExampleFiles();
  files.files["s.zrc"] = Bytes(
      "CharNo=2\nFileName1=fish1.pck\nFileName2=orb.mag\nChar1Pattern1=FileName1\n"
      "Char2Pattern1=FileName2\nChar2DispX=300\nChar2DispY=390\n");
  const CheckReport report = CheckScript("s.zrc", files, 722);
  ASSERT_FALSE(report.diagnostics.empty());
  // The direct error comes first and names the actual cause, the given DispY.
  EXPECT_EQ(report.diagnostics.front().code, "disp-y-out-of-range");
  for (const Diagnostic& d : report.diagnostics) EXPECT_NE(d.code, "seeds-fail") << d.message;
}

}  // namespace
}  // namespace zrk::tool
