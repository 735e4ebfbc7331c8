// Fuzz target: zrktool diff on two resource files cut from the input at the part separator.
// Files that differ must give at least one difference line, equal files none.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_resource_input.h"
#include "fuzz_support.h"
#include "zrktool/commands/diff_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t at = input.find(zrk::fuzz::kPartSeparator);
  const std::string_view first = input.substr(0, at);
  const std::string_view second =
      at == std::string_view::npos ? input : input.substr(at + zrk::fuzz::kPartSeparator.size());
  const zrk::tool::ResourceReport a = zrk::tool::InspectResource(zrk::fuzz::AsResourceFile(first));
  const zrk::tool::ResourceReport b = zrk::tool::InspectResource(zrk::fuzz::AsResourceFile(second));
  const zrk::tool::ResourceDifferences d = zrk::tool::DiffResources(a, b);
  Require(d.equal == (a.bytes == b.bytes), "equal exactly when the bytes are");
  Require(d.equal == (d.fields.empty() && d.blocks.empty() && d.other.empty()), "every difference is listed");
  Require(!zrk::tool::DiffText("a", "b", d).empty() && !zrk::tool::DiffJson("a", "b", d).empty(), "output");
  return 0;
}
