// A stable sort by one whole-number key, shared by every list that needs one: the order is
// found once, over indices, and each list is only moved into it. (A std::stable_sort per
// element type would bring its own copy of the merge sort into each program.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace zrk {

// The indices of `keys` in ascending order of key, equal keys in their first order.
std::vector<std::size_t> StableOrder(std::span<const std::uint64_t> keys);

// Sorts [first, first + keys.size()) as std::stable_sort would with "key(a) < key(b)",
// keys[i] being the key of the i-th element.
template <class It>
void SortByKeys(It first, std::span<const std::uint64_t> keys) {
  using T = typename std::iterator_traits<It>::value_type;
  const std::vector<std::size_t> order = StableOrder(keys);
  std::vector<T> sorted;
  sorted.reserve(order.size());
  for (std::size_t i : order) sorted.push_back(std::move(first[static_cast<std::ptrdiff_t>(i)]));
  for (std::size_t i = 0; i < sorted.size(); ++i) first[static_cast<std::ptrdiff_t>(i)] = std::move(sorted[i]);
}

// Keys that order signed values, and values in descending order.
constexpr std::uint64_t SignedKey(std::int64_t v) { return static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63); }
constexpr std::uint64_t DescendingKey(std::uint64_t v) { return ~v; }

}  // namespace zrk
