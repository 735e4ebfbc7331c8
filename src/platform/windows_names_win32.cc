// Name conversions and checks of the Windows file edge.
#include <windows.h>

#include <array>
#include <vector>

#include "base/utf8.h"
#include "platform/windows_names.h"

namespace zrk::win {

namespace {

constexpr UINT kCp932 = 932;

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length in UTF-16 units of the character at `at` of `text`: 2 for a surrogate pair.
std::size_t CharLength(std::wstring_view text, std::size_t at) {
  return IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]) ? 2 : 1;
}

// An argument whose CP932 form lost characters to '?': its bytes, its UTF-16 form, and where
// each character ends in both, as (UTF-16 length, byte length) of the text up to it.
struct Argument {
  std::string bytes;
  std::wstring wide;
  std::vector<std::pair<std::size_t, std::size_t>> ends;
};

std::vector<Argument>& Arguments() {
  static std::vector<Argument> arguments;
  return arguments;
}

// The UTF-16 form of the CP932 `name` whose start was made from a remembered argument, taken
// from the argument that gives the longest start covering every '?' of the name.
std::optional<std::wstring> FromArgument(std::string_view name) {
  const std::size_t last = name.rfind('?');
  if (last == std::string_view::npos) return std::nullopt;
  const Argument* best = nullptr;
  std::pair<std::size_t, std::size_t> best_end{0, 0};
  for (const Argument& argument : Arguments()) {
    for (const auto& end : argument.ends) {
      if (end.second <= last || end.second <= best_end.second) continue;
      if (name.substr(0, end.second) != std::string_view(argument.bytes).substr(0, end.second)) break;
      best = &argument;
      best_end = end;
    }
  }
  if (best == nullptr) return std::nullopt;
  std::optional<std::wstring> rest = Cp932ToWide(name.substr(best_end.second));
  if (!rest) return std::nullopt;
  return best->wide.substr(0, best_end.first) + *rest;
}

}  // namespace

std::optional<std::wstring> Cp932ToWide(std::string_view name) {
  if (name.empty()) return std::wstring();
  const int length = static_cast<int>(name.size());
  int wide = ::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  if (::MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, name.data(), length, out.data(), wide) != wide)
    return std::nullopt;
  // A NUL byte would end the name early for the system: such a name opens nothing.
  if (out.find(L'\0') != std::wstring::npos) return std::nullopt;
  return out;
}

std::optional<std::wstring> FileName(std::string_view name, NameText text) {
  std::optional<std::wstring> wide;
  if (text == NameText::kUtf8) {
    wide = Utf8ToWide(name);
  } else {
    wide = FromArgument(name);
    if (!wide) wide = Cp932ToWide(name);
  }
  if (!wide || wide->empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  if (IsReservedDeviceName(*wide)) {
    ::SetLastError(kErrorDeviceName);
    return std::nullopt;
  }
  return wide;
}

std::wstring ToWideForDisplay(unsigned code_page, std::string_view text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  int wide = ::MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
  if (wide <= 0) return std::wstring(text.begin(), text.end());
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), length, out.data(), wide);
  return out;
}

std::string WideToCp932(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  int bytes =
      ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, text.data(), length, nullptr, 0, "?", nullptr);
  if (bytes <= 0) return std::string(text.size(), '?');
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, text.data(), length, out.data(), bytes, "?", nullptr);
  return out;
}

std::string ArgumentToCp932(std::wstring_view wide) {
  Argument argument;
  argument.wide = std::wstring(wide);
  bool lost = false;
  for (std::size_t at = 0; at < wide.size();) {
    const std::size_t length = CharLength(wide, at);
    const std::string bytes = WideToCp932(wide.substr(at, length));
    lost = lost || (bytes == "?" && wide[at] != L'?');
    argument.bytes += bytes;
    at += length;
    argument.ends.emplace_back(at, argument.bytes.size());
  }
  if (lost) Arguments().push_back(argument);
  return argument.bytes;
}

void ForgetArguments() { Arguments().clear(); }

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharLength(text, at);
    char32_t cp = static_cast<char32_t>(text[at]);
    if (length == 2) cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(text[at + 1]) - 0xDC00);
    AppendUtf8(cp, out);  // an unpaired surrogate as its own three bytes
    at += length;
  }
  return out;
}

std::optional<std::wstring> Utf8ToWide(std::string_view text) {
  std::wstring out;
  for (std::size_t at = 0; at < text.size();) {
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[at + i])); };
    std::size_t length = Utf8SequenceLength(text.substr(at));
    char32_t cp = 0;
    if (length == 0 && text.size() - at >= 3 && b(0) == 0xED && b(1) >= 0xA0 && b(1) <= 0xBF && b(2) >= 0x80 &&
        b(2) <= 0xBF) {
      length = 3;  // a surrogate on its own, as WideToUtf8 writes it
    }
    switch (length) {
      case 1:
        cp = b(0);
        break;
      case 2:
        cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        break;
      case 3:
        cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        break;
      case 4:
        cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
        break;
      default:
        return std::nullopt;
    }
    if (cp == 0) return std::nullopt;  // it would end the name early for the system
    if (cp >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(cp);
    }
    at += length;
  }
  return out;
}

bool IsReservedDeviceName(std::wstring_view name) {
  std::size_t separator = name.find_last_of(L"\\/");
  std::wstring_view last = separator == std::wstring_view::npos ? name : name.substr(separator + 1);
  // A drive prefix ("D:nul") names the drive's current folder.
  if (separator == std::wstring_view::npos && last.size() >= 2 && last[1] == L':' &&
      ((last[0] >= L'A' && last[0] <= L'Z') || (last[0] >= L'a' && last[0] <= L'z')))
    last.remove_prefix(2);
  // The system ignores everything from the first dot or colon ("NUL:", "COM1:x"), and
  // blanks before it.
  last = last.substr(0, last.find_first_of(L".:"));
  while (!last.empty() && last.back() == L' ') last.remove_suffix(1);
  std::wstring upper;
  for (wchar_t c : last) upper += UpperAscii(c);
  static constexpr std::array<std::wstring_view, 6> kPlain = {L"CON", L"PRN",    L"AUX",
                                                              L"NUL", L"CONIN$", L"CONOUT$"};
  for (std::wstring_view device : kPlain) {
    if (upper == device) return true;
  }
  if (upper.size() != 4 || !(upper.starts_with(L"COM") || upper.starts_with(L"LPT"))) return false;
  const wchar_t digit = upper[3];
  return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

std::string SystemMessage(unsigned long code) {
  // The usual faults in the words the C library of POSIX systems uses, so that both
  // editions print the same text; the rest in the system's own words.
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "Device or resource busy";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "Broken pipe";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    case ERROR_INVALID_NAME:
      return "Invalid argument";
    case kErrorFolder:
      return "Is a directory";
    case kErrorDeviceName:
      return "a device name, not a file";
    case kErrorInUse:
      return "the file is in use";
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = length == 0 ? std::wstring() : std::wstring(text, length);
  if (text != nullptr) ::LocalFree(text);
  while (!wide.empty() &&
         (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty()) return "system error " + std::to_string(code);
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                          nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), bytes, nullptr,
                        nullptr);
  return out;
}

std::wstring FolderOf(std::wstring_view name) {
  std::size_t separator = name.find_last_of(L"\\/");
  if (separator != std::wstring_view::npos) return std::wstring(name.substr(0, separator + 1));
  if (name.size() >= 2 && name[1] == L':') return std::wstring(name.substr(0, 2));
  return std::wstring();
}

}  // namespace zrk::win
