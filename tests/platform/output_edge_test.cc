// The output edge of both programs, run as built: what replacing a file keeps (its mode
// and group, the symbolic links that lead to it, the temporary file beside the target),
// outputs that are not regular files, outputs the user may not write, standard output that
// cannot be written, and runs stopped by a signal.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/messages.h"
#include "image/ig_image.h"
#include "image/pck_image.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace zrk {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Hex;

const std::string kDemo = std::string(ZRK_SOURCE_DIR) + "/tests/e2e/data/demo.zrk";

// A small compile: s.zrc with two images, in the folder `dir` (created when missing).
void WriteCompile(const fs::path& dir) {
  fs::create_directories(dir);
  auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  put("a.pck", EncodePck(test::RandomImage(16, 8, 31)));
  put("b.i_g", EncodeIg(test::RandomImage(24, 12, 32)));
  put("s.zrc",
      Bytes("CharNo=2\nFileName1=a.pck\nFileName2=b.i_g\nChar1Pattern1=FileName1\n"
            "Char2Pattern1=FileName2\nChar1DispX=0\nChar1DispY=100\nChar2DispX=300\nChar2DispY=200\n"));
}

[[maybe_unused]] std::vector<std::uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[maybe_unused]] std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

[[maybe_unused]] std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class OutputEdge : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteCompile(dir_.path());
    // What the compile writes, made once by a plain run in a folder of its own.
    test::TempDir ref;
    WriteCompile(ref.path());
    test::RunResult r = Zrkmake(ref.path());
    ASSERT_EQ(r.status, 0) << r.out;
    want_ = ref.Read("s.zrk");
    ASSERT_GT(want_.size(), 310u);
    r = test::Run(ZRKTOOL_PATH, {"render", kDemo, "-o", (ref.path() / "r.png").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    png_ = ref.Read("r.png");
  }

  test::RunResult Zrkmake(const fs::path& cwd, test::RunOptions options = {},
                          const std::vector<std::string>& prefix = {},
                          const std::string& script = "s.zrc") const {
    options.cwd = cwd;
    options.env.push_back("SOURCE_DATE_EPOCH=722");
    return test::RunWith(prefix, zrkmake_, {script}, options);
  }
  test::RunResult Render(const std::string& output, test::RunOptions options = {},
                         const std::vector<std::string>& prefix = {}) const {
    options.cwd = dir_.path();
    return test::RunWith(prefix, zrktool_, {"render", demo_, "-o", output}, options);
  }

  test::TempDir dir_;
  // The programs and the resource file the runs use; a test that runs them as another user
  // points these at copies that user can reach.
  std::string zrkmake_ = ZRKMAKE_PATH;
  std::string zrktool_ = ZRKTOOL_PATH;
  std::string demo_ = kDemo;
  std::vector<std::uint8_t> want_;  // the resource file of the compile
  std::vector<std::uint8_t> png_;   // the rendering of demo.zrk
};

TEST_F(OutputEdge, ReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
#if defined(_WIN32)
  GTEST_SKIP() << "permission bits, groups and the umask are POSIX; Windows files inherit their folder's access control list";
#else
  struct Case {
    const char* name;
    int existing;  // the mode of the file there before, -1 for none
    int umask;
    int want;
  } cases[] = {
      {"new file, umask 022", -1, 022, 0644},   {"new file, umask 077", -1, 077, 0600},
      {"new file, umask 002", -1, 002, 0664},   {"private file stays private", 0600, 022, 0600},
      {"group-readable file", 0640, 077, 0640}, {"executable file", 0755, 077, 0755},
      {"world-writable file", 0666, 022, 0666},
  };
  for (const Case& c : cases) {
    for (const std::string output : {"s.zrk", "out.png"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + output);
      const fs::path path = dir_.path() / output;
      fs::remove(path);
      if (c.existing >= 0) {
        dir_.Write(output, std::string("old"));
        ::chmod(path.c_str(), static_cast<mode_t>(c.existing));
      }
      test::RunOptions options;
      options.umask = c.umask;
      test::RunResult r = output == "s.zrk" ? Zrkmake(dir_.path(), options) : Render(output, options);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.want));
      EXPECT_EQ(Hex(ReadFile(path)), Hex(output == "s.zrk" ? want_ : png_));
    }
  }
  // The group of the replaced file stays, where the user may set it (the superuser may).
  if (::geteuid() == 0) {
    dir_.Write("s.zrk", std::string("old"));
    const fs::path path = dir_.path() / "s.zrk";
    ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), 65534), 0);
    ::chmod(path.c_str(), 02640);
    EXPECT_EQ(Zrkmake(dir_.path()).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
  }
