// The seed search runs the compiler's own placement and seeding on a copy of the set for
// every candidate, so that it can never disagree with what zrkmake draws.
#include "zrktool/commands/seed_search.h"

#include <algorithm>
#include <cstdint>
#include <bit>
#include <vector>

#include "base/console.h"
#include "base/random_source.h"
#include "base/stable_order.h"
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

namespace {

// The positions the characters of one subset are drawn at, replayed draw by draw against the
// stored ones. The set holds the state of the placement as the compiler has it when it draws
// for a character: those before it at their stored positions, the drawn ones after it still
// without one.
class DrawReplay {
 public:
  DrawReplay(const ResourceSet& start, const ResourceHeader& want, unsigned drawn, int chars)
      : set_(start), want_(want), drawn_(drawn), chars_(chars) {}

  // Whether every character's stored position is free when the placement comes to it (a
  // drawn one when it is drawn, a given one when it is checked); when one is not, no seed of
  // this subset gives it.
  bool Possible() {
    bool possible = true;
    for (int j = 0; j < chars_ && possible; ++j) {
      const CharRecord& w = want_.CharRecord[j];
      // A character left with no position would be drawn one, which it does not have.
      if (!Drawn(j) && (w.DispX < 0 || w.DispY < w.DispMinY || w.DispY > w.DispMaxY - w.SizeY)) possible = false;
      PutStored(j);
      possible = possible && CharsOverlap(set_, j) == 0;
    }
    Reset();
    return possible;
  }

  // Replays the draws of `seed`: false at the first position taken that is not the stored
  // one, or when the attempts run out. Counts the positions drawn in `draws`.
  bool Matches(std::uint32_t seed, std::uint64_t& draws) {
    CRandom random(seed);
    bool matches = true;
    for (int j = 0; j < chars_ && matches; ++j) {
      if (!Drawn(j)) continue;
      matches = DrawsStored(j, random, draws);
      PutStored(j);
    }
    Reset();
    return matches;
  }

 private:
  bool Drawn(int j) const { return ((drawn_ >> j) & 1) != 0; }
  void PutStored(int j) {
    set_.Header.CharRecord[j].DispX = want_.CharRecord[j].DispX;
    set_.Header.CharRecord[j].DispY = want_.CharRecord[j].DispY;
  }
  void Reset() {
    for (int j = 0; j < chars_; ++j) {
      if (!Drawn(j)) continue;
      set_.Header.CharRecord[j].DispX = kNotGiven;
      set_.Header.CharRecord[j].DispY = kNotGiven;
    }
  }
  // The draws of the placement for character j, as it makes them.
  bool DrawsStored(int j, RandomSource& random, std::uint64_t& draws) {
    CharRecord& c = set_.Header.CharRecord[j];
    const CharRecord& w = want_.CharRecord[j];
    const std::int32_t span = c.DispMaxY - c.DispMinY - c.SizeY;
    for (int attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
      ++draws;
      c.DispX = static_cast<std::int16_t>(ScaleDraw(kScreenWidth, random.Next()));
      c.DispY = static_cast<std::int16_t>(c.DispMinY + ScaleDraw(span, random.Next()));
      // The stored position is free (Possible), so drawing it takes it.
      if (c.DispX == w.DispX && c.DispY == w.DispY) return true;
      if (CharsOverlap(set_, j) == 0) return false;
    }
    return false;
  }

  ResourceSet set_;
  const ResourceHeader& want_;
  unsigned drawn_;
  int chars_;
};

}  // namespace

SeedSearch FindSeed(const ResourceHeader& header, unsigned drawable, std::uint32_t seeds, std::uint64_t draws) {
  SeedSearch search;
  const int chars = UsedChars(header);
  if (chars == 0) return search;
  ResourceSet base;
  InitResourceSet(base);
  base.Header = header;
  // Both placement and seeding only read the values the script gave (and the probed sizes);
  // the seeded fields are overwritten by the replay.
  std::vector<unsigned> subsets;
  for (unsigned s = 0; s < 16; ++s) {
    if ((s & ~drawable) == 0) subsets.push_back(s);
  }
  std::vector<std::uint64_t> keys;
  for (unsigned s : subsets) keys.push_back(DescendingKey(static_cast<std::uint64_t>(std::popcount(s))));
  SortByKeys(subsets.begin(), keys);
  SilentConsole silent;
  std::uint64_t drawn_so_far = 0;
  for (unsigned drawn : subsets) {
    ResourceSet start = base;
    for (int j = 0; j < chars; ++j) {
      if ((drawn >> j) & 1) {
        start.Header.CharRecord[j].DispX = kNotGiven;
        start.Header.CharRecord[j].DispY = kNotGiven;
      }
    }
    DrawReplay replay(start, header, drawn, chars);
    if (!replay.Possible()) continue;
    for (std::uint32_t seed = 0; seed < std::min<std::uint32_t>(seeds, 0x10000); ++seed) {
      if (drawn_so_far >= draws) {
        search.stopped = true;
        return search;
      }
      // A seed that draws nothing still costs its replay.
      if (drawn == 0) ++drawn_so_far;
      if (!replay.Matches(seed, drawn_so_far)) continue;
      ResourceSet set = start;
      CRandom random(seed);
      if (CheckPlacement(set, random, silent) != 0) continue;
      SeedCharacters(set, random);
      if (SameDraws(set.Header, header, chars)) {
        search.match = SeedMatch{static_cast<std::uint16_t>(seed), drawn};
        return search;
      }
    }
  }
  return search;
}

}  // namespace zrk::tool
