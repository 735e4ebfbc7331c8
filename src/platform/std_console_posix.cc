// Standard output and error stream for the command-line tools.
#include "platform/std_console.h"

#include <cstdio>

namespace zrk {

void StdConsole::Out(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void StdConsole::Err(std::string_view bytes) {
  // Keep the two streams in the order the messages were produced.
  std::fflush(stdout);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zrk
