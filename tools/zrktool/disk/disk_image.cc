// The container formats, as their public descriptions give them (docs/disk-images.md holds
// the reference, byte by byte).
#include "zrktool/disk/disk_image.h"

#include <algorithm>
#include <cstring>

#include "base/byte_io.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool::disk {

namespace {

// FDI and HDI: eight 32-bit fields at the start of a header of (usually) 4096 bytes.
constexpr std::size_t kAnexFields = 32;
// NewImage writes headers of this size. ReadAnex takes the size from the header's own field and
// accepts anything from kAnexFields up.
constexpr std::uint32_t kAnexHeaderBytes = 4096;
// D88: a 0x20-byte head, then a table of 164 track offsets.
constexpr std::size_t kD88Head = 0x20;
constexpr std::size_t kD88Tracks = 164;
constexpr std::size_t kD88HeaderBytes = kD88Head + 4 * kD88Tracks;  // 0x2B0
constexpr std::size_t kD88SectorHead = 16;
// NHD: a 512-byte header that begins with its signature.
constexpr char kNhdSignature[] = "T98HDDIMAGE.R0";  // with its NUL, 15 bytes
constexpr std::size_t kNhdHeaderBytes = 512;
// The end of the last field ReadNhd reads, the two bytes at 0x11C. A file at least this long can
// have all its fields read without a further check.
constexpr std::size_t kNhdFields = 0x11E;
// The PC-98 partition table: sector 1 of the disk, 32 bytes an entry.
constexpr std::size_t kPartitionEntry = 32;
constexpr std::size_t kMaxPartitions = 16;
// New hard disks: 512-byte sectors, 17 a track, 8 heads; the first cylinder holds the IPL
// and the table, the partition the rest.
constexpr Geometry kHardDiskTrack = {512, 17, 8, 0};
constexpr std::uint8_t kDosMid = 0xA0;
constexpr std::uint8_t kDosSid = 0xA1;

// The returned view points into `buffer`, so the buffer must outlive it and stay unchanged. Only
// ASCII letters change; bytes of multibyte names pass through as they are.
std::string_view Lower(std::string_view s, std::string& buffer) {
  buffer.assign(s);
  for (char& c : buffer) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return buffer;
}

// The geometry checks of the FDI, HDI and NHD headers.
bool GeometryFits(const Geometry& g, std::uint64_t size, std::string& why) {
  if (!PowerOfTwo(g.sector_bytes) || g.sector_bytes < 128 || g.sector_bytes > 8192) {
    why = msg::DiskBadHeaderField("sector size", g.sector_bytes);
    return false;
  }
  if (g.sectors == 0 || g.heads == 0 || g.cylinders == 0) {
    // Names the first field that is zero, in the order sectors, heads, cylinders.
    why = msg::DiskBadHeaderField(g.sectors == 0 ? "sectors per track" : g.heads == 0 ? "heads" : "cylinders", 0);
    return false;
  }
  const std::uint64_t product = std::uint64_t{g.sector_bytes} * g.sectors * g.heads * g.cylinders;
  if (product != size) {
    why = msg::DiskGeometryMismatch(g.cylinders, g.heads, g.sectors, g.sector_bytes, product, size);
    return false;
  }
  return true;
}

// The disk after a header of `header` bytes, `size` bytes long; false when it runs past the
// end of the file.
bool Behind(std::uint64_t header, std::uint64_t size, std::uint64_t file_size, DiskImage& image, std::string& why) {
  // Written as a subtraction because header + size could wrap around. The first test keeps
  // file_size - header from going below zero.
  if (header > file_size || size > file_size - header) {
    why = msg::DiskPastFile(header, size, file_size);
    return false;
  }
  image.disk_size = size;
  // One run: disk offset 0 lies at file offset `header`. ReadPartitions relies on hard disks
  // having just this one extent.
  image.extents = {{0, header, size}};
  return true;
}

// Reads the layout NewImage writes for FDI and HDI: header size at 8, disk size at 12, then sector
// size, sectors, heads and cylinders. The disk size is stored twice over, once as a number and
// once as the product of the geometry, and the two must agree. The type field at 4 is not looked
// at.
bool ReadAnex(std::span<const std::uint8_t> f, DiskImage& image, std::string& why) {
  if (f.size() < kAnexFields) {
    why = msg::DiskHeaderShort(f.size(), kAnexFields);
    return false;
  }
  const std::uint32_t header = GetU32Le(&f[8]);
  const std::uint32_t size = GetU32Le(&f[12]);
  image.geometry = {GetU32Le(&f[16]), GetU32Le(&f[20]), GetU32Le(&f[24]), GetU32Le(&f[28])};
  if (header < kAnexFields) {
    why = msg::DiskBadHeaderField("header size", header);
    return false;
  }
  return Behind(header, size, f.size(), image, why) && GeometryFits(image.geometry, size, why);
}

// The header fields read here give no disk size, so it is computed from the geometry. GeometryFits
// is then left to check the ranges: a zero field gives a size of 0, which passes Behind and is
// refused there.
bool ReadNhd(std::span<const std::uint8_t> f, DiskImage& image, std::string& why) {
  if (f.size() < kNhdFields) {
    why = msg::DiskHeaderShort(f.size(), kNhdHeaderBytes);
    return false;
  }
  if (std::memcmp(f.data(), kNhdSignature, sizeof kNhdSignature) != 0) {
    why = msg::kDiskNotNhd;
    return false;
  }
  const std::uint32_t header = GetU32Le(&f[0x110]);
  image.geometry = {GetU16Le(&f[0x11C]), GetU16Le(&f[0x11A]), GetU16Le(&f[0x118]), GetU32Le(&f[0x114])};
  if (header < kNhdFields) {
    why = msg::DiskBadHeaderField("header size", header);
    return false;
  }
  const Geometry& g = image.geometry;
  const std::uint64_t size = std::uint64_t{g.sector_bytes} * g.sectors * g.heads * g.cylinders;
  return Behind(header, size, f.size(), image, why) && GeometryFits(g, size, why);
}

// Walks the track table and each track's chain of sector headers, and records where every sector's
// data lies as one extent. Sectors may stand in any order within a track, but all tracks must have
// the same sector count and size, since a sector's place on the disk is calculated from them. Only
// the first `size` bytes of the file are used; what follows them is ignored.
bool ReadD88(std::span<const std::uint8_t> f, DiskImage& image, std::string& why) {
  if (f.size() < kD88Head + 4) {
    why = msg::DiskHeaderShort(f.size(), kD88HeaderBytes);
    return false;
  }
  const std::uint32_t size = GetU32Le(&f[0x1C]);
  // From here on, staying below `size` also means staying inside the file. The lower limit leaves
  // room for the head and one table entry.
  if (size > f.size() || size < kD88Head + 4) {
    why = msg::DiskD88Size(size, f.size());
    return false;
  }
  // The table ends where the first track begins (older files have a shorter table).
  std::size_t tracks = kD88Tracks;
  // Looks for the first used entry; its offset gives the length of the table. An offset of 0x2B0
  // gives (688 - 32) / 4 = 164 entries, 0x2A0 gives 160. Without this, bytes of the first track
  // would be read as further offsets.
  for (std::size_t t = 0; t < kD88Tracks && kD88Head + 4 * t + 4 <= size; ++t) {
    const std::uint32_t at = GetU32Le(&f[kD88Head + 4 * t]);
    if (at != 0) {
      // An offset inside the head leaves no tracks at all, and the image is refused further down
      // as having none.
      tracks = std::min<std::size_t>(tracks, at >= kD88Head ? (at - kD88Head) / 4 : 0);
      break;
    }
  }
  tracks = std::min<std::size_t>(tracks, (size - kD88Head) / 4);
  std::uint32_t spt = 0;
  std::uint32_t sector_bytes = 0;
  std::size_t present = 0;
  for (std::size_t t = 0; t < tracks; ++t) {
    const std::uint32_t at = GetU32Le(&f[kD88Head + 4 * t]);
    // No track: 0, or (as some tools write the unused entries) the end of the disk.
    if (at == 0 || at == size) continue;
    // `present` equals t as long as no track was skipped before this one. Empty entries after the
    // last track are fine, but a gap is refused, because disk_size counts the tracks from 0
    // without holes.
    if (present != t) {
      why = msg::DiskD88TrackMissing(present);
      return false;
    }
    if (at < kD88Head + 4 * tracks || at >= size) {
      why = msg::DiskD88TrackOutside(t, at, size);
      return false;
    }
    std::uint64_t pos = at;
    std::uint32_t count = 0;
    std::vector<bool> seen;
    // The sector count stands in the sector headers, so the first pass runs before it is known and
    // fetches it; after that `count` ends the loop.
    for (std::uint32_t k = 0; k == 0 || k < count; ++k) {
      if (pos + kD88SectorHead > size) {
        why = msg::DiskD88TrackOutside(t, pos, size);
        return false;
      }
      const std::uint8_t* h = &f[pos];
      if (k == 0) {
        count = GetU16Le(h + 4);
        if (count == 0) {
          why = msg::DiskD88Sectors(t, 0, spt);
          return false;
        }
        seen.assign(count, false);
      }
      // The size code: 128 << n bytes, so 3 means 1024. Codes above 6 (8192 bytes) are refused,
      // which also keeps the shift in range.
      const std::uint32_t n = h[3];
      const std::uint32_t data = GetU16Le(h + 14);
      const std::uint32_t bytes = n <= 6 ? 128u << n : 0;
      // The stored data length must agree with the code, and with the first sector of the disk.
      // One differing sector would put every later one at a wrong disk offset.
      if (bytes == 0 || data != bytes || (sector_bytes != 0 && bytes != sector_bytes)) {
        why = msg::DiskD88SectorSize(t, h[2], data, sector_bytes == 0 ? bytes : sector_bytes);
        return false;
      }
      if (pos + kD88SectorHead + data > size) {
        why = msg::DiskD88TrackOutside(t, pos, size);
        return false;
      }
      sector_bytes = bytes;
      // Sector numbers run from 1 to `count`, each once. As `count` headers are read and none may
      // repeat, a track that passes has all its sectors.
      const std::uint32_t r = h[2];
      if (r == 0 || r > count || seen[r - 1]) {
        why = msg::DiskD88SectorNumber(t, r, count);
        return false;
      }
      seen[r - 1] = true;
      image.extents.push_back({0, pos + kD88SectorHead, data});
      // With 8 sectors of 1024 bytes a track, sector 2 of track 3 lies at (3 * 8 + 1) * 1024 =
      // 25600, wherever the file keeps it.
      image.extents.back().disk = (std::uint64_t{t} * count + (r - 1)) * bytes;
      pos += kD88SectorHead + data;
    }
    if (spt == 0) spt = count;
    // The first track sets `spt`. The offsets above were calculated with this track's own count,
    // so they hold only if it is the same everywhere.
    if (count != spt) {
      why = msg::DiskD88Sectors(t, count, spt);
      return false;
    }
    ++present;
  }
  if (present == 0) {
    why = msg::kDiskD88NoTracks;
    return false;
  }
  // Two heads are taken as given, and an odd track count rounds the cylinders up: 153 tracks make
  // 77 cylinders. disk_size counts only the tracks present, so it is then one track less than the
  // geometry's product.
  image.geometry = {sector_bytes, spt, 2, static_cast<std::uint32_t>((present + 1) / 2)};
  image.disk_size = std::uint64_t{present} * spt * sector_bytes;
  // The extents were gathered in file order, which differs from disk order where a track is
  // interleaved.
  std::sort(image.extents.begin(), image.extents.end(), [](const Extent& a, const Extent& b) { return a.disk < b.disk; });
  return true;
}

// The partition table of a hard disk.
bool ReadPartitions(std::span<const std::uint8_t> f, DiskImage& image, std::string& why) {
  const Geometry& g = image.geometry;
  const std::uint64_t table = g.sector_bytes;
  // A table takes one sector, but never more than 16 entries: 256-byte sectors hold 8, sectors of
  // 512 bytes and up give 16.
  const std::size_t entries = std::min<std::size_t>(kMaxPartitions, g.sector_bytes / kPartitionEntry);
  if (table + entries * kPartitionEntry > image.disk_size) {
    why = msg::DiskNoPartitionTable(image.disk_size);
    return false;
  }
  // A position in the file, not on the disk. It is valid for the whole table because a hard disk
  // is one extent, already checked against the file's end.
  const std::uint64_t base = image.extents[0].file + table;
  const std::uint64_t track = std::uint64_t{g.sectors};
  for (std::size_t i = 0; i < entries; ++i) {
    const std::uint8_t* e = &f[base + i * kPartitionEntry];
    // An unused entry is skipped but still counts: p.number is the slot in the table, so the
    // numbers may have gaps.
    if (e[0] == 0 && e[1] == 0) continue;
    Partition p;
    p.number = static_cast<int>(i + 1);
    p.mid = e[0];
    p.sid = e[1];
    p.name.assign(reinterpret_cast<const char*>(e + 16), 16);
    while (!p.name.empty() && (p.name.back() == ' ' || p.name.back() == '\0')) p.name.pop_back();
    // Cylinder, head and sector, the sector counted from 0. With 8 heads and 17 sectors, cylinder
    // 1, head 0, sector 0 is sector 136 of the disk.
    const std::uint64_t start = (std::uint64_t{GetU16Le(e + 10)} * g.heads + e[9]) * track + e[8];
    // The last cylinder belongs to the partition as a whole, so `end` is the first sector after
    // it: a last cylinder of 4 gives 5 * 8 * 17 = 680. The end head and sector at bytes 12 and 13
    // are not used.
    const std::uint64_t end = (std::uint64_t{GetU16Le(e + 14)} + 1) * g.heads * track;
    // One entry that fails here makes ReadContainer refuse the whole image.
    if (start >= end || end * g.sector_bytes > image.disk_size) {
      why = msg::DiskPartitionOutside(p.number, start, end, image.disk_size / g.sector_bytes);
      return false;
    }
    p.offset = start * g.sector_bytes;
    p.size = (end - start) * g.sector_bytes;
    image.partitions.push_back(p);
  }
  return true;
}

// What FormFor needs for one floppy size. fdi_type goes into the FDI header at 4 and d88_media
// into the D88 head at 0x1B; the rest describes the disk and its FAT volume.
struct FloppyForm {
  std::string_view word;
  Geometry geometry;
  std::uint32_t sectors_per_cluster;
  std::uint32_t root_entries;
  std::uint8_t media;
  std::uint32_t fdi_type;
  std::uint8_t d88_media;
};

// PC-98 MS-DOS's floppy forms.
constexpr FloppyForm kFloppies[] = {
    {"1232k", {1024, 8, 2, 77}, 1, 192, 0xFE, 0x90, 0x20},
    {"1440k", {512, 18, 2, 80}, 1, 224, 0xF0, 0x30, 0x20},
    {"640k", {512, 8, 2, 80}, 2, 112, 0xFB, 0x10, 0x10},
    {"720k", {512, 9, 2, 80}, 2, 112, 0xF9, 0x10, 0x10},
};
// Must be one of the words in kFloppies, or FormFor would refuse an empty size.
constexpr std::string_view kDefaultFloppy = "1232k";
constexpr std::string_view kDefaultHardDisk = "40m";
constexpr int kMinHardDiskMb = 5;
constexpr int kMaxHardDiskMb = 1024;

}  // namespace

