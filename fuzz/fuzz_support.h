// Pieces shared by the fuzz targets and the seed corpus generator: how one fuzz input is
// cut into the files of a compilation, and a check that stops the run on a broken rule.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zrk::fuzz {

// The files of a whole-pipeline input, in the order their parts appear in it.
inline constexpr const char* kPartNames[] = {"s.zrc", "i.i_g", "p.pck", "m.mag", "n.mag"};
inline constexpr std::size_t kPartCount = sizeof kPartNames / sizeof kPartNames[0];

// Stands between two parts of a whole-pipeline input.
inline constexpr std::string_view kPartSeparator = "\n%%zrk%%\n";

// Cuts `input` at the separators into at most kPartCount parts; the last part keeps any
// further separators as data.
inline std::vector<std::string_view> SplitParts(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < kPartCount) {
    std::size_t at = input.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(input);
  return parts;
}

// The files of a whole-pipeline input: each part under its name in `files` (a name to bytes map).
template <typename Files>
void PutParts(std::string_view input, Files& files) {
  const std::vector<std::string_view> parts = SplitParts(input);
  for (std::size_t i = 0; i < parts.size(); ++i) files[kPartNames[i]].assign(parts[i].begin(), parts[i].end());
}

// The inverse of SplitParts, for writing seeds.
inline std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += kPartSeparator;
    joined += parts[i];
  }
  return joined;
}

// Stops the run with a message when a rule the code must keep is broken; libFuzzer then
// saves the input that broke it.
inline void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace zrk::fuzz
