// The FAT layer. The check follows fsck.fat's rules for what must hold before a write: the
// FAT copies alike, every chain inside the data area, ending, not looping, shared by no two
// entries, as long as its file's size needs, every folder's chain sound too.
#include "zrktool/disk/fat_volume.h"

#include <algorithm>
#include <cstring>

#include "base/byte_io.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool::disk {

namespace {

constexpr std::uint32_t kEntryBytes = 32;
// ToShortName stores a name that begins with the byte 0xE5 as 0x05, so a live entry written here
// never looks deleted.
constexpr std::uint8_t kDeleted = 0xE5;
// This value contains the label bit 0x08, so testing that bit alone would match long-name parts as
// well. The code compares the low six attribute bits as a whole where it has to tell the two
// apart.
constexpr std::uint8_t kLongName = 0x0F;
constexpr std::uint8_t kLabel = 0x08;
constexpr std::uint8_t kFolder = 0x10;
constexpr std::uint8_t kArchive = 0x20;

// Name fields of "." and "..".
ShortName DotName(int dots) {
  ShortName n;
  n.fill(' ');
  for (int i = 0; i < dots; ++i) n[static_cast<std::size_t>(i)] = '.';
  return n;
}

}  // namespace

// Does no bounds check: `offset` must leave 11 bytes inside `volume`.
ShortName NameAt(std::span<const std::uint8_t> volume, std::uint64_t offset) {
  ShortName n;
  std::memcpy(n.data(), volume.data() + offset, n.size());
  return n;
}

// Reads the fields first, then tests each before it is used as a divisor or multiplier, and
// derives the layout last. The other methods do no range checks on the FAT or root area, so they
// rely on the bounds proved here. For 1232 sectors of 1024 bytes, 1 reserved, 2 FATs of 2 sectors,
// 192 root entries and 1 sector per cluster, the data starts at (1 + 4 + 6) * 1024 = 11264, which
// leaves 1221 clusters and so FAT12.
std::optional<Bpb> ReadBpb(std::span<const std::uint8_t> v, std::string& why) {
  // The last field read ends at byte 35, so this bound covers every access below.
  if (v.size() < 512) {
    why = msg::DiskVolumeTooSmall(v.size());
    return std::nullopt;
  }
  Bpb b;
  b.bytes_per_sector = GetU16Le(&v[11]);
  b.sectors_per_cluster = v[13];
  b.reserved_sectors = GetU16Le(&v[14]);
  b.fats = v[16];
  b.root_entries = GetU16Le(&v[17]);
  b.total_sectors = GetU16Le(&v[19]);
  b.media = v[21];
  b.sectors_per_fat = GetU16Le(&v[22]);
  b.sectors_per_track = GetU16Le(&v[24]);
  b.heads = GetU16Le(&v[26]);
  b.hidden_sectors = GetU32Le(&v[28]);
  // The 16-bit count is zero when the volume has more sectors than it can hold; the 32-bit field
  // then gives the count. Format writes the two fields by the same rule.
  if (b.total_sectors == 0) b.total_sectors = GetU32Le(&v[32]);
  const auto bad = [&](const char* field, std::uint32_t value) {
    why = msg::DiskBadBpb(field, value);
    return std::nullopt;
  };
  if (!PowerOfTwo(b.bytes_per_sector) || b.bytes_per_sector < 128 || b.bytes_per_sector > 4096)
    return bad("bytes per sector", b.bytes_per_sector);
  if (!PowerOfTwo(b.sectors_per_cluster)) return bad("sectors per cluster", b.sectors_per_cluster);
  if (b.reserved_sectors == 0) return bad("reserved sectors", 0);
  if (b.fats == 0 || b.fats > 4) return bad("number of FATs", b.fats);
  if (b.root_entries == 0) return bad("root entries", 0);
  // FAT32 keeps zero in this 16-bit field and its FAT size elsewhere, so zero is reported as FAT32
  // rather than as a bad value.
  if (b.sectors_per_fat == 0) {
    why = msg::kDiskFat32;
    return std::nullopt;
  }
  if (b.media < 0xF0) return bad("media byte", b.media);
  if (b.total_sectors == 0) return bad("total sectors", 0);
  const std::uint64_t volume_bytes = std::uint64_t{b.total_sectors} * b.bytes_per_sector;
  if (volume_bytes > v.size()) {
    why = msg::DiskVolumeBeyondDisk(volume_bytes, v.size());
    return std::nullopt;
  }
  b.fat_offset = std::uint64_t{b.reserved_sectors} * b.bytes_per_sector;
  b.fat_bytes = std::uint64_t{b.sectors_per_fat} * b.bytes_per_sector;
  b.root_offset = b.fat_offset + b.fats * b.fat_bytes;
  // The root directory takes whole sectors: 100 entries are 3200 bytes, which with 1024-byte
  // sectors round up to 4096. Without the rounding every cluster offset would be wrong.
  const std::uint64_t root_bytes =
      (std::uint64_t{b.root_entries} * kEntryBytes + b.bytes_per_sector - 1) / b.bytes_per_sector * b.bytes_per_sector;
  b.data_offset = b.root_offset + root_bytes;
  b.cluster_bytes = b.bytes_per_sector * b.sectors_per_cluster;
  if (b.cluster_bytes > 65536) return bad("sectors per cluster", b.sectors_per_cluster);
  if (b.data_offset >= volume_bytes) {
    why = msg::DiskNoDataArea(b.data_offset, volume_bytes);
    return std::nullopt;
  }
  // The division drops sectors at the end that do not fill a cluster; they belong to no cluster
  // number.
  const std::uint64_t clusters = (volume_bytes - b.data_offset) / b.cluster_bytes;
  // The cluster count alone decides the FAT type, not the type text in the boot sector. This limit
  // also keeps the highest cluster number, clusters + 1, at 65525 or less, so it fits the 16-bit
  // field of a directory entry.
  if (clusters >= 65525) {
    why = msg::kDiskFat32;
    return std::nullopt;
  }
  b.clusters = static_cast<std::uint32_t>(clusters);
  b.type = clusters < 4085 ? FatType::kFat12 : FatType::kFat16;
  // The + 2 stands for the two reserved entries before cluster 2. In FAT12 the + 1 covers the
  // two-byte access in Next and SetNext: with 5 entries, the last one starts at byte 6 and is read
  // through byte 7, and need is 5 * 3 / 2 + 1 = 8.
  const std::uint64_t need = b.type == FatType::kFat12 ? (std::uint64_t{b.clusters} + 2) * 3 / 2 + 1
                                                       : (std::uint64_t{b.clusters} + 2) * 2;
  if (b.fat_bytes < need) {
    why = msg::DiskFatTooSmall(b.fat_bytes, need);
    return std::nullopt;
  }
  return b;
}