std::optional<ContainerFormat> FormatFromName(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  // A dot followed by a slash belongs to a folder: "disks.d/game" has no extension.
  if (dot == std::string_view::npos || name.find_first_of("/\\", dot) != std::string_view::npos) return std::nullopt;
  std::string buffer;
  const std::string_view ext = Lower(name.substr(dot + 1), buffer);
  if (ext == "hdm" || ext == "img" || ext == "ima") return ContainerFormat::kHdm;
  if (ext == "88d") return ContainerFormat::kD88;
  return FormatFromWord(ext);
}

// Matches lower case only; FormatFromName lowers the extension before it calls this.
std::optional<ContainerFormat> FormatFromWord(std::string_view word) {
  if (word == "hdm") return ContainerFormat::kHdm;
  if (word == "fdi") return ContainerFormat::kFdi;
  if (word == "d88") return ContainerFormat::kD88;
  if (word == "hdi") return ContainerFormat::kHdi;
  if (word == "nhd") return ContainerFormat::kNhd;
  return std::nullopt;
}

std::string_view FormatWord(ContainerFormat format) {
  switch (format) {
    case ContainerFormat::kFdi:
      return "fdi";
    case ContainerFormat::kD88:
      return "d88";
    case ContainerFormat::kHdi:
      return "hdi";
    case ContainerFormat::kNhd:
      return "nhd";
    case ContainerFormat::kHdm:
      break;
  }
  return "hdm";
}

