// The shared stable sort by key: the same order as std::stable_sort, ties included, for
// unsigned, signed and descending keys.
#include "base/stable_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace zrk {
namespace {

// Elements carry their first position, so that a tie broken the wrong way shows.
using Item = std::pair<std::int64_t, int>;

std::vector<Item> RandomItems(std::mt19937& random, int n, std::int64_t low, std::int64_t high) {
  std::uniform_int_distribution<std::int64_t> value(low, high);
  std::vector<Item> items;
  for (int i = 0; i < n; ++i) items.push_back({value(random), i});
  return items;
}

TEST(StableOrderTest, SignedKeysSortAsStableSortDoes) {
  std::mt19937 random(7);
  for (int n : {0, 1, 2, 5, 31, 200, 1000}) {
    std::vector<Item> items = RandomItems(random, n, -20, 20);
    std::vector<Item> expected = items;
    std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.first < b.first; });
    std::vector<std::uint64_t> keys;
    for (const Item& item : items) keys.push_back(SignedKey(item.first));
    SortByKeys(items.begin(), keys);
    EXPECT_EQ(items, expected) << n;
  }
}

TEST(StableOrderTest, DescendingKeysSortAsStableSortWithGreaterDoes) {
  std::mt19937 random(11);
  std::vector<Item> items = RandomItems(random, 500, 0, 9);
  items.push_back({0x7FFFFFFFFFFFFFFF, 500});
  std::vector<Item> expected = items;
  std::stable_sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) { return a.first > b.first; });
  std::vector<std::uint64_t> keys;
  for (const Item& item : items) keys.push_back(DescendingKey(static_cast<std::uint64_t>(item.first)));
  SortByKeys(items.begin(), keys);
  EXPECT_EQ(items, expected);
}

TEST(StableOrderTest, SortsOnlyTheRangeItIsGiven) {
  std::vector<int> values = {9, 3, 1, 2, 1, 0};
  const std::vector<std::uint64_t> keys = {3, 1, 2, 1};  // of values[1..4]
  SortByKeys(values.begin() + 1, keys);
  EXPECT_EQ(values, (std::vector<int>{9, 1, 1, 2, 3, 0}));
}

}  // namespace
}  // namespace zrk
