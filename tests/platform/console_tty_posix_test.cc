// zrkmake's console text on a terminal and elsewhere: UTF-8 on a terminal whose locale's
// character set is UTF-8, the exact CP932 bytes on other terminals and in pipes, and
// ZRK_CONSOLE=cp932 / utf-8 deciding instead. The terminal is a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/messages.h"
#include "support/test_support.h"

namespace zrk {
namespace {

struct TtyResult {
  int status = -1;
  std::string out;  // what the terminal received
};

// Runs `program` in `cwd` with its standard output and error stream on a new
// pseudo-terminal, with exactly the environment `env`.
TtyResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, const std::filesystem::path& cwd) {
  termios raw{};
  ::cfmakeraw(&raw);  // no "\n" to "\r\n" translation, no echo
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, &raw, nullptr);
  if (pid < 0) return {};
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  TtyResult result;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;  // a hung child shows up as missing output
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  ::close(master);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

// A script whose first line is a syntax error, so that the run prints a Japanese message.
class ConsoleText : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("bad.zrc", std::string("Nonsense=1\n")); }

  TtyResult OnTerminal(const std::vector<std::string>& env) {
    return RunOnTerminal(ZRKMAKE_PATH, {"bad.zrc"}, env, dir_.path());
  }
  test::RunResult InPipe(const std::vector<std::string>& env) {
    test::RunOptions options;
    options.cwd = dir_.path();
    options.env = env;
    options.unset_env = {"ZRK_CONSOLE", "LANG", "LANGUAGE", "LC_CTYPE"};
    return test::Run(ZRKMAKE_PATH, {"bad.zrc"}, options);
  }

  test::TempDir dir_;
  const std::string cp932_ = msg::Banner() + msg::SyntaxError("bad.zrc", 1);
  // What a reader sees: the message texts as written in the source, in UTF-8.
  const std::string utf8_ =
      msg::Banner() +
      "Error bad.zrc 1 : \xE6\xA7\x8B\xE6\x96\x87\xE3\x81\x8C\xE7\x95\xB0\xE5\xB8\xB8\xE3\x81\xA7"
      "\xE3\x81\x99\n";  // 構文が異常です
};

