// Output names and image kinds from file names.
#include "base/file_names.h"

namespace zrk {

namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::size_t ExtensionStart(std::string_view name) {
  std::size_t separator = name.find_last_of("/\\");
  std::size_t component = separator == std::string_view::npos ? 0 : separator + 1;
  std::size_t dot = name.find('.', component);
  return dot == std::string_view::npos ? name.size() : dot;
}

}  // namespace

std::string_view NameExtension(std::string_view name) { return name.substr(ExtensionStart(name)); }

std::string OutputName(std::string_view script) {
  std::string out(script.substr(0, ExtensionStart(script)));
  out += ".zrk";
  return out;
}

ImageKind ImageKindOf(std::string_view name) {
  std::string_view ext = NameExtension(name);
  if (EqualsIgnoringAsciiCase(ext, ".i_g")) return ImageKind::kIg;
  if (EqualsIgnoringAsciiCase(ext, ".pck")) return ImageKind::kPck;
  if (EqualsIgnoringAsciiCase(ext, ".mag")) return ImageKind::kMag;
  return ImageKind::kUnknown;
}

}  // namespace zrk
