// Making folders on POSIX systems.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/real_file_system.h"

namespace zrk {

namespace {

bool IsFolder(const std::string& name) {
  struct stat st {};
  // stat follows symbolic links, so a link that leads to a folder counts as one.
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool RealFileSystem::MakeFolder(const std::string& name) {
  if (name.empty()) return false;
  if (IsFolder(name)) return true;
  // Each folder on the way down, then the folder itself; one that exists already is fine.
  for (std::size_t slash = name.find('/', 1); slash != std::string::npos; slash = name.find('/', slash + 1)) {
    // The search starts at 1, so the root slash of "/a/b" gives no empty part: "/a" is made here,
    // "/a/b" after the loop.
    const std::string part = name.substr(0, slash);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(name.c_str(), 0777) != 0 && errno != EEXIST) return false;
  // EEXIST is also the answer when a plain file holds the name, so success needs this check.
  return IsFolder(name);
}

bool RealFileSystem::Exists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

std::vector<std::string> RealFileSystem::ListFolder(const std::string& name) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(name.empty() ? "." : name.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string n = entry->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(dir);
  return names;
}

}  // namespace zrk
