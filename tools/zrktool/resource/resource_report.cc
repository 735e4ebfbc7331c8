// Taking a resource file apart and checking it: the file's size against the blocks that
// the header implies, every offset against the file's end, and the reserved bytes.
#include "zrktool/resource/resource_report.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <cstring>

#include "base/header_layout.h"
#include "base/pattern_block.h"
#include "base/stable_order.h"
#include "zrktool/io/tool_input.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// The signature every resource file starts with: the default of the header's first field.
std::string_view Signature() { return FindHeaderField("Signature")->text; }

std::uint32_t RecordBlockSize(const CharRecord& record) {
  return static_cast<std::uint32_t>(BlockSize(record.SizeX, record.SizeY));
}

// Adds a problem when the block of `size` bytes at `offset` does not lie inside the file.
void CheckInside(ResourceReport& report, int char_no, std::string_view field, std::uint32_t offset,
                 std::uint32_t size) {
  const std::uint64_t file_size = report.bytes.size();
  const std::uint64_t start = kHeaderSize + std::uint64_t{offset};
  // An empty block may sit at the very end; any other must start before it.
  if (start > file_size || (start == file_size && size > 0)) {
    report.problems.push_back(msg::ProblemOutside(char_no, field, offset, file_size));
  } else if (start + size > file_size) {
    report.problems.push_back(msg::ProblemPastEnd(char_no, field, offset, size, file_size));
  }
}

}  // namespace

std::uint16_t PatternOffset(const CharRecord& record, int pattern) {
  return static_cast<std::uint16_t>(BlockOffsetFields()[pattern == 1 ? 0 : 1]->get(record, 0));
}

const std::uint8_t* ResourceReport::PatternBytes(int char_index, int pattern) const {
  const CharRecord& record = header.CharRecord[char_index];
  const std::uint64_t start = kHeaderSize + std::uint64_t{PatternOffset(record, pattern)};
  if (start + RecordBlockSize(record) > bytes.size()) return nullptr;
  return bytes.data() + start;
}

ResourceReport InspectResource(std::vector<std::uint8_t> bytes) {
  ResourceReport report;
  report.bytes = std::move(bytes);
  report.header = ReadHeaderBytes(report.bytes.data());
  report.used_chars = std::min<int>(report.header.CharNo, kMaxChars);

  for (int j = 0; j < report.used_chars; ++j) {
    const CharRecord& record = report.header.CharRecord[j];
    for (int pattern = 1; pattern <= 2; ++pattern) {
      const std::uint32_t offset = PatternOffset(record, pattern);
      auto it = std::find_if(report.blocks.begin(), report.blocks.end(),
                             [&](const BlockEntry& b) { return b.offset == offset; });
      if (it == report.blocks.end()) {
        report.blocks.push_back({offset, record.SizeX, record.SizeY, RecordBlockSize(record), {}});
        it = report.blocks.end() - 1;
      }
      it->users.push_back({j + 1, pattern});
    }
  }
  std::vector<std::uint64_t> keys;
  for (const BlockEntry& block : report.blocks) keys.push_back(block.offset);
  SortByKeys(report.blocks.begin(), keys);

  std::uint64_t area = 0;
  for (const BlockEntry& block : report.blocks) area += block.size;
  if (report.bytes.size() != kHeaderSize + area) {
    report.problems.push_back(msg::ProblemFileSize(report.bytes.size(), kHeaderSize + area, area));
  }

  for (int j = 0; j < report.used_chars; ++j) {
    const CharRecord& record = report.header.CharRecord[j];
    const std::uint32_t size = RecordBlockSize(record);
    // Each offset field in turn; the same range need not be reported twice.
    const std::span<const RecordField* const> fields = BlockOffsetFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::int32_t offset = fields[i]->get(record, 0);
      const bool seen = std::any_of(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(i),
                                    [&](const RecordField* earlier) { return earlier->get(record, 0) == offset; });
      if (!seen) CheckInside(report, j + 1, fields[i]->name, static_cast<std::uint32_t>(offset), size);
    }
  }

  // The reserved bytes of every record are 0 in a file.
  for (int k = 0; k < kMaxChars; ++k) {
    for (const RecordField& f : RecordFields()) {
      if (!f.reserved()) continue;
      for (int byte = f.offset; byte < f.offset + f.size; ++byte) {
        const std::size_t at = kCharRecordOffset + kCharRecordSize * k + byte;
        if (report.bytes[at] != 0)
          report.problems.push_back(msg::ProblemReserved(at, k + 1, byte, report.bytes[at]));
      }
    }
  }
  return report;
}

std::optional<std::string> LoadResourceReport(std::string_view command, FileSystem& fs,
                                              const std::string& name, ResourceReport& report) {
  std::vector<std::uint8_t> bytes;
  const InputStatus status = ReadBoundedFile(fs, name, kMaxResourceBytes, bytes);
  if (status == InputStatus::kCantOpen) return msg::CantOpen(command, name, fs.LastError());
  if (status == InputStatus::kCantRead) return msg::CantRead(command, name, fs.LastError());
  const std::string_view signature = Signature();
  if (bytes.size() < signature.size() || std::memcmp(bytes.data(), signature.data(), signature.size()) != 0) {
    return msg::NotResourceFile(command, name);
  }
  if (status == InputStatus::kTooLarge) return msg::ResourceTooLarge(command, name, kMaxResourceBytes);
  if (bytes.size() < kHeaderSize) return msg::ResourceTooShort(command, name, bytes.size());
  report = InspectResource(std::move(bytes));
  return std::nullopt;
}

}  // namespace zrk::tool
