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

TEST(FromCp932, TurnsTheMessageCharactersIntoUtf8AndLeavesUtf8Alone) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"ASCII", "Compleate\n", "Compleate\n"},
      {"a message character", "\x83\x70", "\xE3\x83\x91"},                     // パ
      {"the wave dash of the band message", "\x81\x60", "\xEF\xBD\x9E"},       // ～
      {"full-width letters", "\x82\x68\x82\x66", "\xEF\xBC\xA9\xEF\xBC\xA7"},  // ＩＧ
      {"a UTF-8 name", "[\xE9\xAD\x9A.pck]", "[\xE9\xAD\x9A.pck]"},            // [魚.pck]
      {"a two-byte UTF-8 name", "[\xC3\xA9.mag]", "[\xC3\xA9.mag]"},
      {"a CP932 character outside the table", "\x8B\x9B", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a lone lead byte at the end", "A\x83", "A\xEF\xBF\xBD"},
      {"a cut UTF-8 sequence", "\xE9\xAD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an overlong UTF-8 form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate in UTF-8", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::Hex(test::Bytes(msg::FromCp932(c.in))), test::Hex(test::Bytes(c.want)));
  }
}

TEST(FromCp932, UndoesToCp932ForEveryMessage) {
  // The texts as they read in the source, and the bytes the compiler prints for them.
  const char* const texts[] = {
      "パターン領域が大きすぎます\n",
      "パレットの数が違います\n",
      "ＩＧ型ファイルのヘッダ不良\n全色保存して下さい\n",
      "ＭＡＧ形式ファイルではありません\n",
      "申し訳ありません、現在 ２５６色データはサポートしていません.\n",
      "メモリー不足です。\n",
      "Error : CharNo の設定を忘れています\n",
      "Warning : Time の値が非常に小さい、気を付けましょう\n",
      " DispMinY～DispMaxY間が狭すぎます\n",
      "が他のキャラクターと重なっています\n",
      "の配置場所が見つかりません\n",
      "Pattern1 及び Pattern2 のＸ軸サイズが違います\nパターンを大きいサイズに変更します\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::optional<std::string> bytes = msg::ToCp932(text);
    ASSERT_TRUE(bytes);
    EXPECT_NE(*bytes, text);
    EXPECT_EQ(msg::FromCp932(*bytes), text);
  }
}

}  // namespace
}  // namespace zrk
