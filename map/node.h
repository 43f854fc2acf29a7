// Node: one entry of a map's tree.

#ifndef BANK_MAP_NODE_H_
#define BANK_MAP_NODE_H_

#include <memory>
#include <string_view>
#include <utility>

#include "map/key.h"

namespace bank {

class Account;

// One entry of the tree. Exposed read-only through Map::rootNode() so that
// callers and tests can inspect the shape (left() and right()); only Map
// creates or links nodes.
//
// The two links are one array, indexed by a comparison's outcome
// (child[order > 0]), so that a step of a walk takes its link by an index
// and not by a branch that the processor would have to guess.
struct Node {
  // The indexes of child: smaller keys, greater keys.
  static constexpr int kLeft = 0;
  static constexpr int kRight = 1;

  // Takes block, from NodeKey::blockFor(nodeKey).
  Node(std::string_view nodeKey, std::unique_ptr<char[]> block, Account* nodeValue) noexcept
      : value(nodeValue), key(nodeKey, std::move(block)) {}

  const Node* left() const { return child[kLeft]; }
  const Node* right() const { return child[kRight]; }

  // First, so that a child's link is the node's address and the index.
  Node* child[2] = {nullptr, nullptr};  // indexed by a comparison
  Account* value;                       // not owned
  NodeKey key;                          // owned copy
};

static_assert(sizeof(Node) == 64, "a node fills one cache line");

}  // namespace bank

#endif  // BANK_MAP_NODE_H_
