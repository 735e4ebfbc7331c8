// The Windows file edge's names: CP932 names opened through UTF-16, device names refused,
// the temporary file's folder found from either separator or a drive prefix, and the
// replace on commit, and no temporary file left however the writer ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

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

TEST(WindowsFiles, DeviceNamesAreNeverOpenedAndNamesAreCp932) {
  test::TempDir dir;
  RealFileSystem fs;
  for (const char* device : {"con", "nul.zrc", "AUX.pck", "com1.mag", "lpt1"}) {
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
