// Replacing the operating system's files on POSIX systems: output goes to a temporary file
// in the target's folder that is renamed over the target on commit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/real_file_system.h"

namespace zrk {

namespace {

class PosixOutputFile final : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string temp, std::string target)
      : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
  }
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (failed_) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        failed_ = true;
        return false;
      }
      done += static_cast<std::size_t>(put);
    }
    return true;
  }
  bool Commit() override {
    if (failed_ || fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  int fd_;
  std::string temp_;
  std::string target_;
  bool failed_ = false;
  bool committed_ = false;
};

// The folder part of `name`, with its trailing separator, or "" for a bare name.
std::string FolderOf(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<OutputFile> RealFileSystem::CreateReplacing(const std::string& name) {
  struct stat st;
  // Renaming over a folder would fail only at the end; refuse it at once.
  if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
  std::string temp = FolderOf(name) + ".zrkmake-XXXXXX";
  std::vector<char> pattern(temp.begin(), temp.end());
  pattern.push_back('\0');
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  // mkstemp creates the file with mode 0600; give it the mode a new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return std::make_unique<PosixOutputFile>(fd, std::string(pattern.data()), name);
}

}  // namespace zrk
