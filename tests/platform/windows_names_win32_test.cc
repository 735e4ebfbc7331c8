// The Windows file edge's names: CP932 and UTF-8 names opened through UTF-16, arguments that
// CP932 cannot spell, device names refused, the temporary file's folder found from either
// separator or a drive prefix, and the replace on commit: attributes kept, a file held open
// waited for, and no temporary file left however the writer ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/real_file_system.h"
#include "platform/windows_names.h"
#include "support/test_support.h"

namespace zrk {
namespace {

TEST(WindowsNames, ReservedDeviceNamesInAnyCaseWithAnyExtension) {
  struct Case {
    const wchar_t* name;
    bool reserved;
  } cases[] = {
      {L"con", true},       {L"CON", true},          {L"aux.zrc", true},
      {L"Com1.zrc", true},  {L"lpt9.pck", true},     {L"nul.a.b", true},
      {L"prn", true},       {L"sub\\aux.zrc", true}, {L"D:com3.i_g", true},
      {L"x/y/NUL", true},   {L"con .zrc", true},     {L"conout$", true},
      {L"com0.zrc", false}, {L"com10.zrc", false},   {L"console.zrc", false},
      {L"aux1.zrc", false}, {L"lpt.zrc", false},     {L"con\\demo.zrc", false},
      {L"xcon.zrc", false}, {L"demo.zrc", false},
      // A colon ends the device name as a dot does; a drive prefix comes before it.
      {L"NUL:", true},      {L"COM1:", true},        {L"lpt1:", true},
      {L"con:x", true},     {L"sub\\aux:", true},   {L"D:NUL", true},
      {L"nul .:", true},    {L"COM\u00B9.zrc", true}, {L"lpt\u00B3:", true},
      {L"C:demo.zrc", false}, {L"a:b.zrc", false},   {L"com:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::filesystem::path(c.name).string());
    EXPECT_EQ(win::IsReservedDeviceName(c.name), c.reserved);
  }
}

TEST(WindowsNames, FolderOfTakesEitherSeparatorAndADrivePrefix) {
  struct Case {
    const wchar_t* name;
    const wchar_t* folder;
  } cases[] = {
      {L"demo.zrk", L""},        {L"sub\\demo.zrk", L"sub\\"}, {L"sub/demo.zrk", L"sub/"},
      {L"a\\b/c.zrk", L"a\\b/"}, {L"D:x.zrk", L"D:"},          {L"D:sub\\x.zrk", L"D:sub\\"},
      {L"C:\\x.zrk", L"C:\\"},   {L".\\demo.zrk", L".\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::filesystem::path(c.name).string());
    EXPECT_EQ(win::FolderOf(c.name), c.folder);
  }
}

TEST(WindowsNames, Cp932NamesRoundTripThroughUtf16) {
  // 魚 is 0x8B 0x9B; ソ ends in 0x5C, which is no separator inside the character.
  const std::string fish =
      "\x8B\x9B"
      "1.pck";
  EXPECT_EQ(win::Cp932ToWide(fish), std::wstring(L"\u9B5A1.pck"));
  EXPECT_EQ(win::WideToCp932(L"\u9B5A1.pck"), fish);
  EXPECT_EQ(win::Cp932ToWide("\x83\x5C.zrc"), std::wstring(L"\u30BD.zrc"));
  // A lone lead byte is no CP932 text, and a character outside CP932 becomes '?'.
  EXPECT_FALSE(win::Cp932ToWide("a\x8B").has_value());
  EXPECT_EQ(win::WideToCp932(L"\u00E9.zrc"), "?.zrc");
}

TEST(WindowsNames, Utf8NamesRoundTripThroughUtf16) {
  struct Case {
    const wchar_t* wide;
    std::string utf8;
  } cases[] = {
      {L"demo.zrk", "demo.zrk"},
      {L"\u00FC.zrc", "\xC3\xBC.zrc"},                     // ü: no CP932 character
      {L"\u9B5A.zrk", "\xE9\xAD\x9A.zrk"},                 // 魚
      {L"C:\\Jos\u00E9\\\U0001F41F.zrk", "C:\\Jos\xC3\xA9\\\xF0\x9F\x90\x9F.zrk"},  // a surrogate pair
      {L"a\xD800.zrk", "a\xED\xA0\x80.zrk"},               // an unpaired surrogate, as Windows allows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(win::WideToUtf8(c.wide), c.utf8);
    EXPECT_EQ(win::Utf8ToWide(c.utf8), std::wstring(c.wide));
    EXPECT_EQ(win::FileName(c.utf8, NameText::kUtf8), std::wstring(c.wide));
  }
  for (const std::string& bad : {std::string("\xFF.zrk"), std::string("\xC3.zrk"), std::string("a\0b", 3),
                                std::string("\xC0\xAF.zrk"), std::string("\x8B\x9B.zrk")}) {
    SCOPED_TRACE(test::Hex(test::Bytes(bad)));
    EXPECT_FALSE(win::Utf8ToWide(bad).has_value());
    EXPECT_FALSE(win::FileName(bad, NameText::kUtf8).has_value());
  }
}

TEST(WindowsNames, ArgumentsOutsideCp932OpenTheFilesTheyName) {
  win::ForgetArguments();
  const std::wstring script = L"C:\\Users\\Jos\u00E9\\demo.zrc";
  EXPECT_EQ(win::ArgumentToCp932(script), "C:\\Users\\Jos?\\demo.zrc");
  EXPECT_EQ(win::ArgumentToCp932(L"\u9B5A\u00FC.zrc"), "\x8B\x9B?.zrc");  // 魚ü
  EXPECT_EQ(win::ArgumentToCp932(L"\u9B5A.zrc"), "\x8B\x9B.zrc");
  struct Case {
    std::string name;
    std::wstring wide;
  } cases[] = {
      {"C:\\Users\\Jos?\\demo.zrc", script},
      {"C:\\Users\\Jos?\\demo.zrk", L"C:\\Users\\Jos\u00E9\\demo.zrk"},  // the output beside it
      {"C:\\Users\\Jos?\\\x8B\x9B.zrk", L"C:\\Users\\Jos\u00E9\\\u9B5A.zrk"},
      {"\x8B\x9B?.zrk", L"\u9B5A\u00FC.zrk"},
      // A '?' that no argument's start covers is a '?', which opens nothing.
      {"C:\\Users\\Jos?\\?.zrk", L"C:\\Users\\Jos?\\?.zrk"},
      {"x?.zrk", L"x?.zrk"},
      {"C:\\Users\\Jose\\demo.zrk", L"C:\\Users\\Jose\\demo.zrk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win::FileName(c.name), c.wide);
  }
  win::ForgetArguments();
  EXPECT_EQ(win::FileName("C:\\Users\\Jos?\\demo.zrk"), std::wstring(L"C:\\Users\\Jos?\\demo.zrk"));
}

TEST(WindowsFiles, NamesOutsideCp932AreReadAndWritten) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.path() / L"Jos\u00E9";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / L"\u00FC.zrc") << "script";
  // zrkmake: the argument's CP932 bytes, and the output made from them.
  win::ForgetArguments();
  const std::string script = win::ArgumentToCp932((folder / L"\u00FC.zrc").wstring());
  ASSERT_NE(script.find('?'), std::string::npos);
  RealFileSystem fs;
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(fs, script, back));
  EXPECT_EQ(back, test::Bytes("script"));
  const std::string output = script.substr(0, script.size() - 4) + ".zrk";
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(WriteWholeFile(fs, output, bytes));
  EXPECT_FALSE(fs.SameFile(script, output));
  EXPECT_TRUE(fs.SameFile(output, output));
  win::ForgetArguments();
  // zrktool: UTF-8 names, whatever their characters.
  RealFileSystem utf8("zrktool", NameText::kUtf8);
  const std::string name = win::WideToUtf8((folder / L"\u00FC.zrk").wstring());
  back.clear();
  ASSERT_TRUE(ReadWholeFile(utf8, name, back));
  EXPECT_EQ(back, bytes);
  ASSERT_TRUE(WriteWholeFile(utf8, win::WideToUtf8((folder / L"\u9B5A\U0001F41F.png").wstring()), bytes));
  EXPECT_TRUE(utf8.MakeFolder(win::WideToUtf8((folder / L"\u00E9t\u00E9").wstring())));
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"\u00E9t\u00E9", L"\u00FC.zrc", L"\u00FC.zrk",
                                               L"\u9B5A\U0001F41F.png"}));
}

