// Output through the file system's replace-on-commit files, or to standard output.
#include "zrktool/io/tool_files.h"

#include <memory>

#include "zrktool/io/exit_status.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

// Sends a command's finished bytes to a file or to the console and turns each outcome into an exit
// status, printing the error line itself on failure. The single-output writers end in
// WriteStreamedOutput, which refuses an output that is also an input, then lets a producer push
// bytes into a sink, and commits the file last. WriteOutputSet takes its own path: it does not
// compare outputs with inputs, and it starts committing only once every file is written.
std::optional<std::string> OutputIsInput(FileSystem& fs, std::string_view command, const std::string& output,
                                         std::span<const std::string> inputs) {
  if (output == kStandardOutput) return std::nullopt;
  for (const std::string& input : inputs) {
    if (fs.SameFile(input, output)) return msg::OutputIsInput(command, output, input);
  }
  return std::nullopt;
}

int WriteOutputFile(FileSystem& fs, Console& console, std::string_view command, const std::string& output,
                    std::span<const std::string> inputs, std::span<const std::uint8_t> bytes) {
  // The error text can stay empty: this producer fails only when the sink does, and a failed file
  // write is reported before that text would be used.
  return WriteStreamedOutput(
      fs, console, command, output, inputs, [bytes](const OutputSink& sink) { return sink(bytes); }, {});
}

int WritePngOutput(FileSystem& fs, Console& console, std::string_view command, const std::string& output,
                   std::span<const std::string> inputs, const std::vector<std::uint8_t>& png) {
  // Tested first because an empty span is valid output further down and would be committed as a
  // zero-length file.
  if (png.empty()) {
    console.Err(msg::PngEncodeFailed(command, output));
    return kExitBadInput;
  }
  return WriteOutputFile(fs, console, command, output, inputs, png);
}

int WriteStreamedOutput(FileSystem& fs, Console& console, std::string_view command, const std::string& output,
                        std::span<const std::string> inputs, const std::function<bool(const OutputSink&)>& produce,
                        const std::string& encode_failed) {
  if (auto refused = OutputIsInput(fs, command, output, inputs)) {
    console.Err(*refused);
    return kExitBadInput;
  }
  if (output == kStandardOutput) {
    // The program checks at its end that standard output took every byte.
    const OutputSink to_console = [&console](std::span<const std::uint8_t> part) {
      console.Out(std::string_view(reinterpret_cast<const char*>(part.data()), part.size()));
      return true;
    };
    if (produce(to_console)) return kExitOk;
    console.Err(encode_failed);
    return kExitBadInput;
  }
  std::unique_ptr<OutputFile> file = fs.CreateReplacing(output);
  if (file == nullptr) {
    console.Err(msg::CantWrite(command, output, fs.LastError()));
    return kExitBadInput;
  }
  bool write_failed = false;
  const OutputSink to_file = [&file, &write_failed](std::span<const std::uint8_t> part) {
    write_failed = !file->Write(part);
    return !write_failed;
  };
  const bool produced = produce(to_file);
  // Tested before `produced`, since a producer also returns false when the sink refuses bytes;
  // this way the message names the write error, not an encoding failure.
  if (write_failed) {
    console.Err(msg::CantWrite(command, output, fs.LastError()));
    return kExitBadInput;
  }
  if (!produced) {
    console.Err(encode_failed);
    return kExitBadInput;
  }
  if (!file->Commit()) {
    console.Err(msg::CantWrite(command, output, fs.LastError()));
    return kExitBadInput;
  }
  return kExitOk;
}

int WriteOutputSet(FileSystem& fs, Console& console, std::string_view command, std::span<const SetOutput> outputs) {
  // Keeps every file open and uncommitted until the second loop, so returning early drops them all
  // without a commit.
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const SetOutput& output : outputs) {
    std::unique_ptr<OutputFile> file =
        output.no_follow ? fs.CreateNoFollow(output.name, true) : fs.CreateReplacing(output.name);
    if (file == nullptr || !file->Write(output.bytes)) {
      console.Err(msg::CantWrite(command, output.name, fs.LastError()));
      return kExitBadInput;
    }
    files.push_back(std::move(file));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i]->Commit()) continue;
    const std::string reason = fs.LastError();
    // With the first commit failed nothing is in place yet, so the plain error is enough.
    if (i == 0) {
      console.Err(msg::CantWrite(command, outputs[i].name, reason));
      return kExitBadInput;
    }
    std::vector<std::string> written;
    std::vector<std::string> unwritten;
    // The output that failed counts as unwritten: with three outputs and i = 1, `written` gets
    // output 0 and `unwritten` gets 1 and 2.
    for (std::size_t k = 0; k < outputs.size(); ++k) (k < i ? written : unwritten).push_back(outputs[k].name);
    console.Err(msg::PartlyWritten(command, outputs[i].name, reason, written, unwritten));
    return kExitBadInput;
  }
  return kExitOk;
}

}  // namespace zrk::tool
