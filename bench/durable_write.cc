// The least a compile has to do: read its input files whole and replace its output durably.
// Reads each INPUT, then writes SIZE bytes (the inputs' bytes, repeated or cut) to a new
// nameless file beside OUTPUT (O_TMPFILE), syncs it, gives it a temporary name (linkat) and
// renames that over OUTPUT. Whole-process timings compare zrkmake against it.
//   durable_write OUTPUT SIZE INPUT...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool ReadWhole(const char* path, std::vector<unsigned char>& out) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.insert(out.end(), buffer, buffer + n);
  }
  return ::close(fd) == 0;
}

bool WriteAll(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: durable_write OUTPUT SIZE INPUT...\n");
    return 2;
  }
  const std::string output = argv[1];
  const std::size_t size = std::strtoul(argv[2], nullptr, 10);
  std::vector<unsigned char> input;
  for (int i = 3; i < argc; ++i) {
    if (!ReadWhole(argv[i], input)) {
      std::fprintf(stderr, "durable_write: cannot read %s: %s\n", argv[i], std::strerror(errno));
      return 1;
    }
  }
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size && !input.empty(); ++i) bytes[i] = input[i % input.size()];

  const int fd = ::open(FolderOf(output).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0 || !WriteAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
    std::fprintf(stderr, "durable_write: cannot write beside %s: %s\n", output.c_str(), std::strerror(errno));
    return 1;
  }
  const std::string temp = output + ".durable-write";
  const std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
  ::unlink(temp.c_str());
  if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0 ||
      ::rename(temp.c_str(), output.c_str()) != 0 || ::close(fd) != 0) {
    std::fprintf(stderr, "durable_write: cannot replace %s: %s\n", output.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
    return 1;
  }
  return 0;
}
