// zrktool's inputs, read no further than their formats can use: a resource file is at most
// its header and a full pattern area, a picture for `convert` at most kMaxPngBytes, and a
// source image is read only where its probe and converter look. An endless or huge input
// therefore costs little time and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_names.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk::tool {

// The largest resource file: the 310-byte header and a pattern area of 32768 bytes.
inline constexpr std::size_t kMaxResourceBytes = kHeaderSize + kPatternAreaLimit;

// The largest PNG that `convert` reads. A picture of at most 255 x 255 needs far less (its
// image data inflate to at most 520455 bytes); the rest leaves room for ancillary chunks.
inline constexpr std::size_t kMaxPngBytes = std::size_t{16} << 20;

enum class InputStatus {
  kOk,
  kCantOpen,
  kTooLarge,  // the file goes on beyond the limit; `out` holds its first `limit` bytes
};

// Reads `name` whole into `out` when it has at most `limit` bytes, reading no more than
// limit + 1 bytes of it in any case.
InputStatus ReadBoundedFile(FileSystem& fs, const std::string& name, std::size_t limit,
                            std::vector<std::uint8_t>& out);

// The file edge that the compiler's probes and converters see when zrktool hands them one
// source image: `name`, opened under `alias`, and nothing else. Reads stop where the data
// of an image of at most 255 x 255 in the alias's format ends: for IG and PCK after the
// header and three planes of 255 rows of 32 bytes. The MAG decoder reads only as far as
// the lines and flag bytes of such an image need, from wherever the header puts them.
class SourceImageFiles final : public FileSystem {
 public:
  SourceImageFiles(FileSystem& fs, std::string name, std::string alias, ImageKind kind)
      : fs_(fs), name_(std::move(name)), alias_(std::move(alias)), kind_(kind) {}
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override;
  std::string LastError() const override { return fs_.LastError(); }

 private:
  FileSystem& fs_;
  std::string name_;
  std::string alias_;
  ImageKind kind_;
};

// The bytes of an IG or PCK file that its converter can use for an image of at most
// 255 x 255; none for other kinds (no limit).
std::uint64_t SourceImageLimit(ImageKind kind);

}  // namespace zrk::tool
