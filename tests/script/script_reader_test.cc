// The script reader over in-memory files: line ends, blanks, comments, the end of input,
// line numbers in the error lines, and which lines reach the resource set.
#include "script/script_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

using Getter = std::function<std::string(const ResourceSet&)>;

// A fresh set shows "Time=180 CharNo=0", so those values in a row mean that no line reached either
// key.
std::string Vals(const ResourceSet& s) {
  return "Time=" + std::to_string(s.Header.Time) + " CharNo=" + std::to_string(s.Header.CharNo);
}
// Takes the field at its full length, trailing spaces included; the expected text must come from
// Spaced() or be 32 bytes long.
std::string MessageText(const ResourceSet& s) {
  return std::string(s.Header.Message.begin(), s.Header.Message.end());
}
std::string Spaced(const std::string& text) {
  std::string s = text;
  s.resize(32, ' ');
  return s;
}
// Covers the whole header, for rows where no field at all may change.
std::string HeaderHex(const ResourceSet& s) {
  const auto bytes = WriteHeaderBytes(s.Header);
  return test::Hex(bytes);
}
// Computed from a fresh set instead of being written out, so a new default value does not break
// the rows that expect no change.
std::string FreshHeaderHex() {
  ResourceSet fresh;
  InitResourceSet(fresh);
  return HeaderHex(fresh);
}

constexpr char kName[] = "s.zrc";

struct Case {
  const char* name;
  std::string script;
  int want;
  // Must be set in every row: RunCases() calls it without a test, and an empty std::function would
  // throw.
  Getter get;
  std::string value;
  std::string out;
};

// A file system and a set are made for each row, so rows can't affect one another. The state is
// checked after failures too, which shows which lines were applied before the stop.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files[kName] = test::Bytes(c.script);
    ResourceSet set;
    InitResourceSet(set);
    BufferConsole console;
    EXPECT_EQ(ReadScript(set, kName, fs, console), c.want);
    EXPECT_EQ(c.get(set), c.value);
    EXPECT_EQ(test::Hex(test::Bytes(console.out)), test::Hex(test::Bytes(c.out)));
    EXPECT_EQ(console.err, "");
  }
}

// A line counts only once its line feed has been read. Text before the end of the file or a 0x1A
// without one is dropped silently, so even a lone Bogus returns 0.
TEST(ScriptReader, LexicalRules) {
  using namespace std::string_literals;
  // The s suffix is needed where a script holds a NUL: a plain literal would end there when turned
  // into a string. Blanks and CRs vanish wherever they stand, so "2 0 0" reads as 200 and "AB CD"
  // is stored as ABCD.
  RunCases({
      {"empty file", "", 0, HeaderHex, FreshHeaderHex(), ""},
      {"one line", "Time=200\n", 0, Vals, "Time=200 CharNo=0", ""},
      {"last line without line feed", "Time=200\nCharNo=2", 0, Vals, "Time=200 CharNo=0", ""},
      {"only line without line feed", "Bogus", 0, HeaderHex, FreshHeaderHex(), ""},
      {"blanks everywhere and a comment", " \tTime \t= 2 0 0\t; two hundred\n", 0,
       Vals, "Time=200 CharNo=0", ""},
      {"semicolon ends the value", "Message=AB;CD\n", 0, MessageText, Spaced("AB"), ""},
      {"blanks inside a value", "Message=AB CD\n", 0, MessageText, Spaced("ABCD"), ""},
      {"CR LF line ends", "Time=200\r\nCharNo=2\r\n", 0, Vals, "Time=200 CharNo=2", ""},
      {"CR mid-line", "Ti\rme=2\r00\nChar\rNo=3\n", 0, Vals, "Time=200 CharNo=3", ""},
      {"CR before a comment", "Time=7\r;x\r\n", 0, Vals, "Time=7 CharNo=0", ""},
      // Bytes between the last line feed and the 0x1A are dropped; nothing after it is read.
      {"0x1A ends the input", "Time=200\nCharNo=2\x1A\nBogus\nCharNo=3\n", 0, Vals, "Time=200 CharNo=0", ""},
      {"0x1A first", "\x1ATime=200\n", 0, Vals, "Time=180 CharNo=0", ""},
      {"0x1A inside a comment", "Time=9;x\x1A\nBogus\n", 0, Vals, "Time=180 CharNo=0", ""},
      {"NUL inside a line", "Time=2\0"s "99\n", 0, Vals, "Time=2 CharNo=0", ""},
      {"NUL hides the rest of the line", "Message=AB\0"s "CD\n", 0, MessageText, Spaced("AB"), ""},
      // The buffer holds the zero byte, so the line is dispatched as empty text.
      {"NUL starts a line", "Time=5\n\0"s "Time=9\n", -1, Vals, "Time=5 CharNo=0", msg::SyntaxError(kName, 2)},
      {"comment-only lines", ";one\n;two\nTime=99\n", 0, Vals, "Time=99 CharNo=0", ""},
      {"comment at the end without line feed", "Time=99\n; end", 0, Vals, "Time=99 CharNo=0", ""},
      {"value and comment without line feed", "Time=99;x", 0, Vals, "Time=180 CharNo=0", ""},
      {"blank lines never rejected", "\n \t\n\r\n;Bogus\n \t; Bogus\n", 0, HeaderHex, FreshHeaderHex(), ""},
      {"repeated key applied each time", "Time=100\nTime=300\n", 0, Vals, "Time=300 CharNo=0", ""},
      {"Shift-JIS passes through", "Message=\x83\x65\x83\x58\x83\x67\n", 0, MessageText,
       Spaced("\x83\x65\x83\x58\x83\x67"), ""},
  });
}

