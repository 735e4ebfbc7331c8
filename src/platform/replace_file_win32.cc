// Replacing the operating system's files on Windows: output goes to a temporary file in the
// target's folder; on commit it is flushed to the disk and moved over the target with
// MoveFileExW, which replaces in one step (ReplaceFileW would not: it is not atomic, fails
// when the target is missing, and across volumes deletes the target).
//
// Until the commit the temporary file is marked for deletion on close, so that however the
// process ends (Ctrl+C, a crash, TerminateProcess) the system removes it; the mark is taken
// back just before the file is closed and moved.
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/real_file_system.h"
#include "platform/windows_names.h"

namespace zrk {

namespace {

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::wstring temp, std::wstring target)
      : handle_(handle), temp_(std::move(temp)), target_(std::move(target)) {}
  ~Win32OutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    if (!committed_) ::DeleteFileW(temp_.c_str());
  }
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (failed_) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD put = 0;
      if (!::WriteFile(handle_, bytes.data() + done, want, &put, nullptr) || put == 0) {
        failed_ = true;
        return false;
      }
      done += put;
    }
    return true;
  }
  bool Commit() override {
    if (failed_ || handle_ == INVALID_HANDLE_VALUE) return false;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    FILE_DISPOSITION_INFO keep{};
    keep.DeleteFile = FALSE;
    const bool kept = ::SetFileInformationByHandle(handle, FileDispositionInfo, &keep, sizeof keep) != 0;
    const bool flushed = ::FlushFileBuffers(handle) != 0;
    if (!::CloseHandle(handle) || !flushed || !kept) return false;
    if (!::MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return false;
    committed_ = true;
    return true;
  }

 private:
  HANDLE handle_;
  std::wstring temp_;
  std::wstring target_;
  bool failed_ = false;
  bool committed_ = false;
};

// A name in `folder` that no other run of this or another process uses at the same time.
std::wstring TempName(const std::wstring& folder, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const unsigned long long stamp = ::GetTickCount64();
  return folder + L".zrkmake-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(counter.fetch_add(1)) + L"-" + std::to_wstring((stamp + attempt) & 0xFFFF);
}

}  // namespace

std::unique_ptr<OutputFile> RealFileSystem::CreateReplacing(const std::string& name) {
  std::optional<std::wstring> target = win::Cp932ToWide(name);
  if (!target || target->empty() || win::IsReservedDeviceName(*target)) return nullptr;
  const DWORD attributes = ::GetFileAttributesW(target->c_str());
  // A folder, or a file the user made read-only, would only refuse the move at the end.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    return nullptr;
  const std::wstring folder = win::FolderOf(*target);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::wstring temp = TempName(folder, attempt);
    HANDLE handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      FILE_DISPOSITION_INFO remove{};
      remove.DeleteFile = TRUE;
      if (!::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove)) {
        ::CloseHandle(handle);
        ::DeleteFileW(temp.c_str());
        return nullptr;
      }
      return std::make_unique<Win32OutputFile>(handle, std::move(temp), std::move(*target));
    }
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
  }
  return nullptr;
}

}  // namespace zrk
