// File names on Windows: the core works on CP932 bytes, the system on UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zrk::win {

// The CP932 bytes `name` as UTF-16; nothing when they are not valid CP932.
std::optional<std::wstring> Cp932ToWide(std::string_view name);

// The bytes `text`, encoded in `code_page` (932, or CP_UTF8), as UTF-16 for display: a byte
// that begins no character becomes the system's replacement character.
std::wstring ToWideForDisplay(unsigned code_page, std::string_view text);

// The file name `name` (CP932 bytes) as the system's UTF-16 name of a file: nothing, with
// the reason as the thread's last error, when it is no valid CP932, empty, or a device name
// (which would open the device, and wait on it, rather than a file).
std::optional<std::wstring> FileName(std::string_view name);

// The UTF-16 text `text` as CP932 bytes. A character that CP932 cannot hold becomes '?',
// which no file name may contain, so such a name can never open a file it does not mean.
std::string WideToCp932(std::wstring_view text);

// True when the last component of `name` is a device of the system rather than a file:
// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9 (and the console's CONIN$ and CONOUT$), in any
// case, with or without an extension, and with trailing blanks or dots.
bool IsReservedDeviceName(std::wstring_view name);

// A text for the error code `code` (GetLastError), as UTF-8: the common faults in the
// words of POSIX systems' C library (so that both editions say the same), the others in
// the system's words without the final full stop; this edge's own codes get their text.
std::string SystemMessage(unsigned long code);

// The application error code for a name that is a device rather than a file.
inline constexpr unsigned long kErrorDeviceName = 0x20000001;  // bit 29: not the system's
// The application error code for an output name that is a folder.
inline constexpr unsigned long kErrorFolder = 0x20000002;

// The folder part of `name` with its trailing separator ('\\' or '/'), or its drive prefix
// ("D:" of "D:sub.zrc"); empty for a bare name.
std::wstring FolderOf(std::wstring_view name);

}  // namespace zrk::win
