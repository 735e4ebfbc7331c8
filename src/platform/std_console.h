// The process's own console streams. Each system has its own source for it.
#pragma once

#include <string_view>

#include "base/console.h"

namespace zrk {

// The process's own stdout and stderr. `text` says how the bytes are encoded, for systems
// whose console takes characters rather than bytes; redirected streams get the bytes as
// they are.
class StdConsole final : public Console {
 public:
  enum class Text { kCp932, kUtf8 };
  explicit StdConsole(Text text = Text::kCp932) : text_(text) {}
  void Out(std::string_view bytes) override;
  void Err(std::string_view bytes) override;

 private:
  [[maybe_unused]] Text text_;
};

}  // namespace zrk
