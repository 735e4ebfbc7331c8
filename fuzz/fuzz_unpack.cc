// Fuzz target: zrktool unpack on any resource file, the in-memory rebuild check included.
// The last input byte picks the image format and the script encoding; the seed search
// tries the first 16 seeds only, so that one input takes milliseconds. The input's first
// bytes also serve as a file name, whose script name is checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_resource_input.h"
#include "fuzz_support.h"
#include "zrktool/commands/unpack_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const zrk::tool::ResourceReport report = zrk::tool::InspectResource(zrk::fuzz::AsResourceFile(input));
  zrk::tool::UnpackOptions options;
  const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
  options.format = static_cast<zrk::tool::ImageFormat>(pick % 3);
  options.utf8 = (pick & 4) != 0;
  options.seeds = 16;
  const zrk::tool::UnpackResult r = zrk::tool::Unpack(report, "f.zrk", options);
  Require(!r.script.bytes.empty(), "a script is always written");
  Require(r.exact == (r.rebuild_refused.empty() && r.differences.equal), "exact only when the rebuild is equal");
  Require(r.images.size() <= 8, "at most one image per pattern");
  for (const zrk::tool::UnpackedFile& image : r.images) Require(!image.bytes.empty(), "no empty image file");
  Require(r.reading_copy.has_value() == options.utf8, "a reading copy exactly with --utf8");
  Require(!r.reading_copy || r.reading_copy->name == "f.utf8.txt", "the reading copy is not named as the script");

  const std::string script = zrk::tool::UnpackScriptName(std::string(input.substr(0, 64)));
  Require(script.size() >= 5 && script.size() <= 31 && script.ends_with(".zrc"), "NAME.zrc within 31 bytes");
  Require(script.find('/') == std::string::npos, "no folder in the script name");
  return 0;
}
