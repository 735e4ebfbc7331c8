// The in-memory file system.
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "base/byte_io.h"

namespace zrk {

namespace {

class MemoryInputFile final : public InputFile {
 public:
  MemoryInputFile(std::vector<std::uint8_t> bytes, std::uint64_t fails_at)
      : bytes_(std::move(bytes)), fails_at_(fails_at) {}
  std::optional<std::size_t> Read(std::uint8_t* dst, std::size_t n) override {
    if (position_ >= fails_at_ && n > 0) return std::nullopt;
    // A read stops short of the failing offset, so that the next one fails there.
    const std::uint64_t end = std::min<std::uint64_t>(bytes_.size(), fails_at_);
    // A skip may have left the position past the end; returning here also keeps the unsigned end -
    // position_ below from wrapping.
    if (position_ >= end) return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, end - position_));
    std::memcpy(dst, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }
  bool Skip(std::uint64_t n) override {
    // Skipping past the end succeeds, and the sum stops at UINT64_MAX, since a wrapped position
    // would read from the start again.
    position_ = n > UINT64_MAX - position_ ? UINT64_MAX : position_ + n;
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t fails_at_;
  std::uint64_t position_ = 0;
};

class MemoryOutputFile final : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& fs, std::string target, bool may_replace = true)
      : fs_(fs), target_(std::move(target)), may_replace_(may_replace) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    // A write that would pass the limit stores none of its bytes, and the failure sticks: with a
    // limit of 10 and 8 bytes held, a write of 3 is refused, and so are a later write of 1 and the
    // commit.
    if (failed_ || data_.size() + bytes.size() > fs_.write_limit) {
      failed_ = true;
      return false;
    }
    AppendBytes(data_, bytes);
    return true;
  }
  bool Commit() override {
    // The name is looked up again because another file may have taken it since this one was
    // created.
    if (failed_ || (!may_replace_ && fs_.files.count(target_) != 0)) return false;
    // The map changes only here, so an output dropped without a commit leaves the old content in
    // place.
    fs_.files[target_] = std::move(data_);
    return true;
  }

 private:
  // Held by reference: the file system must outlive its open outputs.
  MemoryFileSystem& fs_;
  std::string target_;
  std::vector<std::uint8_t> data_;
  bool may_replace_;  // false: the commit fails when the name is taken
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFileSystem::OpenRead(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  auto fails = read_fails_at.find(name);
  // The reader gets its own copy of the bytes, so a later commit to the same name does not disturb
  // it.
  return std::make_unique<MemoryInputFile>(it->second, fails == read_fails_at.end() ? UINT64_MAX : fails->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateReplacing(const std::string& name) {
  if (std::find(unwritable.begin(), unwritable.end(), name) != unwritable.end()) return nullptr;
  return std::make_unique<MemoryOutputFile>(*this, name);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateNoFollow(const std::string& name, bool replace) {
  if (std::find(unwritable.begin(), unwritable.end(), name) != unwritable.end()) return nullptr;
  if (!replace && files.count(name) != 0) return nullptr;
  return std::make_unique<MemoryOutputFile>(*this, name, replace);
}

std::vector<std::string> MemoryFileSystem::ListFolder(const std::string& name) {
  // Names are held whole: a folder's files are the names that begin with it and a '/'.
  const std::string prefix = name.empty() || name == "." ? "" : (name.back() == '/' ? name : name + "/");
  std::vector<std::string> names;
  for (const auto& [file, bytes] : files) {
    if (file.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = file.substr(prefix.size());
    // What still contains a '/' lies deeper and is left out: for "a", the file "a/b" gives "b" and
    // "a/c/d" gives nothing. The order is that of the map, sorted by name.
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;
}

bool MemoryFileSystem::MakeFolder(const std::string& name) {
  // Only a file of exactly this name stands in the way; making a folder twice succeeds, and its
  // parents are not recorded.
  if (name.empty() || files.count(name) != 0) return false;
  folders.insert(name);
  return true;
}

}  // namespace zrk
