// Inputs through named pipes: the compile, check and deps read every input once, so that a
// pipe whose writer writes its bytes once serves each of them (a second open would wait for
// ever, and the run is then ended by a signal).
#if defined(ZRKTOOL_PATH) && defined(ZRKMAKE_PATH)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/test_support.h"

namespace zrk {
namespace {

std::vector<std::uint8_t> SourceFile(const char* relative) {
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes `bytes` once into the FIFO `path` as soon as a reader opens it.
class OnceWriter {
 public:
  OnceWriter(std::string path, std::vector<std::uint8_t> bytes)
      : thread_([this, path = std::move(path), bytes = std::move(bytes)] {
          int fd = -1;
          while (!stop_ && (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) ::usleep(1000);
          if (fd < 0) return;
          ::fcntl(fd, F_SETFL, 0);
          for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
          }
          ::close(fd);
        }) {}
  ~OnceWriter() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(NamedPipes, EachInputIsReadOnce) {
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::uint8_t> mag = SourceFile("examples/ghost1.mag");
  ASSERT_FALSE(mag.empty());
  const std::string script =
      "CharNo=1\nSetPalet=p.mag\nFileName1=p.mag\nChar1Pattern1=FileName1\nChar1DispX=100\nChar1DispY=100\n";
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    std::string out;  // empty: not compared
  };
  const std::vector<Case> cases = {
      {"zrkmake", ZRKMAKE_PATH, {"s.zrc"}, ""},
      {"check", ZRKTOOL_PATH, {"check", "s.zrc", "--format", "gnu"}, ""},
      {"deps", ZRKTOOL_PATH, {"deps", "s.zrc"}, "s.zrk: s.zrc \\\n  p.mag\n\np.mag:\n"},
      {"check of a script through a pipe", ZRKTOOL_PATH, {"check", "q.zrc", "--format", "gnu"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const bool script_piped = c.args.size() > 1 && c.args[1] == "q.zrc";
    dir.Write("s.zrc", std::vector<std::uint8_t>(script.begin(), script.end()));
    const std::string fifo = (dir.path() / (script_piped ? "q.zrc" : "p.mag")).string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    if (script_piped) dir.Write("p.mag", mag);
    test::RunResult r;
    {
      const std::vector<std::uint8_t> once =
          script_piped ? std::vector<std::uint8_t>(script.begin(), script.end()) : mag;
      OnceWriter writer(fifo, once);
      test::RunOptions options;
      options.cwd = dir.path();
      options.env = {"SOURCE_DATE_EPOCH=7"};
      options.kill_signal = SIGKILL;
      options.kill_after_us = 1'000'000;  // far longer than a run takes
      r = test::Run(c.program, c.args, options);
    }
    EXPECT_EQ(r.signal, 0) << "the run waited on a second open";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
  }
}

}  // namespace
}  // namespace zrk

#endif
