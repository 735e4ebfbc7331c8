// The disk command: an image is read whole, its container and FAT volume checked, the
// change made on the copy in memory, and the file replaced whole through the file edge's
// replace (written beside it, then put in its place), so that a refused change, a failure or
// an interruption leaves the old image as it was.
#include "zrktool/commands/disk_command.h"

#include <algorithm>
#include <optional>

#include "zrktool/disk/disk_image.h"
#include "zrktool/disk/dos_names.h"
#include "zrktool/disk/fat_volume.h"
#include "zrktool/io/command_line.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

using disk::ContainerFormat;
using disk::Entry;
using disk::FatVolume;
using disk::ShortName;

// The image named on the command line: its file, and the partition and path after it
// (IMAGE:PATH, IMAGE:2:PATH, IMAGE:2).
struct ImageTarget {
  std::string file;
  std::optional<int> partition;
  std::string path;
};

// A ':' ends the image's name only where what stands before it is an existing file, so that
// names with a ':' of their own (C:\disk.hdi) are taken whole.
ImageTarget SplitImage(FileSystem& fs, const std::string& arg) {
  if (fs.OpenRead(arg) != nullptr) return {arg, std::nullopt, ""};
  for (std::size_t colon = arg.find(':'); colon != std::string::npos; colon = arg.find(':', colon + 1)) {
    const std::string file = arg.substr(0, colon);
    if (file.empty() || fs.OpenRead(file) == nullptr) continue;
    std::string rest = arg.substr(colon + 1);
    ImageTarget target{file, std::nullopt, rest};
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::size_t end = digits == std::string::npos ? rest.size() : digits;
    if (end > 0 && end <= 3 && (end == rest.size() || rest[end] == ':')) {
      target.partition = std::stoi(rest.substr(0, end));
      target.path = end == rest.size() ? "" : rest.substr(end + 1);
    }
    return target;
  }
  return {arg, std::nullopt, ""};
}

// The names of a path inside the image ('/' or '\' between them; a UTF-8 name holds neither
// byte inside a character), or the reason one cannot be a DOS name.
std::optional<std::vector<ShortName>> SplitPath(const std::string& path, std::string& bad, std::string& why) {
  std::vector<ShortName> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (!part.empty()) {
      std::optional<ShortName> name = disk::ToShortName(part, why);
      if (!name) {
        bad = part;
        return std::nullopt;
      }
      out.push_back(*name);
    }
    start = end + 1;
  }
  return out;
}

// A path on the disk as DOS writes it ("\SUB\MY.ZRK"), as UTF-8 text.
std::string DosPath(std::span<const ShortName> path) {
  std::string out;
  for (const ShortName& name : path) out += "\\" + Cp932ToUtf8(disk::ShortNameText(name));
  return out.empty() ? "\\" : out;
}

// An image read and checked, with the FAT volume chosen on it.
struct Loaded {
  std::string name;
  ContainerFormat format = ContainerFormat::kHdm;
  std::vector<std::uint8_t> file;
  disk::DiskImage image;
  std::vector<std::uint8_t> disk;  // the disk gathered from its sectors, when they lie apart
  std::uint64_t volume_offset = 0;
  std::uint64_t volume_size = 0;
  int partition = 0;  // 0 for a floppy
  disk::Bpb bpb;
  disk::VolumeCheck check;

  // The disk's bytes: where they lie in the file when they lie there in one piece (HDM, FDI,
  // HDI, NHD), so that a large image is not held twice; else gathered from their sectors
  // (D88), to be put back by Store.
  void Gather() {
    if (image.extents.size() != 1) disk = disk::ReadDisk(image, file);
  }
  std::span<std::uint8_t> Disk() {
    if (image.extents.size() != 1) return disk;
    return std::span(file).subspan(static_cast<std::size_t>(image.extents[0].file),
                                   static_cast<std::size_t>(image.extents[0].size));
  }
  std::span<std::uint8_t> VolumeBytes() {
    return Disk().subspan(static_cast<std::size_t>(volume_offset), static_cast<std::size_t>(volume_size));
  }
  FatVolume Volume() { return FatVolume(VolumeBytes(), bpb); }
};

struct Context {
  FileSystem& fs;
  Console& console;
  std::string command;  // "disk put", ...
  ParsedArgs parsed;
};

