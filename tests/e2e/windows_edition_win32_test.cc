// zrkmake.exe as a Windows user runs it: paths with either separator, a drive prefix or
// none, a Japanese name whatever the system's code page, names that CP932 cannot spell, a
// resource file replaced again and again (by many runs at once, through a symbolic link,
// while another program holds it open), and device names that must not be opened (they
// would hang or write to a device). zrktool.exe takes and shows its names in UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "support/test_support_win32.h"

namespace zrk {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The CP932 bytes of the script text that names `image` (CP932 too) as its one pattern.
std::string Script(const std::string& image) {
  return "CharNo=1\nFileName1=" + image + "\nChar1Pattern1=FileName1\nChar1DispX=8\nChar1DispY=100\n";
}

class WindowsEdition : public ::testing::Test {
 protected:
  test::RunResult Zrkmake(const std::string& script) const {
    test::RunOptions options;
    options.cwd = dir_.path();
    options.env = {"SOURCE_DATE_EPOCH=722"};
    return test::Run(ZRKMAKE_PATH, {script}, options);
  }
  test::RunResult ZrkmakeWide(const std::wstring& script) const {
    test::RunOptions options;
    options.cwd = dir_.path();
    options.env = {"SOURCE_DATE_EPOCH=722"};
    return test::RunWide(ZRKMAKE_PATH, {script}, options);
  }
#if defined(ZRKTOOL_PATH)
  // zrktool render of the bundled resource file into `output`, in the test's folder.
  test::RunResult RenderDemo(const std::string& output) const {
    test::RunOptions options;
    options.cwd = dir_.path();
    return test::Run(ZRKTOOL_PATH,
                     {"render", std::string(ZRK_SOURCE_DIR) + "/tests/e2e/data/demo.zrk", "-o", output}, options);
  }
#endif
  // The names in `folder`, in UTF-16 (names outside CP932 included), sorted.
  std::vector<std::wstring> WideListing(const fs::path& folder) const {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Listing(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  test::TempDir dir_;
  const std::vector<std::uint8_t> image_ = EncodePck(test::RandomImage(16, 8, 5));
};

TEST_F(WindowsEdition, ScriptPathsWithEitherSeparatorOrADrive) {
  WriteAll(dir_.path() / "sub" / "a.pck", image_);
  const std::string script = Script("a.pck");
  WriteAll(dir_.path() / "sub" / "demo.zrc", test::Bytes(script));
  // The image name is relative to the working folder, as the script's own name is.
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "demo.zrc", test::Bytes(script));
  const std::string absolute = dir_.path().string();  // "C:\users\...": a drive and a backslash
  const std::string drive = absolute.substr(0, 2);
  struct Case {
    std::string script;
    fs::path output;
  } cases[] = {
      {"sub\\demo.zrc", dir_.path() / "sub" / "demo.zrk"},
      {"sub/demo.zrc", dir_.path() / "sub" / "demo.zrk"},
      {".\\demo.zrc", dir_.path() / "demo.zrk"},
      {absolute + "\\demo.zrc", dir_.path() / "demo.zrk"},
      {absolute + "\\sub\\demo.zrc", dir_.path() / "sub" / "demo.zrk"},
      {drive + "demo.zrc", dir_.path() / "demo.zrk"},  // the drive's current folder
  };
  std::vector<std::uint8_t> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove(c.output);
    const test::RunResult r = Zrkmake(c.script);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
    const std::vector<std::uint8_t> written = ReadAll(c.output);
    EXPECT_EQ(written.size(), 310u + 48u);
    if (first.empty()) first = written;
    EXPECT_EQ(test::Hex(written), test::Hex(first));
  }
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"a.pck", "demo.zrc", "demo.zrk", "sub"}));
  EXPECT_EQ(Listing(dir_.path() / "sub"), (std::vector<std::string>{"a.pck", "demo.zrc", "demo.zrk"}));
}

TEST_F(WindowsEdition, JapaneseNamesWhateverTheCodePage) {
  // 魚.zrc names 魚1.pck; the script holds the name as CP932 bytes (0x8B 0x9B).
  WriteAll(dir_.path() / L"\u9B5A1.pck", image_);
  WriteAll(dir_.path() / L"\u9B5A.zrc", test::Bytes(Script("\x8B\x9B"
                                                           "1.pck")));
  const test::RunResult r = Zrkmake("\x8B\x9B.zrc");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
  EXPECT_EQ(ReadAll(dir_.path() / L"\u9B5A.zrk").size(), 310u + 48u);
}

