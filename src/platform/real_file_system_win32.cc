// Reading the operating system's files on Windows. Names are CP932 or UTF-8 bytes, opened
// through their UTF-16 form; files are read from start to end as raw bytes with ReadFile (no text
// mode anywhere, so a 0x1A byte or a line end is a byte like any other).
#include <windows.h>

#include <cstdint>

#include "platform/real_file_system.h"
#include "platform/windows_names.h"

namespace zrk {

namespace {

class Win32InputFile final : public InputFile {
 public:
  Win32InputFile(HANDLE handle, bool seekable) : handle_(handle), seekable_(seekable) {}
  ~Win32InputFile() override { ::CloseHandle(handle_); }
  std::optional<std::size_t> Read(std::uint8_t* dst, std::size_t n) override {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    DWORD got = 0;
    if (::ReadFile(handle_, dst, want, &got, nullptr)) return got;
    // The writing end of a pipe has gone: the end of the input.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return std::nullopt;
  }
  bool Skip(std::uint64_t n) override {
    // A file on a disk is positioned in one step; pipes are read through.
    if (!seekable_ || n > static_cast<std::uint64_t>(INT64_MAX)) return InputFile::Skip(n);
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(n);
    return ::SetFilePointerEx(handle_, distance, nullptr, FILE_CURRENT) != 0;
  }

 private:
  HANDLE handle_;
  bool seekable_;
};

}  // namespace

std::unique_ptr<InputFile> RealFileSystem::OpenRead(const std::string& name) {
  std::optional<std::wstring> wide = win::FileName(name, names_);
  if (!wide) return nullptr;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::SetLastError(win::kErrorFolder);
    return nullptr;
  }
  HANDLE handle = ::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    ::CloseHandle(handle);
    ::SetLastError(win::kErrorDeviceName);
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(handle, type == FILE_TYPE_DISK);
}

}  // namespace zrk
