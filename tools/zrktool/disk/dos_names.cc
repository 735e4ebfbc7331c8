// DOS name rules: at most eight bytes, a dot and three; the characters of the DOS command
// line (no blanks, none of "*+,./:;<=>?[\]| and no control bytes); CP932 double-byte
// characters whole, their trail bytes 0x40..0xFC taken as part of the character (0x5C among
// them is no folder separator); no device name.
#include "zrktool/disk/dos_names.h"

#include <algorithm>

#include "zrktool/text/cp932_encoder.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool::disk {

namespace {

bool IsLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";
constexpr std::string_view kDevices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",
                                         "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};

std::uint8_t Upper(std::uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - 32) : b; }

// Copies one part (the name or the extension) into `out`, upper-cased, or says why not.
bool PutPart(std::string_view part, std::size_t room, std::uint8_t* out, std::string& why) {
  std::size_t i = 0;
  while (i < part.size()) {
    const auto b = static_cast<std::uint8_t>(part[i]);
    if (IsLead(b)) {
      if (i + 1 >= part.size() || !IsTrail(static_cast<std::uint8_t>(part[i + 1]))) {
        why = msg::DiskNameBadByte(b);
        return false;
      }
      i += 2;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      why = msg::DiskNameControl(b);
      return false;
    }
    if (b == ' ') {
      why = msg::kDiskNameBlank;
      return false;
    }
    if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
      why = msg::DiskNameBadByte(b);
      return false;
    }
    if (kForbidden.find(static_cast<char>(b)) != std::string_view::npos) {
      why = msg::DiskNameForbidden(static_cast<char>(b));
      return false;
    }
    ++i;
  }
  if (part.size() > room) {
    why = msg::DiskNameTooLong(room, part.size());
    return false;
  }
  for (i = 0; i < part.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(part[i]);
    out[i] = Upper(b);
    if (IsLead(b)) {
      out[i + 1] = static_cast<std::uint8_t>(part[i + 1]);
      ++i;
    }
  }
  return true;
}

}  // namespace

std::optional<ShortName> ToShortName(std::string_view name, std::string& why) {
  std::string missing;
  const std::optional<std::string> cp932 = Utf8ToCp932(name, &missing);
  if (!cp932) {
    why = msg::DiskNameNotCp932(missing);
    return std::nullopt;
  }
  const std::string_view text = *cp932;
  if (text.empty()) {
    why = msg::kDiskNameEmpty;
    return std::nullopt;
  }
  // The dot that parts the extension is a byte '.' outside a double-byte character; CP932
  // trail bytes include no '.', so any '.' byte is one.
  const std::size_t dot = text.find('.');
  if (dot == 0) {
    why = msg::kDiskNameLeadingDot;
    return std::nullopt;
  }
  if (dot != std::string_view::npos && text.find('.', dot + 1) != std::string_view::npos) {
    why = msg::kDiskNameTwoDots;
    return std::nullopt;
  }
  if (dot + 1 == text.size()) {
    why = msg::kDiskNameTrailingDot;
    return std::nullopt;
  }
  const std::string_view base = text.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  ShortName field;
  field.fill(' ');
  if (!PutPart(base, 8, field.data(), why) || !PutPart(ext, 3, field.data() + 8, why)) return std::nullopt;
  std::string upper_base;
  for (std::size_t i = 0; i < base.size(); ++i) upper_base += static_cast<char>(field[i]);
  for (std::string_view device : kDevices) {
    if (upper_base == device) {
      why = msg::DiskNameDevice(device);
      return std::nullopt;
    }
  }
  // 0xE5 marks a deleted entry: DOS stores a name that begins with that lead byte as 0x05.
  if (field[0] == 0xE5) field[0] = 0x05;
  return field;
}

std::string ShortNameText(std::span<const std::uint8_t, 11> field) {
  std::string base(field.begin(), field.begin() + 8);
  std::string ext(field.begin() + 8, field.end());
  if (!base.empty() && static_cast<std::uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(0xE5);
  // Blanks pad both parts; no trail byte is a blank.
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

bool SameShortName(std::span<const std::uint8_t, 11> a, std::span<const std::uint8_t, 11> b) {
  const auto fold = [](std::span<const std::uint8_t, 11> f) {
    ShortName out;
    bool trail = false;
    for (std::size_t i = 0; i < 11; ++i) {
      if (i == 8) trail = false;
      out[i] = trail ? f[i] : Upper(f[i]);
      // A first byte 0x05 stands for the lead byte 0xE5.
      const std::uint8_t real = i == 0 && f[0] == 0x05 ? std::uint8_t{0xE5} : f[i];
      trail = !trail && IsLead(real);
    }
    if (out[0] == 0xE5) out[0] = 0x05;
    return out;
  };
  return fold(a) == fold(b);
}

}  // namespace zrk::tool::disk