bool IsHardDiskFormat(ContainerFormat format) {
  return format == ContainerFormat::kHdi || format == ContainerFormat::kNhd;
}

// On failure `why` holds the reason. The extents are offsets into `file`, so ReadDisk and
// WriteDisk must be given this file or one laid out the same. A kHdm image has no header to check:
// any length is accepted, and the geometry stays as DiskImage sets it up.
std::optional<DiskImage> ReadContainer(ContainerFormat format, std::span<const std::uint8_t> file, std::string& why) {
  DiskImage image;
  image.format = format;
  bool ok = false;
  switch (format) {
    case ContainerFormat::kHdm:
      ok = Behind(0, file.size(), file.size(), image, why);
      break;
    case ContainerFormat::kFdi:
    case ContainerFormat::kHdi:
      ok = ReadAnex(file, image, why);
      break;
    case ContainerFormat::kD88:
      ok = ReadD88(file, image, why);
      break;
    case ContainerFormat::kNhd:
      ok = ReadNhd(file, image, why);
      break;
  }
  if (ok && IsHardDiskFormat(format)) ok = ReadPartitions(file, image, why);
  if (!ok) return std::nullopt;
  return image;
}

std::vector<std::uint8_t> ReadDisk(const DiskImage& image, std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> disk(static_cast<std::size_t>(image.disk_size));
  for (const Extent& e : image.extents) {
    // An empty disk or file may have a null data pointer, which memcpy must not be given even for
    // 0 bytes.
    if (e.size != 0) std::memcpy(disk.data() + e.disk, file.data() + e.file, static_cast<std::size_t>(e.size));
  }
  return disk;
}

