// The in-memory file system.
#include "platform/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace zrk {

namespace {

class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
    if (offset >= bytes_.size()) return 0;
    std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(dst, bytes_.data() + offset, count);
    return count;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

class MemoryOutputFile final : public OutputFile {
 public:
  MemoryOutputFile(MemoryFileSystem& fs, std::string target)
      : fs_(fs), target_(std::move(target)) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (failed_ || data_.size() + bytes.size() > fs_.write_limit) {
      failed_ = true;
      return false;
    }
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return true;
  }
  bool Commit() override {
    if (failed_) return false;
    fs_.files[target_] = std::move(data_);
    return true;
  }

 private:
  MemoryFileSystem& fs_;
  std::string target_;
  std::vector<std::uint8_t> data_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFileSystem::OpenRead(const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  return std::make_unique<MemoryInputFile>(it->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::CreateReplacing(const std::string& name) {
  if (std::find(unwritable.begin(), unwritable.end(), name) != unwritable.end()) return nullptr;
  return std::make_unique<MemoryOutputFile>(*this, name);
}

bool MemoryFileSystem::MakeFolder(const std::string& name) {
  if (name.empty() || files.count(name) != 0) return false;
  folders.insert(name);
  return true;
}

}  // namespace zrk
