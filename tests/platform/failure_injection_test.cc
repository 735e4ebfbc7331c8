// Faults injected while the resource file is being written: an image that disappears after
// its probe (converted all the same from what the probe read), a refused write, a folder where nothing can be created, and an output name
// that is a folder. Each must leave the previous resource file byte for byte as it was, no
// temporary file behind, and end the run with status 255.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "pipeline/driver.h"
#include "base/file_system.h"
#include "base/messages.h"
#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "platform/real_file_system.h"

namespace zrk {
namespace {

namespace fs = std::filesystem;
using test::Hex;

// The real files of one folder, named relative to it. When `vanish` is set, that file is
// deleted as soon as the writer starts, so every probe has seen it and every converter
// finds it gone.
class FolderFileSystem final : public FileSystem {
 public:
  explicit FolderFileSystem(fs::path dir) : dir_(std::move(dir)) {}
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    return real_.OpenRead((dir_ / name).string());
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override {
    if (!vanish.empty()) fs::remove(dir_ / vanish);
    return real_.CreateReplacing((dir_ / name).string());
  }
  std::string vanish;

 private:
  fs::path dir_;
  RealFileSystem real_;
};

std::array<Rgb, 16> GreyPalette() {
  std::array<Rgb, 16> p{};
  for (int i = 0; i < 16; ++i)
    p[i] = {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(i * 16),
            static_cast<std::uint8_t>(i * 16)};
  return p;
}

// Two characters at given places, each with one pattern: a.pck (16 x 8, a 48-byte block)
// and `second` (24 x 12, a 108-byte block), so the resource file is 310 + 48 + 108 bytes.
class FailureInjection : public ::testing::Test {
 protected:
  static constexpr std::size_t kFirstBlockEnd = 310 + 48;
  static constexpr std::size_t kFileSize = kFirstBlockEnd + 108;

  void WriteCompile(const std::string& second) {
    dir_.Write("a.pck", EncodePck(test::RandomImage(16, 8, 21)));
    const IndexedImage image = test::RandomImage(24, 12, 22);
    const std::string ext = second.substr(second.find('.'));
    dir_.Write(second, ext == ".i_g"   ? EncodeIg(image)
                       : ext == ".pck" ? EncodePck(image)
                                       : EncodeMag(image, GreyPalette(), 3));
    dir_.Write("s.zrc", "CharNo=2\nFileName1=a.pck\nFileName2=" + second +
                            "\nChar1Pattern1=FileName1\nChar2Pattern1=FileName2\n"
                            "Char1DispX=0\nChar1DispY=100\nChar2DispX=300\nChar2DispY=200\n");
    dir_.Write("s.zrk", previous_);
  }

  // The previous resource file is as it was and the folder holds exactly `names`, so no
  // temporary file was left.
  void ExpectPreviousKept(const std::vector<std::string>& names) const {
    EXPECT_EQ(Hex(dir_.Read("s.zrk")), Hex(previous_));
    EXPECT_EQ(dir_.List(), names);
  }

  test::RunResult Zrkmake(test::RunOptions options = {}, const std::string& runner = "",
                          std::vector<std::string> runner_args = {},
                          const std::string& program = ZRKMAKE_PATH) const {
    options.cwd = dir_.path();
    options.env.push_back("SOURCE_DATE_EPOCH=722");
    if (runner.empty()) return test::Run(program, {"s.zrc"}, options);
    runner_args.push_back(program);
    runner_args.push_back("s.zrc");
    return test::Run(runner, runner_args, options);
  }