TEST(WindowsFiles, DeviceNamesAreNeverOpenedAndNamesAreCp932) {
  test::TempDir dir;
  RealFileSystem fs;
  for (const char* device : {"con", "nul.zrc", "AUX.pck", "com1.mag", "lpt1", "NUL:", "COM1:", "lpt1:"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(fs.OpenRead(device), nullptr);
    EXPECT_EQ(fs.CreateReplacing(device), nullptr);
  }
  // A CP932 name is written and read back under its UTF-16 name.
  const std::string cp932 = win::WideToCp932((dir.path() / L"\u9B5A.zrk").wstring());
  const std::vector<std::uint8_t> bytes = {1, 2, 0x1A, '\n', 3};
  ASSERT_TRUE(WriteWholeFile(fs, cp932, bytes));
  std::ifstream in(dir.path() / L"\u9B5A.zrk", std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            bytes);
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(fs, cp932, back));
  EXPECT_EQ(back, bytes);
}

TEST(WindowsFiles, ReplaceKeepsNoTemporaryFileAndRefusesReadOnlyTargets) {
  test::TempDir dir;
  RealFileSystem fs;
  const std::string target = dir.path().string() + "\\out.zrk";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(100 + round),
                                          static_cast<std::uint8_t>(round));
    ASSERT_TRUE(WriteWholeFile(fs, target, bytes));
    EXPECT_EQ(dir.Read("out.zrk"), bytes);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.zrk"});
  }
  // An output abandoned before its commit leaves the target as it was and nothing beside it.
  {
    std::unique_ptr<OutputFile> out = fs.CreateReplacing(target);
    ASSERT_NE(out, nullptr);
    const std::uint8_t half[] = {9, 9};
    EXPECT_TRUE(out->Write(half));
  }
  EXPECT_EQ(dir.Read("out.zrk").size(), 102u);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.zrk"});
  // A read-only target is refused at once.
  const std::wstring wide = (dir.path() / "out.zrk").wstring();
  ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(fs.CreateReplacing(target), nullptr);
  EXPECT_EQ(dir.Read("out.zrk").size(), 102u);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.zrk"});
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, AReplacedFileKeepsItsAttributes) {
  test::TempDir dir;
  RealFileSystem fs;
  const std::wstring wide = (dir.path() / "out.zrk").wstring();
  const std::string target = test::PathName(dir.path() / "out.zrk");
  // Of the attributes a replace keeps, those that the system keeps for a test to see (the
  // archive bit, which the system may set on any new file, is not checked).
  constexpr DWORD kSeen = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  struct Case {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"hidden", FILE_ATTRIBUTE_HIDDEN},
      {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
      {"plain", FILE_ATTRIBUTE_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(WriteWholeFile(fs, target, test::Bytes("old")));
    ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), c.attributes));
    ASSERT_EQ(::GetFileAttributesW(wide.c_str()) & kSeen, c.attributes & kSeen)
        << "the system keeps no such attribute";
    ASSERT_TRUE(WriteWholeFile(fs, target, test::Bytes("new")));
    EXPECT_EQ(dir.Read("out.zrk"), test::Bytes("new"));
    EXPECT_EQ(::GetFileAttributesW(wide.c_str()) & kSeen, c.attributes & kSeen);
  }
  ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.zrk"});
}