std::optional<ContainerFormat> FormatOf(Context& c, const std::string& image, int& status) {
  if (c.parsed.Has("--format")) {
    const std::string word = c.parsed.Value("--format");
    std::optional<ContainerFormat> format = disk::FormatFromWord(word);
    if (!format) {
      c.console.Err(msg::BadOptionValue(c.command, "--format", word, msg::kDiskFormats));
      status = kExitUsage;
    }
    return format;
  }
  std::optional<ContainerFormat> format = disk::FormatFromName(image);
  if (!format) {
    c.console.Err(msg::DiskUnknownFormat(c.command, image));
    status = kExitUsage;
  }
  return format;
}

// The partition asked for: IMAGE:N or --partition N.
std::optional<int> PartitionAsked(Context& c, const ImageTarget& target, int& status) {
  if (!c.parsed.Has("--partition")) return target.partition;
  const std::optional<int> n = ParseInt(c.parsed.Value("--partition"), 1, 16);
  if (!n) {
    c.console.Err(msg::BadOptionValue(c.command, "--partition", c.parsed.Value("--partition"), msg::kDiskPartitionRange));
    status = kExitUsage;
    return std::nullopt;
  }
  if (target.partition && *target.partition != *n) {
    c.console.Err(msg::DiskPartitionTwice(c.command));
    status = kExitUsage;
    return std::nullopt;
  }
  return n;
}

// What an image is loaded for: a read goes on over a damaged volume with a warning, a
// write and a check refuse it (a write saying that nothing was written).
enum class Purpose { kRead, kWrite, kCheck };

// Reads the image, its container and the chosen volume; prints why not and gives the
// status when that fails.
std::optional<int> Load(Context& c, const ImageTarget& target, Purpose purpose, Loaded& out) {
  const bool writing = purpose == Purpose::kWrite;
  int status = kExitOk;
  const std::optional<int> asked = PartitionAsked(c, target, status);
  if (status != kExitOk) return status;
  const std::optional<ContainerFormat> format = FormatOf(c, target.file, status);
  if (!format) return status;
  out.name = target.file;
  out.format = *format;
  const ReadStatus read = ReadFile(c.fs, target.file, SIZE_MAX, out.file);
  if (read != ReadStatus::kOk) {
    c.console.Err(read == ReadStatus::kCannotOpen ? msg::CantOpen(c.command, target.file, c.fs.LastError())
                                                  : msg::CantRead(c.command, target.file, c.fs.LastError()));
    return kExitBadInput;
  }
  std::string why;
  std::optional<disk::DiskImage> image = disk::ReadContainer(*format, out.file, why);
  if (!image) {
    c.console.Err(msg::DiskDamaged(c.command, target.file, std::span(&why, 1), writing));
    return kExitBadInput;
  }
  out.image = std::move(*image);
  out.Gather();
  if (disk::IsHardDiskFormat(*format)) {
    const std::vector<disk::Partition>& parts = out.image.partitions;
    if (parts.empty()) {
      c.console.Err(msg::DiskNoPartitions(c.command, target.file));
      return kExitBadInput;
    }
    const disk::Partition* chosen = nullptr;
    if (asked) {
      for (const disk::Partition& p : parts) {
        if (p.number == *asked) chosen = &p;
      }
      if (chosen == nullptr) {
        std::vector<int> numbers;
        for (const disk::Partition& p : parts) numbers.push_back(p.number);
        c.console.Err(msg::DiskNoSuchPartition(c.command, target.file, *asked, numbers));
        return kExitBadInput;
      }
    } else if (parts.size() == 1) {
      chosen = &parts[0];
    } else {
      c.console.Err(msg::DiskChoosePartition(c.command, target.file, parts.size()));
      return kExitUsage;
    }
    out.partition = chosen->number;
    out.volume_offset = chosen->offset;
    out.volume_size = chosen->size;
  } else {
    if (asked) {
      c.console.Err(msg::DiskFloppyNoPartitions(c.command, target.file));
      return kExitUsage;
    }
    out.volume_size = out.image.disk_size;
  }
  std::optional<disk::Bpb> bpb = disk::ReadBpb(out.VolumeBytes(), why);
  if (!bpb) {
    c.console.Err(msg::DiskDamaged(c.command, target.file, std::span(&why, 1), writing));
    return kExitBadInput;
  }
  out.bpb = *bpb;
  out.check = out.Volume().Check();
  if (!out.check.problems.empty()) {
    if (purpose != Purpose::kRead) {
      c.console.Err(msg::DiskDamaged(c.command, target.file, out.check.problems, writing));
      return kExitBadInput;
    }
    c.console.Err(msg::DiskReadingDamaged(c.command, target.file, out.check.problems.size()));
  }
  return std::nullopt;
}

