// Files written under their own name: a taken name is refused unless replacing is asked
// for, also when it is taken between the start and the commit, on the system's files and
// in memory alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "platform/memory_file_system.h"
#include "platform/real_file_system.h"
#include "support/test_support.h"

namespace zrk {
namespace {

// One file system with a way to put a file at a name behind its back.
struct Edge {
  std::string name;
  std::unique_ptr<FileSystem> fs;
  std::string folder;
  std::function<void(const std::string&, const std::string&)> put;
};

std::string Read(FileSystem& fs, const std::string& name) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(fs, name, bytes)) return "(none)";
  return {bytes.begin(), bytes.end()};
}

bool Write(OutputFile& out, const std::string& text) {
  return out.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(NoFollowOutput, ATakenNameIsReplacedOnlyWhenAskedFor) {
  test::TempDir dir;
  auto memory = std::make_unique<MemoryFileSystem>();
  MemoryFileSystem* held = memory.get();
  std::vector<Edge> edges;
  edges.push_back({"the system's files", std::make_unique<RealFileSystem>("zrktool"), dir.path().string() + "/",
                   [](const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }});
  edges.push_back({"files in memory", std::move(memory), "m/",
                   [held](const std::string& name, const std::string& text) {
                     held->files[name] = std::vector<std::uint8_t>(text.begin(), text.end());
                   }});
  for (Edge& e : edges) {
    SCOPED_TRACE(e.name);
    const std::string a = e.folder + "a.txt";
    const std::string b = e.folder + "b.txt";
    const std::string c = e.folder + "c.txt";

    // A new name is made.
    std::unique_ptr<OutputFile> out = e.fs->CreateNoFollow(a, false);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(Write(*out, "new"));
    EXPECT_TRUE(out->Commit());
    EXPECT_EQ(Read(*e.fs, a), "new");

    // A taken one is refused, and kept.
    EXPECT_EQ(e.fs->CreateNoFollow(a, false), nullptr);
    EXPECT_EQ(Read(*e.fs, a), "new");

    // One taken while the file is being written is kept too.
    out = e.fs->CreateNoFollow(b, false);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(Write(*out, "mine"));
    e.put(b, "theirs");
    EXPECT_FALSE(out->Commit());
    out.reset();
    EXPECT_EQ(Read(*e.fs, b), "theirs");

    // Asked to, it replaces.
    e.put(c, "old");
    out = e.fs->CreateNoFollow(c, true);
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(Write(*out, "replaced"));
    EXPECT_TRUE(out->Commit());
    EXPECT_EQ(Read(*e.fs, c), "replaced");
  }
  // Nothing but the three files is left in the folder.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

}  // namespace
}  // namespace zrk
