// Times two commands as whole processes, run by turns: PAIRS pairs, each one run of A next
// to one run of B, the order swapping from pair to pair so that neither gains from going
// first. A run is timed from just before its spawn to just after the wait that reaps it,
// with the monotonic clock and nothing else in between; standard output goes to /dev/null.
//   paired_runs PAIRS A [ARG...] -- B [ARG...]
// Prints the median of each, in microseconds: "A_MEDIAN B_MEDIAN".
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
  int split = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) split = i;
  }
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 0;
  if (pairs < 1 || split < 3 || split + 1 >= argc) {
    std::fprintf(stderr, "usage: paired_runs PAIRS A [ARG...] -- B [ARG...]\n");
    return 2;
  }
  std::vector<char*> a(argv + 2, argv + split);
  std::vector<char*> b(argv + split + 1, argv + argc);
  a.push_back(nullptr);
  b.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  // One untimed run of each first: the binaries and the inputs are in the page cache then.
  if (TimeOnce(a.data(), &actions) < 0 || TimeOnce(b.data(), &actions) < 0) {
    std::fprintf(stderr, "paired_runs: a command failed\n");
    return 1;
  }
  std::vector<double> times_a;
  std::vector<double> times_b;
  for (int i = 0; i < pairs; ++i) {
    const bool a_first = i % 2 == 0;
    for (int turn = 0; turn < 2; ++turn) {
      const bool run_a = (turn == 0) == a_first;
      const double t = TimeOnce(run_a ? a.data() : b.data(), &actions);
      if (t < 0) {
        std::fprintf(stderr, "paired_runs: a command failed\n");
        return 1;
      }
      (run_a ? times_a : times_b).push_back(t);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  std::printf("%.0f %.0f\n", Median(times_a), Median(times_b));
  return 0;
}