#endif
}

#if !defined(_WIN32)
// A folder on another file system than the temporary folder, or "" when there is none:
// a temporary file made in the wrong folder cannot be renamed across.
fs::path OtherFileSystemFolder(const fs::path& here) {
  struct stat a {
  }, b{};
  if (::stat("/dev/shm", &a) != 0 || ::stat(here.c_str(), &b) != 0 || a.st_dev == b.st_dev) return {};
  std::string pattern = "/dev/shm/zrktest-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return {};
  return buf.data();
}
#endif

TEST_F(OutputEdge, SymbolicLinksAreFollowedAndStay) {
#if defined(_WIN32)
  GTEST_SKIP() << "symbolic links need a privilege on Windows and are not tested there";
#else
  const fs::path other = OtherFileSystemFolder(dir_.path());
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name -> link text
    fs::path target;                                         // the file the links lead to
    bool target_exists;
  } cases[] = {
      {"link into a subfolder", {{"s.zrk", "sub/t.zrk"}}, dir_.path() / "sub/t.zrk", true},
      {"two links", {{"s.zrk", "l2"}, {"l2", "sub/t.zrk"}}, dir_.path() / "sub/t.zrk", true},
      {"absolute link", {{"s.zrk", (dir_.path() / "sub/t.zrk").string()}}, dir_.path() / "sub/t.zrk", true},
      {"link up and down", {{"s.zrk", "sub/in/../t.zrk"}}, dir_.path() / "sub/t.zrk", true},
      {"dangling link", {{"s.zrk", "sub/new.zrk"}}, dir_.path() / "sub/new.zrk", false},
      // Made beside the link, the temporary file could not be renamed over the target.
      {"link to another file system", {{"s.zrk", (other / "t.zrk").string()}}, other / "t.zrk", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.target.parent_path() == other && other.empty()) {
      std::cout << "skipped: no second file system at /dev/shm\n";
      continue;
    }
    fs::remove_all(dir_.path() / "sub");
    fs::create_directories(dir_.path() / "sub/in");
    for (const auto& link : c.links) fs::remove(dir_.path() / link.first);
    for (const auto& link : c.links) fs::create_symlink(link.second, dir_.path() / link.first);
    fs::remove(c.target);
    if (c.target_exists) std::ofstream(c.target) << "old";
    const std::vector<std::string> target_folder =
        Sorted(c.target_exists ? Names(c.target.parent_path()) : [&] {
          auto n = Names(c.target.parent_path());
          n.push_back(c.target.filename().string());
          return n;
        }());

    test::RunResult r = Zrkmake(dir_.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
    for (const auto& link : c.links) {
      EXPECT_TRUE(fs::is_symlink(dir_.path() / link.first)) << link.first;
      EXPECT_EQ(fs::read_symlink(dir_.path() / link.first).string(), link.second);
    }
    EXPECT_EQ(Hex(ReadFile(c.target)), Hex(want_));
    // No temporary file is left, neither beside the link nor beside the target.
    std::vector<std::string> here = {"a.pck", "b.i_g", "s.zrc", "sub"};
    for (const auto& link : c.links) here.push_back(link.first);
    EXPECT_EQ(dir_.List(), Sorted(here));
    EXPECT_EQ(Names(c.target.parent_path()), target_folder);
    for (const auto& link : c.links) fs::remove(dir_.path() / link.first);
  }
  if (!other.empty()) fs::remove_all(other);
#endif
}

