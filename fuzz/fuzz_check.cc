// Fuzz target: zrktool check over the whole compiler's input (a script and four images cut
// from the input, as the pipeline target has them). Check never writes, never crashes, is
// never clean when the compile fails, and reports what the compile printed first, in its
// order; its texts are UTF-8 without control characters, its diagnostics capped, and each
// line it names is a line it shows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/console_text.h"
#include "fuzz_support.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "zrktool/commands/check_command.h"
#include "zrktool/commands/script_check.h"

namespace {

// Both streams in the order written, as a terminal shows them.
class MergedConsole final : public zrk::Console {
 public:
  void Out(std::string_view bytes) override { all.append(bytes); }
  void Err(std::string_view bytes) override { all.append(bytes); }
  std::string all;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  zrk::MemoryFileSystem fs;
  zrk::fuzz::PutParts(input, fs.files);
  const auto inputs = fs.files;

  const zrk::tool::CheckReport report = zrk::tool::CheckScript("s.zrc", fs, 722);
  Require(fs.files == inputs, "check writes nothing");
  // Every form of the report can be made.
  Require(!zrk::tool::CheckJson("s.zrc", report).empty(), "a JSON document");

  zrk::DriverInput run;
  run.args = {"s.zrc"};
  run.source_date_epoch = "722";
  MergedConsole console;
  const int status = zrk::RunZrkmake(run, fs, console);
  bool errors = false;
  std::string said;
  for (const zrk::tool::Diagnostic& d : report.diagnostics) {
    errors = errors || d.severity == zrk::tool::Severity::kError;
    said += d.zrkmake;
  }
  Require(errors == (status != 0), "check reports an error exactly when the compile fails");
  Require(report.compiles == (status == 0), "check knows whether the compile succeeds");
  std::string printed = console.all.substr(console.all.find('\n') + 1);  // after the banner
  if (status == 0) printed.resize(printed.size() - std::string("Compleate\n").size());
  Require(said.compare(0, printed.size(), printed) == 0, "the compile's messages come first, in its order");
  Require(report.diagnostics.size() <= 200 + 8, "diagnostics are capped");
  for (const zrk::tool::Diagnostic& d : report.diagnostics) {
    for (const std::string* text : {&d.message, &d.fix}) {
      Require(zrk::IsUtf8(*text), "texts are UTF-8");
      Require(zrk::EscapeControls(*text, false) == *text, "texts hold no control character");
    }
    Require(d.line == 0 || report.lines.count(d.line) == 1, "a line named is a line shown");
    Require(d.line > 0 || (d.column == 0 && d.end_column == 0), "the whole script has no column");
  }
  const std::string text = zrk::tool::CheckText("s.zrc", report, true);
  Require(zrk::IsUtf8(text), "the text form is UTF-8");
  Require(zrk::EscapeControls(text, true) == text, "the text form holds no control character but line ends");
  return 0;
}
