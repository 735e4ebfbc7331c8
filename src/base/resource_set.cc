// Defaults of the resource set and the resource header's bytes, both read from the header's
// description (base/header_layout).
#include "base/resource_set.h"

#include "base/byte_io.h"
#include "base/header_layout.h"

namespace zrk {

void InitResourceSet(ResourceSet& set) {
  set = ResourceSet{};
  for (const HeaderField& f : HeaderFields()) {
    if (f.reserved()) continue;
    for (int i = 0; i < f.count; ++i) f.set(set.Header, i, f.Default(i));
  }
  for (CharRecord& c : set.Header.CharRecord) {
    for (const RecordField& f : RecordFields()) {
      if (!f.reserved()) f.set(c, 0, f.Default(0));
    }
  }
  set.XChangePlane = -1;
  for (PatternFile& f : set.PatternFile) f = PatternFile{};
  for (PatternPair& p : set.PatternPair) p = PatternPair{};
  set.ExtraBlocks.clear();
}

namespace {

// Puts every element of every field at its offset from `base`; reserved bytes stay as they are.
template <typename Record>
void PutFields(std::span<const FieldOf<Record>> fields, const Record& r, std::uint8_t* base) {
  for (const FieldOf<Record>& f : fields) {
    if (f.reserved()) continue;
    for (int i = 0; i < f.count; ++i) {
      std::uint8_t* p = base + f.offset + f.size * i;
      const auto v = static_cast<std::uint32_t>(f.get(r, i));
      if (f.size == 1) {
        p[0] = static_cast<std::uint8_t>(v & 0xFF);
      } else {
        PutU16Le(p, static_cast<std::uint16_t>(v & 0xFFFF));
      }
    }
  }
}

template <typename Record>
void GetFields(std::span<const FieldOf<Record>> fields, const std::uint8_t* base, Record& r) {
  for (const FieldOf<Record>& f : fields) {
    if (f.reserved()) continue;
    for (int i = 0; i < f.count; ++i) f.set(r, i, ValueAt(f, base + f.offset + f.size * i));
  }
}

}  // namespace

std::array<std::uint8_t, kHeaderSize> WriteHeaderBytes(const ResourceHeader& h) {
  std::array<std::uint8_t, kHeaderSize> b{};
  PutFields(HeaderFields(), h, b.data());
  for (int k = 0; k < kMaxChars; ++k) {
    PutFields(RecordFields(), h.CharRecord[k], b.data() + kCharRecordOffset + kCharRecordSize * k);
  }
  return b;
}

ResourceHeader ReadHeaderBytes(const std::uint8_t* p) {
  ResourceHeader h;
  GetFields(HeaderFields(), p, h);
  for (int k = 0; k < kMaxChars; ++k) {
    GetFields(RecordFields(), p + kCharRecordOffset + kCharRecordSize * k, h.CharRecord[k]);
  }
  return h;
}

std::string_view FileNameText(const PatternFile& file) {
  std::size_t n = 0;
  while (n < file.FileName.size() && file.FileName[n] != '\0') ++n;
  return std::string_view(file.FileName.data(), n);
}

}  // namespace zrk
