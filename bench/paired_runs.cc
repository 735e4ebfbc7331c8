// Times two or more commands as whole processes, run by turns: ROUNDS rounds, each one run
// of every command, the order turning from round to round so that none gains from its place.
// A run is timed from just before its spawn to just after the wait that reaps it, with the
// monotonic clock and nothing else in between; standard output goes to /dev/null.
//   paired_runs ROUNDS A [ARG...] -- B [ARG...] [-- C [ARG...]]...
// Prints the median of each, in microseconds: "A_MEDIAN B_MEDIAN ...".
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

extern char** environ;

namespace {

// The run time of `argv` in microseconds, or a negative value when it failed.
double TimeOnce(char* const* argv, const posix_spawn_file_actions_t* actions) {
  timespec start{};
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<double>(end.tv_sec - start.tv_sec) * 1e6 + static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e3;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
  std::vector<std::vector<char*>> commands(1);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  bool usable = rounds >= 1 && commands.size() >= 2;
  for (std::vector<char*>& c : commands) {
    usable = usable && !c.empty();
    c.push_back(nullptr);
  }
  if (!usable) {
    std::fprintf(stderr, "usage: paired_runs ROUNDS A [ARG...] -- B [ARG...] [-- C [ARG...]]...\n");
    return 2;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  // One untimed run of each first: the binaries and the inputs are in the page cache then.
  for (const std::vector<char*>& c : commands) {
    if (TimeOnce(c.data(), &actions) < 0) {
      std::fprintf(stderr, "paired_runs: %s failed\n", c[0]);
      return 1;
    }
  }
  const std::size_t n = commands.size();
  std::vector<std::vector<double>> times(n);
  for (int round = 0; round < rounds; ++round) {
    // Every command takes every place in turn; with two that is the order swapping.
    for (std::size_t turn = 0; turn < n; ++turn) {
      const std::size_t which = (turn + static_cast<std::size_t>(round)) % n;
      const double t = TimeOnce(commands[which].data(), &actions);
      if (t < 0) {
        std::fprintf(stderr, "paired_runs: %s failed\n", commands[which][0]);
        return 1;
      }
      times[which].push_back(t);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  for (std::size_t i = 0; i < n; ++i) std::printf(i + 1 < n ? "%.0f " : "%.0f\n", Median(times[i]));
  return 0;
}
