// Making folders on Windows: each folder on the way down (after either separator, past a
// drive prefix such as "D:" or "D:\"), then the folder itself.
#include <windows.h>

#include "platform/real_file_system.h"
#include "platform/windows_names.h"

namespace zrk {

namespace {

bool IsFolder(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes `name`; true when it is made or was a folder already.
bool MakeOne(const std::wstring& name) {
  if (::CreateDirectoryW(name.c_str(), nullptr)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS && IsFolder(name)) return true;
  ::SetLastError(error);
  return false;
}

}  // namespace

bool RealFileSystem::MakeFolder(const std::string& name) {
  std::optional<std::wstring> wide = win::FileName(name, names_);
  if (!wide) return false;
  if (IsFolder(*wide)) return true;
  // The first folder that can be made lies after the root: "\", "D:", "D:\".
  std::size_t start = 1;
  if (wide->size() >= 2 && (*wide)[1] == L':')
    start = wide->size() > 2 && ((*wide)[2] == L'\\' || (*wide)[2] == L'/') ? 3 : 2;
  for (std::size_t at = wide->find_first_of(L"\\/", start); at != std::wstring::npos;
       at = wide->find_first_of(L"\\/", at + 1)) {
    if (at == 0 || (*wide)[at - 1] == L'\\' || (*wide)[at - 1] == L'/') continue;
    if (!MakeOne(wide->substr(0, at))) return false;
  }
  if (!MakeOne(*wide)) return false;
  return IsFolder(*wide);
}

bool RealFileSystem::Exists(const std::string& name) {
  // A device name is no file: FileName refuses it.
  const std::optional<std::wstring> wide = win::FileName(name, names_);
  return wide && ::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> RealFileSystem::ListFolder(const std::string& name) {
  std::vector<std::string> names;
  std::optional<std::wstring> wide = win::FileName(name.empty() ? "." : name, names_);
  if (!wide) return names;
  WIN32_FIND_DATAW found;
  const HANDLE find = ::FindFirstFileW((*wide + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring n = found.cFileName;
    if (n == L"." || n == L"..") continue;
    // Spelt as the other names of this file system are.
    names.push_back(names_ == NameText::kUtf8 ? win::WideToUtf8(n) : win::WideToCp932(n));
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  return names;
}

}  // namespace zrk
