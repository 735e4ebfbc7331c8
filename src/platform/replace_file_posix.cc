// Replacing the operating system's files on POSIX systems. A regular file is replaced by a
// complete new file made beside it and flushed to the disk before it gets a name: where the
// system offers it the new file has no name until it is whole (O_TMPFILE); then a new
// output is linked under its name in one step, and a replacing one under a temporary name
// that is renamed over the target at once. Elsewhere it is a named temporary file from the
// start. Symbolic links at the output name are followed, so the link stays and its target
// is replaced; a file made without following them is linked under the name (refused when
// it is taken) or renamed over what is there, a link itself included. Outputs that are not
// regular files (devices, FIFOs, the links the system keeps for open files such as
// /dev/stdout) are written in place; one of the process's own open files through its own
// descriptor, at that file's position. A temporary name is
// removed when the run is stopped by SIGINT, SIGTERM, SIGHUP or SIGPIPE.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/real_file_system.h"

namespace zrk {

namespace {

// ---- Temporary names removed on a fatal signal ----------------------------------------

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kTempSlots = 4;
char g_temp_names[kTempSlots][PATH_MAX + 1];
volatile sig_atomic_t g_temp_used[kTempSlots];

void RemoveTempsAndReraise(int sig) {
  for (int i = 0; i < kTempSlots; ++i) {
    if (g_temp_used[i]) ::unlink(g_temp_names[i]);
  }
  // The signal stays blocked until the handler returns; then its default action ends the
  // process as the signal would have without us.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Catches the signals that end a run, unless the process ignores them (nohup, or the
// programs' own choice for SIGPIPE) or has a handler of its own.
void InstallCleanupHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = RemoveTempsAndReraise;
  sigemptyset(&action.sa_mask);
  for (int sig : kCleanupSignals) sigaddset(&action.sa_mask, sig);
  for (int sig : kCleanupSignals) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

// Blocks the cleanup signals while the table of names changes.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Names `path` for removal on a fatal signal; returns its slot, or -1 when the name is too
// long or every slot is taken (the name is then only removed by the normal paths).
int RegisterTemp(const std::string& path) {
  InstallCleanupHandlers();
  if (path.size() > PATH_MAX) return -1;
  SignalBlock block;
  for (int i = 0; i < kTempSlots; ++i) {
    if (g_temp_used[i]) continue;
    std::memcpy(g_temp_names[i], path.c_str(), path.size() + 1);
    g_temp_used[i] = 1;
    return i;
  }
  return -1;
}

void UnregisterTemp(int slot) {
  if (slot < 0) return;
  SignalBlock block;
  g_temp_used[slot] = 0;
}

// ---- Names -----------------------------------------------------------------------------

// The folder part of `name`, with its trailing separator, or "" for a bare name.
std::string FolderOf(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// A fresh temporary name beside `folder`'s files: "." program "-" and six letters.
std::string TempName(const std::string& folder, const std::string& program) {
  static std::uint64_t counter = 0;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
                    (static_cast<std::uint64_t>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = folder + "." + program + "-";
  for (int i = 0; i < 6; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    name += kLetters[(x >> 33) % 62];
  }
  return name;
}

// True when the symbolic link `path` lies in a folder the system keeps for open files
// (/proc/self/fd, where /dev/stdout and /dev/fd/N lead): such a link stands for an open
// file, not for a name that could be replaced.
bool IsOpenFileLink(const std::string& path) {
#ifdef __linux__
  constexpr long kProcFsMagic = 0x9fa0;
  std::string folder = FolderOf(path);
  struct statfs info {};
  return ::statfs(folder.empty() ? "." : folder.c_str(), &info) == 0 && info.f_type == kProcFsMagic;
#else
  (void)path;
  return false;
#endif
}

// The descriptor of this process that the open-file link `path` stands for
// (/proc/self/fd/N, or N under this process's own number), or -1.
int OwnDescriptorOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (folder != "/proc/self/fd/" && folder != "/proc/" + std::to_string(::getpid()) + "/fd/") return -1;
  const std::string number = path.substr(folder.size());
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(number);
}

// Where the output goes: the name of the file to replace or create, after the symbolic
// links at the output name, or in place when it is not a regular file.
struct Target {
  std::string path;
  bool exists = false;
  bool in_place = false;
  int own_fd = -1;  // in place: the descriptor of this process that the links lead to
  struct stat st {};
};

// Fills `target` for the output name `name`; false (errno set) when it cannot be written.
bool FindTarget(const std::string& name, Target& target) {
  // One lstat per link of the chain: the usual output, a plain file, costs one call.
  std::string path = name;
  for (int hops = 0;; ++hops) {
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0) {
      if (errno != ENOENT) return false;
      target.path = path;  // a new file, or the missing target of a dangling link
      return true;
    }
    if (S_ISDIR(lst.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!S_ISLNK(lst.st_mode) && !S_ISREG(lst.st_mode)) {
      // A device, a FIFO or a socket, at the name or at the end of its links: opening the
      // name reaches it.
      target.path = name;
      target.in_place = true;
      return true;
    }
    if (!S_ISLNK(lst.st_mode)) {
      target.path = path;
      target.exists = true;
      target.st = lst;
      return true;
    }
    if (IsOpenFileLink(path)) {
      target.path = name;
      target.in_place = true;
      target.own_fd = OwnDescriptorOf(path);
      return true;
    }
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= buf.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string link(buf.data(), static_cast<std::size_t>(n));
    path = link[0] == '/' ? link : FolderOf(path) + link;
  }
}

// ---- The file being written ------------------------------------------------------------

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// An output written through one descriptor; the two kinds differ in how they finish.
class DescriptorOutputFile : public OutputFile {
 public:
  explicit DescriptorOutputFile(int fd) : fd_(fd) {}
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (failed_ || fd_ < 0) return false;
    failed_ = !WriteAll(fd_, bytes);
    return !failed_;
  }

 protected:
  // Closes the descriptor (when still open), keeping errno as the failure left it.
  void CloseQuietly() {
    if (fd_ < 0) return;
    int saved = errno;
    ::close(fd_);
    fd_ = -1;
    errno = saved;
  }
  int fd_;
  bool failed_ = false;
};

// Writes straight into an output that is not a regular file.
class InPlaceOutputFile final : public DescriptorOutputFile {
 public:
  using DescriptorOutputFile::DescriptorOutputFile;
  ~InPlaceOutputFile() override { CloseQuietly(); }
  bool Commit() override {
    if (failed_ || fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
};

// A new file beside the target, renamed over it on commit. `temp` is its name when it has
// one from the start (no O_TMPFILE); empty when it is nameless until the commit.
class ReplacingOutputFile final : public DescriptorOutputFile {
 public:
  ReplacingOutputFile(int fd, std::string temp, int slot, std::string target, bool target_exists,
                      bool may_replace, std::string program)
      : DescriptorOutputFile(fd),
        temp_(std::move(temp)),
        slot_(slot),
        target_(std::move(target)),
        target_exists_(target_exists),
        may_replace_(may_replace),
        program_(std::move(program)) {}
  ~ReplacingOutputFile() override {
    if (committed_) return;
    CloseQuietly();
    int saved = errno;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    UnregisterTemp(slot_);
    errno = saved;
  }
  bool Commit() override {
    if (failed_ || fd_ < 0) return false;
    failed_ = true;  // until every step below has succeeded
    // The bytes reach the disk before the name changes, so a crash leaves the old file
    // or the new one, never an empty one.
    if (::fsync(fd_) != 0) return false;
    if (!may_replace_) {
      // Linking fails (EEXIST) when anything, a link included, has taken the name.
      if (temp_.empty() ? !LinkAs(target_) : ::link(temp_.c_str(), target_.c_str()) != 0) return false;
      if (!temp_.empty()) ::unlink(temp_.c_str());
      UnregisterTemp(slot_);
      committed_ = true;
    } else if (temp_.empty() && !target_exists_ && LinkAs(target_)) {
      // A new file gets its name in one step, with no temporary name at all.
      committed_ = true;
    } else {
      if (temp_.empty() && !target_exists_ && errno != EEXIST) return false;
      // The temporary name of a nameless file lives only between these two calls.
      if (temp_.empty() && !LinkNameless()) return false;
      if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
      UnregisterTemp(slot_);
      committed_ = true;
    }
    // The bytes are on the disk already; a failing close still counts as a failed write.
    int fd = fd_;
    fd_ = -1;
    failed_ = ::close(fd) != 0;
    return !failed_;
  }

 private:
  // Gives the nameless file the name `name`; false (errno EEXIST when it is taken).
  bool LinkAs(const std::string& name) {
#ifdef AT_EMPTY_PATH
    // Allowed to the privileged only; the others go through the descriptor's link in /proc.
    if (::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno == EEXIST) return false;
#endif
    const std::string fd_path = "/proc/self/fd/" + std::to_string(fd_);
    return ::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  // Gives the nameless file a temporary name beside the target.
  bool LinkNameless() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = TempName(FolderOf(target_), program_);
      slot_ = RegisterTemp(name);
      if (LinkAs(name)) {
        temp_ = name;
        return true;
      }
      int err = errno;
      UnregisterTemp(slot_);
      slot_ = -1;
      errno = err;
      if (err != EEXIST) return false;
    }
    return false;
  }

  std::string temp_;
  int slot_;
  std::string target_;
  bool target_exists_;
  bool may_replace_;  // false: the commit fails when the name is taken
  std::string program_;
  bool committed_ = false;
};

// True when an O_TMPFILE failure means that the system or the file system does not offer it.
bool TmpFileUnsupported(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// Starts the new file beside `target` that the commit puts in its place.
std::unique_ptr<OutputFile> CreateBeside(const Target& target, bool may_replace, const std::string& program) {
  const std::string folder = FolderOf(target.path);
  int fd = -1;
  std::string temp;
  int slot = -1;
#ifdef O_TMPFILE
  // The nameless file is named through its link in /proc: without /proc (a bare chroot)
  // only the named temporary file will do.
  if (::access("/proc/self/fd", X_OK) == 0) {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && !TmpFileUnsupported(errno)) return nullptr;
  }
#endif
  if (fd < 0) {
    std::string pattern_text = folder + "." + program + "-XXXXXX";
    std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
    pattern.push_back('\0');
    {
      // No signal may come between the creation and the registration of the name.
      SignalBlock block;
      fd = ::mkostemp(pattern.data(), O_CLOEXEC);
      if (fd < 0) return nullptr;
      temp = pattern.data();
      slot = RegisterTemp(temp);
    }
  }
  auto file = std::make_unique<ReplacingOutputFile>(fd, temp, slot, target.path, target.exists, may_replace, program);
  // The replaced file keeps its group (where the user may set it) and its permission bits;
  // a new file gets the mode a plain create would give it.
  mode_t mode;
  if (target.exists && S_ISREG(target.st.st_mode)) {
    if (::fchown(fd, static_cast<uid_t>(-1), target.st.st_gid) != 0) {
      // Not a member of that group: the file keeps the user's own.
    }
    mode = target.st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return nullptr;
  return file;
}

}  // namespace

RealFileSystem::RealFileSystem(std::string program) : program_(std::move(program)) {
  // Past the file size limit a write then fails with EFBIG and is reported.
  ::signal(SIGXFSZ, SIG_IGN);
}

std::unique_ptr<OutputFile> RealFileSystem::CreateReplacing(const std::string& name) {
  Target target;
  if (!FindTarget(name, target)) return nullptr;
  if (target.in_place) {
    // One of the process's own open files (/dev/stdout) is written where that file stands,
    // as the process's other writes to it are: a file opened to append keeps what it holds.
    if (target.own_fd >= 0) {
      const int flags = ::fcntl(target.own_fd, F_GETFL);
      if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
        int fd = ::fcntl(target.own_fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return nullptr;
        return std::make_unique<InPlaceOutputFile>(fd);
      }
    }
    int fd = ::open(target.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<InPlaceOutputFile>(fd);
  }
  // The rename would replace a file that a plain open for writing would refuse.
  if (target.exists && ::access(target.path.c_str(), W_OK) != 0) return nullptr;
  return CreateBeside(target, true, program_);
}

std::unique_ptr<OutputFile> RealFileSystem::CreateNoFollow(const std::string& name, bool replace) {
  Target target;
  target.path = name;
  if (::lstat(name.c_str(), &target.st) == 0) {
    if (!replace) {
      errno = EEXIST;
      return nullptr;
    }
    if (S_ISDIR(target.st.st_mode)) {
      errno = EISDIR;
      return nullptr;
    }
    // A device or a FIFO is not a file that a rename may replace.
    if (!S_ISREG(target.st.st_mode) && !S_ISLNK(target.st.st_mode)) {
      errno = EEXIST;
      return nullptr;
    }
    if (S_ISREG(target.st.st_mode) && ::access(name.c_str(), W_OK) != 0) return nullptr;
    target.exists = true;
  } else if (errno != ENOENT) {
    return nullptr;
  }
  return CreateBeside(target, replace, program_);
}

bool RealFileSystem::SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string RealFileSystem::LastError() const {
  return errno != 0 ? std::string(std::strerror(errno)) : std::string("the system gave no reason");
}

}  // namespace zrk