// The FAT size depends on the cluster count, which depends on the space the FATs leave, so the
// size is raised until it covers what remains. A larger FAT leaves fewer clusters, so the need
// cannot grow again and the loop ends. For 1232 sectors of 1024 bytes, 192 root entries and 1
// sector per cluster, one FAT sector leaves 1223 clusters needing 1838 bytes, hence 2 sectors;
// these leave 1221 clusters, which 2 sectors hold. The layout of one reserved sector and two FATs
// must agree with Format.
std::uint32_t FatSectorsFor(const VolumeForm& f) {
  const std::uint32_t root_sectors = (f.root_entries * kEntryBytes + f.bytes_per_sector - 1) / f.bytes_per_sector;
  std::uint32_t spf = 1;
  for (;;) {
    const std::uint32_t data = f.total_sectors - 1 - 2 * spf - root_sectors;
    const std::uint32_t clusters = data / f.sectors_per_cluster;
    const std::uint64_t bytes = clusters < 4085 ? (std::uint64_t{clusters} + 2) * 3 / 2 + 1 : (std::uint64_t{clusters} + 2) * 2;
    const auto need = static_cast<std::uint32_t>((bytes + f.bytes_per_sector - 1) / f.bytes_per_sector);
    if (need <= spf) return spf;
    spf = need;
  }
}

