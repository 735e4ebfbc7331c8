// The pattern area layout: every block of a used pattern file gets its offset behind the
// header, in the order the characters first use them; a file used at several character
// sizes gets one block per size, so that every block is built at its reader's row width.
#include "check/pattern_layout.h"

#include <algorithm>

#include "base/pattern_block.h"

namespace zrk {

namespace {

// The offset of file f's block at width x height, assigning one at the end of the area
// when the file has none of that size yet.
std::int32_t BlockOffset(ResourceSet& set, std::int16_t f, std::uint8_t width, std::uint8_t height,
                         std::int32_t& total) {
  PatternFile& file = set.PatternFile[f];
  if (file.DataOffset < 0) {
    file.DataOffset = total;
    file.Width = width;
    file.Height = height;
    total += BlockSize(width, height);
    return file.DataOffset;
  }
  if (file.Width == width && file.Height == height) return file.DataOffset;
  for (const ExtraBlock& extra : set.ExtraBlocks) {
    if (extra.File == f && extra.Width == width && extra.Height == height) return extra.DataOffset;
  }
  set.ExtraBlocks.push_back({f, width, height, total});
  total += BlockSize(width, height);
  return set.ExtraBlocks.back().DataOffset;
}

}  // namespace

std::int16_t LayoutPatternArea(ResourceSet& set) {
  set.ExtraBlocks.clear();
  std::int32_t total = 0;
  const int chars = std::min<int>(set.Header.CharNo, kMaxChars);
  for (int j = 0; j < chars; ++j) {
    const PatternPair& pair = set.PatternPair[j];
    // The probe has made both indexes name files; a set that skipped it cannot be laid out.
    if (pair.Pattern1 < 0 || pair.Pattern1 >= kMaxPatternFiles || pair.Pattern2 < 0 ||
        pair.Pattern2 >= kMaxPatternFiles) {
      return -1;
    }
    CharRecord& c = set.Header.CharRecord[j];
    // Offsets past the limit only occur when the whole layout fails below.
    c.Pattern1Offset = static_cast<std::uint16_t>(BlockOffset(set, pair.Pattern1, c.SizeX, c.SizeY, total));
    c.CurrentPatternOffset = c.Pattern1Offset;
    c.Pattern2Offset = static_cast<std::uint16_t>(BlockOffset(set, pair.Pattern2, c.SizeX, c.SizeY, total));
  }
  return total > kPatternAreaLimit ? -1 : 0;
}

}  // namespace zrk
