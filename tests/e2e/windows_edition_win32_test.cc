// zrkmake.exe as a Windows user runs it: paths with either separator, a drive prefix or
// none, a Japanese name whatever the system's code page, a resource file replaced again and
// again, and device names that must not be opened (they would hang or write to a device).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"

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
  for (const std::string name : {"aux.zrc", "com1.zrc", "CON", "nul.zrc", "lpt1.zrc", "sub\\prn.zrc"}) {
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
  for (const std::string name : {"nul.png", "CON", "com9.x.png"}) {
    SCOPED_TRACE(name);
    test::RunOptions options;
    options.cwd = dir_.path();
    r = test::Run(ZRKTOOL_PATH, {"render", "demo.zrk", "-o", name}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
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
  test::RunOptions options;
  options.cwd = dir_.path();
  r = test::Run(ZRKTOOL_PATH,
                {"render", std::string(ZRK_SOURCE_DIR) + "/tests/e2e/data/demo.zrk", "-o", "out.png"},
                options);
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
