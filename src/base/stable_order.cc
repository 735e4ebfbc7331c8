// The stable order of a list of keys (base/stable_order.h).
#include "base/stable_order.h"

#include <algorithm>
#include <numeric>

namespace zrk {

std::vector<std::size_t> StableOrder(std::span<const std::uint64_t> keys) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

}  // namespace zrk
