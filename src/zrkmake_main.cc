// zrkmake: compiles one script into a resource file.
#include <cstdlib>
#include <ctime>

#include "base/console.h"
#include "base/file_system.h"
#include "base/messages.h"
#include "pipeline/driver.h"
#include "platform/program_args.h"
#include "platform/real_file_system.h"
#include "platform/std_console.h"

int main(int argc, char** argv) {
  zrk::DriverInput input;
  input.args = zrk::ProgramArguments(argc, argv);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) input.source_date_epoch = epoch;
  input.now = std::time(nullptr);
  zrk::RealFileSystem fs("zrkmake");
  zrk::StdConsole console;
  int status = zrk::RunZrkmake(input, fs, console);
  // Messages that never reached their reader make the run a failure.
  if (!console.Finish()) {
    console.Err(zrk::msg::CantWriteStdout());
    return 255;
  }
  return status;
}