// Expects `f.sectors_per_fat` to be set already, and `v` to begin at the volume's first byte.
void Format(const VolumeForm& f, std::span<std::uint8_t> v) {
  const std::uint32_t bps = f.bytes_per_sector;
  const std::uint32_t root_sectors = (f.root_entries * kEntryBytes + bps - 1) / bps;
  const std::size_t head = static_cast<std::size_t>(bps) * (1 + 2 * f.sectors_per_fat + root_sectors);
  // Clears the boot sector, both FATs and the root directory: zero FAT entries mean free clusters,
  // and a zero first byte ends the root. The data area keeps its old bytes, which no entry refers
  // to.
  std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(head), std::uint8_t{0});
  std::uint8_t* b = v.data();
  // A jump over the BPB to a loop: the disk holds data, it boots nothing.
  b[0] = 0xEB;
  // The jump counts from the byte after its two-byte instruction, so it lands on 2 + 0x3C = 62,
  // where 0xEB 0xFE jumps to itself.
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(b + 3, "ZRKTOOL ", 8);
  PutU16Le(b + 11, static_cast<std::uint16_t>(bps));
  b[13] = static_cast<std::uint8_t>(f.sectors_per_cluster);
  PutU16Le(b + 14, 1);
  b[16] = 2;
  PutU16Le(b + 17, static_cast<std::uint16_t>(f.root_entries));
  PutU16Le(b + 19, f.total_sectors <= 0xFFFF ? static_cast<std::uint16_t>(f.total_sectors) : 0);
  b[21] = f.media;
  PutU16Le(b + 22, static_cast<std::uint16_t>(f.sectors_per_fat));
  PutU16Le(b + 24, static_cast<std::uint16_t>(f.sectors_per_track));
  PutU16Le(b + 26, static_cast<std::uint16_t>(f.heads));
  PutU32Le(b + 28, f.hidden_sectors);
  PutU32Le(b + 32, f.total_sectors <= 0xFFFF ? 0 : f.total_sectors);
  b[36] = f.drive;
  b[38] = 0x29;  // the extended BPB follows: serial number 0, label, type
  std::memcpy(b + 43, "NO NAME    ", 11);
  const std::uint32_t data = f.total_sectors - 1 - 2 * f.sectors_per_fat - root_sectors;
  const bool fat12 = data / f.sectors_per_cluster < 4085;
  std::memcpy(b + 54, fat12 ? "FAT12   " : "FAT16   ", 8);
  b[62] = 0xEB;
  b[63] = 0xFE;
  b[510] = 0x55;
  b[511] = 0xAA;
  for (std::uint32_t k = 0; k < 2; ++k) {
    std::uint8_t* fat = b + static_cast<std::size_t>(bps) * (1 + k * f.sectors_per_fat);
    // Entries 0 and 1 are reserved: the media byte filled up with one bits, three bytes for two
    // FAT12 entries and four for FAT16. This is why cluster numbers start at 2.
    fat[0] = f.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
    if (!fat12) fat[3] = 0xFF;
  }
}

