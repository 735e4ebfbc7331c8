// The process's own console streams. Each system has its own source for it.
#pragma once

#include <string>
#include <string_view>

#include "base/console.h"

namespace zrk {

// The process's own stdout and stderr. A write to standard output that fails (a full disk,
// /dev/full, a reader that has gone away) is remembered, so that the program can end with
// a failure instead of a success; creating the console makes a closed pipe such a failed
// write rather than a fatal signal.
class StdConsole final : public Console {
 public:
  StdConsole();
  void Out(std::string_view bytes) override;
  void Err(std::string_view bytes) override;
  // Flushes standard output; false when any of its bytes could not be written.
  bool Finish();
  // Why standard output failed, in the system's words; empty while it has not.
  std::string OutError() const;

 private:
  int out_error_ = 0;
};

}  // namespace zrk