// The reverse of ReadDisk. Only the bytes inside extents are written, so the container's header
// and the D88 sector headers stay as they were. `disk` must hold at least disk_size bytes.
void WriteDisk(const DiskImage& image, std::span<const std::uint8_t> disk, std::span<std::uint8_t> file) {
  for (const Extent& e : image.extents) {
    if (e.size != 0) std::memcpy(file.data() + e.file, disk.data() + e.disk, static_cast<std::size_t>(e.size));
  }
}

// Turns a size word into everything NewImage needs. Hard disks take a whole number of megabytes
// with "m" or "M"; floppies take a word of kFloppies, spelled exactly. An empty size picks the
// default.
std::optional<NewForm> FormFor(ContainerFormat format, std::string_view size, std::string& why) {
  NewForm form;
  if (IsHardDiskFormat(format)) {
    if (size.empty()) size = kDefaultHardDisk;
    int mb = 0;
    std::size_t i = 0;
    // Stopping once `mb` is past the maximum keeps the int from overflowing. "99999m" stops after
    // four digits, and the digit left over fails the test below.
    for (; i < size.size() && size[i] >= '0' && size[i] <= '9' && mb <= kMaxHardDiskMb; ++i) mb = mb * 10 + (size[i] - '0');
    // The order matters: size[i] is read only once i + 1 == size.size() has shown that exactly one
    // character is left.
    if (i == 0 || i + 1 != size.size() || (size[i] != 'm' && size[i] != 'M') || mb < kMinHardDiskMb ||
        mb > kMaxHardDiskMb) {
      why = msg::DiskHardDiskSizes(FormatWord(format), kMinHardDiskMb, kMaxHardDiskMb);
      return std::nullopt;
    }
    form.size_word = std::to_string(mb) + "m";
    form.hard_disk = true;
    form.geometry = kHardDiskTrack;
    const std::uint64_t cylinder = std::uint64_t{kHardDiskTrack.sector_bytes} * kHardDiskTrack.sectors * kHardDiskTrack.heads;
    // Rounded down to whole cylinders of 69632 bytes: 40m gives 602. Even 1024m gives only 15420,
    // which fits the 16-bit cylinder fields of the partition table.
    form.geometry.cylinders = static_cast<std::uint32_t>((std::uint64_t{static_cast<unsigned>(mb)} << 20) / cylinder);
    const std::uint32_t track_sectors = kHardDiskTrack.sectors * kHardDiskTrack.heads;
    VolumeForm& v = form.volume;
    v.bytes_per_sector = kHardDiskTrack.sector_bytes;
    v.root_entries = 512;
    // The first cylinder is left out: 601 * 136 = 81736 sectors for 40m. This must equal the size
    // of the partition FormatDisk enters.
    v.total_sectors = (form.geometry.cylinders - 1) * track_sectors;
    v.media = 0xF8;
    v.sectors_per_track = kHardDiskTrack.sectors;
    v.heads = kHardDiskTrack.heads;
    v.hidden_sectors = track_sectors;
    v.drive = 0x80;
    // The smallest clusters that keep the count within FAT16's.
    for (v.sectors_per_cluster = 1;; v.sectors_per_cluster *= 2) {
      // Calculated anew on each round, since the FAT's length depends on the cluster size.
      v.sectors_per_fat = FatSectorsFor(v);
      // Off come the boot sector, two FATs and the root directory, whose 512 entries of 32 bytes
      // fill 32 sectors. For 40m, 81703 sectors remain before the FATs, at most 40851 clusters of
      // 2 sectors, so the loop ends there at the latest.
      const std::uint32_t data = v.total_sectors - 1 - 2 * v.sectors_per_fat - 32;
      if (data / v.sectors_per_cluster < 65525) break;
    }
    form.volume_offset = std::uint64_t{track_sectors} * kHardDiskTrack.sector_bytes;
    return form;
  }
  if (size.empty()) size = kDefaultFloppy;
  for (const FloppyForm& f : kFloppies) {
    if (size != f.word) continue;
    form.size_word = std::string(f.word);
    form.geometry = f.geometry;
    form.fdi_type = f.fdi_type;
    form.d88_media = f.d88_media;
    VolumeForm& v = form.volume;
    v.bytes_per_sector = f.geometry.sector_bytes;
    v.sectors_per_cluster = f.sectors_per_cluster;
    v.root_entries = f.root_entries;
    v.total_sectors = f.geometry.sectors * f.geometry.heads * f.geometry.cylinders;
    v.media = f.media;
    v.sectors_per_track = f.geometry.sectors;
    v.heads = f.geometry.heads;
    v.hidden_sectors = 0;
    v.drive = 0x00;
    // Comes last because FatSectorsFor works from the fields set above.
    v.sectors_per_fat = FatSectorsFor(v);
    return form;
  }
  why = msg::DiskFloppySizes(FormatWord(format));
  return std::nullopt;
}

