// Node: one entry of a map's tree; keyPrefix() and keyWord(), the numbers
// that most of a walk's comparisons use instead of the key's bytes.

#ifndef BANK_MAP_NODE_H_
#define BANK_MAP_NODE_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "map/node_key.h"

class Account;

// The first eight bytes of a key as one number, most significant first and
// zero-filled: where two keys' prefixes differ, they order as their keys do.
inline std::uint64_t keyPrefix(std::string_view key) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "keyPrefix() swaps little-endian words");
  std::uint64_t word = 0;
  if (key.size() >= sizeof word) {
    std::memcpy(&word, key.data(), sizeof word);  // one load
  } else if (!key.empty()) {
    std::memcpy(&word, key.data(), key.size());
  }
  return __builtin_bswap64(word);
}

// The eight bytes of key from at, as keyPrefix() takes the first eight.
inline std::uint64_t keyWord(std::string_view key, std::size_t at) {
  return at < key.size() ? keyPrefix(key.substr(at)) : 0;
}

// A key being looked for, with the words that most of a walk's comparisons
// use: keyWord() at 0 (its prefix) and at 8.
struct SearchKey {
  SearchKey() = default;
  explicit SearchKey(std::string_view searched)
      : key(searched), prefix(keyPrefix(searched)), second(keyWord(searched, 8)) {}

  std::string_view key;
  std::uint64_t prefix = 0;
  std::uint64_t second = 0;
};

// One entry of the tree. Exposed read-only through Map::rootNode() so that
// callers and tests can inspect the shape; only Map creates or links nodes.
struct Node {
  // Takes block, from NodeKey::blockFor(nodeKey).
  Node(std::string_view nodeKey, std::unique_ptr<char[]> block, Account* nodeValue) noexcept
      : value(nodeValue), key(nodeKey, std::move(block)), prefix(keyPrefix(nodeKey)) {}

  Account* value;         // not owned
  NodeKey key;            // owned copy
  Node* left = nullptr;   // smaller keys
  Node* right = nullptr;  // greater keys
  // keyPrefix(key), so that most comparisons on a walk need no byte compare.
  std::uint64_t prefix;
};

#endif  // BANK_MAP_NODE_H_
