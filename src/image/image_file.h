// Reading an image file once for its probe and its conversion: the head that holds its
// header, then only the ranges that a block of any size up to 255 x 255 can use, so that
// the probe and the converter share the same bytes and a huge file costs little memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_bytes.h"
#include "base/file_names.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "image/block_bytes.h"

namespace zrk {

// Reads the image file `name` of `kind` (not kUnknown) into `out`.
ReadStatus ReadImageFile(FileSystem& fs, const std::string& name, ImageKind kind, FileBytes& out);

// The bytes of the image file `name` as the run holds them: read once, the first time any
// part of the run asks for it, and taken from there afterwards, also under another name that
// leads to the same file. `kind` says whose block ranges are needed (kUnknown: none), and
// `mag_head` whether the head of a MAG file is, for its palette. A held file that lacks
// what is asked for (read for another kind, or without the MAG head) is read again under
// this name. nullptr, with `status` saying why, when the file cannot be read.
std::shared_ptr<const FileBytes> HoldImageFile(ResourceSet& set, FileSystem& fs, const std::string& name,
                                               ImageKind kind, bool mag_head, ReadStatus& status);

// Reads file.FileName for a converter: true, or false after printing why ("Can't open [..]",
// with "Perhaps few FILES" on the error stream for MAG; "Error : Can't read [..]").
bool ReadConverterInput(const PatternFile& file, ImageKind kind, FileSystem& fs, Console& console,
                        FileBytes& out);

// Appends the block_width x block_height block of the image of `kind` held in `file`
// (named `name` in messages): 0, or -1 after printing why (and then appends nothing).
// `Bytes` is std::vector<std::uint8_t> or BlockBytes, as for every block writer.
template <class Bytes>
std::int16_t AppendImageBlock(ImageKind kind, const FileBytes& file, std::string_view name, int block_width,
                              int block_height, Console& console, Bytes& out);

// Why a probed size cannot be a pattern's one-byte Width and Height: a side over 255 or
// negative, or a side of 0; nothing when it can.
std::optional<std::string> RefuseImageSize(int width, int height);

}  // namespace zrk
