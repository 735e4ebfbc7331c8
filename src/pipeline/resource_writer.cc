// The resource file: the header, then the pattern blocks in ascending order of offset,
// written to a temporary file that replaces the target only when all of it was written.
#include "pipeline/resource_writer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/file_names.h"
#include "base/stable_order.h"
#include "base/messages.h"
#include "image/ig_image.h"
#include "image/image_file.h"
#include "image/mag_decoder.h"
#include "image/pck_image.h"

namespace zrk {

namespace {

struct PlannedBlock {
  std::int32_t offset;
  int index;         // of the file in the file table
  PatternFile file;  // name, and the size the block is built at
};

// Every block of the pattern area, in the order it lies in the file.
std::vector<PlannedBlock> PlanBlocks(const ResourceSet& set) {
  std::vector<PlannedBlock> blocks;
  for (int i = 0; i < kMaxPatternFiles; ++i) {
    const PatternFile& f = set.PatternFile[i];
    if (f.DataOffset >= 0) blocks.push_back({f.DataOffset, i, f});
  }
  for (const ExtraBlock& extra : set.ExtraBlocks) {
    PatternFile f = set.PatternFile[extra.File];
    f.DataOffset = extra.DataOffset;
    f.Width = extra.Width;
    f.Height = extra.Height;
    blocks.push_back({extra.DataOffset, extra.File, f});
  }
  std::vector<std::uint64_t> keys;
  for (const PlannedBlock& b : blocks) keys.push_back(SignedKey(b.offset));
  SortByKeys(blocks.begin(), keys);
  return blocks;
}

// The block of one file: from the bytes the probe read, or, for a set that was not probed,
// from the file itself.
std::int16_t ConvertBlock(const ResourceSet& set, const PlannedBlock& planned, FileSystem& fs, Console& console,
                          BlockBytes& out) {
  const PatternFile& file = planned.file;
  const ImageKind kind = ImageKindOf(FileNameText(file));
  const std::shared_ptr<const FileBytes>& probed = set.PatternBytes[planned.index];
  if (probed) return AppendImageBlock(kind, *probed, FileNameText(file), file.Width, file.Height, console, out);
  switch (kind) {
    case ImageKind::kIg:
      return ConvertIg(file, fs, console, out);
    case ImageKind::kPck:
      return ConvertPck(file, fs, console, out);
    default:
      return ConvertMag(file, fs, console, out);
  }
}

}  // namespace

std::int16_t WriteResourceFile(const ResourceSet& set, const std::string& script, FileSystem& fs,
                               Console& console) {
  const std::string output = OutputName(script);
  // Replacing the script would destroy the only copy of what was just read.
  if (fs.SameFile(script, output)) {
    console.Out(msg::OutputIsScript(output));
    return -1;
  }
  // Nor may it replace an image the run read: the file would lose what it was built from.
  for (const HeldFile& input : set.HeldFiles) {
    if (fs.SameFile(input.Name, output)) {
      console.Out(msg::OutputIsInput(output, input.Name));
      return -1;
    }
  }
  std::unique_ptr<OutputFile> file = fs.CreateReplacing(output);
  if (!file) {
    console.Out(msg::CantWriteOpen(output));
    return -1;
  }
  const auto header = WriteHeaderBytes(set.Header);
  bool written = file->Write(header);
  // Every block writer sets each byte of its block, so the buffer leaves grown bytes unset.
  BlockBytes block;
  for (const PlannedBlock& planned : PlanBlocks(set)) {
    if (!written) break;
    block.clear();
    if (ConvertBlock(set, planned, fs, console, block) < 0) {
      console.Out(msg::CantWrite(output));
      return -1;  // the unfinished file is dropped; the target stays as it was
    }
    written = file->Write(block);
  }
  if (!written || !file->Commit()) {
    console.Out(msg::CantWrite(output));
    return -1;
  }
  return 0;
}

}  // namespace zrk