// A FAT12 entry is 12 bits, so entry c starts at byte c * 3 / 2 and shares a byte with its
// neighbour. Entry 4 is the low 12 bits of the pair at byte 6, entry 5 the high 12 bits of the
// pair at byte 7. `c` must be below clusters + 2.
std::uint32_t FatVolume::Next(std::uint32_t c) const {
  const std::uint8_t* fat = bytes_.data() + bpb_.fat_offset;
  if (bpb_.type == FatType::kFat16) return GetU16Le(fat + 2 * std::size_t{c});
  const std::uint16_t pair = GetU16Le(fat + c + c / 2);
  return (c & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

// Changes the first FAT only; the other copies stay behind until CopyFats runs.
void FatVolume::SetNext(std::uint32_t c, std::uint32_t value) {
  std::uint8_t* fat = bytes_.data() + bpb_.fat_offset;
  if (bpb_.type == FatType::kFat16) {
    PutU16Le(fat + 2 * std::size_t{c}, static_cast<std::uint16_t>(value));
    return;
  }
  std::uint8_t* p = fat + c + c / 2;
  const std::uint16_t pair = GetU16Le(p);
  // Keeps the four bits that belong to the neighbouring entry. Putting 0x123 into a pair of 0xABCD
  // gives 0x123D for an odd cluster and 0xA123 for an even one.
  const std::uint16_t set = (c & 1) != 0 ? static_cast<std::uint16_t>((pair & 0x000F) | (value << 4))
                                         : static_cast<std::uint16_t>((pair & 0xF000) | (value & 0xFFF));
  PutU16Le(p, set);
}

// Stops at the first value that is no data cluster, be it an end mark, a free entry or a damaged
// one, without telling which. The bound on the length ends a looping chain after clusters + 1
// steps. A `first` of 0 gives an empty chain.
std::vector<std::uint32_t> FatVolume::Chain(std::uint32_t first) const {
  std::vector<std::uint32_t> out;
  for (std::uint32_t c = first; c >= 2 && c < bpb_.clusters + 2 && out.size() <= bpb_.clusters; c = Next(c)) {
    out.push_back(c);
  }
  return out;
}

// Folder 0 means the root, which lies in a fixed area outside the clusters and cannot grow;
// another number is a folder's first cluster. The offsets come in directory order, on which the
// end mark and the long-name handling depend.
std::vector<std::uint64_t> FatVolume::Slots(std::uint32_t folder) const {
  std::vector<std::uint64_t> out;
  if (folder == 0) {
    for (std::uint32_t i = 0; i < bpb_.root_entries; ++i) out.push_back(bpb_.root_offset + std::uint64_t{i} * kEntryBytes);
    return out;
  }
  for (std::uint32_t c : Chain(folder)) {
    for (std::uint32_t i = 0; i < bpb_.cluster_bytes / kEntryBytes; ++i) {
      out.push_back(ClusterOffset(c) + std::uint64_t{i} * kEntryBytes);
    }
  }
  return out;
}

// Goes through the folders breadth first from the root, and each chain claims its clusters in
// `owner`. A folder with a faulty chain is reported but not entered, so clusters of the files
// under it can count as lost. Lost clusters are only counted, not listed as problems.
VolumeCheck FatVolume::Check() const {
  VolumeCheck result;
  std::vector<std::string>& problems = result.problems;
  const std::uint8_t* fat0 = bytes_.data() + bpb_.fat_offset;
  for (std::uint32_t k = 1; k < bpb_.fats; ++k) {
    const std::uint8_t* copy = fat0 + k * bpb_.fat_bytes;
    const auto at = std::mismatch(fat0, fat0 + bpb_.fat_bytes, copy).first;
    if (at != fat0 + bpb_.fat_bytes) problems.push_back(msg::DiskFatsDiffer(k + 1, static_cast<std::uint64_t>(at - fat0)));
  }
  // Who owns each cluster: 0 nobody, else 1 + the index of the entry's path in `paths`.
  std::vector<std::uint32_t> owner(std::size_t{bpb_.clusters} + 2, 0);
  std::vector<std::string> paths;
  struct Folder {
    std::uint32_t cluster;
    std::string path;  // CP932, '\' between names, as DOS writes paths
  };
  std::vector<Folder> folders = {{0, ""}};
  // With the limits on the cluster count in ReadBpb, the highest cluster number is 0xFF5 for FAT12
  // and 0xFFF5 for FAT16, so this mark cannot be a real cluster.
  const std::uint32_t bad = bpb_.type == FatType::kFat12 ? 0xFF7 : 0xFFF7;
  // Walks a chain, marking its clusters; false when it is faulty (the problem recorded).
  const auto walk = [&](std::uint32_t first, const std::string& path, std::uint64_t& count) {
    const auto id = static_cast<std::uint32_t>(paths.size() + 1);
    paths.push_back(path);
    count = 0;
    for (std::uint32_t c = first;;) {
      if (c < 2 || c >= bpb_.clusters + 2) {
        problems.push_back(msg::DiskChainOutside(path, c));
        return false;
      }
      // Testing for the chain's own id first tells a loop from a shared cluster: in 5, 6, 5 the
      // second 5 already carries this id, while another id means another entry claimed the cluster
      // earlier.
      if (owner[c] == id) {
        problems.push_back(msg::DiskChainLoops(path, c));
        return false;
      }
      if (owner[c] != 0) {
        problems.push_back(msg::DiskChainShared(path, paths[owner[c] - 1], c));
        return false;
      }
      owner[c] = id;
      ++count;
      const std::uint32_t next = Next(c);
      if (IsEnd(next)) return true;
      if (next == 0) {
        problems.push_back(msg::DiskChainFree(path, c));
        return false;
      }
      if (next == bad) {
        problems.push_back(msg::DiskChainBad(path, c));
        return false;
      }
      c = next;
    }
  };
  for (std::size_t next = 0; next < folders.size(); ++next) {
    // A copy, since push_back below may move the list's storage while this folder is still in use.
    const Folder folder = folders[next];
    const std::vector<std::uint64_t> slots = Slots(folder.cluster);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const std::uint8_t* e = bytes_.data() + slots[i];
      if (e[0] == 0) break;
      if (e[0] == kDeleted) continue;
      const std::uint8_t attributes = e[11];
      if ((attributes & 0x3F) == kLongName) continue;
      if ((attributes & kLabel) != 0) continue;
      const ShortName name = NameAt(bytes_, slots[i]);
      const std::string text = ShortNameText(name);
      // "." and ".." are accepted only in the first two slots of a subfolder. Anywhere else they
      // fall through to the name test, which rejects a leading dot.
      if (folder.cluster != 0 && i < 2 && (name == DotName(1) || name == DotName(2))) continue;
      const std::string path = folder.path + "\\" + text;
      // 0x05 is allowed because it stands for a first byte 0xE5.
      if (std::any_of(name.begin(), name.end(), [](std::uint8_t b) { return b < 0x20 && b != 0x05; }) ||
          name[0] == ' ' || name[0] == '.') {
        problems.push_back(msg::DiskBadEntryName(path));
        continue;
      }
      const std::uint32_t first = GetU16Le(e + 26);
      const std::uint32_t size = GetU32Le(e + 28);
      if ((attributes & kFolder) != 0) {
        ++result.folders;
        std::uint64_t count = 0;
        if (first == 0) {
          problems.push_back(msg::DiskFolderNoCluster(path));
        } else if (walk(first, path, count)) {
          folders.push_back({first, path});
        }
        continue;
      }
      ++result.files;
      // Rounds up to whole clusters, and the chain must match exactly: a surplus cluster is
      // reported just like a missing one. A file of 0 bytes must therefore have no chain, which is
      // how Write stores it.
      const std::uint64_t need = (std::uint64_t{size} + bpb_.cluster_bytes - 1) / bpb_.cluster_bytes;
      std::uint64_t count = 0;
      if (first == 0) {
        if (size != 0) problems.push_back(msg::DiskSizeBeyondChain(path, size, need, 0));
        continue;
      }
      if (walk(first, path, count) && count != need) problems.push_back(msg::DiskSizeBeyondChain(path, size, need, count));
    }
  }
  for (std::uint32_t c = 2; c < bpb_.clusters + 2; ++c) {
    const std::uint32_t next = Next(c);
    if (owner[c] == 0 && next != 0 && next != bad) ++result.lost_clusters;
  }
  return result;
}

std::vector<Entry> FatVolume::List(std::uint32_t folder) const {
  std::vector<Entry> out;
  for (std::uint64_t slot : Slots(folder)) {
    const std::uint8_t* e = bytes_.data() + slot;
    if (e[0] == 0) break;
    if (e[0] == kDeleted || (e[11] & 0x3F) == kLongName || (e[11] & kLabel) != 0) continue;
    Entry entry;
    entry.name = NameAt(bytes_, slot);
    if (entry.name == DotName(1) || entry.name == DotName(2)) continue;
    entry.attributes = e[11];
    entry.first_cluster = GetU16Le(e + 26);
    entry.size = GetU32Le(e + 28);
    entry.time = GetU16Le(e + 22);
    entry.date = GetU16Le(e + 24);
    entry.offset = slot;
    entry.folder = folder;
    out.push_back(entry);
  }
  return out;
}

// Each step requires the entry found so far to be a folder, so a file in the middle of the path
// gives nothing. An empty path returns the starting entry, which has only its folder attribute set
// here.
std::optional<Entry> FatVolume::Find(std::span<const ShortName> path) const {
  Entry current;
  current.attributes = kFolder;
  for (const ShortName& name : path) {
    if (!current.IsFolder()) return std::nullopt;
    std::optional<Entry> found;
    for (const Entry& e : List(current.first_cluster)) {
      if (SameShortName(e.name, name)) {
        found = e;
        break;
      }
    }
    if (!found) return std::nullopt;
    current = *found;
  }
  return current;
}

// Gives fewer bytes than the entry's size when the chain is too short. With 1024-byte clusters, a
// size of 1500 takes 1024 bytes from the first and 476 from the second.
std::vector<std::uint8_t> FatVolume::Read(const Entry& file) const {
  std::vector<std::uint8_t> out;
  // A damaged entry may give any size: no more is read than its chain holds.
  const std::vector<std::uint32_t> chain = Chain(file.first_cluster);
  out.reserve(std::min<std::uint64_t>(file.size, std::uint64_t{chain.size()} * bpb_.cluster_bytes));
  for (std::uint32_t c : chain) {
    const std::size_t n = std::min<std::size_t>(bpb_.cluster_bytes, file.size - out.size());
    const std::uint8_t* from = bytes_.data() + ClusterOffset(c);
    out.insert(out.end(), from, from + n);
    if (out.size() == file.size) break;
  }
  return out;
}

std::uint32_t FatVolume::FreeClusters() const {
  std::uint32_t n = 0;
  for (std::uint32_t c = 2; c < bpb_.clusters + 2; ++c) n += Next(c) == 0 ? 1 : 0;
  return n;
}

std::uint64_t FatVolume::FreeBytes() const { return std::uint64_t{FreeClusters()} * bpb_.cluster_bytes; }

// Collects the free clusters, lowest first, before linking any, so a failure leaves the FAT
// untouched. A count of 0 succeeds with an empty chain, which differs from nothing.
std::optional<std::vector<std::uint32_t>> FatVolume::Allocate(std::uint32_t count) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t c = 2; c < bpb_.clusters + 2 && out.size() < count; ++c) {
    if (Next(c) == 0) out.push_back(c);
  }
  if (out.size() < count) return std::nullopt;
  for (std::size_t i = 0; i < out.size(); ++i) SetNext(out[i], i + 1 < out.size() ? out[i + 1] : EndMark());
  return out;
}