TEST_F(WindowsEdition, NamesOutsideCp932AreOpenedAndShownWithAQuestionMark) {
  // ü and é have no CP932 code: the script's own name, or a folder on its path (as when a
  // file is dropped onto the program from C:\Users\José).
  WriteAll(dir_.path() / "a.pck", image_);
  const std::vector<std::uint8_t> script = test::Bytes(Script("a.pck"));
  WriteAll(dir_.path() / L"\u00FC.zrc", script);
  WriteAll(dir_.path() / L"Jos\u00E9" / "demo.zrc", script);
  WriteAll(dir_.path() / "demo.zrc", script);
  ASSERT_EQ(Zrkmake("demo.zrc").status, 0);
  const std::vector<std::uint8_t> want = ReadAll(dir_.path() / "demo.zrk");
  ASSERT_EQ(want.size(), 310u + 48u);
  struct Case {
    std::wstring script;
    fs::path output;
  } cases[] = {
      {L"\u00FC.zrc", dir_.path() / L"\u00FC.zrk"},
      {(dir_.path() / L"Jos\u00E9" / "demo.zrc").wstring(), dir_.path() / L"Jos\u00E9" / "demo.zrk"},
      {L"Jos\u00E9/demo.zrc", dir_.path() / L"Jos\u00E9" / "demo.zrk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::PathName(c.output));
    fs::remove(c.output);
    const test::RunResult r = ZrkmakeWide(c.script);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
    EXPECT_EQ(test::Hex(ReadAll(c.output)), test::Hex(want));
  }
  EXPECT_EQ(WideListing(dir_.path()), (std::vector<std::wstring>{L"Jos\u00E9", L"a.pck", L"demo.zrc", L"demo.zrk",
                                                                 L"\u00FC.zrc", L"\u00FC.zrk"}));
  EXPECT_EQ(WideListing(dir_.path() / L"Jos\u00E9"), (std::vector<std::wstring>{L"demo.zrc", L"demo.zrk"}));
  // In messages, which are CP932, such a character is shown as '?'.
  const test::RunResult r = ZrkmakeWide(L"\u00F6.zrc");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, msg::Banner() + msg::ScriptCantOpen("?.zrc"));
}

#if defined(ZRKTOOL_PATH)
TEST_F(WindowsEdition, ZrktoolTakesAndShowsItsNamesInUtf8) {
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "demo.zrc", test::Bytes(Script("a.pck")));
  ASSERT_EQ(Zrkmake("demo.zrc").status, 0);
  const std::vector<std::uint8_t> resource = ReadAll(dir_.path() / "demo.zrk");
  test::RunOptions options;
  options.cwd = dir_.path();
  struct Case {
    std::wstring name;
    std::string utf8;
  } cases[] = {
      {L"\u9B5A.zrk", "\xE9\xAD\x9A.zrk"},          // 魚, which CP932 has
      {L"\u00FC.zrk", "\xC3\xBC.zrk"},               // ü, which it has not
      {L"\U0001F41F.zrk", "\xF0\x9F\x90\x9F.zrk"},  // outside the 16-bit range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    WriteAll(dir_.path() / c.name, resource);
    test::RunResult r = test::RunWide(ZRKTOOL_PATH, {L"info", c.name}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "file        " + c.utf8 + " (358 bytes)\n");
    r = test::RunWide(ZRKTOOL_PATH, {L"info", L"--json", c.name}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"file\": \"" + c.utf8 + "\""), std::string::npos) << r.out;
    r = test::RunWide(ZRKTOOL_PATH, {L"info", L"no" + c.name}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zrktool info: cannot open no" + c.utf8 + ": No such file or directory\n");
    // An output named so is made under its own name.
    const std::wstring png = c.name.substr(0, c.name.size() - 4) + L".png";
    r = test::RunWide(ZRKTOOL_PATH, {L"render", c.name, L"-o", png}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir_.path() / png));
  }
  // A name given as CP932 bytes on a CP932 command line reaches zrktool as the same name.
  const test::RunResult r = test::Run(ZRKTOOL_PATH, {"info", "\x8B\x9B.zrk"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "file        \xE9\xAD\x9A.zrk (358 bytes)\n");
}
#endif

// wine's own function that gives the Unix name of a Windows name; nullptr on Windows itself.
using UnixNameFunction = char*(__cdecl*)(const wchar_t*);
UnixNameFunction WineUnixName() {
  FARPROC found = ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  return reinterpret_cast<UnixNameFunction>(reinterpret_cast<void*>(found));
}

bool UnderWine() { return WineUnixName() != nullptr; }