namespace {

// Writes the new disk of `form` (its partition table, an empty FAT volume) over `disk`,
// which is zeros.
void FormatDisk(const NewForm& form, std::span<std::uint8_t> disk) {
  const Geometry& g = form.geometry;
  if (form.hard_disk) {
    // The IPL sector (it boots nothing) and one partition over every cylinder but the first.
    std::memcpy(&disk[4], "IPL1", 4);
    disk[510] = 0x55;
    disk[511] = 0xAA;
    // Sector 1, where ReadPartitions looks for the table.
    std::uint8_t* e = &disk[g.sector_bytes];
    e[0] = kDosMid;
    e[1] = kDosSid;
    // Bytes 8 and 9 stay zero, so the partition starts at head 0, sector 0 of cylinder 1: the same
    // place as volume_offset.
    PutU16Le(e + 10, 1);
    e[12] = static_cast<std::uint8_t>(g.sectors - 1);
    e[13] = static_cast<std::uint8_t>(g.heads - 1);
    // The last cylinder, counted from 0 and included. For 40m it is 601, so the partition covers
    // sectors 136 to 81871, which are the volume's 81736.
    PutU16Le(e + 14, static_cast<std::uint16_t>(g.cylinders - 1));
    std::memcpy(e + 16, "MS-DOS          ", 16);
  }
  Format(form.volume, disk.subspan(static_cast<std::size_t>(form.volume_offset)));
}

}  // namespace