void FatVolume::Free(std::uint32_t first) {
  // Chain has gathered all numbers before the first entry is cleared; clearing while following the
  // links would lose the rest.
  for (std::uint32_t c : Chain(first)) SetNext(c, 0);
}

void FatVolume::CopyFats() {
  std::uint8_t* fat0 = bytes_.data() + bpb_.fat_offset;
  for (std::uint32_t k = 1; k < bpb_.fats; ++k) std::memcpy(fat0 + k * bpb_.fat_bytes, fat0, bpb_.fat_bytes);
}

// Returns the first deleted or unused slot in directory order, and lengthens a subfolder by one
// cluster when it has neither. That changes the first FAT, so the caller must run CopyFats
// afterwards.
std::optional<std::uint64_t> FatVolume::FreeSlot(std::uint32_t folder, std::string& why) {
  const std::vector<std::uint64_t> slots = Slots(folder);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const std::uint8_t first = bytes_[slots[i]];
    if (first == kDeleted) return slots[i];
    if (first == 0) {
      // The first 0 ends the folder, whatever the slots after it hold: taking it, the end
      // moves on to the next slot.
      if (i + 1 < slots.size()) bytes_[slots[i + 1]] = 0;
      return slots[i];
    }
  }
  if (folder == 0) {
    why = msg::DiskRootFull(bpb_.root_entries);
    return std::nullopt;
  }
  const std::vector<std::uint32_t> chain = Chain(folder);
  const std::optional<std::vector<std::uint32_t>> more = Allocate(1);
  if (!more) {
    why = msg::kDiskNoRoomForFolder;
    return std::nullopt;
  }
  // Allocate has already put the end mark on the new cluster, so joining it to the old last one
  // completes the chain.
  SetNext(chain.back(), (*more)[0]);
  const std::uint64_t at = ClusterOffset((*more)[0]);
  // Old file data left in the cluster would be read as entries; zeros end the folder right after
  // the new one.
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bpb_.cluster_bytes, std::uint8_t{0});
  return at;
}

