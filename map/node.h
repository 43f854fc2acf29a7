// Node: one entry of a map's tree, and keyPrefix(), the number that most
// of a walk's comparisons use instead of the key's bytes.

#ifndef BANK_MAP_NODE_H_
#define BANK_MAP_NODE_H_

#include <cstdint>
#include <cstring>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

class Account;

// The first eight bytes of a key as one number, most significant first and
// zero-filled: where two keys' prefixes differ, they order as their keys do.
inline std::uint64_t keyPrefix(std::string_view key) {
  unsigned char bytes[8] = {};
  if (!key.empty()) std::memcpy(bytes, key.data(), key.size() < 8 ? key.size() : 8);
  return std::accumulate(
      std::begin(bytes), std::end(bytes), std::uint64_t{0},
      [](std::uint64_t prefix, unsigned char byte) { return prefix << 8U | byte; });
}

// One entry of the tree. Exposed read-only through Map::rootNode() so that
// callers and tests can inspect the shape; only Map creates or links nodes.
struct Node {
  Node(std::string&& nodeKey, Account* nodeValue) noexcept
      : value(nodeValue), key(std::move(nodeKey)), prefix(keyPrefix(key)) {}

  Account* value;         // not owned
  std::string key;        // owned copy
  Node* left = nullptr;   // smaller keys
  Node* right = nullptr;  // greater keys
  // keyPrefix(key), so that most comparisons on a walk need no byte compare.
  std::uint64_t prefix;
};

#endif  // BANK_MAP_NODE_H_