// The Unix name of `path` under wine; empty when there is none.
std::string UnixName(const fs::path& path) {
  const UnixNameFunction unix_name = WineUnixName();
  char* name = unix_name != nullptr ? unix_name(path.wstring().c_str()) : nullptr;
  if (name == nullptr) return std::string();
  std::string out = name;
  ::HeapFree(::GetProcessHeap(), 0, name);
  return out;
}

// Runs the Unix program `program` with `args` under wine, which starts it like any program
// but does not wait for it: `done` tells when it has.
bool RunUnixProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::function<bool()>& done) {
  // wine splits the command line by the rules of Windows, quotes and all.
  std::string command = program;
  for (const std::string& arg : args) command += " \"" + arg + "\"";
  std::wstring wide(command.begin(), command.end());
  std::wstring application = L"Z:" + std::wstring(program.begin(), program.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(application.c_str(), wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &child))
    return false;
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  for (int i = 0; i < 200 && !done(); ++i) ::Sleep(10);
  return done();
}

bool Exists(const fs::path& path) { return ::GetFileAttributesW(path.wstring().c_str()) != INVALID_FILE_ATTRIBUTES; }

// Makes `link` a symbolic link whose text is `text` ('/' separated) to a file that exists:
// under wine with the system's own ln (wine keeps such links as they are, and its
// CreateSymbolicLinkW makes none); on Windows with CreateSymbolicLinkW, which needs
// developer mode or a privilege. False, with the reason, when neither can.
bool MakeSymbolicLink(const fs::path& link, const std::string& text, std::string& why) {
  if (UnderWine()) {
    const std::string where = UnixName(link);
    if (where.empty() || !RunUnixProgram("/bin/ln", {"-s", text, where}, [&] { return Exists(link); })) {
      why = "wine cannot make a symbolic link with /bin/ln";
      return false;
    }
    return true;
  }
  std::wstring target(text.begin(), text.end());
  std::replace(target.begin(), target.end(), L'/', L'\\');
  if (!::CreateSymbolicLinkW(link.wstring().c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      !Exists(link)) {
    why = "symbolic links need developer mode or a privilege here";
    return false;
  }
  return true;
}

// Removes the symbolic links it holds when it goes. Under wine, deleting a link from Windows
// would delete the file it leads to and leave the link.
struct SymbolicLinks {
  ~SymbolicLinks() {
    for (const fs::path& link : made) {
      if (UnderWine()) {
        RunUnixProgram("/bin/rm", {"-f", UnixName(link)}, [&] { return !Exists(link); });
      } else {
        ::DeleteFileW(link.wstring().c_str());
      }
    }
  }
  std::vector<fs::path> made;
};

TEST_F(WindowsEdition, ASymbolicLinkAtTheOutputIsFollowedAndStays) {
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "ref.zrc", test::Bytes(Script("a.pck")));
  ASSERT_EQ(Zrkmake("ref.zrc").status, 0);
  const std::vector<std::uint8_t> want = ReadAll(dir_.path() / "ref.zrk");
  fs::remove(dir_.path() / "ref.zrk");
  fs::remove(dir_.path() / "ref.zrc");
  const std::vector<std::uint8_t> old = test::Bytes("old");
  const fs::path target = dir_.path() / "sub" / "t.zrk";
  fs::create_directories(target.parent_path());
  // Each case has a script of its own, whose output name is the link.
  struct Case {
    const char* script;
    std::string text;  // of the link at the script's output name
  } cases[] = {
      {"s1.zrc", "sub/t.zrk"},
      {"s2.zrc", "sub/../sub/t.zrk"},
      {"s3.zrc", UnderWine() ? UnixName(dir_.path()) + "/sub/t.zrk" : test::PathName(target)},  // absolute
  };
  std::vector<std::string> here = {"a.pck", "sub"};
  SymbolicLinks links;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string stem = std::string(c.script).substr(0, 2);
    WriteAll(dir_.path() / c.script, test::Bytes(Script("a.pck")));
    WriteAll(target, old);
    std::string why;
    if (!MakeSymbolicLink(dir_.path() / (stem + ".zrk"), c.text, why)) GTEST_SKIP() << why;
    links.made.push_back(dir_.path() / (stem + ".zrk"));
    here.push_back(c.script);
    here.push_back(stem + ".zrk");
    std::sort(here.begin(), here.end());
    const test::RunResult r = Zrkmake(c.script);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
    EXPECT_EQ(test::Hex(ReadAll(target)), test::Hex(want));
    // The link still leads to the target: what the target holds next shows through it.
    WriteAll(target, old);
    EXPECT_EQ(ReadAll(dir_.path() / (stem + ".zrk")), old);
    EXPECT_EQ(Listing(dir_.path()), here);
    EXPECT_EQ(Listing(dir_.path() / "sub"), std::vector<std::string>{"t.zrk"});
  }
}

