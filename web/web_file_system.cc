// Path resolution over the in-memory files, and a note of every output that was committed.
#include "web_file_system.h"

#include <algorithm>

namespace zrk::web {

namespace {

// The first byte of a two-byte Shift-JIS (code page 932) character.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// A '\' has the byte value 0x5C, which can also be a trail byte, so callers must step over
// two-byte characters before asking.
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Leaves `component` empty in every case, ready for the next name. Empty components, as from
// "a//b" or a trailing separator, add nothing.
void AddComponent(std::vector<std::string>& parts, std::string& component) {
  if (component == "..") {
    if (!parts.empty()) parts.pop_back();
  } else if (!component.empty() && component != ".") {
    parts.push_back(component);
  }
  component.clear();
}

// Appends to what `parts` already holds, so a ".." in this path can remove folders put there by an
// earlier call.
void SplitInto(std::vector<std::string>& parts, std::string_view path) {
  std::string component;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    // Takes both bytes at once, so the pair 0x83 0x5C stays inside one name instead of splitting
    // at its second byte. A lead byte that ends the path has no partner and is added as a plain
    // byte.
    if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
      component += c;
      component += path[++i];
    } else if (IsSeparator(c)) {
      AddComponent(parts, component);
    } else {
      component += c;
    }
  }
  // The last component has no separator after it to trigger this.
  AddComponent(parts, component);
}

// Hands the output on and notes its name once it is in place.
class NotedOutputFile final : public OutputFile {
 public:
  // `written` is kept by reference, so the list must outlive this object.
  NotedOutputFile(std::unique_ptr<OutputFile> inner, std::string path, std::vector<std::string>& written)
      : inner_(std::move(inner)), path_(std::move(path)), written_(written) {}
  bool Write(std::span<const std::uint8_t> bytes) override { return inner_->Write(bytes); }
  bool Commit() override {
    if (!inner_->Commit()) return false;
    // A path committed again keeps its first place in the list.
    if (std::find(written_.begin(), written_.end(), path_) == written_.end()) written_.push_back(path_);
    return true;
  }

 private:
  std::unique_ptr<OutputFile> inner_;
  std::string path_;
  std::vector<std::string>& written_;
};

}  // namespace

std::string ResolvePath(std::string_view cwd, std::string_view name) {
  std::vector<std::string> parts;
  // A name that starts with a separator ignores `cwd`. Otherwise cwd "a/b" with name "../c" gives
  // a, b, then drops b and yields "a/c".
  if (name.empty() || !IsSeparator(name[0])) SplitInto(parts, cwd);
  SplitInto(parts, name);
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

WebFileSystem::WebFileSystem(std::string_view cwd) : cwd_(ResolvePath("", cwd)) {}

std::unique_ptr<InputFile> WebFileSystem::OpenRead(const std::string& name) {
  return memory_.OpenRead(ResolvePath(cwd_, name));
}

std::unique_ptr<OutputFile> WebFileSystem::CreateReplacing(const std::string& name) {
  std::string path = ResolvePath(cwd_, name);
  // The top folder, or a folder that holds files, cannot become a file, and a file holds
  // no files.
  if (path.empty() || HoldsFiles(path) || InsideAFile(path)) return nullptr;
  std::unique_ptr<OutputFile> inner = memory_.CreateReplacing(path);
  if (!inner) return nullptr;
  return std::make_unique<NotedOutputFile>(std::move(inner), std::move(path), written_);
}

bool WebFileSystem::MakeFolder(const std::string& name) {
  const std::string path = ResolvePath(cwd_, name);
  // Nothing is stored: the answer only says whether the name could be a folder.
  return memory_.files.count(path) == 0 && !InsideAFile(path);
}

std::vector<std::string> WebFileSystem::ListFolder(const std::string& name) {
  return memory_.ListFolder(ResolvePath(cwd_, name));
}

WebFileSystem::PutResult WebFileSystem::Put(std::string_view name, std::vector<std::uint8_t> data) {
  std::string path = ResolvePath("", name);
  if (path.empty()) return PutResult::kTopFolder;
  if (memory_.files.count(path) != 0) return PutResult::kTwice;
  if (HoldsFiles(path) || InsideAFile(path)) return PutResult::kFileAndFolder;
  // Goes straight into the map, so files put here do not appear in Written().
  memory_.files.emplace(std::move(path), std::move(data));
  return PutResult::kOk;
}

bool WebFileSystem::HoldsFiles(const std::string& path) const {
  // Relies on the files being sorted by name: the first name not below "a/" is inside "a" if any
  // is. The added '/' keeps "ab/c" from counting as inside "a".
  const auto below = memory_.files.lower_bound(path + '/');
  return below != memory_.files.end() && below->first.starts_with(path + '/');
}

// For "a/b/c" this looks up "a" and "a/b", but not the full path, which callers check themselves
// where it matters.
bool WebFileSystem::InsideAFile(const std::string& path) const {
  // A resolved path separates its folders by '/' alone, which is never a trail byte.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (memory_.files.count(path.substr(0, slash)) != 0) return true;
  }
  return false;
}

// `path` is looked up as given, without resolving. The pointer refers to the stored bytes, not a
// copy.
const std::vector<std::uint8_t>* WebFileSystem::Find(const std::string& path) const {
  auto it = memory_.files.find(path);
  return it == memory_.files.end() ? nullptr : &it->second;
}

}  // namespace zrk::web
