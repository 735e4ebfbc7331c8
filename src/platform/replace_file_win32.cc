// Replacing the operating system's files on Windows: output goes to a temporary file in the
// target's folder; on commit it is flushed to the disk and moved over the target with
// MoveFileExW, which replaces in one step (ReplaceFileW would not: it is not atomic, fails
// when the target is missing, and across volumes deletes the target).
//
// Until the commit the temporary file is marked for deletion on close, so that however the
// process ends (Ctrl+C, a crash, TerminateProcess) the system removes it; the mark is taken
// back just before the file is closed and moved. A target that a plain open for writing
// would refuse (read-only, or denied to the user) is refused at once; device names (CON,
// NUL, COM1, ...) are refused too, so that nothing is ever renamed over a device. The new
// file keeps the old one's attributes (hidden, archive, ...), all but read-only.
//
// A symbolic link at the name is followed: the file it leads to is replaced, in its own
// folder, and the link stays. Another program that holds the target open (a viewer, a
// virus scanner, another compile replacing the same file) makes the system refuse the
// move for as long as it does: the move is tried again for about a second before it fails
// with "the file is in use".
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/real_file_system.h"
#include "platform/windows_names.h"

namespace zrk {

namespace {

// Closes `handle` keeping the error code of the failure that came before.
void CloseQuietly(HANDLE handle) {
  const DWORD saved = ::GetLastError();
  ::CloseHandle(handle);
  ::SetLastError(saved);
}

bool MarkForDeletion(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

class Win32OutputFile final : public OutputFile {
 public:
  Win32OutputFile(HANDLE handle, std::wstring temp, std::wstring target, DWORD attributes, bool may_replace)
      : handle_(handle),
        temp_(std::move(temp)),
        target_(std::move(target)),
        attributes_(attributes),
        may_replace_(may_replace) {}
  ~Win32OutputFile() override {
    // Closing a file still marked for deletion removes it.
    if (handle_ != INVALID_HANDLE_VALUE) CloseQuietly(handle_);
    if (unmarked_ && !committed_) ::DeleteFileW(temp_.c_str());
  }
  bool Write(std::span<const std::uint8_t> bytes) override {
    if (failed_ || handle_ == INVALID_HANDLE_VALUE) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD put = 0;
      if (!::WriteFile(handle_, bytes.data() + done, want, &put, nullptr) || put == 0) {
        if (put == 0 && ::GetLastError() == ERROR_SUCCESS) ::SetLastError(ERROR_WRITE_FAULT);
        failed_ = true;
        return false;
      }
      done += put;
    }
    return true;
  }
  bool Commit() override;

 private:
  HANDLE handle_;
  std::wstring temp_;
  std::wstring target_;
  DWORD attributes_;  // the replaced file's attributes to keep, 0 for none
  bool may_replace_;   // false: the commit fails when the name is taken
  bool failed_ = false;
  bool unmarked_ = false;  // no longer deleted on close: removed by name if not committed
  bool committed_ = false;
};

// Runs `step` until it succeeds or fails for a reason other than another program's open
// handle on the file: a sharing violation, or (when `denied_too`) access denied, which is
// what a move over a file held open gives. It waits a little longer before each new try,
// about a second in all; when the file is still held then, the reason is kErrorInUse.
template <typename Step>
bool RetryWhileInUse(bool denied_too, Step step) {
  static constexpr DWORD kWaits[] = {1, 2, 4, 8, 16, 32, 64, 100, 100, 100, 100, 100, 100, 100, 100, 100};
  for (std::size_t attempt = 0;; ++attempt) {
    if (step()) return true;
    const DWORD error = ::GetLastError();
    const bool in_use = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                        (denied_too && error == ERROR_ACCESS_DENIED);
    if (!in_use) return false;
    if (attempt == std::size(kWaits)) {
      ::SetLastError(win::kErrorInUse);
      return false;
    }
    ::Sleep(kWaits[attempt]);
  }
}

bool Win32OutputFile::Commit() {
    if (failed_ || handle_ == INVALID_HANDLE_VALUE) return false;
    failed_ = true;  // until every step below has succeeded
    // The bytes reach the disk before the name changes, so a crash leaves the old file or
    // the new one, never an empty one.
    if (!::FlushFileBuffers(handle_)) return false;
    if (attributes_ != 0) {
      FILE_BASIC_INFO basic{};
      if (::GetFileInformationByHandleEx(handle_, FileBasicInfo, &basic, sizeof basic)) {
        basic.FileAttributes = attributes_;
        ::SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic);
      }
    }
    if (!MarkForDeletion(handle_, false)) return false;
    unmarked_ = true;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    const DWORD flags = (may_replace_ ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
    if (!RetryWhileInUse(true, [&] { return ::MoveFileExW(temp_.c_str(), target_.c_str(), flags) != 0; }))
      return false;
    committed_ = true;
    failed_ = false;
    return true;
}

// A fresh temporary name in `folder`: "." program "-" and six letters.
std::wstring TempName(const std::wstring& folder, const std::string& program) {
  static std::atomic<std::uint64_t> counter{0};
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  std::uint64_t x = static_cast<std::uint64_t>(now.QuadPart) ^
                    (std::uint64_t{::GetCurrentProcessId()} << 40) ^ (++counter * 0x9E3779B97F4A7C15ull);
  static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::wstring name = folder + L"." + std::wstring(program.begin(), program.end()) + L"-";
  for (int i = 0; i < 6; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    name += kLetters[(x >> 33) % 62];
  }
  return name;
}

// Opens the file or folder `wide` (through any links) without reading or writing it.
HANDLE OpenForIdentity(const std::wstring& wide) {
  return ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

HANDLE OpenForIdentity(const std::string& name, NameText names) {
  std::optional<std::wstring> wide = win::FileName(name, names);
  if (!wide) return INVALID_HANDLE_VALUE;
  return OpenForIdentity(*wide);
}

// The full name of the file on a disk that `wide` leads to, through every symbolic link;
// nothing when it cannot be opened or is no such file.
std::optional<std::wstring> FinalName(const std::wstring& wide) {
  HANDLE handle = OpenForIdentity(wide);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::wstring> name;
  if (::GetFileType(handle) == FILE_TYPE_DISK) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int round = 0; round < 2 && !name; ++round) {
      const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (length == 0) break;
      if (length < buffer.size()) {
        name = std::wstring(buffer.data(), length);
      } else {
        buffer.resize(length + 1);
      }
    }
  }
  ::CloseHandle(handle);
  return name;
}

// Starts the temporary file in `target`'s folder that the commit moves in its place.
std::unique_ptr<OutputFile> CreateBeside(std::wstring target, DWORD keep, bool may_replace, const std::string& program) {
  const std::wstring folder = win::FolderOf(target);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::wstring temp = TempName(folder, program);
    HANDLE handle = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return nullptr;
    }
    if (!MarkForDeletion(handle, true)) {
      CloseQuietly(handle);
      const DWORD saved = ::GetLastError();
      ::DeleteFileW(temp.c_str());
      ::SetLastError(saved);
      return nullptr;
    }
    return std::make_unique<Win32OutputFile>(handle, std::move(temp), std::move(target), keep, may_replace);
  }
  return nullptr;
}

}  // namespace