// ReadScript() returns -1 for every kind of rejection; the message tells them apart. Time=0, which
// ApplyScriptLine() answers with -2, gives the value error, and an unknown key, answered with -1,
// gives the syntax error.
TEST(ScriptReader, RejectedLines) {
  // 8 bytes of key and 247 of text: the longest line accepted, counted after blanks and comments
  // are gone.
  const std::string max_line = "Message=" + std::string(247, 'x');  // 255 bytes
  const std::string long_line = max_line + "y";                     // 256 bytes
  RunCases({
      {"syntax error after two comment lines", ";a\n;b\nBogus=1\n", -1, Vals, "Time=180 CharNo=0",
       msg::SyntaxError(kName, 3)},
      {"value error counts empty and blank lines", "\n\n \t\n;x\nTime=0\n", -1, Vals, "Time=180 CharNo=0",
       msg::ValueError(kName, 5)},
      {"CR LF lines counted once", "Time=1\r\n\r\nCharNo=9\r\n", -1, Vals, "Time=1 CharNo=0",
       msg::ValueError(kName, 3)},
      {"lines after the rejected one not applied", "Time=100\nBogus\nCharNo=3\nTime=200\n", -1, Vals,
       "Time=100 CharNo=0", msg::SyntaxError(kName, 2)},
      {"palette message comes first", "Time=100\nSetPalet=1,2\nCharNo=3\n", -1, Vals, "Time=100 CharNo=0",
       msg::PaletteCount() + msg::SyntaxError(kName, 2)},
      {"MAG import message comes first", "SetPalet=none.mag\n", -1, Vals, "Time=180 CharNo=0",
       msg::CantOpen("none.mag") + msg::SyntaxError(kName, 1)},
      {"255 stripped bytes accepted", max_line + "\nTime=77\n", 0, Vals, "Time=77 CharNo=0", ""},
      {"blanks do not count toward the length",
       " " + max_line.substr(0, 100) + "\t \t" + max_line.substr(100) + " \n", 0,
       MessageText, std::string(32, 'x'), ""},
      {"comments do not count toward the length", "Time=5;" + std::string(1000, 'c') + "\n", 0, Vals,
       "Time=5 CharNo=0", ""},
      {"256 stripped bytes rejected", "Time=100\n" + long_line + "\nTime=200\n", -1, Vals, "Time=100 CharNo=0",
       msg::LineTooLong(kName, 2)},
      {"far too long a line", "\n" + std::string(5000, 'z') + "\nTime=200\n", -1, Vals, "Time=180 CharNo=0",
       msg::LineTooLong(kName, 2)},
  });
}

TEST(ScriptReader, ErrorLineBytes) {
  // Line 7 holds an unknown key; the message is checked as literal bytes.
  MemoryFileSystem fs;
  // The six lines before Colour=3 mix applied, empty, comment and blank ones, so a counter that
  // skips one kind would not arrive at 7.
  fs.files["a.zrc"] = test::Bytes("Time=100\n\n;c\nCharNo=1\n \nMessage=x\nColour=3\n");
  ResourceSet set;
  InitResourceSet(set);
  BufferConsole console;
  EXPECT_EQ(ReadScript(set, "a.zrc", fs, console), -1);
  // The other tests build their expected text with the msg functions; spelling out the bytes here
  // makes a change of wording or encoding show.
  EXPECT_EQ(test::Hex(test::Bytes(console.out)),
            test::Hex(test::FromHex("45 72 72 6F 72 20 61 2E 7A 72 63 20 37 20 3A 20 8D 5C 95 B6 82 AA 88 D9 "
                                    "8F ED 82 C5 82 B7 0A")));
}

