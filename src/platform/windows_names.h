// File names on Windows: zrkmake works on CP932 bytes and zrktool on UTF-8, the system on
// UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/name_text.h"

namespace zrk::win {

// The CP932 bytes `name` as UTF-16; nothing when they are not valid CP932.
std::optional<std::wstring> Cp932ToWide(std::string_view name);

// The bytes `text`, encoded in `code_page` (932, or CP_UTF8), as UTF-16 for display: a byte
// that begins no character becomes the system's replacement character.
std::wstring ToWideForDisplay(unsigned code_page, std::string_view text);

// The file name `name` (CP932 or UTF-8 bytes, as `text` says) as the system's UTF-16 name
// of a file: nothing, with the reason as the thread's last error, when it is not valid in
// that encoding, empty, or a device name (which would open the device, and wait on it,
// rather than a file). A CP932 name holding '?' that begins as a remembered argument (see
// ArgumentToCp932) takes that argument's UTF-16 form for its start.
std::optional<std::wstring> FileName(std::string_view name, NameText text = NameText::kCp932);

// The UTF-16 text `text` as CP932 bytes. A character that CP932 cannot hold becomes '?',
// which no file name may contain, so such a name can never open a file it does not mean.
std::string WideToCp932(std::wstring_view text);

// The command-line argument `wide` as CP932 bytes, as WideToCp932 gives them. When a
// character became '?', the argument is remembered with its UTF-16 form, so that FileName
// opens the file the argument names, and the files named by keeping the argument's start up
// to its last '?' and changing only what follows (the output beside the script).
std::string ArgumentToCp932(std::wstring_view wide);

// Forgets every argument that ArgumentToCp932 remembered.
void ForgetArguments();

// UTF-8 and UTF-16, both ways, for any name the system can hold: an unpaired surrogate (which
// a Windows name may contain) is written as the three bytes of its code point, and read back.
// Utf8ToWide gives nothing for other ill-formed bytes and for a NUL byte.
std::string WideToUtf8(std::wstring_view text);
std::optional<std::wstring> Utf8ToWide(std::string_view text);

// True when the last component of `name` is a device of the system rather than a file:
// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9 (also with the digits ¹ ² ³) and the console's
// CONIN$ and CONOUT$, in any case, with or without an extension or a colon and what follows
// it ("NUL:", "COM1:"), with trailing blanks or dots, and after a drive prefix ("D:NUL").
bool IsReservedDeviceName(std::wstring_view name);

// A text for the error code `code` (GetLastError), as UTF-8: the common faults in the
// words of POSIX systems' C library (so that both editions say the same), the others in
// the system's words without the final full stop; this edge's own codes get their text.
std::string SystemMessage(unsigned long code);

// The application error code for a name that is a device rather than a file.
inline constexpr unsigned long kErrorDeviceName = 0x20000001;  // bit 29: not the system's
// The application error code for an output name that is a folder.
inline constexpr unsigned long kErrorFolder = 0x20000002;
// The application error code for a file that another program holds open, so that it could
// not be replaced even after some waiting.
inline constexpr unsigned long kErrorInUse = 0x20000003;

// The folder part of `name` with its trailing separator ('\\' or '/'), or its drive prefix
// ("D:" of "D:sub.zrc"); empty for a bare name.
std::wstring FolderOf(std::wstring_view name);

}  // namespace zrk::win
