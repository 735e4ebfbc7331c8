// A FAT12 or FAT16 file system held in memory: the boot sector's BPB, the check of the whole
// volume (both FATs alike, every cluster chain sound, every entry readable), and the changes
// zrktool makes: files written, read and removed, folders made. A change touches only the
// bytes it must; every other byte of the volume stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zrktool/disk/dos_names.h"

namespace zrk::tool::disk {

enum class FatType { kFat12, kFat16 };

// Whether `v` is a power of two (a sector or cluster size must be).
constexpr bool PowerOfTwo(std::uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// The boot sector's BPB and what follows from it.
struct Bpb {
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t reserved_sectors = 0;
  std::uint32_t fats = 0;
  std::uint32_t root_entries = 0;
  std::uint32_t total_sectors = 0;
  std::uint8_t media = 0;
  std::uint32_t sectors_per_fat = 0;
  std::uint32_t sectors_per_track = 0;
  std::uint32_t heads = 0;
  std::uint32_t hidden_sectors = 0;
  // Derived: byte offsets in the volume, the size of a cluster, the number of data clusters
  // (numbered 2 .. clusters + 1) and the FAT's kind.
  std::uint64_t fat_offset = 0;
  std::uint64_t fat_bytes = 0;
  std::uint64_t root_offset = 0;
  std::uint64_t data_offset = 0;
  std::uint32_t cluster_bytes = 0;
  std::uint32_t clusters = 0;
  FatType type = FatType::kFat12;
};

// Reads the BPB of the boot sector at the start of `volume`; nothing, with `why`, when it
// is not one that describes a FAT12 or FAT16 file system inside `volume`.
std::optional<Bpb> ReadBpb(std::span<const std::uint8_t> volume, std::string& why);

// One entry of a folder.
struct Entry {
  ShortName name{};
  std::uint8_t attributes = 0;
  std::uint32_t first_cluster = 0;
  std::uint32_t size = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint64_t offset = 0;  // of the entry in the volume
  std::uint32_t folder = 0;  // the folder that holds it (0 the root)
  bool IsFolder() const { return (attributes & 0x10) != 0; }
};

// How the form of a new volume is given to Format().
struct VolumeForm {
  std::uint32_t bytes_per_sector;
  std::uint32_t sectors_per_cluster;
  std::uint32_t root_entries;
  std::uint32_t total_sectors;
  std::uint8_t media;
  std::uint32_t sectors_per_fat;
  std::uint32_t sectors_per_track;
  std::uint32_t heads;
  std::uint32_t hidden_sectors;
  std::uint8_t drive;  // 0x00 a floppy, 0x80 a hard disk
};

// The sectors per FAT that a volume of this form needs (its sectors_per_fat ignored).
std::uint32_t FatSectorsFor(const VolumeForm& form);

// Writes an empty file system of `form` over the start of `volume` (which holds at least
// total_sectors sectors): boot sector, both FATs and the root folder; the data area is left
// as it is.
void Format(const VolumeForm& form, std::span<std::uint8_t> volume);

// What the check of a volume found: every problem (empty when it is sound), and counts.
struct VolumeCheck {
  std::vector<std::string> problems;
  std::uint32_t files = 0;
  std::uint32_t folders = 0;
  std::uint32_t lost_clusters = 0;  // in use by no file or folder: harmless, reported
};

// A FAT volume over bytes that the caller holds (and keeps alive).
class FatVolume {
 public:
  FatVolume(std::span<std::uint8_t> bytes, const Bpb& bpb) : bytes_(bytes), bpb_(bpb) {}

  const Bpb& bpb() const { return bpb_; }

  // Checks the whole volume as fsck.fat would before anything is changed.
  VolumeCheck Check() const;

  // The entries of a folder (0 is the root; otherwise its first cluster), "." and ".." and
  // labels and long-name parts left out. Only for a volume that passed the check.
  std::vector<Entry> List(std::uint32_t folder) const;
  // The entry of `path` (names from the root, each a name field); nothing when it is missing.
  // An empty path is the root, given as a folder entry with cluster 0.
  std::optional<Entry> Find(std::span<const ShortName> path) const;
  // The bytes of a file.
  std::vector<std::uint8_t> Read(const Entry& file) const;
  // Free bytes: free clusters times the cluster size.
  std::uint64_t FreeBytes() const;
  std::uint32_t FreeClusters() const;

  // The changes. Each returns nothing on success or the reason it was refused; a refused
  // change leaves the volume's bytes in an undefined state, so the caller drops them.
  // Writes `data` as the file `name` in `folder`; an existing file is replaced (the caller
  // decides whether that is wanted); a folder of that name is refused.
  std::optional<std::string> Write(std::uint32_t folder, const ShortName& name, std::span<const std::uint8_t> data);
  std::optional<std::string> MakeFolder(std::uint32_t folder, const ShortName& name);
  // Removes a file, or an empty folder.
  std::optional<std::string> Remove(const Entry& entry);

  // The date and time stamped on what zrktool writes: 1980-01-01 00:00, the first DOS date,
  // so that the same command gives the same bytes on every system.
  static constexpr std::uint16_t kDate = (1 << 5) | 1;
  static constexpr std::uint16_t kTime = 0;

 private:
  std::uint32_t Next(std::uint32_t cluster) const;
  void SetNext(std::uint32_t cluster, std::uint32_t value);
  std::uint32_t EndMark() const { return bpb_.type == FatType::kFat12 ? 0xFFF : 0xFFFF; }
  bool IsEnd(std::uint32_t value) const { return value >= (bpb_.type == FatType::kFat12 ? 0xFF8u : 0xFFF8u); }
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return bpb_.data_offset + std::uint64_t{cluster - 2} * bpb_.cluster_bytes;
  }
  std::vector<std::uint32_t> Chain(std::uint32_t first) const;
  // The offsets of a folder's entry slots, in order.
  std::vector<std::uint64_t> Slots(std::uint32_t folder) const;
  std::optional<std::vector<std::uint32_t>> Allocate(std::uint32_t count);
  void Free(std::uint32_t first);
  // A free slot in `folder`, the folder grown by a cluster when it has none.
  std::optional<std::uint64_t> FreeSlot(std::uint32_t folder, std::string& why);
  void PutEntry(std::uint64_t offset, const ShortName& name, std::uint8_t attributes, std::uint32_t cluster,
                std::uint32_t size);
  void CopyFats();

  std::span<std::uint8_t> bytes_;
  Bpb bpb_;
};

// The name field of an entry, from `offset` in the volume.
ShortName NameAt(std::span<const std::uint8_t> volume, std::uint64_t offset);

}  // namespace zrk::tool::disk
