// Standard output and error stream on Windows. Redirected to a file or a pipe, they receive
// the CP932 bytes unchanged (WriteFile: no text mode, no LF to CR LF). A console gets the
// text as UTF-16 through WriteConsoleW, so that Japanese text is legible whatever the
// console's code page.
#include <windows.h>

#include <string>

#include "platform/std_console.h"
#include "platform/windows_names.h"

namespace zrk {

namespace {

void WriteTo(DWORD which, UINT code_page, std::string_view bytes) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || bytes.empty()) return;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring text = win::ToWideForDisplay(code_page, bytes);
    DWORD written = 0;
    ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD put = 0;
    if (!::WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr) ||
        put == 0)
      return;
    done += put;
  }
}

UINT CodePage(StdConsole::Text text) { return text == StdConsole::Text::kUtf8 ? CP_UTF8 : 932; }

}  // namespace

void StdConsole::Out(std::string_view bytes) { WriteTo(STD_OUTPUT_HANDLE, CodePage(text_), bytes); }

void StdConsole::Err(std::string_view bytes) { WriteTo(STD_ERROR_HANDLE, CodePage(text_), bytes); }

}  // namespace zrk
