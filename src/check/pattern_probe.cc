// The pattern probe: a file pass that reads every named image file once and takes its size
// from the header (the writer converts the same bytes), then a character pass that checks
// each character's two patterns and gives the character the size of the larger one.
#include "check/pattern_probe.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_stream.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "image/ig_image.h"
#include "image/image_file.h"
#include "image/mag_header.h"
#include "image/pck_image.h"

namespace zrk {

namespace {

// Reads and probes entry i; on success stores its size and the bytes read. Returns 0 or -1
// after printing.
std::int16_t ProbeOneFile(ResourceSet& set, int i, FileSystem& fs, Console& console) {
  PatternFile& file = set.PatternFile[i];
  const std::string_view name = FileNameText(file);
  const ImageKind kind = ImageKindOf(name);
  if (kind == ImageKind::kUnknown) {
    console.Out(msg::BadExtension(i + 1, name));
    return -1;
  }
  ReadStatus status = ReadStatus::kOk;
  std::shared_ptr<const FileBytes> bytes = HoldImageFile(set, fs, std::string(name), kind, false, status);
  switch (status) {
    case ReadStatus::kOk:
      break;
    case ReadStatus::kCannotOpen:
      console.Out(msg::ErrorCantOpen(name));
      return -1;
    case ReadStatus::kReadError:
      console.Out(msg::ErrorCantRead(name));
      return -1;
  }
  ByteStream in(bytes->From(0));
  std::int16_t width = 0;
  std::int16_t height = 0;
  std::int16_t probed = 0;
  switch (kind) {
    case ImageKind::kIg:
      probed = ProbeIgHeader(in, width, height, console);
      break;
    case ImageKind::kPck:
      probed = ProbePckHeader(in, width, height, console);
      break;
    default:
      probed = ProbeMagHeader(in, width, height, console);
      break;
  }
  if (probed != 0) {
    console.Out(msg::FileNameFailed(i + 1, name));
    return -1;
  }
  // Keeping only the low byte would silently build the blocks at a wrong size, and an empty
  // image would give a character of no size.
  if (std::optional<std::string> refusal = RefuseImageSize(width, height)) {
    console.Out(*refusal);
    console.Out(msg::FileNameFailed(i + 1, name));
    return -1;
  }
  file.Width = static_cast<std::uint8_t>(width);
  file.Height = static_cast<std::uint8_t>(height);
  set.PatternBytes[i] = std::move(bytes);
  return 0;
}

// Whether `index` names an entry of the file table whose name is given.
bool IsNamedFile(const ResourceSet& set, std::int16_t index) {
  return index >= 0 && index < kMaxPatternFiles && !FileNameText(set.PatternFile[index]).empty();
}

}  // namespace

std::int16_t ProbePatternFiles(ResourceSet& set, FileSystem& fs, Console& console) {
  for (int i = 0; i < kMaxPatternFiles; ++i) {
    if (FileNameText(set.PatternFile[i]).empty()) continue;
    if (ProbeOneFile(set, i, fs, console) != 0) return -1;
  }

  const int chars = std::min<int>(set.Header.CharNo, kMaxChars);
  for (int j = 0; j < chars; ++j) {
    PatternPair& pair = set.PatternPair[j];
    if (pair.Pattern1 == -1) {
      console.Out(msg::Pattern1NotSet(j + 1));
      return -1;
    }
    if (pair.Pattern2 == -1) pair.Pattern2 = pair.Pattern1;
    if (!IsNamedFile(set, pair.Pattern1)) {
      console.Out(msg::FileNameNotSet(pair.Pattern1 + 1));
      return -1;
    }
    if (!IsNamedFile(set, pair.Pattern2)) {
      console.Out(msg::FileNameNotSet(pair.Pattern2 + 1));
      return -1;
    }
    const PatternFile& first = set.PatternFile[pair.Pattern1];
    const PatternFile& second = set.PatternFile[pair.Pattern2];
    CharRecord& record = set.Header.CharRecord[j];
    if (first.Width != second.Width) console.Out(msg::SizeXDiffers(j + 1));
    record.SizeX = std::max(first.Width, second.Width);
    if (first.Height != second.Height) console.Out(msg::SizeYDiffers(j + 1));
    record.SizeY = std::max(first.Height, second.Height);
  }
  return 0;
}

}  // namespace zrk
