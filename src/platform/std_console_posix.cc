// Standard output and error stream for the command-line tools. CP932 text goes out as the
// exact bytes, except to a terminal whose locale's character set is UTF-8: there it is
// shown converted to UTF-8, so that it can be read, names included, with its control
// characters written out (ConsoleTextAsUtf8). UTF-8 text goes out as it is, except to a
// terminal whose locale's character set is Shift-JIS: there it is converted to CP932.
// ZRK_CONSOLE=cp932 or ZRK_CONSOLE=utf-8 (in any case) makes the choice instead (for UTF-8
// text, on a terminal only).
#include "platform/std_console.h"

#include <iconv.h>
#include <langinfo.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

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

// Whether the character set of the user's LC_CTYPE is Shift-JIS (CP932 or a relative).
bool LocaleIsShiftJis() {
  static const bool sjis = [] {
    std::setlocale(LC_CTYPE, "");
    const char* set = ::nl_langinfo(CODESET);
    for (const char* name : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"}) {
      if (::strcasecmp(set, name) == 0) return true;
    }
    return false;
  }();
  return sjis;
}

// The console's own choice: true for utf-8, false for cp932, nothing when it leaves it to
// the stream.
std::optional<bool> ChosenUtf8() {
  if (const char* choice = std::getenv("ZRK_CONSOLE")) {
    if (::strcasecmp(choice, "cp932") == 0) return false;
    if (::strcasecmp(choice, "utf-8") == 0 || ::strcasecmp(choice, "utf8") == 0) return true;
  }
  return std::nullopt;
}

// Whether CP932 text for the stream `fd` is shown as UTF-8.
bool ShowsUtf8(int fd) { return ChosenUtf8().value_or(::isatty(fd) == 1 && LocaleIsUtf8()); }

// Whether UTF-8 text for the stream `fd` is shown as CP932: on a terminal only, since the
// same stream carries pictures (render -o -) to files and pipes.
bool ShowsCp932(int fd) {
  if (::isatty(fd) != 1) return false;
  if (const std::optional<bool> utf8 = ChosenUtf8()) return !*utf8;
  return LocaleIsShiftJis();
}

// UTF-8 text as CP932; a character that CP932 lacks (or a byte that starts none) becomes '?'.
std::string Utf8AsCp932(std::string_view text) {
  static const iconv_t cd = ::iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) return std::string(text);
  std::string out;
  std::string in(text);
  char* in_ptr = in.data();
  std::size_t in_left = in.size();
  char buffer[256];
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  while (in_left > 0) {
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t done = ::iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // Skip the character: its lead byte and the continuation bytes after it.
      out += '?';
      ++in_ptr;
      --in_left;
      while (in_left > 0 && (static_cast<unsigned char>(*in_ptr) & 0xC0) == 0x80) ++in_ptr, --in_left;
    }
  }
  return out;
}

// The bytes as they go to the stream `fd`.
std::string Shown(StdConsole::Text text, int fd, std::string_view bytes) {
  if (text == StdConsole::Text::kCp932 && ShowsUtf8(fd)) {
    static Cp932Decoder decoder;
    return ConsoleTextAsUtf8(bytes, decoder);
  }
  if (text == StdConsole::Text::kUtf8 && ShowsCp932(fd)) return Utf8AsCp932(bytes);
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
