// The depfile in real builds: make -j and ninja, with two resource sets in one folder,
// rebuild a resource file exactly when the script, an image or a palette's MAG file that it
// reads changes, and pass over an image that an edited script no longer names.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace zrk {
namespace {

namespace fs = std::filesystem;

struct BuildTool {
  std::string program;
  std::vector<std::string> args;
  std::string file;  // the build file's name
  std::string text;  // the build file, ZRKTOOL and ZRKMAKE standing for the programs
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

const std::vector<BuildTool>& Tools() {
  static const std::vector<BuildTool> tools = {
      {"make",
       {"-j4"},
       "Makefile",
       "SETS := demo.zrk small.zrk\n"
       "all: $(SETS)\n"
       "%.zrk: %.zrc\n"
       "\t@ZRKTOOL deps $< -o $@.d\n"
       "\t@SOURCE_DATE_EPOCH=1 ZRKMAKE $< > /dev/null\n"
       "\t@echo built $@\n"
       "-include $(SETS:=.d)\n"},
      {"ninja",
       {"-j4", "--quiet"},
       "build.ninja",
       "rule zrk\n"
       "  command = ZRKTOOL deps $in -o $out.d && SOURCE_DATE_EPOCH=1 ZRKMAKE $in > /dev/null && echo built $out\n"
       "  depfile = $out.d\n"
       "  deps = gcc\n"
       "build demo.zrk: zrk demo.zrc\n"
       "build small.zrk: zrk small.zrc\n"},
  };
  return tools;
}

// The program's path from PATH, "" when it is not there.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// The resource files a build says it built, sorted.
std::vector<std::string> Built(const test::RunResult& run) {
  std::vector<std::string> built;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("built ", 0) == 0) built.push_back(line.substr(6));
  }
  std::sort(built.begin(), built.end());
  return built;
}

TEST(DepsBuild, RebuildsExactlyWhenAnInputChanges) {
  // A build tool that is missing is left out, and the test then reports itself skipped
  // rather than passed.
  std::string missing;
  for (const BuildTool& tool : Tools()) {
    SCOPED_TRACE(tool.program);
    const std::string program = OnPath(tool.program);
    if (program.empty()) {
      const std::string why = test::MissingPrograms({("/usr/bin/" + tool.program).c_str()});
      missing +=
          (why.empty() ? tool.program + " is not on the PATH" : why) + "; the depfile is not tried with it. ";
      continue;
    }
    test::TempDir dir;
    for (const char* name : {"demo.zrc", "fish1.pck", "fish2.pck", "orb.mag", "star1.i_g", "star2.i_g",
                             "ghost1.mag", "ghost2.pck"}) {
      fs::copy_file(fs::path(ZRK_SOURCE_DIR) / "examples" / name, dir.path() / name);
    }
    dir.Write("small.zrc", std::string("CharNo=1\nFileName1=star1.i_g\nFileName2=fish2.pck\n"
                                       "Char1Pattern1=FileName1\nSetPalet=orb.mag\n"));
    dir.Write(tool.file,
              Replaced(Replaced(tool.text, "ZRKTOOL", ZRKTOOL_PATH), "ZRKMAKE", ZRKMAKE_PATH));
    test::RunOptions options;
    options.cwd = dir.path();
    const auto build = [&] { return test::Run(program, tool.args, options); };
    // Each change makes a file newer than every output so far, whatever the clock's grain.
    // The time is the one the file system stamps writes with (its clock can lag the precise
    // one by a tick): a precise time could be later than an output written just after it,
    // and that output would then be rebuilt once more.
    const auto touch = [&](const std::string& name) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / name).c_str(), nullptr, 0), 0) << name;
    };
    struct Step {
      std::string change;  // the file made newer ("" for none)
      std::vector<std::string> built;
    };
    const std::vector<Step> steps = {
        {"", {"demo.zrk", "small.zrk"}},
        {"", {}},
        {"ghost2.pck", {"demo.zrk"}},  // an image only demo names
        {"orb.mag", {"demo.zrk", "small.zrk"}},  // demo's image, small's palette
        {"ghost1.mag", {"demo.zrk"}},  // demo's palette and image
        {"fish2.pck", {"demo.zrk", "small.zrk"}},  // named by small, used by none of its characters
        {"small.zrc", {"small.zrk"}},
        {tool.file, {}},
        {"", {}},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE("after a change of '" + step.change + "'");
      if (!step.change.empty()) touch(step.change);
      const test::RunResult run = build();
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(Built(run), step.built) << run.out;
      EXPECT_EQ(run.err, "");
    }

    // The script no longer names fish2.pck, which is then removed: small is rebuilt once, and
    // the image left in its old depfile stops nothing.
    dir.Write("small.zrc", std::string("CharNo=1\nFileName1=star1.i_g\nChar1Pattern1=FileName1\nSetPalet=orb.mag\n"));
    touch("small.zrc");
    dir.Remove("fish2.pck");
    const std::vector<std::uint8_t> demo = dir.Read("demo.zrc");
    dir.Write("demo.zrc", Replaced(Replaced(std::string(demo.begin(), demo.end()), "Char1Pattern2 = FileName2\n", ""),
                                   "FileName2 = fish2.pck\n", ""));
    touch("demo.zrc");
    test::RunResult run = build();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Built(run), (std::vector<std::string>{"demo.zrk", "small.zrk"}));
    run = build();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(Built(run), std::vector<std::string>{});
  }
  if (!missing.empty()) GTEST_SKIP() << missing;
}

}  // namespace
}  // namespace zrk

#endif  // defined(ZRKTOOL_PATH)