TEST_F(WindowsEdition, ManyRunsAtOnceAllReplaceTheOneOutput) {
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "demo.zrc", test::Bytes(Script("a.pck")));
  ASSERT_EQ(Zrkmake("demo.zrc").status, 0);
  const std::vector<std::uint8_t> want = ReadAll(dir_.path() / "demo.zrk");
  std::vector<test::RunResult> results(24);
  std::vector<std::thread> runs;
  for (test::RunResult& result : results) runs.emplace_back([&] { result = Zrkmake("demo.zrc"); });
  for (std::thread& run : runs) run.join();
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i].status, 0) << results[i].out;
    EXPECT_EQ(results[i].out, msg::Banner() + msg::Compleate());
  }
  EXPECT_EQ(test::Hex(ReadAll(dir_.path() / "demo.zrk")), test::Hex(want));
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"a.pck", "demo.zrc", "demo.zrk"}));
}

TEST_F(WindowsEdition, AnOutputHeldOpenIsNamedInUse) {
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "demo.zrc", test::Bytes(Script("a.pck")));
  const std::vector<std::uint8_t> old = test::Bytes("old");
  WriteAll(dir_.path() / "demo.zrk", old);
  WriteAll(dir_.path() / "out.png", old);
  // Another program reads the files and lets anyone else read, write or delete them.
  std::vector<HANDLE> held;
  for (const char* name : {"demo.zrk", "out.png"}) {
    held.push_back(::CreateFileW((dir_.path() / name).wstring().c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
  }
  test::RunResult r = Zrkmake("demo.zrc");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, msg::Banner() + msg::CantWrite("demo.zrk"));
#if defined(ZRKTOOL_PATH)
  r = RenderDemo("out.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zrktool render: cannot write out.png: the file is in use (nothing was written)\n");
#endif
  for (HANDLE h : held) ::CloseHandle(h);
  EXPECT_EQ(ReadAll(dir_.path() / "demo.zrk"), old);
  EXPECT_EQ(ReadAll(dir_.path() / "out.png"), old);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"a.pck", "demo.zrc", "demo.zrk", "out.png"}));
}

TEST_F(WindowsEdition, AnExistingResourceFileIsReplacedAgainAndAgain) {
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "demo.zrc", test::Bytes(Script("a.pck")));
  WriteAll(dir_.path() / "demo.zrk", std::vector<std::uint8_t>(5000, 'x'));
  std::vector<std::uint8_t> first;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const test::RunResult r = Zrkmake("demo.zrc");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::uint8_t> written = ReadAll(dir_.path() / "demo.zrk");
    EXPECT_EQ(written.size(), 310u + 48u);
    if (round == 0) first = written;
    EXPECT_EQ(test::Hex(written), test::Hex(first));
    EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"a.pck", "demo.zrc", "demo.zrk"}));
  }
}

TEST_F(WindowsEdition, DeviceNamesAreRefusedAsScriptImageOrOutput) {
  WriteAll(dir_.path() / "a.pck", image_);
  // As the script: refused as unopenable, at once (opening it would wait on the device).
  for (const std::string name :
       {"aux.zrc", "com1.zrc", "CON", "nul.zrc", "lpt1.zrc", "sub\\prn.zrc", "NUL:", "com1:", "LPT1:"}) {
    SCOPED_TRACE(name);
    const test::RunResult r = Zrkmake(name);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, msg::Banner() + msg::ScriptCantOpen(name));
  }
  // As an image: the probe cannot open it.
  WriteAll(dir_.path() / "img.zrc", test::Bytes(Script("com2.pck")));
  test::RunResult r = Zrkmake("img.zrc");
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("[com2.pck]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(msg::Compleate()), std::string::npos);
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"a.pck", "img.zrc"}));
  // A script's output name is a device only when the script's own name is one. zrktool's
  // outputs are named freely: a device there is refused as unwritable.
