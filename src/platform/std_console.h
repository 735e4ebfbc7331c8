// The process's own console streams. Each system has its own source for it.
#pragma once

#include <string>
#include <string_view>

#include "base/console.h"

namespace zrk {

// The process's own stdout and stderr. A write to standard output that fails (a full disk,
// /dev/full, a reader that has gone away) is remembered, so that the program can end with
// a failure instead of a success; creating the console makes a closed pipe such a failed
// write rather than a fatal signal. `text` says how the bytes are encoded, for systems
// whose console takes characters rather than bytes; redirected streams get the bytes as
// they are.
class StdConsole final : public Console {
 public:
  enum class Text { kCp932, kUtf8 };
  explicit StdConsole(Text text = Text::kCp932);
  void Out(std::string_view bytes) override;
  void Err(std::string_view bytes) override;
  // Flushes standard output; false when any of its bytes could not be written.
  bool Finish();
  // Why standard output failed, in the system's words; empty while it has not.
  std::string OutError() const;

 private:
  [[maybe_unused]] Text text_;
  unsigned long out_error_ = 0;  // the system's error code of the first failed write
};

}  // namespace zrk