TEST_F(OutputEdge, TemporaryFileLiesBesideTheTargetNotInTheWorkingFolder) {
#if defined(_WIN32)
  GTEST_SKIP() << "/dev/shm is POSIX; the Windows form is WindowsFiles.ReplaceKeepsNoTemporaryFileAndRefusesReadOnlyTargets";
#else
  const fs::path other = OtherFileSystemFolder(dir_.path());
  if (other.empty()) GTEST_SKIP() << "no second file system at /dev/shm";
  WriteCompile(other);
  std::ofstream(other / "s.zrk") << "old";
  std::ofstream(other / "out.png") << "old";
  // Run in the test folder, on another file system than the outputs.
  test::RunResult r = Zrkmake(dir_.path(), {}, {}, (other / "s.zrc").string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Hex(ReadFile(other / "s.zrk")), Hex(want_));
  r = Render((other / "out.png").string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Hex(ReadFile(other / "out.png")), Hex(png_));
  EXPECT_EQ(Names(other), (std::vector<std::string>{"a.pck", "b.i_g", "out.png", "s.zrc", "s.zrk"}));
  EXPECT_EQ(dir_.List(), (std::vector<std::string>{"a.pck", "b.i_g", "s.zrc"}));
  fs::remove_all(other);
#endif
}

TEST_F(OutputEdge, TemporaryFileIsNamedAfterItsProgramAndReachesTheDiskBeforeItsName) {
#if defined(_WIN32)
  GTEST_SKIP() << "strace is POSIX";
#else
  if (const std::string missing = test::MissingPrograms({"/usr/bin/strace"}); !missing.empty())
    GTEST_SKIP() << missing;
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::string target;
  } cases[] = {
      {"zrkmake", {ZRKMAKE_PATH, "sub/s.zrc"}, "sub/s.zrk"},
      {"zrktool", {ZRKTOOL_PATH, "render", kDemo, "-o", "sub/out.png"}, "sub/out.png"},
  };
  WriteCompile(dir_.path() / "sub");
  for (const Case& c : cases) {
    for (bool exists : {true, false}) {
      SCOPED_TRACE(std::string(c.program) + (exists ? ", replacing a file" : ", a new file"));
      fs::remove(dir_.path() / c.target);
      if (exists) dir_.Write(c.target, std::string("old"));
      const std::string trace = (dir_.path() / "trace").string();
      std::vector<std::string> args = {"-f", "-o", trace, "-e",
                                       "trace=fsync,fdatasync,link,linkat,rename,renameat,renameat2"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      test::RunOptions options;
      options.cwd = dir_.path();
      options.env.push_back("SOURCE_DATE_EPOCH=722");
      options.env.push_back("LSAN_OPTIONS=detect_leaks=0");  // the leak check cannot run under ptrace
      test::RunResult r = test::Run("/usr/bin/strace", args, options);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      std::ifstream in(trace);
      std::string line;
      bool synced = false, named = false, renamed = false;
      while (std::getline(in, line)) {
        if (line.find("fsync(") != std::string::npos || line.find("fdatasync(") != std::string::npos)
          synced = true;
        if (line.find("link") == std::string::npos && line.find("rename") == std::string::npos) continue;
        // Every name the file is given comes after its bytes reached the disk.
        EXPECT_TRUE(synced) << "named before the data reached the disk: " << line;
        if (line.find("\"" + c.target + "\"") != std::string::npos) named = true;
        if (line.find("rename") != std::string::npos) renamed = true;
        // A temporary name lies beside the target and is named after the program.
        const std::size_t hidden = line.find("\"sub/.");
        if (hidden != std::string::npos) {
          EXPECT_EQ(line.substr(hidden, 7 + std::strlen(c.program)), "\"sub/." + std::string(c.program) + "-")
              << line;
        }
      }
      EXPECT_TRUE(named);
      if (exists) {
        EXPECT_TRUE(renamed);
      }
      fs::remove(trace);
    }
  }
#endif
}

TEST_F(OutputEdge, HardLinksAreSplitByTheReplace) {
  dir_.Write("s.zrk", std::string("old"));
  fs::create_hard_link(dir_.path() / "s.zrk", dir_.path() / "other.zrk");
  EXPECT_EQ(Zrkmake(dir_.path()).status, 0);
  EXPECT_EQ(Hex(dir_.Read("s.zrk")), Hex(want_));
  EXPECT_EQ(dir_.Read("other.zrk"), Bytes("old"));
}

