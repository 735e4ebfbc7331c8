// The containers that PC-98 emulators keep disks in: HDM (a raw 2HD floppy), FDI and HDI
// (a header of eight 32-bit fields in front of the raw disk), D88 (a track table and a
// header before every sector) and NHD (a 512-byte header), and the PC-98 partition table of
// a hard disk. A container is read into a map from the disk's bytes to the file's, so that a
// change of the disk writes back exactly the sectors' bytes and leaves every other byte of
// the file as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zrktool/disk/fat_volume.h"

namespace zrk::tool::disk {

enum class ContainerFormat { kHdm, kFdi, kD88, kHdi, kNhd };

// The format a file name's extension stands for (.hdm, .fdi, .d88 or .88d, .hdi, .nhd;
// .img and .ima are raw like .hdm), without regard to case; nothing for another extension.
std::optional<ContainerFormat> FormatFromName(std::string_view name);
// The format named on the command line ("hdm", "fdi", "d88", "hdi", "nhd").
std::optional<ContainerFormat> FormatFromWord(std::string_view word);
std::string_view FormatWord(ContainerFormat format);
bool IsHardDiskFormat(ContainerFormat format);

struct Geometry {
  std::uint32_t sector_bytes = 0;
  std::uint32_t sectors = 0;  // per track
  std::uint32_t heads = 0;
  std::uint32_t cylinders = 0;
};

// `size` bytes of the disk from `disk` lie in the file from `file`.
struct Extent {
  std::uint64_t disk = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
};

// A partition of a hard disk, as its table entry gives it.
struct Partition {
  int number = 0;  // 1-based, in the table's order
  std::uint8_t mid = 0;
  std::uint8_t sid = 0;
  std::string name;  // the entry's 16 bytes of CP932 text, blanks and NULs at the end dropped
  std::uint64_t offset = 0;  // in the disk, bytes
  std::uint64_t size = 0;
};

struct DiskImage {
  ContainerFormat format = ContainerFormat::kHdm;
  Geometry geometry;  // zeros for HDM, which has no header
  std::uint64_t disk_size = 0;
  std::vector<Extent> extents;
  std::vector<Partition> partitions;  // hard disks only
};

// Reads the container of `file`; nothing, with `why`, when its header or layout is faulty
// (fields that contradict each other, or point past the end of the file).
std::optional<DiskImage> ReadContainer(ContainerFormat format, std::span<const std::uint8_t> file, std::string& why);

// The disk's bytes, gathered from the file.
std::vector<std::uint8_t> ReadDisk(const DiskImage& image, std::span<const std::uint8_t> file);
// Puts the disk's bytes back where they lie in the file.
void WriteDisk(const DiskImage& image, std::span<const std::uint8_t> disk, std::span<std::uint8_t> file);

// The form of a new image: a floppy (1232k, 1440k, 640k or 720k) or a hard disk (NNm).
struct NewForm {
  std::string size_word;  // as given, e.g. "1232k"
  bool hard_disk = false;
  Geometry geometry;
  VolumeForm volume{};
  std::uint32_t fdi_type = 0;   // FDI's disk type field
  std::uint8_t d88_media = 0;   // D88's media type byte
  std::uint64_t volume_offset = 0;  // where the FAT volume starts in the disk
};

// The form of `size` (the format's default when empty) for `format`; nothing, with `why`,
// for a size the format cannot take.
std::optional<NewForm> FormFor(ContainerFormat format, std::string_view size, std::string& why);
// A new image file of that form: the container, a partition table for a hard disk, and an
// empty FAT file system.
std::vector<std::uint8_t> NewImage(ContainerFormat format, const NewForm& form);

}  // namespace zrk::tool::disk
