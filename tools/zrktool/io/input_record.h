// Every file a command reads, however it was reached (named on the command line, by a
// script, by a script's SetPalet), is an input that no output of the command may replace:
// a file system that passes every call on and keeps the names opened for reading.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace zrk::tool {

class InputRecorder final : public FileSystem {
 public:
  explicit InputRecorder(FileSystem& inner) : inner_(inner) {}

  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    opened_.push_back(name);
    return inner_.OpenRead(name);
  }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override {
    return inner_.CreateReplacing(name);
  }
  std::unique_ptr<OutputFile> CreateNoFollow(const std::string& name, bool replace) override {
    return inner_.CreateNoFollow(name, replace);
  }
  bool SameFile(const std::string& a, const std::string& b) override { return inner_.SameFile(a, b); }
  std::string LastError() const override { return inner_.LastError(); }
  bool MakeFolder(const std::string& name) override { return inner_.MakeFolder(name); }

  // The names opened for reading so far, in order, each as often as it was opened.
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  FileSystem& inner_;
  std::vector<std::string> opened_;
};

}  // namespace zrk::tool