// Each name has a near miss in the file system: nofile for nofile.zrc, and dir/x.zrc for dir/x.
// Adding or removing an extension would open that file and set Time to 1.
TEST(ScriptReader, CannotOpen) {
  struct OpenCase {
    const char* name;
    std::string script;
  } cases[] = {
      {"missing file", "nofile.zrc"},
      {"name without extension", "dir/x"},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    // The name is used unchanged: no extension is added or taken away.
    fs.files["dir/x.zrc"] = test::Bytes("Time=1\n");
    fs.files["nofile"] = test::Bytes("Time=1\n");
    ResourceSet set;
    InitResourceSet(set);
    BufferConsole console;
    EXPECT_EQ(ReadScript(set, c.script, fs, console), -1);
    EXPECT_EQ(console.out, "Can't open [" + c.script + "]\nUsage : zrkmake [filename.zrc]");
    // 180 is the default, so the near miss was not read.
    EXPECT_EQ(set.Header.Time, 180);
  }
}

TEST(ScriptReader, AFailedReadStopsTheScript) {
  // The lines before the failure are applied; the run stops with the read error, also when
  // the failure comes after the first 64 KB chunk or inside a MAG palette import.
  std::string long_script = "Time=100\n";
  while (long_script.size() < 70000) long_script += ";" + std::string(99, 'c') + "\n";
  // These lines lie beyond byte 70000, behind the failure at 65636, so they must never be applied;
  // Time has to stay at 100.
  long_script += "Time=200\nCharNo=2\n";
  struct FailCase {
    const char* name;
    std::string script;
    // Byte offset in the file named by `failing` at which its reads begin to fail.
    std::uint64_t fails_at;
    const char* failing;  // the file whose read fails
    std::string want;
    int want_time;
  } cases[] = {
      {"at the first byte", "Time=100\n", 0, kName, msg::ErrorCantRead(kName), 180},
      {"in the second chunk", long_script, 65536 + 100, kName, msg::ErrorCantRead(kName), 100},
      {"in a palette file", "Time=99\nSetPalet=p.mag\nTime=200\n", 50, "p.mag",
       msg::ErrorCantRead("p.mag") + msg::SyntaxError(kName, 2), 99},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files[kName] = test::Bytes(c.script);
    // 300 bytes, so that the failure at 50 falls inside the file. The content has no MAG signature
    // either, yet the read error is the message expected.
    fs.files["p.mag"] = std::vector<std::uint8_t>(300, 'M');
    fs.read_fails_at[c.failing] = c.fails_at;
    ResourceSet set;
    InitResourceSet(set);
    BufferConsole console;
    EXPECT_EQ(ReadScript(set, kName, fs, console), -1);
    EXPECT_EQ(console.out, c.want);
    EXPECT_EQ(set.Header.Time, c.want_time);
    // The long script sets CharNo to 2 only behind the failure, so a 0 shows that reading did not
    // resume.
    EXPECT_EQ(set.Header.CharNo, 0);
  }
}

TEST(ScriptReader, ALineTooLongIsReportedWithoutWaitingForItsEnd) {
  // The 256th stripped byte ends the reading: the rest of the file (here no line feed at
  // all, and a read failure further on) is never looked at.
  MemoryFileSystem fs;
  fs.files[kName] = test::Bytes("Time=70\n\n" + std::string(100000, '\0'));
  // Far enough behind byte 265 that the length error must come first; a reader that went on
  // looking for a line feed would report a read error instead.
  fs.read_fails_at[kName] = 2000;
  ResourceSet set;
  InitResourceSet(set);
  BufferConsole console;
  EXPECT_EQ(ReadScript(set, kName, fs, console), -1);
  EXPECT_EQ(console.out, msg::LineTooLong(kName, 3));
  // The line before the over-long one stays applied.
  EXPECT_EQ(set.Header.Time, 70);
}

TEST(ScriptReader, OpensTheNameAsGiven) {
  MemoryFileSystem fs;
  // The only dot is in the directory part, so code that searched the whole path for an extension
  // would be misled by it.
  fs.files["dir.v2/char"] = test::Bytes("Time=61\n");
  ResourceSet set;
  InitResourceSet(set);
  BufferConsole console;
  EXPECT_EQ(ReadScript(set, "dir.v2/char", fs, console), 0);
  EXPECT_EQ(set.Header.Time, 61);
  EXPECT_EQ(console.out, "");
}

}  // namespace
}  // namespace zrk
