// The seed search runs the compiler's own placement and seeding on a copy of the set for
// every candidate, so that it can never disagree with what zrkmake draws.
#include "zrktool/commands/seed_search.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "base/console.h"
#include "base/random_source.h"
#include "check/placement.h"
#include "check/seeding.h"

namespace zrk::tool {

namespace {

// Swallows the messages of placements that fail; such a candidate simply does not match.
class SilentConsole final : public Console {
 public:
  void Out(std::string_view) override {}
  void Err(std::string_view) override {}
};

constexpr std::int16_t kNotGiven = -100;
constexpr int kScreenWidth = 640;

int UsedChars(const ResourceHeader& header) { return std::min<int>(header.CharNo, kMaxChars); }

// Whether the replayed set gives the header's positions and seeded values.
bool SameDraws(const ResourceHeader& got, const ResourceHeader& want, int chars) {
  for (int j = 0; j < chars; ++j) {
    const CharRecord& a = got.CharRecord[j];
    const CharRecord& b = want.CharRecord[j];
    if (a.DispX != b.DispX || a.DispY != b.DispY || a.VelocityX != b.VelocityX ||
        a.VelocityY != b.VelocityY || a.Speed != b.Speed || a.MoveTimer != b.MoveTimer) {
      return false;
    }
  }
  return true;
}

}  // namespace

unsigned DrawableCharacters(const ResourceHeader& header) {
  unsigned drawable = 0;
  for (int j = 0; j < UsedChars(header); ++j) {
    const CharRecord& c = header.CharRecord[j];
    const int span = c.DispMaxY - c.DispMinY - c.SizeY;
    if (c.DispX >= 0 && c.DispX < kScreenWidth && span > 0 && c.DispY >= c.DispMinY &&
        c.DispY < c.DispMinY + span) {
      drawable |= 1u << j;
    }
  }
  return drawable;
}

std::optional<SeedMatch> FindSeed(const ResourceHeader& header, unsigned drawable, std::uint32_t seeds) {
  const int chars = UsedChars(header);
  if (chars == 0) return std::nullopt;
  ResourceSet base;
  InitResourceSet(base);
  base.Header = header;
  // Both placement and seeding only read the values the script gave (and the probed sizes);
  // the seeded fields are overwritten by the replay.
  std::vector<unsigned> subsets;
  for (unsigned s = 0; s < 16; ++s) {
    if ((s & ~drawable) == 0) subsets.push_back(s);
  }
  std::stable_sort(subsets.begin(), subsets.end(),
                   [](unsigned a, unsigned b) { return std::popcount(a) > std::popcount(b); });
  SilentConsole silent;
  for (unsigned drawn : subsets) {
    ResourceSet start = base;
    for (int j = 0; j < chars; ++j) {
      if ((drawn >> j) & 1) {
        start.Header.CharRecord[j].DispX = kNotGiven;
        start.Header.CharRecord[j].DispY = kNotGiven;
      }
    }
    for (std::uint32_t seed = 0; seed < std::min<std::uint32_t>(seeds, 0x10000); ++seed) {
      ResourceSet set = start;
      CRandom random(seed);
      if (CheckPlacement(set, random, silent) != 0) continue;
      SeedCharacters(set, random);
      if (SameDraws(set.Header, header, chars)) return SeedMatch{static_cast<std::uint16_t>(seed), drawn};
    }
  }
  return std::nullopt;
}

}  // namespace zrk::tool