#if defined(ZRKTOOL_PATH)
  WriteAll(dir_.path() / "demo.zrc", test::Bytes(Script("a.pck")));
  ASSERT_EQ(Zrkmake("demo.zrc").status, 0);
  for (const std::string name : {"nul.png", "CON", "com9.x.png", "NUL:", "COM1:", "lpt1:", "aux:x.png"}) {
    SCOPED_TRACE(name);
    test::RunOptions options;
    options.cwd = dir_.path();
    r = test::Run(ZRKTOOL_PATH, {"render", "demo.zrk", "-o", name}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zrktool render: cannot write " + name + ": a device name, not a file (nothing was written)\n");
  }
  // A device given as the script to check is named as one, and never read.
  for (const std::string name : {"NUL", "COM1:", "aux.zrc"}) {
    SCOPED_TRACE(name);
    test::RunOptions options;
    options.cwd = dir_.path();
    r = test::Run(ZRKTOOL_PATH, {"check", name, "--format", "gnu"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, name + ": error: The script file could not be opened. (" + name +
                         ": a device name, not a file) [script-cant-open]\n");
  }
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"a.pck", "demo.zrc", "demo.zrk", "img.zrc"}));
#endif
}

TEST_F(WindowsEdition, ReadOnlyOutputsAreRefused) {
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "demo.zrc", test::Bytes(Script("a.pck")));
  ASSERT_EQ(Zrkmake("demo.zrc").status, 0);
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  for (const char* name : {"demo.zrk", "out.png"}) {
    const fs::path path = dir_.path() / name;
    fs::remove(path);
    WriteAll(path, old);
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);  // the read-only attribute
  }
  const std::vector<std::string> before = Listing(dir_.path());
  test::RunResult r = Zrkmake("demo.zrc");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, msg::Banner() + msg::CantWriteOpen("demo.zrk"));
#if defined(ZRKTOOL_PATH)
  r = RenderDemo("out.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zrktool render: cannot write out.png: Permission denied (nothing was written)\n");
#endif
  EXPECT_EQ(ReadAll(dir_.path() / "demo.zrk"), old);
  EXPECT_EQ(ReadAll(dir_.path() / "out.png"), old);
  EXPECT_EQ(Listing(dir_.path()), before);
}

TEST_F(WindowsEdition, AScriptNamedAsItsOutputInAnotherCaseIsTheSameFile) {
  // Names differ only in case: one file on Windows, which the output would overwrite.
  const std::string script = Script("a.pck");
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "mine.ZRK", test::Bytes(script));
  const test::RunResult r = Zrkmake("mine.ZRK");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, msg::Banner() + msg::OutputIsScript("mine.zrk"));
  EXPECT_EQ(ReadAll(dir_.path() / "mine.ZRK"), test::Bytes(script));
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"a.pck", "mine.ZRK"}));
}

TEST_F(WindowsEdition, StandardOutputThatCannotBeWrittenIsAFailure) {
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "demo.zrc", test::Bytes(Script("a.pck")));
  test::RunOptions options;
  options.cwd = dir_.path();
  options.stdout_closed_pipe = true;
  test::RunResult r = test::Run(ZRKMAKE_PATH, {"demo.zrc"}, options);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, msg::CantWriteStdout());
#if defined(ZRKTOOL_PATH)
  r = test::Run(ZRKTOOL_PATH, {"info", std::string(ZRK_SOURCE_DIR) + "/tests/e2e/data/demo.zrk"}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zrktool: cannot write standard output: Broken pipe\n");
#endif
}

TEST_F(WindowsEdition, AnImageFromAPipeIsReadOnce) {
  // The image is a named pipe that hands out its bytes to one reader, once: the probe and the
  // converter must share one read of it.
  const std::wstring pipe = L"\\\\.\\pipe\\zrktest-" + std::to_wstring(::GetCurrentProcessId()) + L".pck";
  HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536,
                                     65536, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::thread feeder([&] {
    if (::ConnectNamedPipe(server, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED) {
      DWORD put = 0;
      ::WriteFile(server, image_.data(), static_cast<DWORD>(image_.size()), &put, nullptr);
      ::FlushFileBuffers(server);
      ::DisconnectNamedPipe(server);
    }
    ::CloseHandle(server);
  });
  std::string name;
  for (wchar_t c : pipe) name += static_cast<char>(c);
  WriteAll(dir_.path() / "pipe.zrc", test::Bytes(Script(name)));
  WriteAll(dir_.path() / "a.pck", image_);
  WriteAll(dir_.path() / "file.zrc", test::Bytes(Script("a.pck")));
  const test::RunResult r = Zrkmake("pipe.zrc");
  feeder.join();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
  ASSERT_EQ(Zrkmake("file.zrc").status, 0);
  EXPECT_EQ(test::Hex(ReadAll(dir_.path() / "pipe.zrk")), test::Hex(ReadAll(dir_.path() / "file.zrk")));
}

}  // namespace
}  // namespace zrk