// The formats with a plain header are made in place in one buffer. D88 puts a header before every
// sector, so there the disk is made first and then copied sector by sector.
std::vector<std::uint8_t> NewImage(ContainerFormat format, const NewForm& form) {
  const Geometry& g = form.geometry;
  const auto disk_size = static_cast<std::size_t>(std::uint64_t{g.sector_bytes} * g.sectors * g.heads * g.cylinders);
  // The header, then the disk made in place behind it (a hard disk is not held twice).
  std::size_t header = 0;
  switch (format) {
    case ContainerFormat::kHdm:
      break;
    case ContainerFormat::kFdi:
    case ContainerFormat::kHdi:
      header = kAnexHeaderBytes;
      break;
    case ContainerFormat::kNhd:
      header = kNhdHeaderBytes;
      break;
    case ContainerFormat::kD88: {
      std::vector<std::uint8_t> disk(disk_size, 0);
      FormatDisk(form, disk);
      const std::uint32_t tracks = g.heads * g.cylinders;
      const std::uint32_t track_bytes = g.sectors * static_cast<std::uint32_t>(kD88SectorHead + g.sector_bytes);
      // For 1232k this is 688 + 154 * 8320 = 1281968 bytes. Table entries beyond the last track
      // stay zero, which ReadD88 takes as no track.
      std::vector<std::uint8_t> out(kD88HeaderBytes + std::size_t{tracks} * track_bytes, 0);
      out[0x1B] = form.d88_media;
      PutU32Le(&out[0x1C], static_cast<std::uint32_t>(out.size()));
      // The inverse of ReadD88's 128 << n: 512 bytes give 2, 1024 give 3.
      std::uint8_t n = 0;
      while ((128u << n) < g.sector_bytes) ++n;
      for (std::uint32_t t = 0; t < tracks; ++t) {
        const std::size_t at = kD88HeaderBytes + std::size_t{t} * track_bytes;
        PutU32Le(&out[kD88Head + 4 * t], static_cast<std::uint32_t>(at));
        for (std::uint32_t r = 0; r < g.sectors; ++r) {
          std::uint8_t* h = &out[at + r * (kD88SectorHead + g.sector_bytes)];
          // Tracks alternate between the heads: with two, track 5 is cylinder 2, head 1. Sectors
          // are numbered from 1.
          h[0] = static_cast<std::uint8_t>(t / g.heads);
          h[1] = static_cast<std::uint8_t>(t % g.heads);
          h[2] = static_cast<std::uint8_t>(r + 1);
          h[3] = n;
          PutU16Le(h + 4, static_cast<std::uint16_t>(g.sectors));
          PutU16Le(h + 14, static_cast<std::uint16_t>(g.sector_bytes));
          const std::uint64_t from = (std::uint64_t{t} * g.sectors + r) * g.sector_bytes;
          std::memcpy(h + kD88SectorHead, disk.data() + from, g.sector_bytes);
        }
      }
      return out;
    }
  }
  std::vector<std::uint8_t> out(header + disk_size, 0);
  // FormatDisk counts on zeros and sees only the part behind the header, so its offsets are disk
  // offsets.
  FormatDisk(form, std::span(out).subspan(header));
  if (format == ContainerFormat::kFdi || format == ContainerFormat::kHdi) {
    PutU32Le(&out[4], form.hard_disk ? 0 : form.fdi_type);
    PutU32Le(&out[8], kAnexHeaderBytes);
    PutU32Le(&out[12], static_cast<std::uint32_t>(disk_size));
    PutU32Le(&out[16], g.sector_bytes);
    PutU32Le(&out[20], g.sectors);
    PutU32Le(&out[24], g.heads);
    PutU32Le(&out[28], g.cylinders);
  } else if (format == ContainerFormat::kNhd) {
    // Copied with its NUL, since ReadNhd compares that byte too.
    std::memcpy(out.data(), kNhdSignature, sizeof kNhdSignature);
    PutU32Le(&out[0x110], kNhdHeaderBytes);
    PutU32Le(&out[0x114], g.cylinders);
    PutU16Le(&out[0x118], static_cast<std::uint16_t>(g.heads));
    PutU16Le(&out[0x11A], static_cast<std::uint16_t>(g.sectors));
    PutU16Le(&out[0x11C], static_cast<std::uint16_t>(g.sector_bytes));
  }
  return out;
}

}  // namespace zrk::tool::disk
