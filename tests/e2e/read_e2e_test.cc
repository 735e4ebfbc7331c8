// The built zrkmake reading its inputs from pipes, endless devices and files whose reads
// fail: every input is read in order from its start, so pipes work, an endless line ends
// the run at once and a failed read stops it with nothing written.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "base/messages.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace zrk {
namespace {

namespace fs = std::filesystem;
using test::RunOptions;
using test::TempDir;

// One character shown with a MAG and a PCK pattern; the files are named in the script as
// `mag` and `pck`, so that they can be links to other places.
[[maybe_unused]] void WriteCompile(const TempDir& dir, const std::string& mag = "a.mag", const std::string& pck = "b.pck") {
  dir.Write("real.mag", EncodeMag(test::RandomImage(24, 10, 31), {}, 2));
  dir.Write("real.pck", EncodePck(test::RandomImage(24, 10, 32)));
  dir.Write("real.zrc", "CharNo=1\nFileName1=" + mag + "\nFileName2=" + pck +
                            "\nChar1Pattern1=FileName1\nChar1Pattern2=FileName2\nChar1DispX=10\nChar1DispY=100\n");
}

[[maybe_unused]] test::RunResult Shell(const TempDir& dir, const std::string& command) {
  RunOptions options;
  options.cwd = dir.path();
  // The leak checker of a sanitizer build refuses to run under a tracer.
  options.env = {"SOURCE_DATE_EPOCH=5", std::string("ZRKMAKE=") + ZRKMAKE_PATH, "ASAN_OPTIONS=detect_leaks=0"};
  return test::Run("/bin/bash", {"-c", command}, options);
}

TEST(ReadE2e, ScriptAndImagesFromPipes) {
#if defined(_WIN32)
  GTEST_SKIP() << "pipes named as files (/dev/fd) and bash are POSIX";
#else
  // The reference compile from plain files.
  TempDir plain;
  WriteCompile(plain);
  fs::copy_file(plain.path() / "real.mag", plain.path() / "a.mag");
  fs::copy_file(plain.path() / "real.pck", plain.path() / "b.pck");
  fs::copy_file(plain.path() / "real.zrc", plain.path() / "s.zrc");
  test::RunResult r = Shell(plain, "\"$ZRKMAKE\" s.zrc");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::uint8_t> want = plain.Read("s.zrk");

  // The same files through pipes: the script and both images are links to descriptors that
  // are pipes fed by cat.
  TempDir piped;
  WriteCompile(piped);
  fs::create_symlink("/dev/fd/5", piped.path() / "a.mag");
  fs::create_symlink("/dev/fd/6", piped.path() / "b.pck");
  fs::create_symlink("/dev/fd/4", piped.path() / "s.zrc");
  r = Shell(piped, "\"$ZRKMAKE\" s.zrc 4< <(cat real.zrc) 5< <(cat real.mag) 6< <(cat real.pck)");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), msg::Compleate());
  EXPECT_EQ(test::Hex(piped.Read("s.zrk")), test::Hex(want));

  // A script named by the shell as /dev/fd/N is read too; its output name lies in /dev/fd,
  // where nothing can be created.
  r = Shell(plain, "\"$ZRKMAKE\" <(cat real.zrc)");
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.out.find("Error : Can't write open [/dev/fd/"), std::string::npos) << r.out;
#endif
}

TEST(ReadE2e, AnEndlessLineEndsTheRunAtOnce) {
#if defined(_WIN32)
  GTEST_SKIP() << "/dev/zero and bash are POSIX";
#else
  TempDir dir;
  test::RunResult r = Shell(dir, "timeout 20 \"$ZRKMAKE\" /dev/zero");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), msg::LineTooLong("/dev/zero", 1));
#endif
}

TEST(ReadE2e, AFailedReadStopsTheRunWithNothingWritten) {
#if defined(_WIN32)
  GTEST_SKIP() << "strace is POSIX";
#else
  if (const std::string missing = test::MissingPrograms({"/usr/bin/strace"}); !missing.empty())
    GTEST_SKIP() << missing;
  TempDir dir;
  WriteCompile(dir);
  fs::copy_file(dir.path() / "real.mag", dir.path() / "a.mag");
  fs::copy_file(dir.path() / "real.pck", dir.path() / "b.pck");
  fs::copy_file(dir.path() / "real.zrc", dir.path() / "s.zrc");
  dir.Write("s.zrk", "previous");
  // A tracer may be refused where the system forbids it; then there is nothing to test.
  test::RunResult probe = Shell(dir, "strace -o /dev/null true");
  if (probe.status != 0) GTEST_SKIP() << "strace cannot trace here: " << probe.err;
  for (const char* name : {"s.zrc", "a.mag", "b.pck"}) {
    SCOPED_TRACE(name);
    test::RunResult r = Shell(dir, std::string("strace -o /dev/null -P ") + name +
                                       " -e trace=read -e inject=read:error=EIO \"$ZRKMAKE\" s.zrc");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), msg::ErrorCantRead(name));
    EXPECT_EQ(dir.Read("s.zrk"), test::Bytes("previous"));
  }
#endif
}

}  // namespace
}  // namespace zrk
