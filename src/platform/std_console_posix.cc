// Standard output and error stream for the command-line tools.
#include "platform/std_console.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zrk {

StdConsole::StdConsole(Text text) : text_(text) {
  // A reader that has gone away then shows as a write failing with EPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

void StdConsole::Out(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && out_error_ == 0) {
    out_error_ = errno != 0 ? errno : EIO;
  }
}

void StdConsole::Err(std::string_view bytes) {
  // Keep the two streams in the order the messages were produced.
  if (std::fflush(stdout) != 0 && out_error_ == 0) out_error_ = errno != 0 ? errno : EIO;
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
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
