// Node: one entry of a map's tree.

#ifndef BANK_MAP_NODE_H_
#define BANK_MAP_NODE_H_

#include <memory>
#include <string_view>
#include <utility>

#include "map/key.h"

class Account;

// One entry of the tree. Exposed read-only through Map::rootNode() so that
// callers and tests can inspect the shape; only Map creates or links nodes.
struct Node {
  // Takes block, from NodeKey::blockFor(nodeKey).
  Node(std::string_view nodeKey, std::unique_ptr<char[]> block, Account* nodeValue) noexcept
      : value(nodeValue), key(nodeKey, std::move(block)) {}

  Account* value;         // not owned
  NodeKey key;            // owned copy
  Node* left = nullptr;   // smaller keys
  Node* right = nullptr;  // greater keys
};

static_assert(sizeof(Node) == 64, "a node fills one cache line");

#endif  // BANK_MAP_NODE_H_
