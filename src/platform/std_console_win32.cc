// Standard output and error stream on Windows. Redirected to a file or a pipe, they receive
// the CP932 bytes unchanged (WriteFile: no text mode, no LF to CR LF). A console gets the
// text as UTF-16 through WriteConsoleW, so that Japanese text is legible whatever the
// console's code page, with control characters written out as on a terminal elsewhere, so
// that no byte of a name can act on the console.
#include <windows.h>

#include <string>

#include "base/console_text.h"
#include "platform/std_console.h"
#include "platform/windows_names.h"

namespace zrk {

namespace {

// Writes `bytes` to the standard stream `which`; the system's error code when that failed,
// 0 when it worked (or there is no such stream, as for a program started without one).
DWORD WriteTo(DWORD which, UINT code_page, std::string_view bytes) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || bytes.empty()) return 0;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::string shown = EscapeControls(win::WideToUtf8(win::ToWideForDisplay(code_page, bytes)), true);
    const std::wstring text = win::Utf8ToWide(shown).value_or(std::wstring());
    DWORD written = 0;
    if (!::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
      return ::GetLastError();
    return 0;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr))
      return ::GetLastError() != 0 ? ::GetLastError() : ERROR_WRITE_FAULT;
    if (put == 0) return ERROR_WRITE_FAULT;
    done += put;
  }
  return 0;
}

UINT CodePage(StdConsole::Text text) { return text == StdConsole::Text::kUtf8 ? CP_UTF8 : 932; }

}  // namespace

// Writes go straight to the system (no buffer), so a closed pipe shows as a failed write
// at once; there is nothing to flush.
StdConsole::StdConsole(Text text) : text_(text) {}

void StdConsole::Out(std::string_view bytes) {
  const DWORD error = WriteTo(STD_OUTPUT_HANDLE, CodePage(text_), bytes);
  if (error != 0 && out_error_ == 0) out_error_ = error;
}

void StdConsole::Err(std::string_view bytes) { WriteTo(STD_ERROR_HANDLE, CodePage(text_), bytes); }

bool StdConsole::Finish() { return out_error_ == 0; }

std::string StdConsole::OutError() const {
  return out_error_ == 0 ? std::string() : win::SystemMessage(out_error_);
}

}  // namespace zrk