// Replaces the image file with the changed disk.
int Store(Context& c, Loaded& loaded) {
  if (loaded.image.extents.size() != 1) disk::WriteDisk(loaded.image, loaded.disk, loaded.file);
  if (!WriteWholeFile(c.fs, loaded.name, loaded.file)) {
    c.console.Err(msg::CantWrite(c.command, loaded.name, c.fs.LastError()));
    return kExitBadInput;
  }
  return kExitOk;
}

// The folder at `path` on the volume; prints why not.
std::optional<std::uint32_t> FolderAt(Context& c, const Loaded& loaded, FatVolume& volume, const std::string& path) {
  std::string bad;
  std::string why;
  const std::optional<std::vector<ShortName>> names = SplitPath(path, bad, why);
  if (!names) {
    c.console.Err(msg::DiskBadName(c.command, bad, why));
    return std::nullopt;
  }
  const std::optional<Entry> entry = volume.Find(*names);
  if (!entry) {
    c.console.Err(msg::DiskNotFound(c.command, loaded.name, DosPath(*names)));
    return std::nullopt;
  }
  if (!entry->IsFolder()) {
    c.console.Err(msg::DiskNotAFolder(c.command, loaded.name, DosPath(*names)));
    return std::nullopt;
  }
  return entry->first_cluster;
}

