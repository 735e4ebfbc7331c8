// One forward read of an image file, and the block of whichever format it holds.
#include "image/image_file.h"

#include <algorithm>
#include <memory>

#include "base/messages.h"
#include "image/ig_image.h"
#include "image/mag_decoder.h"
#include "image/mag_header.h"
#include "image/pck_image.h"

namespace zrk {

namespace {

// Reads the head of `name` (at least `head` bytes), then the block ranges of `kind` unless
// that is kUnknown, or unless `signed_only` and the head is no MAG file's: the probe refuses
// such a file by its head, and its header's offsets are not followed into a file that may be
// endless.
ReadStatus ReadHeadAndRanges(FileSystem& fs, const std::string& name, ImageKind kind, std::uint64_t head,
                             FileBytes& out, bool signed_only = false) {
  std::unique_ptr<InputFile> file = fs.OpenRead(name);
  if (!file) return ReadStatus::kCannotOpen;
  out = FileBytes();
  RangeReader reader(*file);
  const ByteRange first{0, head};
  if (!reader.Read({&first, 1}, out)) return ReadStatus::kReadError;
  if (kind == ImageKind::kUnknown) return ReadStatus::kOk;
  if (signed_only && kind == ImageKind::kMag && !HasMagSignature(out.From(0))) return ReadStatus::kOk;
  const std::vector<ByteRange> rest = kind == ImageKind::kIg    ? IgRanges(out)
                                      : kind == ImageKind::kPck ? PckRanges(out)
                                                                : MagRanges(out);
  return reader.Read(rest, out) ? ReadStatus::kOk : ReadStatus::kReadError;
}

std::uint64_t HeadBytes(ImageKind kind) {
  return kind == ImageKind::kIg ? kIgHeadBytes : kind == ImageKind::kPck ? kPckHeadBytes : kMagHeadBytes;
}

}  // namespace

ReadStatus ReadImageFile(FileSystem& fs, const std::string& name, ImageKind kind, FileBytes& out) {
  const ImageKind read_as = kind == ImageKind::kUnknown ? ImageKind::kMag : kind;
  return ReadHeadAndRanges(fs, name, read_as, HeadBytes(read_as), out);
}

std::shared_ptr<const FileBytes> HoldImageFile(ResourceSet& set, FileSystem& fs, const std::string& name,
                                               ImageKind kind, bool mag_head, ReadStatus& status) {
  auto fits = [&](const HeldFile& held) {
    return (kind == ImageKind::kUnknown || held.Kind == kind) && (!mag_head || held.MagHead);
  };
  status = ReadStatus::kOk;
  for (const HeldFile& held : set.HeldFiles) {
    if (held.Name == name && fits(held)) return held.Bytes;
  }
  for (const HeldFile& held : set.HeldFiles) {
    if (held.Name != name && fits(held) && fs.SameFile(held.Name, name)) return held.Bytes;
  }
  // A palette's file is read with the block ranges its name's kind has, so that a pattern of
  // the same file takes the same bytes; a pattern file reads no further than its own head,
  // which matters for a pipe whose writer goes once its bytes are read.
  const std::uint64_t head = kind == ImageKind::kUnknown || mag_head ? std::max(HeadBytes(kind), kMagHeadBytes)
                                                                     : HeadBytes(kind);
  auto bytes = std::make_shared<FileBytes>();
  status = ReadHeadAndRanges(fs, name, kind, head, *bytes, true);
  if (status != ReadStatus::kOk) return nullptr;
  set.HeldFiles.push_back({name, kind, head >= kMagHeadBytes, bytes});
  return bytes;
}

std::optional<std::string> RefuseImageSize(int width, int height) {
  constexpr int kMaxSide = 255;
  if (width < 0 || width > kMaxSide || height < 0 || height > kMaxSide) return msg::ImageTooLarge(width, height);
  if (width == 0 || height == 0) return msg::ImageEmpty(width, height);
  return std::nullopt;
}

bool ReadConverterInput(const PatternFile& file, ImageKind kind, FileSystem& fs, Console& console,
                        FileBytes& out) {
  const std::string name(FileNameText(file));
  switch (ReadImageFile(fs, name, kind, out)) {
    case ReadStatus::kOk:
      return true;
    case ReadStatus::kCannotOpen:
      console.Out(msg::CantOpen(name));
      if (kind == ImageKind::kMag) console.Err(msg::PerhapsFewFiles());
      return false;
    case ReadStatus::kReadError:
      break;
  }
  console.Out(msg::ErrorCantRead(name));
  return false;
}

template <class Bytes>
std::int16_t AppendImageBlock(ImageKind kind, const FileBytes& file, std::string_view name, int block_width,
                              int block_height, Console& console, Bytes& out) {
  switch (kind) {
    case ImageKind::kIg:
      return AppendIgBlock(file, block_width, block_height, console, out);
    case ImageKind::kPck:
      AppendPckBlock(file, block_width, block_height, out);
      return 0;
    default:
      return AppendMagBlock(file, name, block_width, block_height, console, out);
  }
}

template std::int16_t AppendImageBlock(ImageKind, const FileBytes&, std::string_view, int, int, Console&,
                                       std::vector<std::uint8_t>&);
template std::int16_t AppendImageBlock(ImageKind, const FileBytes&, std::string_view, int, int, Console&,
                                       BlockBytes&);

}  // namespace zrk
