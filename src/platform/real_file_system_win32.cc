// Reading the operating system's files on Windows. Names are CP932 bytes, opened through
// their UTF-16 form; files are read as raw bytes with ReadFile (no text mode anywhere).
#include <windows.h>

#include "platform/real_file_system.h"
#include "platform/windows_names.h"

namespace zrk {

namespace {

class Win32InputFile final : public InputFile {
 public:
  explicit Win32InputFile(HANDLE handle) : handle_(handle) {}
  ~Win32InputFile() override { ::CloseHandle(handle_); }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      const std::uint64_t at = offset + done;
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      DWORD got = 0;
      if (!::ReadFile(handle_, dst + done, want, &got, &where) || got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<InputFile> RealFileSystem::OpenRead(const std::string& name) {
  std::optional<std::wstring> wide = win::Cp932ToWide(name);
  if (!wide || wide->empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // A device name would open the device (and wait on it): it is no file to read.
  if (win::IsReservedDeviceName(*wide)) {
    ::SetLastError(win::kErrorDeviceName);
    return nullptr;
  }
  HANDLE handle = ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    ::SetLastError(win::kErrorDeviceName);
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(handle);
}

}  // namespace zrk