// The last part of a host file's name.
std::string BaseOf(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string FatWord(const disk::Bpb& bpb) { return bpb.type == disk::FatType::kFat12 ? "FAT12" : "FAT16"; }

// Makes a new image; the form from --format (or the name) and --size. Written at once, or
// with `made` handed back (and its line in `made_line`) for a change to go on it first.
std::optional<int> MakeImage(Context& c, const std::string& name, Loaded* made, std::string* made_line) {
  int status = kExitOk;
  const std::optional<ContainerFormat> format = FormatOf(c, name, status);
  if (!format) return status;
  std::string why;
  const std::optional<disk::NewForm> form = disk::FormFor(*format, c.parsed.Value("--size"), why);
  if (!form) {
    c.console.Err(msg::BadOptionValue(c.command, "--size", c.parsed.Value("--size"), why));
    return kExitUsage;
  }
  std::vector<std::uint8_t> bytes = disk::NewImage(*format, *form);
  if (made == nullptr) {
    if (!WriteWholeFile(c.fs, name, bytes)) {
      c.console.Err(msg::CantWrite(c.command, name, c.fs.LastError()));
      return kExitBadInput;
    }
  }
  std::optional<disk::DiskImage> image = disk::ReadContainer(*format, bytes, why);
  Loaded loaded;
  loaded.name = name;
  loaded.format = *format;
  loaded.image = std::move(*image);
  loaded.file = std::move(bytes);
  loaded.Gather();
  loaded.partition = form->hard_disk ? 1 : 0;
  loaded.volume_offset = form->volume_offset;
  loaded.volume_size = loaded.image.disk_size - form->volume_offset;
  if (form->hard_disk) loaded.volume_size = loaded.image.partitions[0].size;
  loaded.bpb = *disk::ReadBpb(loaded.VolumeBytes(), why);
  const std::string line =
      msg::DiskMade(name, disk::FormatWord(*format), form->size_word, FatWord(loaded.bpb), loaded.Volume().FreeBytes());
  if (made == nullptr) {
    c.console.Out(line);
  } else {
    *made_line = line;
    *made = std::move(loaded);
  }
  return std::nullopt;
}

// A hard disk image's file and container, read without a word when that fails (Load then
// says why); nothing for a floppy format.
struct Container {
  std::vector<std::uint8_t> file;
  disk::DiskImage image;
};
std::optional<Container> PeekHardDisk(Context& c, const std::string& name, ContainerFormat format) {
  if (!disk::IsHardDiskFormat(format)) return std::nullopt;
  Container out;
  if (ReadFile(c.fs, name, SIZE_MAX, out.file) != ReadStatus::kOk) return std::nullopt;
  std::string why;
  std::optional<disk::DiskImage> image = disk::ReadContainer(format, out.file, why);
  if (!image) return std::nullopt;
  out.image = std::move(*image);
  return out;
}

int RunNewImage(Context& c) {
  const std::vector<std::string>& pos = c.parsed.positional;
  if (pos.size() != 1) {
    c.console.Err(msg::WrongArguments(c.command, msg::kDiskOneImage));
    return kExitUsage;
  }
  if (!c.parsed.Has("--force") && c.fs.OpenRead(pos[0]) != nullptr) {
    c.console.Err(msg::DiskImageExists(c.command, pos[0]));
    return kExitBadInput;
  }
  if (auto status = MakeImage(c, pos[0], nullptr, nullptr)) return *status;
  return kExitOk;
}

int RunList(Context& c) {
  const std::vector<std::string>& pos = c.parsed.positional;
  if (pos.size() != 1) {
    c.console.Err(msg::WrongArguments(c.command, msg::kDiskOneImage));
    return kExitUsage;
  }
  const ImageTarget target = SplitImage(c.fs, pos[0]);
  // A hard disk with more than one partition and none chosen: the partitions.
  if (!target.partition && !c.parsed.Has("--partition")) {
    int status = kExitOk;
    const std::optional<ContainerFormat> format = FormatOf(c, target.file, status);
    if (!format) return status;
    if (const auto hard = PeekHardDisk(c, target.file, *format); hard && hard->image.partitions.size() > 1) {
      const std::vector<std::uint8_t> bytes = disk::ReadDisk(hard->image, hard->file);
      for (const disk::Partition& p : hard->image.partitions) {
        std::string why;
        const std::optional<disk::Bpb> bpb = disk::ReadBpb(
            std::span<const std::uint8_t>(bytes).subspan(static_cast<std::size_t>(p.offset), static_cast<std::size_t>(p.size)), why);
        c.console.Out(msg::DiskPartitionLine(p.number, Cp932ToUtf8(p.name), bpb ? FatWord(*bpb) : "", p.offset, p.size,
                                             p.mid, p.sid));
      }
      return kExitOk;
    }
  }
  Loaded loaded;
  if (auto status = Load(c, target, Purpose::kRead, loaded)) return *status;
  FatVolume volume = loaded.Volume();
  std::string bad;
  std::string why;
  const std::optional<std::vector<ShortName>> names = SplitPath(target.path, bad, why);
  if (!names) {
    c.console.Err(msg::DiskBadName(c.command, bad, why));
    return kExitUsage;
  }
  const std::optional<Entry> entry = volume.Find(*names);
  if (!entry) {
    c.console.Err(msg::DiskNotFound(c.command, loaded.name, DosPath(*names)));
    return kExitBadInput;
  }
  std::vector<Entry> entries = entry->IsFolder() ? volume.List(entry->first_cluster) : std::vector<Entry>{*entry};
  std::uint32_t files = 0;
  std::uint32_t folders = 0;
  for (const Entry& e : entries) {
    const std::string text = disk::ShortNameText(e.name);
    c.console.Out(msg::DiskListLine(Cp932ToUtf8(text), text.size(), e.IsFolder(), e.size, e.date, e.time));
    (e.IsFolder() ? folders : files) += 1;
  }
  c.console.Out(msg::DiskListSummary(files, folders, volume.FreeBytes()));
  return kExitOk;
}

int RunPut(Context& c) {
  const std::vector<std::string>& pos = c.parsed.positional;
  if (pos.size() < 2) {
    c.console.Err(msg::WrongArguments(c.command, msg::kDiskImageAndFiles));
    return kExitUsage;
  }
  const ImageTarget target = SplitImage(c.fs, pos[0]);
  std::string folder_path = target.path;
  if (c.parsed.Has("--to")) {
    if (!folder_path.empty()) {
      c.console.Err(msg::DiskFolderTwice(c.command));
      return kExitUsage;
    }
    folder_path = c.parsed.Value("--to");
  }
  // Every file is read and every name settled before the image is touched.
  struct Put {
    std::string host;
    ShortName name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Put> puts;
  for (std::size_t i = 1; i < pos.size(); ++i) {
    Put put;
    put.host = pos[i];
    std::string why;
    const std::optional<ShortName> name = disk::ToShortName(BaseOf(pos[i]), why);
    if (!name) {
      c.console.Err(msg::DiskBadName(c.command, BaseOf(pos[i]), why));
      return kExitBadInput;
    }
    put.name = *name;
    const ReadStatus read = ReadFile(c.fs, pos[i], SIZE_MAX, put.bytes);
    if (read != ReadStatus::kOk) {
      c.console.Err(read == ReadStatus::kCannotOpen ? msg::CantOpen(c.command, pos[i], c.fs.LastError())
                                                    : msg::CantRead(c.command, pos[i], c.fs.LastError()));
      return kExitBadInput;
    }
    if (c.fs.SameFile(pos[i], target.file)) {
      c.console.Err(msg::OutputIsInput(c.command, target.file, pos[i]));
      return kExitBadInput;
    }
    puts.push_back(std::move(put));
  }
  Loaded loaded;
  std::string made_line;
  if (c.fs.OpenRead(target.file) == nullptr) {
    if (target.partition || c.parsed.Has("--partition")) {
      c.console.Err(msg::CantOpen(c.command, target.file, c.fs.LastError()));
      return kExitBadInput;
    }
    if (auto status = MakeImage(c, target.file, &loaded, &made_line)) return *status;
  } else if (auto status = Load(c, target, Purpose::kWrite, loaded)) {
    return *status;
  }
  FatVolume volume = loaded.Volume();
  const std::optional<std::uint32_t> folder = FolderAt(c, loaded, volume, folder_path);
  if (!folder) return kExitBadInput;
  std::string bad;
  std::string why;
  const std::vector<ShortName> folder_names = *SplitPath(folder_path, bad, why);
  std::vector<std::string> lines;
  for (const Put& put : puts) {
    std::vector<ShortName> path = folder_names;
    path.push_back(put.name);
    const std::optional<Entry> existing = volume.Find(path);
    if (existing && !existing->IsFolder() && !c.parsed.Has("--force")) {
      c.console.Err(msg::DiskFileExists(c.command, loaded.name, DosPath(path)));
      return kExitBadInput;
    }
    if (auto refused = volume.Write(*folder, put.name, put.bytes)) {
      c.console.Err(msg::DiskRefused(c.command, loaded.name, DosPath(path), *refused));
      return kExitBadInput;
    }
    lines.push_back(msg::DiskPutLine(put.host, DosPath(path), put.bytes.size()));
  }
  if (int status = Store(c, loaded); status != kExitOk) return status;
  c.console.Out(made_line);
  for (const std::string& line : lines) c.console.Out(line);
  c.console.Out(msg::DiskFreeLine(loaded.name, volume.FreeBytes()));
  return kExitOk;
}

// The names after the image, taken in the folder of IMAGE:PATH; without names, PATH itself.
// Empty when there is neither.
std::vector<std::string> NamesUnder(const ImageTarget& target, const std::vector<std::string>& pos) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i < pos.size(); ++i) names.push_back(target.path.empty() ? pos[i] : target.path + "/" + pos[i]);
  if (names.empty() && !target.path.empty()) names.push_back(target.path);
  return names;
}

