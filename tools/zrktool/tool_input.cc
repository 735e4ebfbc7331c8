// Bounded reads of zrktool's inputs.
#include "zrktool/tool_input.h"

#include <algorithm>
#include <limits>

namespace zrk::tool {

namespace {

constexpr std::uint64_t kMaxSide = 255;
// Rounds a row up to whole bytes at eight pixels a byte: 255 pixels take (255 + 7) / 8 = 32, so
// three planes of 255 rows come to 24480 bytes.
constexpr std::uint64_t kMaxRowBytes = (kMaxSide + 7) / 8;
constexpr std::uint64_t kMaxPlanesBytes = 3 * kMaxSide * kMaxRowBytes;
constexpr std::uint64_t kIgHeaderBytes = 16;
constexpr std::uint64_t kPckHeaderBytes = 4;

// A file of which no byte at or beyond `limit` is read.
class BoundedFile final : public InputFile {
 public:
  BoundedFile(std::unique_ptr<InputFile> file, std::uint64_t limit) : file_(std::move(file)), limit_(limit) {}
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
    // Must come before the subtraction below, which is unsigned and would wrap for an offset past
    // the limit.
    if (offset >= limit_) return 0;
    return file_->ReadAt(offset, dst, static_cast<std::size_t>(std::min<std::uint64_t>(n, limit_ - offset)));
  }

 private:
  std::unique_ptr<InputFile> file_;
  std::uint64_t limit_;
};

}  // namespace

InputStatus ReadBoundedFile(FileSystem& fs, const std::string& name, std::size_t limit,
                            std::vector<std::uint8_t>& out) {
  out.clear();
  std::unique_ptr<InputFile> file = fs.OpenRead(name);
  if (!file) return InputStatus::kCantOpen;
  // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one.
  const std::size_t want = limit + 1;
  // The buffer starts at 64 KiB at most and doubles when full, so memory follows the data read,
  // not the limit. With a limit of 100000 it goes from 65536 to 100001, not 131072.
  out.resize(std::min<std::size_t>(want, 65536));
  std::size_t have = 0;
  for (;;) {
    if (have == out.size()) {
      if (out.size() == want) break;
      out.resize(std::min(want, 2 * out.size()));
    }
    const std::size_t got = file->ReadAt(have, out.data() + have, out.size() - have);
    // A short read just advances `have`; only a read of 0 bytes counts as the end.
    if (got == 0) break;
    have += got;
  }
  out.resize(std::min(have, limit));
  return have > limit ? InputStatus::kTooLarge : InputStatus::kOk;
}

std::uint64_t SourceImageLimit(ImageKind kind) {
  switch (kind) {
    case ImageKind::kIg:
      return kIgHeaderBytes + kMaxPlanesBytes;
    case ImageKind::kPck:
      return kPckHeaderBytes + kMaxPlanesBytes;
    default:
      // With this value BoundedFile cuts nothing off.
      return std::numeric_limits<std::uint64_t>::max();
  }
}

std::unique_ptr<InputFile> SourceImageFiles::OpenRead(const std::string& name) {
  // Only the alias opens; the real name is refused unless both are equal.
  if (name != alias_) return nullptr;
  std::unique_ptr<InputFile> file = fs_.OpenRead(name_);
  if (!file) return nullptr;
  return std::make_unique<BoundedFile>(std::move(file), SourceImageLimit(kind_));
}

// Source images are only read, so a null file makes WriteFileReplacing return false.
std::unique_ptr<OutputFile> SourceImageFiles::CreateReplacing(const std::string&) { return nullptr; }

}  // namespace zrk::tool
