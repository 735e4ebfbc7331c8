// The replace where the system offers no nameless file (O_TMPFILE): the new file has a
// temporary name beside the target from the start, and a write that fails leaves no such
// name behind. The nameless file is refused to the child by a seccomp filter, as a file
// system without it would refuse it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#endif

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace zrk {
namespace {

#if defined(__linux__) && defined(__x86_64__) && defined(O_TMPFILE)
constexpr bool kCanRefuseTmpFile = true;

// Makes every openat with O_TMPFILE fail with EOPNOTSUPP in this process and what it runs.
bool RefuseTmpFile() {
  constexpr unsigned kTmpFileBit = O_TMPFILE & ~O_DIRECTORY;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),  // the flags' low half
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpFileBit, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#else
constexpr bool kCanRefuseTmpFile = false;
bool RefuseTmpFile() { return false; }
#endif

// Runs zrkmake on `script` in `dir` without O_TMPFILE, its files limited to `limit` bytes
// (none when negative); the exit status, or -1.
int ZrkmakeWithoutTmpFile(const std::filesystem::path& dir, const std::string& script, long limit) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (limit >= 0) {
      rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      ::setrlimit(RLIMIT_FSIZE, &r);
    }
    if (::chdir(dir.c_str()) != 0 || !RefuseTmpFile()) ::_exit(126);
    const std::string program = ZRKMAKE_PATH;
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(script.c_str()), nullptr};
    char env[] = "SOURCE_DATE_EPOCH=0";
    char* envp[] = {env, nullptr};
    ::execve(program.c_str(), argv, envp);
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(TemporaryFallback, AFailedWriteLeavesNoTemporaryNameAndAGoodOneReplaces) {
  if (!kCanRefuseTmpFile) GTEST_SKIP() << "refusing O_TMPFILE needs Linux on x86-64";
  test::TempDir dir;
  dir.Write("a.pck", EncodePck(test::RandomImage(64, 64, 9)));
  dir.Write("s.zrc", std::string("CharNo=1\nFileName1=a.pck\nChar1Pattern1=FileName1\n"));
  dir.Write("s.zrk", std::string("old"));
  // The header fits below the limit, the block does not: the write fails half way.
  EXPECT_EQ(ZrkmakeWithoutTmpFile(dir.path(), "s.zrc", 1000), 255);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.pck", "s.zrc", "s.zrk"}));
  EXPECT_EQ(dir.Read("s.zrk"), test::Bytes("old"));

  EXPECT_EQ(ZrkmakeWithoutTmpFile(dir.path(), "s.zrc", -1), 0);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.pck", "s.zrc", "s.zrk"}));
  EXPECT_EQ(dir.Read("s.zrk").size(), 310u + 3u * 64u * 8u);
}

}  // namespace
}  // namespace zrk
