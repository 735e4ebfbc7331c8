// The disk images of the disk target's seeds: each container format around a small FAT
// volume (a few dozen sectors, so that a run takes little time), with a file and a folder
// on it, written by zrktool's own code.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/console.h"
#include "platform/memory_file_system.h"
#include "zrktool/cli/zrktool.h"
#include "zrktool/disk/disk_image.h"

namespace zrk::fuzz {

// The names the target gives the image, by the format number of its first input byte.
inline constexpr const char* kDiskNames[] = {"d.hdm", "d.fdi", "d.d88", "d.hdi", "d.nhd"};

// Seeds as (name, input): the format byte, the action byte (0: put), the image.
inline std::vector<std::pair<std::string, std::string>> DiskSeeds() {
  using tool::disk::ContainerFormat;
  std::vector<std::pair<std::string, std::string>> seeds;
  const ContainerFormat formats[] = {ContainerFormat::kHdm, ContainerFormat::kFdi, ContainerFormat::kD88,
                                     ContainerFormat::kHdi, ContainerFormat::kNhd};
  for (int f = 0; f < 5; ++f) {
    tool::disk::NewForm form;
    form.hard_disk = f >= 3;
    form.geometry = form.hard_disk ? tool::disk::Geometry{512, 4, 2, 6} : tool::disk::Geometry{512, 8, 2, 4};
    const std::uint32_t track = form.geometry.sectors * form.geometry.heads;
    form.volume_offset = form.hard_disk ? std::uint64_t{track} * 512 : 0;
    form.volume = {512, 1, 16, form.hard_disk ? 5 * track : 4 * track, 0xF0, 0, form.geometry.sectors,
                   form.geometry.heads, form.hard_disk ? track : 0, std::uint8_t(form.hard_disk ? 0x80 : 0)};
    form.volume.sectors_per_fat = tool::disk::FatSectorsFor(form.volume);
    form.d88_media = 0x10;
    MemoryFileSystem fs;
    fs.files[kDiskNames[f]] = tool::disk::NewImage(formats[f], form);
    fs.files["a.zrk"] = std::vector<std::uint8_t>(1500, 0x5A);
    BufferConsole console;
    tool::RunZrktool({"disk", "mkdir", kDiskNames[f], "SUB"}, fs, console);
    tool::RunZrktool({"disk", "put", kDiskNames[f], "a.zrk"}, fs, console);
    tool::RunZrktool({"disk", "put", std::string(kDiskNames[f]) + ":SUB", "a.zrk"}, fs, console);
    const std::vector<std::uint8_t>& image = fs.files[kDiskNames[f]];
    std::string input = {static_cast<char>(f), 0};
    input.append(image.begin(), image.end());
    seeds.emplace_back(kDiskNames[f] + 2, input);
  }
  return seeds;
}

}  // namespace zrk::fuzz
