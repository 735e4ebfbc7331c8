// The bundled example compiles, with a fixed seed, into exactly the committed resource
// file: any change to the output shows up in review as a change to that file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace zrk {
namespace {

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BundledExample, CompilesToTheCommittedResourceFile) {
  test::TempDir dir;
  const std::filesystem::path examples = std::filesystem::path(ZRK_SOURCE_DIR) / "examples";
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".zrc" || ext == ".pck" || ext == ".i_g" || ext == ".mag") {
      std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
  }
  test::RunOptions options;
  options.cwd = dir.path();
  options.env = {"SOURCE_DATE_EPOCH=0"};
  test::RunResult r = test::Run(ZRKMAKE_PATH, {"demo.zrc"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "ZRK ResourceFile Make Utility\tVersion 0.81\tzrkmake project\nCompleate\n");
  const std::vector<std::uint8_t> want =
      ReadFile(std::filesystem::path(ZRK_SOURCE_DIR) / "tests/e2e/data/demo.zrk");
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(test::Hex(dir.Read("demo.zrk")), test::Hex(want));
}

}  // namespace
}  // namespace zrk