// Overwrites the whole slot, so nothing of an earlier entry remains. Time and date are fixed
// constants, not the clock, so the entry's bytes depend on the arguments alone.
void FatVolume::PutEntry(std::uint64_t offset, const ShortName& name, std::uint8_t attributes, std::uint32_t cluster,
                         std::uint32_t size) {
  std::uint8_t* e = bytes_.data() + offset;
  std::fill_n(e, kEntryBytes, std::uint8_t{0});
  std::memcpy(e, name.data(), name.size());
  e[11] = attributes;
  PutU16Le(e + 22, kTime);
  PutU16Le(e + 24, kDate);
  PutU16Le(e + 26, static_cast<std::uint16_t>(cluster));
  PutU32Le(e + 28, size);
}

// Frees the chain of a file with the same name first, so that its clusters count as room for the
// new data, and reuses its slot. The FAT copies are brought into line at the end.
std::optional<std::string> FatVolume::Write(std::uint32_t folder, const ShortName& name,
                                            std::span<const std::uint8_t> data) {
  std::optional<std::uint64_t> slot;
  for (const Entry& e : List(folder)) {
    if (!SameShortName(e.name, name)) continue;
    if (e.IsFolder()) return msg::kDiskIsFolder;
    Free(e.first_cluster);
    slot = e.offset;
  }
  const auto need = static_cast<std::uint32_t>((data.size() + bpb_.cluster_bytes - 1) / bpb_.cluster_bytes);
  // The entry's size field has 32 bits. Testing the size first also covers data so large that the
  // cast above would have cut `need`.
  if (data.size() > 0xFFFFFFFFu || need > FreeClusters()) {
    return msg::DiskNoRoom(data.size(), need, bpb_.cluster_bytes, FreeClusters());
  }
  const std::optional<std::vector<std::uint32_t>> chain = Allocate(need);
  if (!chain) return msg::DiskNoRoom(data.size(), need, bpb_.cluster_bytes, FreeClusters());
  for (std::size_t i = 0; i < chain->size(); ++i) {
    std::uint8_t* to = bytes_.data() + ClusterOffset((*chain)[i]);
    const std::size_t from = i * bpb_.cluster_bytes;
    const std::size_t n = std::min<std::size_t>(bpb_.cluster_bytes, data.size() - from);
    std::memcpy(to, data.data() + from, n);
    // Clears the rest of the last cluster so that no old bytes stay behind the end of the file:
    // 1025 bytes in 1024-byte clusters leave 1023 to clear.
    std::fill(to + n, to + bpb_.cluster_bytes, std::uint8_t{0});
  }
  std::string why;
  // The file's chain is already linked by now, so if the folder has to grow, FreeSlot cannot pick
  // one of its clusters.
  if (!slot) slot = FreeSlot(folder, why);
  if (!slot) return why;
  PutEntry(*slot, name, kArchive, chain->empty() ? 0 : (*chain)[0], static_cast<std::uint32_t>(data.size()));
  CopyFats();
  return std::nullopt;
}

