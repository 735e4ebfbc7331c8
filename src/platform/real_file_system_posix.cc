// Reading the operating system's files on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/real_file_system.h"

namespace zrk {

namespace {

class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, bool seekable) : fd_(fd), seekable_(seekable) {}
  ~PosixInputFile() override { ::close(fd_); }
  std::optional<std::size_t> Read(std::uint8_t* dst, std::size_t n) override {
    for (;;) {
      const ssize_t got = ::read(fd_, dst, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return std::nullopt;
    }
  }
  bool Skip(std::uint64_t n) override {
    // A regular file is positioned in one step; pipes and devices are read through.
    if (!seekable_ || n > static_cast<std::uint64_t>(INT64_MAX)) return InputFile::Skip(n);
    return ::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) >= 0;
  }

 private:
  int fd_;
  bool seekable_;
};

}  // namespace

std::unique_ptr<InputFile> RealFileSystem::OpenRead(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // A folder opens on this system but holds no bytes to read: treat it as unopenable.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = why;
    return nullptr;
  }
  return std::make_unique<PosixInputFile>(fd, S_ISREG(st.st_mode));
}

}  // namespace zrk
