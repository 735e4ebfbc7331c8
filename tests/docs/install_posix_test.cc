// `cmake --install` of this build into a temporary prefix: the layout users and the .deb get,
// and the installed zrkmake compiling the installed example into the committed resource file.
// The installed programs state the project's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ctest runs every test in a process of its own and in parallel, and an install writes its
// manifest into the build folder: one test makes one install and checks it throughout.
class Install {
 public:
  Install()
      : result_(test::Run(ZRK_CMAKE_COMMAND,
                          {"--install", ZRK_BINARY_DIR, "--prefix", prefix_.path().string()})) {}
  const test::RunResult& result() const { return result_; }
  fs::path At(const std::string& relative) const { return prefix_.path() / relative; }

 private:
  test::TempDir prefix_;
  test::RunResult result_;
};

void ExpectLayout(const Install& install) {
  std::vector<std::string> want = {
      "bin/zrkmake",
      "share/man/man1/zrkmake.1",
      "share/man/man1/zrktool.1",
      "share/man/ja/man1/zrkmake.1",
      "share/man/ja/man1/zrktool.1",
      "share/doc/zrkmake/README.md",
      "share/doc/zrkmake/README.ja.md",
      "share/doc/zrkmake/docs/zrk-format.md",
      "share/doc/zrkmake/docs/disk-images.md",
      "share/doc/zrkmake/docs/guide.md",
      "share/doc/zrkmake/docs/guide.ja.md",
      "share/doc/zrkmake/docs/machine.md",
      "share/doc/zrkmake/docs/machine.ja.md",
      "share/doc/zrkmake/docs/translation.md",
      "share/doc/zrkmake/docs/zrktool.md",
      "share/doc/zrkmake/docs/check-schema.json",
      "share/doc/zrkmake/docs/demo-render.png",
      "share/doc/zrkmake/docs/demo-screen.png",
      "share/doc/zrkmake/examples/demo.zrc",
      "share/bash-completion/completions/zrktool",
  };
#ifdef ZRKTOOL_PATH
  want.push_back("bin/zrktool");
#endif
  for (const std::string& file : want) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(fs::is_regular_file(install.At(file)));
  }
  EXPECT_NE(fs::status(install.At("bin/zrkmake")).permissions() & fs::perms::owner_exec, fs::perms::none);
  // The installed documents are the project's own.
  EXPECT_EQ(ReadFile(install.At("share/man/man1/zrkmake.1")),
            ReadFile(fs::path(ZRK_SOURCE_DIR) / "man/zrkmake.1"));
  EXPECT_EQ(ReadFile(install.At("share/man/ja/man1/zrktool.1")),
            ReadFile(fs::path(ZRK_SOURCE_DIR) / "man/ja/zrktool.1"));
  EXPECT_EQ(ReadFile(install.At("share/bash-completion/completions/zrktool")),
            ReadFile(fs::path(ZRK_SOURCE_DIR) / "completion/zrktool.bash"));
  // Every file the example script names is installed beside it.
  std::ifstream script(install.At("share/doc/zrkmake/examples/demo.zrc"));
  int named = 0;
  for (std::string line; std::getline(script, line);) {
    if (line.rfind("FileName", 0) != 0) continue;
    const std::string name = line.substr(line.find('=') + 2);
    ++named;
    EXPECT_TRUE(fs::is_regular_file(install.At("share/doc/zrkmake/examples/" + name))) << name;
  }
  EXPECT_GT(named, 0);
}

// Every link of every installed page leads to a file of the installed copy: the package
// holds no page whose links lead nowhere.
void ExpectLinksResolve(const Install& install) {
  const fs::path doc = install.At("share/doc/zrkmake");
  int pages = 0;
  for (const auto& entry : fs::recursive_directory_iterator(doc)) {
    if (entry.path().extension() != ".md") continue;
    ++pages;
    const std::string page = fs::relative(entry.path(), doc).string();
    std::ifstream text(entry.path());
    for (std::string line; std::getline(text, line);) {
      for (std::size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
        const std::size_t end = line.find(')', at);
        if (end == std::string::npos) break;
        std::string target = line.substr(at + 2, end - at - 2);
        if (target.find("://") != std::string::npos || target.rfind('#', 0) == 0) continue;
        target = target.substr(0, target.find('#'));
        EXPECT_TRUE(fs::is_regular_file(entry.path().parent_path() / target))
            << page << " links to " << target;
      }
    }
  }
  EXPECT_GE(pages, 10);
}