// A file or folder that already has the name is an error here; nothing is replaced.
std::optional<std::string> FatVolume::MakeFolder(std::uint32_t folder, const ShortName& name) {
  for (const Entry& e : List(folder)) {
    if (SameShortName(e.name, name)) return e.IsFolder() ? msg::kDiskFolderExists : msg::kDiskFileExists;
  }
  std::string why;
  // This may itself use up a cluster, so making a folder inside a full subfolder takes two free
  // clusters.
  const std::optional<std::uint64_t> slot = FreeSlot(folder, why);
  if (!slot) return why;
  const std::optional<std::vector<std::uint32_t>> chain = Allocate(1);
  if (!chain) return msg::DiskNoRoom(0, 1, bpb_.cluster_bytes, 0);
  const std::uint32_t c = (*chain)[0];
  const std::uint64_t at = ClusterOffset(c);
  // The zeros after the two dot entries mark the end of the new folder.
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), bpb_.cluster_bytes, std::uint8_t{0});
  PutEntry(at, DotName(1), kFolder, c, 0);
  // The parent's first cluster, or 0 when the parent is the root, the same number Slots takes for
  // it.
  PutEntry(at + kEntryBytes, DotName(2), kFolder, folder, 0);
  PutEntry(*slot, name, kFolder, c, 0);
  CopyFats();
  return std::nullopt;
}

// `entry` must describe the volume as it is now, since its folder and offset are used to find the
// slot. List leaves out "." and "..", so a folder holding just these counts as empty.
std::optional<std::string> FatVolume::Remove(const Entry& entry) {
  if (entry.IsFolder() && !List(entry.first_cluster).empty()) return msg::kDiskFolderNotEmpty;
  if (entry.first_cluster != 0) Free(entry.first_cluster);
  // The long-name parts just before the entry belong to it and go with it.
  const std::vector<std::uint64_t> slots = Slots(entry.folder);
  auto at = std::find(slots.begin(), slots.end(), entry.offset);
  // Goes backwards, because the parts of a long name are stored in front of their entry, and stops
  // at the first slot that is deleted or not such a part, so that other files' entries stay.
  while (at != slots.begin()) {
    --at;
    std::uint8_t* e = bytes_.data() + *at;
    if (e[0] == kDeleted || (e[11] & 0x3F) != kLongName) break;
    e[0] = kDeleted;
  }
  // The deleted mark, not 0: a zero here would end the folder and hide the entries after it.
  bytes_[entry.offset] = kDeleted;
  CopyFats();
  return std::nullopt;
}

}  // namespace zrk::tool::disk
