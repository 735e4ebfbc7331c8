// zrkmake: compiles one script into a resource file.
#include <cstdlib>
#include <ctime>

#include "base/console.h"
#include "pipeline/driver.h"
#include "base/file_system.h"
#include "platform/program_args.h"
#include "platform/real_file_system.h"
#include "platform/std_console.h"

int main(int argc, char** argv) {
  zrk::DriverInput input;
  input.args = zrk::ProgramArguments(argc, argv);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) input.source_date_epoch = epoch;
  input.now = std::time(nullptr);
  zrk::RealFileSystem fs;
  zrk::StdConsole console;
  return zrk::RunZrkmake(input, fs, console);
}
