// Test helpers on POSIX systems: temporary folders and child processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/test_support.h"

// Creates and removes temporary folders and runs child processes for the tests. Run prepares the
// environment, forks, sets up the child's streams, folder and limits before execve, then waits and
// reads the captured output back from a TempDir of its own. UnprivilegedRunner builds a command
// prefix and tries it out through RunWith, and so through Run, before handing it to the caller.
extern char** environ;

namespace zrk::test {

const bool kCanLimitFileSize = true;

std::filesystem::path NamePath(const std::string& name) { return name; }

std::string PathName(const std::filesystem::path& path) { return path.string(); }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zrktest-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // Errors are collected here rather than thrown, because an exception leaving a destructor would
  // end the test program.
  std::error_code ec;
  // Folders made read-only by a test must become writable again to be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Runs before the iterator steps into the folder, so that a folder the owner could not read
    // can still be entered.
    if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                           std::filesystem::perm_options::add, ec);
  }
  // The walk visits only what lies inside path_, so the folder itself needs its own change.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

namespace {

// Reads to the end of the file or the first error; a descriptor of -1 therefore gives an empty
// string.
std::string Drain(int fd) {
  std::string s;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    s.append(buf, static_cast<std::size_t>(n));
  }
  return s;
}

}  // namespace

RunResult Run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  // Output goes to temporary files so that a large output can never block the child.
  TempDir capture;
  std::string out_path = (capture.path() / "out").string();
  std::string err_path = (capture.path() / "err").string();

  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    // An entry goes when it is unset or when options.env sets the same name, so the child never
    // sees an inherited value beside its replacement.
    bool drop = std::find(options.unset_env.begin(), options.unset_env.end(), name) != options.unset_env.end();
    for (const std::string& extra : options.env) {
      if (extra.substr(0, extra.find('=')) == name) drop = true;
    }
    if (!drop) env_strings.push_back(entry);
  }
  // Added after the filtering, so a name in both env and unset_env ends up set.
  for (const std::string& extra : options.env) env_strings.push_back(extra);

  int closed_pipe[2] = {-1, -1};
  // The read end is closed before the fork, so no process holds it and the child's first write
  // meets a broken pipe.
  if (options.stdout_closed_pipe) {
    if (::pipe(closed_pipe) != 0) throw std::runtime_error("pipe failed");
    ::close(closed_pipe[0]);
  }
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // What the test process itself has ignored or blocked must not reach the child.
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The closed pipe takes precedence over stdout_path, and the capture file is used when neither
    // is set. Opening happens before chdir, so a relative stdout_path is taken from the test's own
    // folder, and before the child's umask is changed.
    int out = options.stdout_closed_pipe ? closed_pipe[1]
              : options.stdout_path.empty()
                  ? ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                  : ::open(options.stdout_path.c_str(),
                           O_WRONLY | O_CREAT | (options.stdout_append ? O_APPEND : O_TRUNC), 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::dup2(in, 0);
    // Reported to the caller as exit status 126; a failed execve gives 127. _exit leaves without
    // running destructors, so the child cannot remove the capture folder that the parent still
    // needs.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    if (options.umask >= 0) ::umask(static_cast<mode_t>(options.umask));
    // Zero is a real limit that lets no file grow; only a negative value means none.
    if (options.file_size_limit >= 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.file_size_limit);
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // execve wants null-terminated arrays of pointers. They point into program, args and
    // env_strings, which must stay unchanged until the call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (options.stdout_closed_pipe) ::close(closed_pipe[1]);
  // The signal is sent before waitpid, so even a child that has already ended still holds its pid
  // and no other process can be hit.
  if (options.kill_signal != 0) {
    if (options.kill_after_us > 0) ::usleep(static_cast<useconds_t>(options.kill_after_us));
    ::kill(pid, options.kill_signal);
  }
  int wstatus = 0;
  // A signal arriving in the test process may interrupt the wait, which is then simply repeated.
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  RunResult result;
  // A child ended by SIGKILL gives status -1 and signal 9; one that exits with 3 gives status 3
  // and signal 0.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  // When output went to stdout_path or the closed pipe there is no capture file: open returns -1
  // and result.out stays empty.
  int out_fd = ::open(out_path.c_str(), O_RDONLY);
  int err_fd = ::open(err_path.c_str(), O_RDONLY);
  result.out = Drain(out_fd);
  result.err = Drain(err_fd);
  ::close(out_fd);
  ::close(err_fd);
  return result;
}

bool UnprivilegedRunner(const std::string& program, const std::filesystem::path& folder,
                        std::vector<std::string>& prefix, std::string& why) {
  prefix.clear();
  // The prefix stays empty here, which makes RunWith start the program directly.
  if (::geteuid() != 0) return true;
  const std::string setpriv = "/usr/bin/setpriv";
  if (::access(setpriv.c_str(), X_OK) != 0) {
    why = "running as root and " + setpriv + " is missing";
    return false;
  }
  // Clearing the supplementary groups matters too, as root's groups could otherwise still grant
  // access.
  prefix = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
  RunOptions options;
  options.cwd = folder;
  // The shell receives the program's path as $0, so it needs no quoting within the command. The
  // probe runs in the folder, so "-w ." tests that folder.
  const RunResult probe = RunWith(prefix, "/bin/sh", {"-c", "test -x \"$0\" && test -w .", program}, options);
  if (probe.status != 0) {
    why = "the user nobody cannot reach " + program + " or write in " + folder.string() +
          " (a clone in a folder only its owner may enter?)";
    return false;
  }
  return true;
}

}  // namespace zrk::test
