// Writing the tool's outputs: the whole file goes to a temporary file that replaces the
// target only when every byte was written, so a failure leaves no partial output; "-" is
// standard output. An output that is one of the command's inputs is refused before anything
// is written, whatever name or link leads to it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"

#include "base/file_system.h"

namespace zrk::tool {

// The output name that stands for standard output.
inline constexpr char kStandardOutput[] = "-";

// Takes the next bytes of an output; false when they could not be written.
using OutputSink = std::function<bool(std::span<const std::uint8_t>)>;

// The error line when `output` is the same file as one of `inputs` (by device and inode,
// not by name); nothing otherwise and for standard output.
std::optional<std::string> OutputIsInput(FileSystem& fs, std::string_view command, const std::string& output,
                                         std::span<const std::string> inputs);

// Writes `bytes` as the whole file `output` (standard output for "-") unless it is one of
// `inputs`, and returns the command's exit status; a refusal or a failed write prints its
// error line.
int WriteOutputFile(FileSystem& fs, Console& console, std::string_view command, const std::string& output,
                    std::span<const std::string> inputs, std::span<const std::uint8_t> bytes);

// As WriteOutputFile, for an encoded PNG: an empty `png` (encoding failed) prints its error
// line.
int WritePngOutput(FileSystem& fs, Console& console, std::string_view command, const std::string& output,
                   std::span<const std::string> inputs, const std::vector<std::uint8_t>& png);

// Writes `output` from the bytes that `produce` hands to its sink as it makes them, so that
// the output is never held whole; `produce` returns false when it failed (the sink refusing
// bytes included). A failure prints its error line (`encode_failed` when the producer itself
// failed) and leaves `output` as it was.
int WriteStreamedOutput(FileSystem& fs, Console& console, std::string_view command, const std::string& output,
                        std::span<const std::string> inputs, const std::function<bool(const OutputSink&)>& produce,
                        const std::string& encode_failed);

// One file of a set of outputs.
struct SetOutput {
  std::string name;
  std::vector<std::uint8_t> bytes;
  bool no_follow = false;  // written under the name itself, never through a link planted there
};

// Writes every output in full before the first is put in place, so that a failure to create
// or write any of them leaves every file as it was; only a failure between the commits leaves
// some in place, and the message then lists which were and which were not. Returns the exit
// status. (Inputs are the caller's to refuse.)
int WriteOutputSet(FileSystem& fs, Console& console, std::string_view command, std::span<const SetOutput> outputs);

}  // namespace zrk::tool
