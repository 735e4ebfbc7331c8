// zrkmake: compiles one script into a resource file.
#include <clocale>
#include <cstdlib>
#include <ctime>

#include "base/console.h"
#include "pipeline/driver.h"
#include "base/file_system.h"
#include "platform/real_file_system.h"
#include "platform/std_console.h"

int main(int argc, char** argv) {
  // The user's character set decides how a terminal shows the CP932 messages.
  std::setlocale(LC_CTYPE, "");
  zrk::DriverInput input;
  for (int i = 1; i < argc; ++i) input.args.emplace_back(argv[i]);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) input.source_date_epoch = epoch;
  input.now = std::time(nullptr);
  zrk::RealFileSystem fs;
  zrk::StdConsole console;
  return zrk::RunZrkmake(input, fs, console);
}