// The image and the names of get, rm and mkdir (IMAGE[:PATH] NAME...), the image loaded
// for `purpose`; prints why not and gives the status.
std::optional<int> LoadWithNames(Context& c, Purpose purpose, Loaded& loaded, std::vector<std::string>& names) {
  const std::vector<std::string>& pos = c.parsed.positional;
  const ImageTarget target = SplitImage(c.fs, pos.empty() ? "" : pos[0]);
  names = NamesUnder(target, pos);
  if (names.empty()) {
    c.console.Err(msg::WrongArguments(c.command, msg::kDiskImageAndNames));
    return kExitUsage;
  }
  return Load(c, target, purpose, loaded);
}

// The files named, each found on the volume; prints why not.
std::optional<std::vector<std::pair<std::vector<ShortName>, Entry>>> FindAll(Context& c, const Loaded& loaded,
                                                                               const FatVolume& volume,
                                                                               std::span<const std::string> names) {
  std::vector<std::pair<std::vector<ShortName>, Entry>> out;
  for (const std::string& name : names) {
    std::string bad;
    std::string why;
    const std::optional<std::vector<ShortName>> path = SplitPath(name, bad, why);
    if (!path) {
      c.console.Err(msg::DiskBadName(c.command, bad, why));
      return std::nullopt;
    }
    const std::optional<Entry> entry = path->empty() ? std::nullopt : volume.Find(*path);
    if (!entry) {
      c.console.Err(msg::DiskNotFound(c.command, loaded.name, DosPath(*path)));
      return std::nullopt;
    }
    out.emplace_back(*path, *entry);
  }
  return out;
}