RealFileSystem::RealFileSystem(std::string program) : program_(std::move(program)) {}

std::unique_ptr<OutputFile> RealFileSystem::CreateReplacing(const std::string& name) {
  std::optional<std::wstring> target = win::FileName(name, names_);
  if (!target) return nullptr;
  DWORD keep = 0;
  DWORD attributes = ::GetFileAttributesW(target->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // What is replaced is the file that a link at the name leads to, not the link.
    if (std::optional<std::wstring> final = FinalName(*target)) {
      target = std::move(final);
      attributes = ::GetFileAttributesW(target->c_str());
    }
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      ::SetLastError(win::kErrorFolder);
      return nullptr;
    }
    // The move would replace a file that a plain open for writing would refuse: a
    // read-only file, or one whose access control list denies the user writing.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      ::SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    HANDLE probe = INVALID_HANDLE_VALUE;
    if (!RetryWhileInUse(false, [&] {
          probe = ::CreateFileW(target->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
          return probe != INVALID_HANDLE_VALUE;
        }))
      return nullptr;
    ::CloseHandle(probe);
    keep = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  }
  return CreateBeside(std::move(*target), keep, true, program_);
}

std::unique_ptr<OutputFile> RealFileSystem::CreateNoFollow(const std::string& name, bool replace) {
  std::optional<std::wstring> target = win::FileName(name, names_);
  if (!target) return nullptr;
  const DWORD attributes = ::GetFileAttributesW(target->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD why = ::GetLastError();
    if (why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND) return nullptr;
    return CreateBeside(std::move(*target), 0, false, program_);
  }
  if (!replace) {
    ::SetLastError(ERROR_FILE_EXISTS);
    return nullptr;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::SetLastError(win::kErrorFolder);
    return nullptr;
  }
  // A link (a reparse point) is replaced itself; only a file of its own keeps its attributes.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const DWORD keep = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                         ? 0
                         : attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  return CreateBeside(std::move(*target), keep, true, program_);
}

bool RealFileSystem::SameFile(const std::string& a, const std::string& b) {
  HANDLE ha = OpenForIdentity(a, names_);
  if (ha == INVALID_HANDLE_VALUE) return false;
  HANDLE hb = OpenForIdentity(b, names_);
  if (hb == INVALID_HANDLE_VALUE) {
    ::CloseHandle(ha);
    return false;
  }
  BY_HANDLE_FILE_INFORMATION ia{};
  BY_HANDLE_FILE_INFORMATION ib{};
  const bool same = ::GetFileInformationByHandle(ha, &ia) && ::GetFileInformationByHandle(hb, &ib) &&
                    ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                    ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  ::CloseHandle(ha);
  ::CloseHandle(hb);
  return same;
}

std::string RealFileSystem::LastError() const {
  const DWORD code = ::GetLastError();
  return code != 0 ? win::SystemMessage(code) : std::string("the system gave no reason");
}

}  // namespace zrk