TEST_F(ConsoleText, TerminalsShowUtf8OnlyForAUtf8LocaleOrWhenAsked) {
  ASSERT_NE(cp932_, utf8_);
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool utf8;
  };
  const Case cases[] = {
      {"UTF-8 locale", {"LC_ALL=C.UTF-8"}, true},
      {"UTF-8 locale from LANG", {"LANG=C.UTF-8"}, true},
      {"C locale", {"LC_ALL=C"}, false},
      {"no locale at all", {}, false},
      {"cp932 asked for on a UTF-8 terminal", {"LC_ALL=C.UTF-8", "ZRK_CONSOLE=cp932"}, false},
      {"CP932 asked for in capitals", {"LC_ALL=C.UTF-8", "ZRK_CONSOLE=CP932"}, false},
      {"utf-8 asked for in the C locale", {"LC_ALL=C", "ZRK_CONSOLE=utf-8"}, true},
      {"the names are not case-sensitive", {"LC_ALL=C", "ZRK_CONSOLE=UTF8"}, true},
      {"an unknown choice leaves it to the locale", {"LC_ALL=C.UTF-8", "ZRK_CONSOLE=latin1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TtyResult r = OnTerminal(c.env);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(test::Hex(test::Bytes(r.out)), test::Hex(test::Bytes(c.utf8 ? utf8_ : cp932_)));
  }
}

TEST_F(ConsoleText, PipesGetTheExactBytesUnlessUtf8IsAsked) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool utf8;
  };
  const Case cases[] = {
      {"UTF-8 locale", {"LC_ALL=C.UTF-8"}, false},
      {"cp932 asked for", {"LC_ALL=C.UTF-8", "ZRK_CONSOLE=cp932"}, false},
      {"utf-8 asked for", {"LC_ALL=C", "ZRK_CONSOLE=utf-8"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::RunResult r = InPipe(c.env);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(test::Hex(test::Bytes(r.out)), test::Hex(test::Bytes(c.utf8 ? utf8_ : cp932_)));
  }
}

TEST_F(ConsoleText, ASuccessfulRunOnAUtf8TerminalWritesTheSameResourceFile) {
  // The console conversion touches the messages only: the CP932 Message text in the file
  // stays as the script gives it.
  dir_.Write("ok.zrc", std::string("CharNo=1\nFileName1=a.pck\nChar1Pattern1=FileName1\n"
                                   "Message=\x83\x70\x83\x8C\n"));
  dir_.Write("a.pck", std::vector<std::uint8_t>{8, 0, 1, 0, 0xFF, 0x00, 0xFF});
  const TtyResult r =
      RunOnTerminal(ZRKMAKE_PATH, {"ok.zrc"}, {"LC_ALL=C.UTF-8", "SOURCE_DATE_EPOCH=0"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, msg::Banner() + msg::Compleate());
  const std::vector<std::uint8_t> file = dir_.Read("ok.zrk");
  ASSERT_GE(file.size(), 18u);
  EXPECT_EQ(test::Hex({file.data() + 14, 4}), "83 70 83 8C");
}

TEST_F(ConsoleText, NamesOnAUtf8TerminalAreReadAsCp932WithTheirControlsWrittenOut) {
  struct Case {
    const char* name;
    std::string file;  // the missing image the script names, as its bytes
    std::string shown;
  };
  const Case cases[] = {
      {"kanji and kana", "\x8B\x9B\x82\xB3\x82\xA9\x82\xC8\x89\xE6\x91\x9C.pck",
       "\xE9\xAD\x9A\xE3\x81\x95\xE3\x81\x8B\xE3\x81\xAA\xE7\x94\xBB\xE5\x83\x8F.pck"},  // 魚さかな画像
      {"half-width katakana", "\xC3\xBD\xC4.pck", "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84.pck"},  // ﾃｽﾄ
      {"an escape sequence", "\x1B[2J.pck", "\\x1B[2J.pck"},
      {"a UTF-8 name", "\xE9\xAD\x9A.pck", "\xE9\xAD\x9A.pck"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("names.zrc", "CharNo=1\nFileName1=" + c.file + "\nChar1Pattern1=FileName1\n");
    const TtyResult r = RunOnTerminal(ZRKMAKE_PATH, {"names.zrc"}, {"LC_ALL=C.UTF-8"}, dir_.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(test::Hex(test::Bytes(r.out)), test::Hex(test::Bytes(msg::Banner() + "Error : Can't open [" + c.shown + "]\n")));
    // Elsewhere the bytes stay as they are.
    const TtyResult plain = RunOnTerminal(ZRKMAKE_PATH, {"names.zrc"}, {"LC_ALL=C"}, dir_.path());
    EXPECT_EQ(test::Hex(test::Bytes(plain.out)), test::Hex(test::Bytes(msg::Banner() + msg::ErrorCantOpen(c.file))));
  }
}

#if defined(ZRKTOOL_PATH)
// zrktool's UTF-8 text (its Japanese here) on a terminal that shows CP932 becomes CP932;
// a pipe, which may carry a picture, gets the bytes as they are.
TEST_F(ConsoleText, ZrktoolsTextBecomesCp932OnlyOnACp932Terminal) {
  // "'nope' というコマンドはありません" and its CP932 bytes.
  const std::string utf8 = "'nope' \xE3\x81\xA8\xE3\x81\x84\xE3\x81\x86";
  const std::string cp932 = "'nope' \x82\xC6\x82\xA2\x82\xA4";
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string want;
  };
  const Case cases[] = {
      {"UTF-8 terminal", {"LC_ALL=C.UTF-8"}, utf8},
      {"cp932 asked for", {"LC_ALL=C.UTF-8", "ZRK_CONSOLE=cp932"}, cp932},
      {"utf-8 asked for", {"LC_ALL=C", "ZRK_CONSOLE=utf-8"}, utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TtyResult r = RunOnTerminal(ZRKTOOL_PATH, {"--lang", "ja", "nope"}, c.env, dir_.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(c.want), std::string::npos) << test::Hex(test::Bytes(r.out));
  }
  test::RunOptions options;
  options.cwd = dir_.path();
  options.env = {"ZRK_CONSOLE=cp932"};
  const test::RunResult piped = test::Run(ZRKTOOL_PATH, {"--lang", "ja", "nope"}, options);
  EXPECT_NE(piped.err.find(utf8), std::string::npos);
}
#endif

}  // namespace
}  // namespace zrk
