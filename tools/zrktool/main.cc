// zrktool: inspects, renders and authors the files of zrkmake.
#include <string>
#include <vector>

#include "driver/console.h"
#include "driver/file_system.h"
#include "zrktool/zrktool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  zrk::RealFileSystem fs;
  zrk::StdConsole console;
  return zrk::tool::RunZrktool(args, fs, console);
}
