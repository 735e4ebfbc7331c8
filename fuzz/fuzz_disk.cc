// Fuzz target: zrktool disk on any image bytes, in every container format (the first input
// byte picks it, the second the changes tried). No input may crash or hang it; a change
// that is made leaves an image of the same length whose bytes outside the disk's sectors
// are as they were, that passes the check, and from which the file put comes back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "fuzz_disk_images.h"
#include "fuzz_support.h"
#include "platform/memory_file_system.h"
#include "zrktool/cli/zrktool.h"
#include "zrktool/disk/disk_image.h"

namespace {

int Disk(zrk::MemoryFileSystem& fs, std::vector<std::string> args) {
  args.insert(args.begin(), "disk");
  zrk::BufferConsole console;
  return zrk::tool::RunZrktool(args, fs, console);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  if (size < 2) return 0;
  const int format = data[0] % 5;
  const std::uint8_t actions = data[1];
  const std::string name = zrk::fuzz::kDiskNames[format];
  const std::vector<std::uint8_t> image(data + 2, data + size);
  zrk::MemoryFileSystem fs;
  fs.files[name] = image;
  fs.files["a.zrk"] = std::vector<std::uint8_t>(1 + (actions >> 4) * 700, 0xA5);
  const int check = Disk(fs, {"check", name});
  Disk(fs, {"ls", name});
  Disk(fs, {"ls", name + ":SUB"});
  Disk(fs, {"get", name, "A.ZRK", "-o", "out"});
  Require(fs.files[name] == image, "reading leaves the image as it was");

  const std::vector<std::string> change = (actions & 1) != 0 ? std::vector<std::string>{"rm", name, "A.ZRK"}
                                          : (actions & 2) != 0 ? std::vector<std::string>{"mkdir", name, "NEW"}
                                                               : std::vector<std::string>{"put", name, "a.zrk", "--force"};
  const int changed = Disk(fs, change);
  if (changed != 0) {
    Require(fs.files[name] == image, "a refused change leaves the image as it was");
    return 0;
  }
  Require(check == 0, "only a sound image is changed");
  const std::vector<std::uint8_t>& after = fs.files[name];
  Require(after.size() == image.size(), "a change keeps the image's length");
  std::string why;
  const auto container = zrk::tool::disk::ReadContainer(static_cast<zrk::tool::disk::ContainerFormat>(format), image, why);
  Require(container.has_value(), "a changed image has a readable container");
  std::vector<bool> sector(image.size(), false);
  for (const auto& e : container->extents) {
    for (std::uint64_t i = 0; i < e.size; ++i) sector[e.file + i] = true;
  }
  for (std::size_t i = 0; i < image.size(); ++i) Require(sector[i] || after[i] == image[i], "no write outside the disk");
  Require(Disk(fs, {"check", name}) == 0, "a changed image passes the check");
  if (change[0] == "put") {
    fs.files.erase("A.ZRK");
    Require(Disk(fs, {"get", name, "A.ZRK"}) == 0 && fs.files["A.ZRK"] == fs.files["a.zrk"], "the file put comes back");
  }
  return 0;
}
