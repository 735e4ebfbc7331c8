// The placement check: character count and time, each character's display band, given
// positions against the band and the other characters, and random positions for the
// characters that have none.
#include "check/placement.h"

#include <algorithm>

#include "base/messages.h"

namespace zrk {

namespace {

// The shortest Time the display program is given.
constexpr std::uint16_t kMinTime = 60;
// Lines a band must offer beyond the character's own height.
constexpr int kBandMargin = 16;
// Columns added to the right of every character's rectangle in the overlap test.
constexpr int kRightMargin = 7;
constexpr int kScreenWidth = 640;

int CharCount(const ResourceSet& set) { return std::min<int>(set.Header.CharNo, kMaxChars); }

// Draws positions for character j until one is free. Returns 0, or -1 after printing when
// every attempt overlapped.
std::int16_t DrawPosition(ResourceSet& set, int j, RandomSource& random, Console& console) {
  CharRecord& c = set.Header.CharRecord[j];
  const std::int32_t span = c.DispMaxY - c.DispMinY - c.SizeY;
  for (int attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
    c.DispX = static_cast<std::int16_t>(ScaleDraw(kScreenWidth, random.Next()));
    // The band test has passed, so the drawn line lies inside DispMinY..DispMaxY.
    c.DispY = static_cast<std::int16_t>(c.DispMinY + ScaleDraw(span, random.Next()));
    if (CharsOverlap(set, j) == 0) return 0;
  }
  console.Out(msg::NoFreePosition(j + 1));
  return -1;
}

}  // namespace

std::int16_t CheckPlacement(ResourceSet& set, RandomSource& random, Console& console) {
  ResourceHeader& header = set.Header;
  if (header.CharNo < 1 || header.CharNo > kMaxChars) {
    console.Out(msg::CharNoMissing());
    return -1;
  }
  if (header.Time < kMinTime) {
    console.Out(msg::TimeTooSmall());
    header.Time = kMinTime;
    header.TimeCopy = kMinTime;
  }
  for (int j = 0; j < header.CharNo; ++j) {
    CharRecord& c = header.CharRecord[j];
    // Signed, so that a band whose bottom lies above its top always fails.
    const std::int32_t band = c.DispMaxY - c.DispMinY;
    if (band < c.SizeY + kBandMargin) {
      console.Out(msg::BandTooNarrow(j + 1));
      return -1;
    }
    if (c.DispX < 0) {
      if (DrawPosition(set, j, random, console) != 0) return -1;
      continue;
    }
    if (c.DispY < c.DispMinY || c.DispY > c.DispMaxY - c.SizeY) {
      console.Out(msg::DispYOutOfRange(j + 1));
      return -1;
    }
    if (CharsOverlap(set, j) != 0) {
      console.Out(msg::CharsOverlap(j + 1));
      return -1;
    }
  }
  return 0;
}

std::int16_t CharsOverlap(const ResourceSet& set, int j) {
  const int count = CharCount(set);
  if (j < 0 || j >= kMaxChars) return 0;
  const CharRecord& a = set.Header.CharRecord[j];
  for (int k = 0; k < count; ++k) {
    if (k == j) continue;
    const CharRecord& b = set.Header.CharRecord[k];
    // Strict on all four sides: rectangles that only touch do not overlap.
    if (b.DispX + b.SizeX + kRightMargin > a.DispX && a.DispX + a.SizeX + kRightMargin > b.DispX &&
        b.DispY + b.SizeY > a.DispY && a.DispY + a.SizeY > b.DispY) {
      return -1;
    }
  }
  return 0;
}

}  // namespace zrk
