// Helpers for tests that look inside a Map: its shape, its keys and its
// search-order invariant; and MapTestAccess, the one way for a test to
// reach a map's private members (a friend of the map), to damage them.

#ifndef BANK_TESTS_MAP_TEST_SUPPORT_H_
#define BANK_TESTS_MAP_TEST_SUPPORT_H_

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/map.h"

namespace bank {

// Reaches a map's private members, for tests that damage a map and expect
// verify() to tell. Templates, so that any map type that befriends it is
// reached.
class MapTestAccess {
 public:
  // The recorded depths of the least and the greatest node (at least
  // their true depths while the index is not engaged).
  template <typename AnyMap>
  static int& leastDepth(AnyMap& map) {
    return map.leastDepth_;
  }
  template <typename AnyMap>
  static int& greatestDepth(AnyMap& map) {
    return map.greatestDepth_;
  }
};

namespace maptest {

// The shape of a small tree: "key" for a leaf, "key(left,right)" otherwise,
// "-" for an empty subtree. Recursive, so only for trees a few levels deep.
inline std::string shape(const Node* node) {
  if (node == nullptr) return "-";
  std::string key(node->key.view());
  if (node->left() == nullptr && node->right() == nullptr) return key;
  return key + "(" + shape(node->left()) + "," + shape(node->right()) + ")";
}

inline std::string shape(const Map& map) { return shape(map.rootNode()); }

// The orders of insertion that the map's tests share, as sequences of the
// numbers 0 to n - 1: ascending, descending, zigzag (from each end in
// turn), random, noisy (ascending with near swaps), blocks (sorted blocks
// of blockSize numbers, in a shuffled order) and descending-blocks (ascending
// within, the blocks descending).
inline std::vector<int> order(const std::string& name, int n, std::mt19937& random,
                              int blockSize = 50) {
  std::vector<int> numbers(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) numbers[static_cast<std::size_t>(i)] = i;
  if (name == "descending") {
    std::reverse(numbers.begin(), numbers.end());
  } else if (name == "zigzag") {
    // Alternating ends: 0, n-1, 1, n-2, ...
    for (int i = 0; i < n; ++i)
      numbers[static_cast<std::size_t>(i)] = i % 2 == 0 ? i / 2 : n - 1 - i / 2;
  } else if (name == "random") {
    std::shuffle(numbers.begin(), numbers.end(), random);
  } else if (name == "noisy") {
    // Ascending, with one in ten swapped with a neighbour up to 8 away.
    for (int i = 0; i + 8 < n; ++i) {
      if (random() % 10 == 0) {
        std::swap(numbers[static_cast<std::size_t>(i)],
                  numbers[static_cast<std::size_t>(i) + 1 + random() % 8]);
      }
    }
  } else if (name == "blocks") {
    std::vector<std::vector<int>> blocks;
    for (int i = 0; i < n; i += blockSize) {
      blocks.emplace_back(numbers.begin() + i, numbers.begin() + std::min(n, i + blockSize));
    }
    std::shuffle(blocks.begin(), blocks.end(), random);
    numbers.clear();
    for (const auto& block : blocks) numbers.insert(numbers.end(), block.begin(), block.end());
  } else if (name == "descending-blocks") {
    numbers.clear();
    for (int start = (n - 1) / blockSize * blockSize; start >= 0; start -= blockSize) {
      for (int i = start; i < std::min(n, start + blockSize); ++i) numbers.push_back(i);
    }
  }
  return numbers;
}

// The entries in listing order.
inline std::vector<std::pair<std::string, Account*>> entries(const Map& map) {
  std::vector<std::pair<std::string, Account*>> result;
  map.forEach([&result](std::string_view key, Account* value) {
    result.emplace_back(std::string(key), value);
  });
  return result;
}

// The keys in listing order.
inline std::vector<std::string> keys(const Map& map) {
  std::vector<std::string> result;
  map.forEach([&result](std::string_view key, Account*) { result.emplace_back(key); });
  return result;
}

// True when the in-order keys ascend strictly (the search-order invariant,
// which also gives unique keys) and size() counts the nodes.
inline bool holdsInvariants(const Map& map) {
  const std::vector<std::string> inOrder = keys(map);
  for (std::size_t i = 1; i < inOrder.size(); ++i) {
    if (!(inOrder[i - 1] < inOrder[i])) return false;
  }
  return static_cast<std::size_t>(map.size()) == inOrder.size() && map.isEmpty() == inOrder.empty();
}

}  // namespace maptest

}  // namespace bank

#endif  // BANK_TESTS_MAP_TEST_SUPPORT_H_
