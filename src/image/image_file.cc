// One forward read of an image file, and the block of whichever format it holds.
#include "image/image_file.h"

#include <memory>

#include "base/messages.h"
#include "image/ig_image.h"
#include "image/mag_decoder.h"
#include "image/mag_header.h"
#include "image/pck_image.h"

namespace zrk {

ReadStatus ReadImageFile(FileSystem& fs, const std::string& name, ImageKind kind, FileBytes& out) {
  std::unique_ptr<InputFile> file = fs.OpenRead(name);
  if (!file) return ReadStatus::kCannotOpen;
  out = FileBytes();
  RangeReader reader(*file);
  const std::uint64_t head = kind == ImageKind::kIg ? kIgHeadBytes : kind == ImageKind::kPck ? kPckHeadBytes : kMagHeadBytes;
  const ByteRange first{0, head};
  if (!reader.Read({&first, 1}, out)) return ReadStatus::kReadError;
  const std::vector<ByteRange> rest = kind == ImageKind::kIg    ? IgRanges(out)
                                      : kind == ImageKind::kPck ? PckRanges(out)
                                                                : MagRanges(out);
  return reader.Read(rest, out) ? ReadStatus::kOk : ReadStatus::kReadError;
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

std::int16_t AppendImageBlock(ImageKind kind, const FileBytes& file, std::string_view name, int block_width,
                              int block_height, Console& console, std::vector<std::uint8_t>& out) {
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

}  // namespace zrk