TEST_F(OutputEdge, OutputsThatAreNotRegularFilesAreWrittenInPlace) {
#if defined(_WIN32)
  GTEST_SKIP() << "FIFOs and /dev are POSIX; Windows refuses device names (WindowsEdition.DeviceNamesAreRefusedAsScriptImageOrOutput)";
#else
  struct Case {
    const char* name;
    bool zrkmake;            // compile s.zrc, or render demo.zrk
    std::string output;      // the output name (render) or what s.zrk is made (zrkmake)
    std::string link;        // where a symbolic link at the output name leads ("" for none)
    bool fifo = false;       // the output is a FIFO, read back by the test
    bool to_stdout = false;  // the bytes arrive on standard output
  } cases[] = {
      {"zrkmake into a FIFO", true, "s.zrk", "", true},
      {"zrkmake through a link to /dev/null", true, "s.zrk", "/dev/null"},
      {"render into a FIFO", false, "out.png", "", true},
      {"render through a link to /dev/null", false, "out.png", "/dev/null"},
      {"render through a link to /dev/stdout", false, "out.png", "/dev/stdout", false, true},
      {"render to -", false, "-", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_.path() / c.output;
    int reader = -1;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      // Open for reading first, so that the program's open for writing does not wait.
      reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
    }
    if (!c.link.empty()) fs::create_symlink(c.link, path);
    const std::vector<std::string> before = dir_.List();

    test::RunResult r = c.zrkmake ? Zrkmake(dir_.path()) : Render(c.output);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(dir_.List(), before);
    if (c.fifo) {
      std::vector<std::uint8_t> got;
      std::uint8_t buf[4096];
      for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.insert(got.end(), buf, buf + n);
      ::close(reader);
      EXPECT_EQ(Hex(got), Hex(c.zrkmake ? want_ : png_));
      EXPECT_EQ(fs::status(path).type(), fs::file_type::fifo);
    }
    if (!c.link.empty()) {
      EXPECT_EQ(fs::read_symlink(path).string(), c.link);
    }
    if (c.to_stdout) {
      EXPECT_EQ(Hex(Bytes(r.out)), Hex(png_));
    }
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
    if (c.output != "-") fs::remove(path);
  }
#endif
}

TEST_F(OutputEdge, ALinkToStandardOutputWritesIntoTheFileItIsRedirectedTo) {
#if defined(_WIN32)
  GTEST_SKIP() << "/dev/stdout is POSIX";
#else
  fs::create_symlink("/dev/stdout", dir_.path() / "out.png");
  struct Case {
    const char* name;
    bool append;       // standard output opened with >> rather than >
    std::string want;  // the file afterwards, before the picture
  } cases[] = {
      {"> file", false, ""},
      {">> file keeps what it holds", true, "earlier lines\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path log = dir_.path() / "log";
    dir_.Write("log", std::string("earlier lines\n"));
    struct stat before {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    test::RunOptions options;
    options.stdout_path = log.string();
    options.stdout_append = c.append;
    const test::RunResult r = Render("out.png", options);
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat after {};
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // written into, not replaced
    std::vector<std::uint8_t> want = Bytes(c.want);
    want.insert(want.end(), png_.begin(), png_.end());
    EXPECT_EQ(Hex(dir_.Read("log")), Hex(want));
    EXPECT_EQ(fs::read_symlink(dir_.path() / "out.png").string(), "/dev/stdout");
  }
#endif
}

TEST_F(OutputEdge, AnExistingOutputTheUserMayNotWriteIsRefused) {
#if defined(_WIN32)
  GTEST_SKIP() << "file modes and other users are POSIX; the Windows form is WindowsEdition.ReadOnlyOutputsAreRefused";
#else
  fs::permissions(dir_.path(), fs::perms::all);
  for (const std::string& name : dir_.List()) fs::permissions(dir_.path() / name, fs::perms(0644));
  // "nobody" may not reach the build folder (a clone in a 0700 home folder or in /root), so
  // it runs copies of the programs and the resource file from a folder of its own.
  test::TempDir reachable;
  for (const auto& [from, member] : {std::pair{zrkmake_, &zrkmake_}, {zrktool_, &zrktool_}, {demo_, &demo_}}) {
    const fs::path copy = reachable.path() / fs::path(from).filename();
    fs::copy_file(from, copy);
    fs::permissions(copy, fs::perms(0755));
    *member = copy.string();
  }
  fs::permissions(reachable.path(), fs::perms(0755));
  std::vector<std::string> prefix;
  std::string why;
  if (!test::UnprivilegedRunner(zrkmake_, dir_.path(), prefix, why)) GTEST_SKIP() << why;
  const bool as_nobody = !prefix.empty();
  struct Case {
    const char* name;
    int mode;
    bool owned_by_runner;  // the file belongs to the user who runs the program
  } cases[] = {
      {"read-only file", 0444, true},
      {"someone else's file", 0644, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.owned_by_runner && !as_nobody) {
      std::cout << "skipped: someone else's file needs the tests to run as root\n";
      continue;
    }
    for (const std::string output : {"s.zrk", "out.png"}) {
      const fs::path path = dir_.path() / output;
      fs::remove(path);  // a fresh file, owned by the test
      dir_.Write(output, std::string("old"));
      if (c.owned_by_runner && as_nobody) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
      }
      ::chmod(path.c_str(), static_cast<mode_t>(c.mode));
    }
    const std::vector<std::string> before = dir_.List();
    test::RunResult r = Zrkmake(dir_.path(), {}, prefix);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, msg::Banner() + msg::CantWriteOpen("s.zrk"));
    r = Render("out.png", {}, prefix);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zrktool render: cannot write out.png: Permission denied (nothing was written)\n");
    EXPECT_EQ(dir_.Read("s.zrk"), Bytes("old"));
    EXPECT_EQ(dir_.Read("out.png"), Bytes("old"));
    EXPECT_EQ(dir_.List(), before);
  }
#endif
}

