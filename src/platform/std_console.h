// The process's own console streams. Each system has its own source for it.
#pragma once

#include <string_view>

#include "base/console.h"

namespace zrk {

// The process's own stdout and stderr.
class StdConsole final : public Console {
 public:
  void Out(std::string_view bytes) override;
  void Err(std::string_view bytes) override;
};

}  // namespace zrk