TEST(WindowsFiles, AFileHeldOpenIsWaitedForThenNamedInUse) {
  test::TempDir dir;
  RealFileSystem fs;
  const std::wstring wide = (dir.path() / "out.zrk").wstring();
  const std::string target = test::PathName(dir.path() / "out.zrk");
  const auto hold = [&](DWORD share) {
    return ::CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  struct Case {
    const char* name;
    DWORD share;           // how the other handle shares the file
    bool open_fails;       // the replace is refused before it begins
  } cases[] = {
      {"held with full sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
      {"held for reading only", FILE_SHARE_READ, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteWholeFile(fs, target, test::Bytes("old")));
    HANDLE held = hold(c.share);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::unique_ptr<OutputFile> out = fs.CreateReplacing(target);
    if (c.open_fails) {
      EXPECT_EQ(out, nullptr);
    } else {
      ASSERT_NE(out, nullptr);
      EXPECT_TRUE(out->Write(test::Bytes("new")));
      EXPECT_FALSE(out->Commit());
    }
    EXPECT_EQ(fs.LastError(), "the file is in use");
    out.reset();
    ::CloseHandle(held);
    EXPECT_EQ(dir.Read("out.zrk"), test::Bytes("old"));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.zrk"});
    // Let go while the replace waits, the file is replaced.
    held = hold(c.share);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread release([held] {
      ::Sleep(150);
      ::CloseHandle(held);
    });
    const bool written = WriteWholeFile(fs, target, test::Bytes("new"));
    release.join();
    EXPECT_TRUE(written) << fs.LastError();
    EXPECT_EQ(dir.Read("out.zrk"), test::Bytes("new"));
    EXPECT_EQ(dir.List(), std::vector<std::string>{"out.zrk"});
  }
}

TEST(WindowsFiles, FoldersAreMadeDownEitherSeparator) {
  test::TempDir dir;
  RealFileSystem fs;
  const std::string base = dir.path().string();  // "C:\users\...": a drive and backslashes
  EXPECT_TRUE(fs.MakeFolder(base + "\\a\\b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / "b" / "c"));
  EXPECT_TRUE(fs.MakeFolder(base + "\\a\\b/c"));  // there already
  EXPECT_TRUE(fs.MakeFolder(base + "\\a\\"
                                   "\x8B\x9B"));  // 魚, a CP932 name
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a" / L"\u9B5A"));
  dir.Write("file", std::string("x"));
  EXPECT_FALSE(fs.MakeFolder(base + "\\file"));
  EXPECT_FALSE(fs.MakeFolder(base + "\\file\\below"));
  EXPECT_FALSE(fs.MakeFolder("aux"));
}

// The child's part of the next test (run only by it, hence disabled): starts an output in
// the folder that the variable names, says so with a file "ready", and waits to be killed.
TEST(WindowsFiles, DISABLED_WriterThatWaitsToBeKilled) {
  wchar_t folder[MAX_PATH];
  ASSERT_NE(::GetEnvironmentVariableW(L"ZRK_TEST_KILLED_WRITER", folder, MAX_PATH), 0u);
  RealFileSystem fs;
  const std::filesystem::path dir(folder);
  std::unique_ptr<OutputFile> out = fs.CreateReplacing(win::WideToCp932((dir / L"out.zrk").wstring()));
  ASSERT_NE(out, nullptr);
  const std::vector<std::uint8_t> bytes(4096, 7);
  ASSERT_TRUE(out->Write(bytes));
  std::ofstream(dir / L"ready") << "ready";
  ::Sleep(INFINITE);
}

TEST(WindowsFiles, AKilledWriterLeavesNoTemporaryFile) {
  test::TempDir dir;
  wchar_t self[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring command =
      L"\"" + std::wstring(self) +
      L"\" --gtest_also_run_disabled_tests --gtest_filter=WindowsFiles.DISABLED_WriterThatWaitsToBeKilled";
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZRK_TEST_KILLED_WRITER", dir.path().wstring().c_str()));
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION child{};
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &child);
  ::SetEnvironmentVariableW(L"ZRK_TEST_KILLED_WRITER", nullptr);
  ::CloseHandle(nul);
  ASSERT_TRUE(started);
  for (int i = 0; i < 400 && !std::filesystem::exists(dir.path() / "ready"); ++i) ::Sleep(25);
  const std::vector<std::string> during = dir.List();
  ::TerminateProcess(child.hProcess, 9);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  // While it ran, its temporary file lay beside the target; once it was killed, nothing but
  // the child's signal is left.
  ASSERT_EQ(during.size(), 2u) << "the child did not get as far as its output";
  EXPECT_EQ(during[1], "ready");
  EXPECT_EQ(during[0].rfind(".zrkmake-", 0), 0u) << during[0];
  EXPECT_EQ(dir.List(), std::vector<std::string>{"ready"});
}

}  // namespace
}  // namespace zrk