TEST_F(OutputEdge, StandardOutputThatCannotBeWrittenIsAFailure) {
#if defined(_WIN32)
  GTEST_SKIP() << "/dev/full and the strerror texts are POSIX; the Windows form is WindowsEdition.StandardOutputThatCannotBeWrittenIsAFailure";
#else
  struct Case {
    const char* name;
    bool zrkmake;
    std::vector<std::string> args;  // zrktool's
    bool closed_pipe;
    int want_status;
    std::string want_err;
  } cases[] = {
      {"zrkmake into /dev/full", true, {}, false, 255, msg::CantWriteStdout()},
      {"zrkmake into a closed pipe", true, {}, true, 255, msg::CantWriteStdout()},
      {"info --json into /dev/full",
       false,
       {"info", "--json", kDemo},
       false,
       1,
       "zrktool: cannot write standard output: No space left on device\n"},
      {"info into a closed pipe",
       false,
       {"info", kDemo},
       true,
       1,
       "zrktool: cannot write standard output: Broken pipe\n"},
      {"render -o - into /dev/full",
       false,
       {"render", kDemo, "-o", "-"},
       false,
       1,
       "zrktool: cannot write standard output: No space left on device\n"},
      // For diff, 1 says that the files differ: trouble is 2.
      {"diff into /dev/full",
       false,
       {"diff", kDemo, kDemo},
       false,
       2,
       "zrktool: cannot write standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    if (c.closed_pipe) {
      options.stdout_closed_pipe = true;
    } else {
      options.stdout_path = "/dev/full";
    }
    test::RunResult r = c.zrkmake ? Zrkmake(dir_.path(), options) : [&] {
      options.cwd = dir_.path();
      return test::Run(ZRKTOOL_PATH, c.args, options);
    }();
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.want_status);
    EXPECT_EQ(r.err, c.want_err);
  }
#endif
}

