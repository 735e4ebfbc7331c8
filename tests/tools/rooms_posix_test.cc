// zrktool's rooms point only down: a file includes only from its own room and the rooms
// below it (cli over commands over resource, png and disk, over io, over text), so that a lower
// room never learns of a higher one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace zrk {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, int> kRank = {
    {"text", 0}, {"io", 1}, {"png", 2}, {"resource", 2}, {"disk", 2}, {"commands", 3}, {"cli", 4},
};

TEST(ZrktoolRooms, EveryIncludePointsDown) {
  const fs::path top = fs::path(ZRK_SOURCE_DIR) / "tools" / "zrktool";
  const std::string include = "#include \"zrktool/";
  int files = 0;
  for (const auto& room : fs::directory_iterator(top)) {
    ASSERT_TRUE(room.is_directory()) << room.path() << ": every file of zrktool lies in a room";
    const std::string name = room.path().filename().string();
    ASSERT_TRUE(kRank.count(name)) << "a room of no known rank: " << name;
    for (const auto& file : fs::directory_iterator(room.path())) {
      ++files;
      std::ifstream in(file.path());
      for (std::string line; std::getline(in, line);) {
        if (line.rfind(include, 0) != 0) continue;
        const std::size_t room_end = line.find('/', include.size());
        ASSERT_NE(room_end, std::string::npos) << line;
        const std::string to = line.substr(include.size(), room_end - include.size());
        SCOPED_TRACE(file.path().string() + ": " + line);
        ASSERT_TRUE(kRank.count(to)) << "no such room";
        EXPECT_TRUE(to == name || kRank.at(to) < kRank.at(name)) << name << " may not include from " << to;
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zrk
