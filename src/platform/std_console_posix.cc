// Standard output and error stream for the command-line tools. CP932 text goes out as the
// exact bytes, except to a terminal whose locale's character set is UTF-8: there it is
// shown converted to UTF-8, so that it can be read, names included, with its control
// characters written out (ConsoleTextAsUtf8). ZRK_CONSOLE=cp932 or ZRK_CONSOLE=utf-8 (in
// any case) makes the choice instead.
#include "platform/std_console.h"

#include <langinfo.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console_text.h"
#include "base/cp932_decoder.h"

namespace zrk {

namespace {

// Whether the character set of the user's LC_CTYPE is UTF-8. The locale is taken only here,
// the first time a terminal asks: reading the system's locale files costs more than many a
// compile, and output that is not a terminal never needs it.
bool LocaleIsUtf8() {
  static const bool utf8 = [] {
    std::setlocale(LC_CTYPE, "");
    return ::strcasecmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

// Whether CP932 text for the stream `fd` is shown as UTF-8.
bool ShowsUtf8(int fd) {
  if (const char* choice = std::getenv("ZRK_CONSOLE")) {
    if (::strcasecmp(choice, "cp932") == 0) return false;
    if (::strcasecmp(choice, "utf-8") == 0 || ::strcasecmp(choice, "utf8") == 0) return true;
  }
  return ::isatty(fd) == 1 && LocaleIsUtf8();
}

// The bytes as they go to the stream `fd`.
std::string Shown(StdConsole::Text text, int fd, std::string_view bytes) {
  if (text == StdConsole::Text::kCp932 && ShowsUtf8(fd)) {
    static Cp932Decoder decoder;
    return ConsoleTextAsUtf8(bytes, decoder);
  }
  return std::string(bytes);
}

}  // namespace

StdConsole::StdConsole(Text text) : text_(text) {
  // A reader that has gone away then shows as a write failing with EPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

void StdConsole::Out(std::string_view bytes) {
  const std::string shown = Shown(text_, STDOUT_FILENO, bytes);
  if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() && out_error_ == 0) {
    out_error_ = errno != 0 ? errno : EIO;
  }
}

void StdConsole::Err(std::string_view bytes) {
  const std::string shown = Shown(text_, STDERR_FILENO, bytes);
  // Keep the two streams in the order the messages were produced.
  if (std::fflush(stdout) != 0 && out_error_ == 0) out_error_ = errno != 0 ? errno : EIO;
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

bool StdConsole::Finish() {
  if (std::fflush(stdout) != 0 && out_error_ == 0) out_error_ = errno != 0 ? errno : EIO;
  if (std::ferror(stdout) && out_error_ == 0) out_error_ = EIO;
  return out_error_ == 0;
}

std::string StdConsole::OutError() const {
  return out_error_ == 0 ? std::string() : std::string(std::strerror(static_cast<int>(out_error_)));
}

}  // namespace zrk
