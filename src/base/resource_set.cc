// Defaults of the resource set and the resource header's bytes, both read from the header's
// description (base/header_layout).
#include "base/resource_set.h"

#include "base/header_layout.h"

namespace zrk {

// Resets a resource set and carries its header to and from a fixed 310-byte form. Writing and
// reading walk the same field descriptions, first the header's own and then those of each
// character record, so both directions agree on offsets and both skip reserved fields.
void InitResourceSet(ResourceSet& set) {
  set = ResourceSet{};
  set.Header = FreshHeader();
  set.XChangePlane = -1;
  for (PatternFile& f : set.PatternFile) f = PatternFile{};
  for (PatternPair& p : set.PatternPair) p = PatternPair{};
  set.ExtraBlocks.clear();
  for (auto& bytes : set.PatternBytes) bytes.reset();
  set.HeldFiles.clear();
}

std::array<std::uint8_t, kHeaderSize> WriteHeaderBytes(const ResourceHeader& h) {
  // Reserved bytes stay 0.
  std::array<std::uint8_t, kHeaderSize> b{};
  for (const HeaderField& f : HeaderFields()) {
    if (!f.reserved()) f.put(h, b.data() + f.offset);
  }
  for (int k = 0; k < kMaxChars; ++k) {
    // Record k starts at 146 + 41 * k: record 3 covers bytes 269 to 309, the end of the header.
    std::uint8_t* record = b.data() + kCharRecordOffset + kCharRecordSize * k;
    for (const RecordField& f : RecordFields()) {
      if (!f.reserved()) f.put(h.CharRecord[k], record + f.offset);
    }
  }
  return b;
}

// The caller must supply all 310 bytes, as no length is passed.
ResourceHeader ReadHeaderBytes(const std::uint8_t* p) {
  ResourceHeader h;
  for (const HeaderField& f : HeaderFields()) {
    if (!f.reserved()) f.take(h, p + f.offset);
  }
  for (int k = 0; k < kMaxChars; ++k) {
    const std::uint8_t* record = p + kCharRecordOffset + kCharRecordSize * k;
    for (const RecordField& f : RecordFields()) {
      if (!f.reserved()) f.take(h.CharRecord[k], record + f.offset);
    }
  }
  return h;
}

// The view points into `file` and must not outlive it; a name filling all 32 characters is
// returned whole.
std::string_view FileNameText(const PatternFile& file) {
  std::size_t n = 0;
  while (n < file.FileName.size() && file.FileName[n] != '\0') ++n;
  return std::string_view(file.FileName.data(), n);
}

}  // namespace zrk
