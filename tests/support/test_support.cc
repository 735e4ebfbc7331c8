// Test helpers: hex and the files of temporary folders. Making the folders and running
// programs differ between systems (test_support_posix.cc, test_support_win32.cc).
#include "support/test_support.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zrk::test {

std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s;
  // The separator goes in front of each byte but the first, so there is no trailing blank: A8 0F
  // gives "A8 0F", high half first, and an empty span gives "".
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) s += ' ';
    s += kDigits[bytes[i] >> 4];
    s += kDigits[bytes[i] & 15];
  }
  return s;
}

// Each word goes through std::stoul in base 16, which throws when the word does not begin with a
// number; the cast keeps the low eight bits, so "1A8" becomes A8.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  std::istringstream in(hex);
  std::string word;
  while (in >> word) out.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
  return out;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::filesystem::path TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::filesystem::path p = path_ / NamePath(name);
  // The name may contain subfolders: an output stream does not create them, so they must exist
  // before it opens.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p;
}

std::filesystem::path TempDir::Write(const std::string& name, const std::string& text) const {
  return Write(name, Bytes(text));
}

std::vector<std::uint8_t> TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ / NamePath(name), std::ios::binary);
  // A file that did not open yields an iterator already at its end, hence the same empty vector as
  // an empty file.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(PathName(entry.path().filename()));
  // directory_iterator gives entries in no specified order, and sorting makes lists comparable. It
  // does not descend, so a file written as "a/b" is listed as "a".
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::Remove(const std::string& name) const {
  std::error_code ec;
  std::filesystem::remove(path_ / NamePath(name), ec);
}

RunResult RunWith(const std::vector<std::string>& prefix, const std::string& program,
                  const std::vector<std::string>& args, const RunOptions& options) {
  // This return must come first: the lines below need a first element in the prefix.
  if (prefix.empty()) return Run(program, args, options);
  // Prefix {"w", "-x"} with program "p" and args {"a"} runs "w" with "-x", "p", "a".
  std::vector<std::string> all(prefix.begin() + 1, prefix.end());
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  return Run(prefix[0], all, options);
}

namespace {

const NeededProgram kNeededPrograms[] = {
    {"/usr/bin/mcopy", "mtools"},  {"/usr/bin/mdir", "mtools"},       {"/usr/sbin/mkfs.fat", "dosfstools"},
    {"/usr/bin/mandoc", "mandoc"}, {"/usr/bin/man", "man-db"},        {"/usr/bin/strace", "strace"},
    {"/usr/bin/make", "make"},     {"/usr/bin/ninja", "ninja-build"},
};

}  // namespace

std::span<const NeededProgram> NeededPrograms() { return kNeededPrograms; }

std::string MissingPrograms(std::initializer_list<const char*> paths) {
  std::string missing;
  for (const char* path : paths) {
    // The std::string makes this compare characters, not pointers.
    const auto known = std::find_if(std::begin(kNeededPrograms), std::end(kNeededPrograms),
                                    [&](const NeededProgram& p) { return std::string(p.path) == path; });
    const std::string package =
        known == std::end(kNeededPrograms) ? "none listed in NeededPrograms" : known->package;
    // With an error code exists() does not throw; a path it cannot examine counts as missing.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) continue;
    missing += (missing.empty() ? "" : "; ") + std::string(path) + " is not installed (Debian package " +
               package + ")";
  }
  return missing;
}

}  // namespace zrk::test