TEST_F(OutputEdge, RunsStoppedBySignalsLeaveNoTemporaryFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "signals are POSIX; the Windows form is WindowsFiles.AKilledWriterLeavesNoTemporaryFile";
#else
  // A larger compile keeps the program busy long enough to be stopped at every stage.
  test::TempDir big;
  std::string script = "CharNo=4\n";
  for (int i = 1; i <= 8; ++i) {
    big.Write("p" + std::to_string(i) + ".pck", EncodePck(test::RandomImage(64, 40, 100 + i)));
    script += "FileName" + std::to_string(i) + "=p" + std::to_string(i) + ".pck\n";
  }
  for (int k = 1; k <= 4; ++k) {
    script += "Char" + std::to_string(k) + "Pattern1=FileName" + std::to_string(2 * k - 1) + "\n";
    script += "Char" + std::to_string(k) + "Pattern2=FileName" + std::to_string(2 * k) + "\n";
    script += "Char" + std::to_string(k) + "DispX=" + std::to_string(100 * k) + "\nChar" + std::to_string(k) +
              "DispY=" + std::to_string(60 + 80 * (k - 1)) + "\n";
  }
  big.Write("s.zrc", script);
  test::RunResult first = Zrkmake(big.path());
  ASSERT_EQ(first.status, 0) << first.out;
  const std::vector<std::uint8_t> complete = big.Read("s.zrk");
  const std::vector<std::string> names = big.List();

  // Without /proc (hidden in a mount namespace of its own) the program cannot name a
  // nameless file and makes a named temporary file from the start instead.
  struct Mode {
    const char* name;
    std::vector<std::string> prefix;
  } modes[] = {
      {"nameless temporary file", {}},
      {"named temporary file",
       {"/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\""}},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    if (!mode.prefix.empty()) {
      test::RunOptions probe;
      probe.cwd = big.path();
      if (::geteuid() != 0 ||
          test::RunWith(mode.prefix, "/bin/sh", {"-c", "test ! -e /proc/self"}, probe).status != 0) {
        std::cout << "skipped: " << mode.name << " needs root and unshare to hide /proc\n";
        continue;
      }
    }
    // How long a whole run takes, so that the signals fall before, during and after writing.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) Zrkmake(big.path(), {}, mode.prefix);
    const long run_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count() /
        5;
    std::mt19937 random(7);
    std::uniform_int_distribution<long> delay(0, run_us + run_us / 2);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGKILL}) {
      SCOPED_TRACE(strsignal(sig));
      int stopped = 0, left = 0;
      for (int i = 0; i < 40; ++i) {
        big.Write("s.zrk", std::string("old"));
        test::RunOptions options;
        options.kill_signal = sig;
        options.kill_after_us = delay(random);
        test::RunResult r = Zrkmake(big.path(), options, mode.prefix);
        if (r.signal != 0) ++stopped;
        const std::vector<std::uint8_t> now = big.Read("s.zrk");
        EXPECT_TRUE(now == Bytes("old") || now == complete) << "a partial file, " << now.size() << " bytes";
        if (sig == SIGKILL) {
          // A kill cannot be caught: it may fall while the finished file has a temporary name
          // (between two calls in a row for a nameless file). Such leftovers are counted.
          for (const std::string& name : big.List()) {
            if (name.rfind(".zrkmake-", 0) == 0) {
              ++left;
              fs::remove(big.path() / name);
            }
          }
        }
        ASSERT_EQ(big.List(), names) << "after a stop at " << options.kill_after_us << " us";
      }
      std::cout << mode.name << ", " << strsignal(sig) << ": " << stopped << " of 40 runs stopped";
      if (sig == SIGKILL) std::cout << ", " << left << " temporary files left";
      std::cout << "\n";
    }
  }
#endif
}

// Files held in memory are the same file when their names are equal.
TEST(MemoryOutput, AnOutputNamedAsTheScriptIsRefused) {
  MemoryFileSystem files;
  const std::vector<std::uint8_t> script = Bytes("CharNo=1\nFileName1=a.pck\nChar1Pattern1=FileName1\n");
  files.files["a.pck"] = EncodePck(test::RandomImage(8, 8, 5));
  files.files["s.zrk"] = script;
  BufferConsole console;
  DriverInput input;
  input.args = {"s.zrk"};
  input.source_date_epoch = "722";
  EXPECT_EQ(RunZrkmake(input, files, console), 255);
  EXPECT_EQ(console.out, msg::Banner() + msg::OutputIsScript("s.zrk"));
  EXPECT_EQ(files.files["s.zrk"], script);
  EXPECT_EQ(files.files.size(), 2u);
}

}  // namespace
}  // namespace zrk