int RunGet(Context& c) {
  Loaded loaded;
  std::vector<std::string> names;
  if (auto status = LoadWithNames(c, Purpose::kRead, loaded, names)) return *status;
  FatVolume volume = loaded.Volume();
  const auto found = FindAll(c, loaded, volume, names);
  if (!found) return kExitBadInput;
  const std::string folder = c.parsed.Value("-o");
  if (!folder.empty() && !c.fs.MakeFolder(folder)) {
    c.console.Err(msg::CantMakeFolder(c.command, folder, c.fs.LastError()));
    return kExitBadInput;
  }
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const bool force = c.parsed.Has("--force");
  // Each file is written in full before any is put in place.
  std::vector<std::unique_ptr<OutputFile>> outputs;
  std::vector<std::string> hosts;
  std::vector<std::string> lines;
  for (const auto& [path, entry] : *found) {
    if (entry.IsFolder()) {
      c.console.Err(msg::DiskIsFolder(c.command, loaded.name, DosPath(path)));
      return kExitBadInput;
    }
    const std::string host = prefix + Cp932ToUtf8(disk::ShortNameText(entry.name));
    if (c.fs.SameFile(host, loaded.name)) {
      c.console.Err(msg::OutputIsInput(c.command, host, loaded.name));
      return kExitBadInput;
    }
    if (!force && c.fs.OpenRead(host) != nullptr) {
      c.console.Err(msg::DiskOutputExists(c.command, host));
      return kExitBadInput;
    }
    const std::vector<std::uint8_t> bytes = volume.Read(entry);
    std::unique_ptr<OutputFile> out = c.fs.CreateNoFollow(host, force);
    if (out == nullptr || !out->Write(bytes)) {
      c.console.Err(msg::CantWrite(c.command, host, c.fs.LastError()));
      return kExitBadInput;
    }
    outputs.push_back(std::move(out));
    hosts.push_back(host);
    lines.push_back(msg::DiskGotLine(DosPath(path), host, bytes.size()));
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!outputs[i]->Commit()) {
      c.console.Err(msg::CantWrite(c.command, hosts[i], c.fs.LastError()));
      return kExitBadInput;
    }
    c.console.Out(lines[i]);
  }
  return kExitOk;
}

// rm and mkdir: each name changed in turn on the loaded volume by `change`, which prints
// why it refuses one (and gives the status) or hands back the line to print; the image is
// stored once all are done.
using NameChange = std::optional<int> (*)(Context&, Loaded&, FatVolume&, const std::string&, std::string& line);

int ChangeEach(Context& c, NameChange change) {
  Loaded loaded;
  std::vector<std::string> names;
  if (auto status = LoadWithNames(c, Purpose::kWrite, loaded, names)) return *status;
  FatVolume volume = loaded.Volume();
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    // Each is found after the changes before it, in the entries as they now stand.
    std::string line;
    if (auto status = change(c, loaded, volume, name, line)) return *status;
    lines.push_back(line);
  }
  if (int status = Store(c, loaded); status != kExitOk) return status;
  for (const std::string& line : lines) c.console.Out(line);
  return kExitOk;
}

std::optional<int> RemoveOne(Context& c, Loaded& loaded, FatVolume& volume, const std::string& name, std::string& line) {
  const auto found = FindAll(c, loaded, volume, std::span(&name, 1));
  if (!found) return kExitBadInput;
  const auto& [path, entry] = (*found)[0];
  if (auto refused = volume.Remove(entry)) {
    c.console.Err(msg::DiskRefused(c.command, loaded.name, DosPath(path), *refused));
    return kExitBadInput;
  }
  line = msg::DiskRemovedLine(DosPath(path));
  return std::nullopt;
}

std::optional<int> MakeOneFolder(Context& c, Loaded& loaded, FatVolume& volume, const std::string& folder_name,
                                 std::string& line) {
  std::string bad;
  std::string why;
  std::optional<std::vector<ShortName>> path = SplitPath(folder_name, bad, why);
  if (!path || path->empty()) {
    c.console.Err(msg::DiskBadName(c.command, path ? folder_name : bad, path ? msg::kDiskNameEmpty : why));
    return kExitBadInput;
  }
  const ShortName name = path->back();
  path->pop_back();
  const std::string parent = DosPath(*path);
  const std::optional<Entry> where = volume.Find(*path);
  path->push_back(name);
  if (!where || !where->IsFolder()) {
    c.console.Err((where ? msg::DiskNotAFolder : msg::DiskNotFound)(c.command, loaded.name, parent));
    return kExitBadInput;
  }
  if (auto refused = volume.MakeFolder(where->first_cluster, name)) {
    c.console.Err(msg::DiskRefused(c.command, loaded.name, DosPath(*path), *refused));
    return kExitBadInput;
  }
  line = msg::DiskMadeFolderLine(DosPath(*path));
  return std::nullopt;
}

