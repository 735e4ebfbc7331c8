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

// A byte that starts a double-byte CP932 character, and one that can end it.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsCp932Trail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Where the last path component starts and where its first '.' is (npos for none). The name
// is scanned as CP932, so that the second byte of a double-byte character (0x5C ends many,
// as in the katakana so) is never taken for a separator.
struct NameParts {
  std::size_t base = 0;
  std::size_t dot = std::string_view::npos;
};

NameParts ScanName(std::string_view name) {
  NameParts parts;
  for (std::size_t i = 0; i < name.size(); i += Cp932CharLength(name.substr(i))) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '/' || c == '\\') {
      parts.base = i + 1;
      parts.dot = std::string_view::npos;
    } else if (c == '.' && parts.dot == std::string_view::npos) {
      parts.dot = i;
    }
  }
  return parts;
}

std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = ScanName(name).dot;
  return dot == std::string_view::npos ? name.size() : dot;
}

}  // namespace

std::size_t Cp932CharLength(std::string_view s) {
  if (s.empty()) return 0;
  return s.size() > 1 && IsCp932Lead(static_cast<unsigned char>(s[0])) && IsCp932Trail(static_cast<unsigned char>(s[1]))
             ? 2
             : 1;
}

std::string_view BaseName(std::string_view name) { return name.substr(ScanName(name).base); }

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
