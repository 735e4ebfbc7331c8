// zrkmake: compiles one script into a resource file.
#include <cstdlib>
#include <ctime>

#include "driver/console.h"
#include "driver/driver.h"
#include "driver/file_system.h"

int main(int argc, char** argv) {
  zrk::DriverInput input;
  // Starts at 1 because argv[0] holds the program's name, not an argument.
  for (int i = 1; i < argc; ++i) input.args.emplace_back(argv[i]);
  // getenv gives null for an unset variable, so the field then keeps its default.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) input.source_date_epoch = epoch;
  input.now = std::time(nullptr);
  zrk::RealFileSystem fs;
  zrk::StdConsole console;
  return zrk::RunZrkmake(input, fs, console);
}