  test::TempDir dir_;
  const std::vector<std::uint8_t> previous_ = test::Bytes(std::string(2000, 'p') + "\x1A previous");
};

TEST_F(FailureInjection, ImageThatDisappearsAfterItsProbeIsStillConverted) {
  // The probe reads each image once and the writer converts those bytes, so a file removed
  // in between changes nothing.
  for (const char* file : {"b.i_g", "b.pck", "b.mag"}) {
    SCOPED_TRACE(file);
    for (const std::string& name : dir_.List()) fs::remove(dir_.path() / name);
    WriteCompile(file);
    FolderFileSystem files(dir_.path());
    files.vanish = file;
    BufferConsole console;
    DriverInput input;
    input.args = {"s.zrc"};
    input.source_date_epoch = "722";
    EXPECT_EQ(RunZrkmake(input, files, console), 0);
    EXPECT_EQ(console.out, msg::Banner() + msg::Compleate());
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(dir_.Read("s.zrk").size(), kFileSize);
    EXPECT_EQ(dir_.List(), (std::vector<std::string>{"a.pck", "s.zrc", "s.zrk"}));
  }
}

TEST_F(FailureInjection, RefusedWriteInAChildWithAFileSizeLimit) {
  if (!test::kCanLimitFileSize) GTEST_SKIP() << "this system cannot limit the size of a process's files";
  WriteCompile("b.i_g");
  struct Case {
    const char* name;
    long long limit;
  } cases[] = {
      {"the header", 200},
      {"inside the first block", 330},
      {"inside the second block", kFirstBlockEnd + 5},
      {"one byte short of the whole file", kFileSize - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    options.file_size_limit = c.limit;
    test::RunResult r = Zrkmake(options);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, msg::Banner() + msg::CantWrite("s.zrk"));
    EXPECT_EQ(r.err, "");
    ExpectPreviousKept({"a.pck", "b.i_g", "s.zrc", "s.zrk"});
  }
  // The same compile with room for the whole file succeeds, so the limit alone made it fail.
  test::RunOptions options;
  options.file_size_limit = kFileSize;
  test::RunResult r = Zrkmake(options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
  EXPECT_EQ(dir_.Read("s.zrk").size(), kFileSize);
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"a.pck", "b.i_g", "s.zrc", "s.zrk"}));
}

TEST_F(FailureInjection, FolderWhereNothingCanBeCreated) {
#if defined(_WIN32)
  GTEST_SKIP() << "folders are made unwritable with access control lists on Windows, which this test does not set";
#else
  WriteCompile("b.pck");
  for (const std::string& name : dir_.List()) fs::permissions(dir_.path() / name, fs::perms(0644));
  fs::permissions(dir_.path(), fs::perms(0555));
  // Permission bits do not stop the superuser, so as root the compiler runs as "nobody".
  std::string runner;
  std::vector<std::string> runner_args;
  if (::geteuid() == 0) {
    runner = "/usr/bin/setpriv";
    runner_args = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    if (::access(runner.c_str(), X_OK) != 0)
      GTEST_SKIP() << "running as root and /usr/bin/setpriv is missing";
  }
  // Make sure that creating a file in the folder really fails for whoever runs the compiler.
  test::RunOptions probe_options;
  probe_options.cwd = dir_.path();
  std::vector<std::string> probe_args = runner_args;
  std::string probe_program = "/bin/sh";
  if (!runner.empty()) {
    probe_program = runner;
    probe_args.push_back("/bin/sh");
  }
  probe_args.insert(probe_args.end(), {"-c", ": > probe"});
  if (test::Run(probe_program, probe_args, probe_options).status == 0) {
    fs::remove(dir_.path() / "probe");
    GTEST_SKIP() << "this system lets the test user create files in a read-only folder";
  }

  // "nobody" may not reach the build folder (a clone in a 0700 home folder or in /root), so
  // it runs a copy of the compiler from a folder of its own.
  test::TempDir reachable;
  std::string program = ZRKMAKE_PATH;
  if (!runner.empty()) {
    const fs::path copy = reachable.path() / "zrkmake";
    fs::copy_file(ZRKMAKE_PATH, copy);
    fs::permissions(copy, fs::perms(0755));
    fs::permissions(reachable.path(), fs::perms(0755));
    program = copy.string();
  }
  test::RunResult r = Zrkmake({}, runner, runner_args, program);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, msg::Banner() + msg::CantWriteOpen("s.zrk"));
  EXPECT_EQ(r.err, "");
  ExpectPreviousKept({"a.pck", "b.pck", "s.zrc", "s.zrk"});
#endif
}

TEST_F(FailureInjection, OutputNameThatIsAFolder) {
  WriteCompile("b.mag");
  fs::remove(dir_.path() / "s.zrk");
  dir_.Write("s.zrk/inside", previous_);
  test::RunResult r = Zrkmake();
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, msg::Banner() + msg::CantWriteOpen("s.zrk"));
  EXPECT_EQ(r.err, "");
  // The folder keeps its one file, and nothing else appeared beside it.
  EXPECT_TRUE(fs::is_directory(dir_.path() / "s.zrk"));
  EXPECT_EQ(Hex(dir_.Read("s.zrk/inside")), Hex(previous_));
  std::vector<std::string> inside;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "s.zrk"))
    inside.push_back(entry.path().filename().string());
  EXPECT_EQ(inside, std::vector<std::string>{"inside"});
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"a.pck", "b.mag", "s.zrc", "s.zrk"}));
}

}  // namespace
}  // namespace zrk