int RunRemove(Context& c) { return ChangeEach(c, RemoveOne); }
int RunMakeFolder(Context& c) { return ChangeEach(c, MakeOneFolder); }

int RunCheckImage(Context& c) {
  const std::vector<std::string>& pos = c.parsed.positional;
  if (pos.size() != 1) {
    c.console.Err(msg::WrongArguments(c.command, msg::kDiskOneImage));
    return kExitUsage;
  }
  const ImageTarget target = SplitImage(c.fs, pos[0]);
  int status = kExitOk;
  std::optional<int> asked = PartitionAsked(c, target, status);
  if (status != kExitOk) return status;
  const std::optional<ContainerFormat> format = FormatOf(c, target.file, status);
  if (!format) return status;
  // Every partition of a hard disk unless one is chosen.
  std::vector<int> partitions = {asked.value_or(0)};
  if (const auto hard = asked ? std::nullopt : PeekHardDisk(c, target.file, *format); hard && hard->image.partitions.size() > 1) {
    partitions.clear();
    for (const disk::Partition& p : hard->image.partitions) partitions.push_back(p.number);
  }
  int result = kExitOk;
  for (int number : partitions) {
    ImageTarget one = target;
    one.partition = number == 0 ? std::nullopt : std::optional<int>(number);
    c.parsed.values.erase("--partition");
    Loaded loaded;
    if (auto failed = Load(c, one, Purpose::kCheck, loaded)) {
      result = std::max(result, *failed);
      continue;
    }
    FatVolume volume = loaded.Volume();
    c.console.Out(msg::DiskCheckSound(target.file, loaded.partition, disk::FormatWord(loaded.format), FatWord(loaded.bpb),
                                      loaded.bpb.clusters, loaded.bpb.cluster_bytes, loaded.check.files,
                                      loaded.check.folders, volume.FreeBytes()));
    if (loaded.check.lost_clusters != 0) c.console.Out(msg::DiskLostClusters(target.file, loaded.check.lost_clusters));
  }
  return result;
}

}  // namespace

int RunDisk(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  if (args.empty() || args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
    (args.empty() ? console.Err(msg::DiskNoAction()) : console.Out(msg::DiskHelp()));
    return args.empty() ? kExitUsage : kExitOk;
  }
  static constexpr OptionSpec kNewOptions[] = {{"--format", true}, {"--size", true}, {"--force", false}};
  static constexpr OptionSpec kListOptions[] = {{"--format", true}, {"--partition", true}};
  static constexpr OptionSpec kPutOptions[] = {{"--format", true}, {"--size", true},     {"--partition", true},
                                               {"--to", true},     {"--force", false}};
  static constexpr OptionSpec kGetOptions[] = {{"--format", true}, {"--partition", true}, {"-o", true}, {"--force", false}};
  struct Action {
    std::string_view name;
    std::span<const OptionSpec> options;
    int (*run)(Context&);
  };
  const Action actions[] = {
      {"new", kNewOptions, RunNewImage},   {"ls", kListOptions, RunList},        {"put", kPutOptions, RunPut},
      {"get", kGetOptions, RunGet},        {"rm", kListOptions, RunRemove},      {"mkdir", kListOptions, RunMakeFolder},
      {"check", kListOptions, RunCheckImage},
  };
  for (const Action& action : actions) {
    if (args[0] != action.name) continue;
    Context c{fs, console, "disk " + std::string(action.name), {}};
    if (auto error = ParseArgs(c.command, std::vector<std::string>(args.begin() + 1, args.end()), action.options, c.parsed)) {
      console.Err(*error);
      return kExitUsage;
    }
    if (c.parsed.help) {
      console.Out(msg::DiskHelp());
      return kExitOk;
    }
    return action.run(c);
  }
  console.Err(msg::DiskUnknownAction(args[0]));
  return kExitUsage;
}

}  // namespace zrk::tool
