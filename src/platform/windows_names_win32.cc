// Name conversions and checks of the Windows file edge.
#include <windows.h>

#include <array>

#include "platform/windows_names.h"

namespace zrk::win {

namespace {

constexpr UINT kCp932 = 932;

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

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

std::optional<std::wstring> FileName(std::string_view name) {
  std::optional<std::wstring> wide = Cp932ToWide(name);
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

bool IsReservedDeviceName(std::wstring_view name) {
  std::size_t separator = name.find_last_of(L"\\/:");
  std::wstring_view last = separator == std::wstring_view::npos ? name : name.substr(separator + 1);
  // The system ignores everything from the first dot, and blanks before it.
  last = last.substr(0, last.find(L'.'));
  while (!last.empty() && last.back() == L' ') last.remove_suffix(1);
  std::wstring upper;
  for (wchar_t c : last) upper += UpperAscii(c);
  static constexpr std::array<std::wstring_view, 6> kPlain = {L"CON", L"PRN",    L"AUX",
                                                              L"NUL", L"CONIN$", L"CONOUT$"};
  for (std::wstring_view device : kPlain) {
    if (upper == device) return true;
  }
  return upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT")) && upper[3] >= L'1' &&
         upper[3] <= L'9';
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
