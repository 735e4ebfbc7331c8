// The console edge: standard output and the error stream, receiving bytes as they are.
#pragma once

#include <string>
#include <string_view>

namespace zrk {

// Where the compiler's messages go. The core never prints any other way.
class Console {
 public:
  virtual ~Console() = default;
  // Writes bytes to standard output.
  virtual void Out(std::string_view bytes) = 0;
  // Writes bytes to the error stream.
  virtual void Err(std::string_view bytes) = 0;
};

// Collects everything in memory, for tests and in-process runs.
class BufferConsole final : public Console {
 public:
  void Out(std::string_view bytes) override { out.append(bytes); }
  void Err(std::string_view bytes) override { err.append(bytes); }
  std::string out;
  std::string err;
};

}  // namespace zrk
