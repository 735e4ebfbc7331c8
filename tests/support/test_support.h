// Helpers shared by the tests: hex dumps, temporary folders and running the built tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace zrk::test {

// Bytes as space-separated upper-case hex pairs, for readable comparisons.
std::string Hex(std::span<const std::uint8_t> bytes);

// Parses "00 A8 ..." (any white space) into bytes.
std::vector<std::uint8_t> FromHex(const std::string& hex);

// Bytes of a string, for comparing console text with file contents.
std::vector<std::uint8_t> Bytes(const std::string& s);

// A file name as the programs under test take it (bytes; CP932 on Windows) as a path of
// the system, and back.
std::filesystem::path NamePath(const std::string& name);
std::string PathName(const std::filesystem::path& path);

// A program that some tests need beside the build, and the Debian package that gives it. The
// README's prerequisites name every package of this table (tests/docs/readme_posix_test.cc),
// so that a machine set up from the README skips no test for want of one.
struct NeededProgram {
  const char* path;
  const char* package;
};
std::span<const NeededProgram> NeededPrograms();

// Why the programs at `paths` (paths of NeededPrograms()) cannot run here, naming their
// packages; "" when all of them can.
std::string MissingPrograms(std::initializer_list<const char*> paths);

// A fresh folder under the system's temporary folder, removed with its contents when the
// object goes out of scope. Names inside it are as the programs under test take them.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to `name` inside the folder and returns the full path.
  std::filesystem::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::filesystem::path Write(const std::string& name, const std::string& text) const;
  // Reads a file inside the folder (empty when it is missing).
  std::vector<std::uint8_t> Read(const std::string& name) const;
  // The names of the files in the folder, sorted.
  std::vector<std::string> List() const;
  // Removes a file inside the folder (nothing when it is missing).
  void Remove(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The outcome of running a program.
struct RunResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, 0 when it exited
  std::string out;  // standard output bytes
  std::string err;  // error stream bytes
};

// Whether Run can limit the size of the files a program writes (RunOptions::file_size_limit):
// POSIX systems can, Windows cannot.
extern const bool kCanLimitFileSize;

struct RunOptions {
  std::filesystem::path cwd;                 // folder to run in (the current one when empty)
  std::vector<std::string> env;              // extra NAME=VALUE entries
  std::vector<std::string> unset_env;        // names removed from the environment
  long long file_size_limit = -1;            // RLIMIT_FSIZE in bytes (SIGXFSZ left at its default)
  int umask = -1;                            // the child's umask when not negative
  std::string stdout_path;                   // standard output goes to this file (not collected)
  bool stdout_append = false;                // stdout_path is opened to append, keeping its contents (POSIX)
  bool stdout_closed_pipe = false;           // standard output is a pipe nobody reads
  int kill_signal = 0;                       // when set, sent to the child after kill_after_us
  long kill_after_us = 0;
};

// Runs `program` with `args` and collects its output and exit status. The child starts
// with every signal at its default action and none blocked.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = {});

// The command prefix that runs a program as the unprivileged user "nobody" (setpriv), for
// tests of permissions, which do not stop the superuser: empty when the tests do not run
// as root. Returns false, with the reason in `why`, when that is not possible here: no
// setpriv, or `program` or `folder` cannot be reached by that user (a clone in a 0700
// folder).
bool UnprivilegedRunner(const std::string& program, const std::filesystem::path& folder,
                        std::vector<std::string>& prefix, std::string& why);

// Runs `program` through `prefix` (from UnprivilegedRunner; directly when it is empty).
RunResult RunWith(const std::vector<std::string>& prefix, const std::string& program,
                  const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace zrk::test
