// Helpers for tests that look inside a Map: its shape, its keys and its
// search-order invariant.

#ifndef BANK_TESTS_MAP_TEST_SUPPORT_H_
#define BANK_TESTS_MAP_TEST_SUPPORT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map/map.h"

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

#endif  // BANK_TESTS_MAP_TEST_SUPPORT_H_