// The files under /usr/share/doc/zrkmake that the manual pages name are where they say.
void ExpectManualPathsExist(const Install& install) {
  const std::string doc = "/usr/share/doc/zrkmake/";
  int named = 0;
  for (const char* page : {"man1/zrkmake.1", "man1/zrktool.1", "ja/man1/zrkmake.1", "ja/man1/zrktool.1"}) {
    std::ifstream text(install.At(std::string("share/man/") + page));
    for (std::string line; std::getline(text, line);) {
      const std::size_t at = line.find(doc);
      if (at == std::string::npos) continue;
      std::string rest = line.substr(at + doc.size());
      rest = rest.substr(0, rest.find_first_of(" \t"));
      ++named;
      EXPECT_TRUE(fs::exists(install.At("share/doc/zrkmake/" + rest))) << page << " names " << doc << rest;
    }
  }
  EXPECT_GT(named, 4);
}

void ExpectExampleCompiles(const Install& install) {
  // As a user would: a copy of the example, since the documents folder is not theirs to write.
  test::TempDir work;
  fs::copy(install.At("share/doc/zrkmake/examples"), work.path());
  test::RunOptions options;
  options.cwd = work.path();
  options.env = {"SOURCE_DATE_EPOCH=0"};
  test::RunResult r = test::Run(install.At("bin/zrkmake").string(), {"demo.zrc"}, options);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "ZRK ResourceFile Make Utility\tVersion 0.81\tzrkmake project\nCompleate\n");
  const std::vector<std::uint8_t> want = ReadFile(fs::path(ZRK_SOURCE_DIR) / "tests/e2e/data/demo.zrk");
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(test::Hex(work.Read("demo.zrk")), test::Hex(want));
#ifdef ZRKTOOL_PATH
  test::RunResult info = test::Run(install.At("bin/zrktool").string(), {"info", "demo.zrk"}, options);
  EXPECT_EQ(info.status, 0) << info.out << info.err;
  EXPECT_NE(info.out.find("check: no problems"), std::string::npos) << info.out;
#endif
}

void ExpectProjectVersion(const Install& install) {
  const std::string version = ZRK_PROJECT_VERSION;
  test::RunResult banner = test::Run(install.At("bin/zrkmake").string(), {});
  EXPECT_EQ(banner.status, 255);
  EXPECT_EQ(banner.out.substr(0, banner.out.find('\n') + 1),
            "ZRK ResourceFile Make Utility\tVersion " + version + "\tzrkmake project\n");
#ifdef ZRKTOOL_PATH
  test::RunResult tool = test::Run(install.At("bin/zrktool").string(), {"--version"});
  EXPECT_EQ(tool.status, 0);
  EXPECT_EQ(tool.out, "zrktool (zrkmake) " + version + "\n");
#endif
}

TEST(Install, LaysOutTheFilesAndTheInstalledProgramsRun) {
  const Install install;
  ASSERT_EQ(install.result().status, 0) << install.result().out << install.result().err;
  {
    SCOPED_TRACE("layout");
    ExpectLayout(install);
  }
  {
    SCOPED_TRACE("the installed pages' links");
    ExpectLinksResolve(install);
  }
  {
    SCOPED_TRACE("the manual pages' paths");
    ExpectManualPathsExist(install);
  }
  {
    SCOPED_TRACE("the example");
    ExpectExampleCompiles(install);
  }
  {
    SCOPED_TRACE("version");
    ExpectProjectVersion(install);
  }
}

}  // namespace
}  // namespace zrk
