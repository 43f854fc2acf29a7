// The loops over a map's tree: the step of a search and the walks made of
// it, the lookups made side by side, the walk in key order, the copy, the
// release and the one removal. They know nodes and links, never the map's
// policy (its ends, its depth bound) nor its index.
//
// Every walk is a loop: the tree is never rebalanced, so it may be as deep
// as it is large, and no function here recurses over the depth. A link is
// the address of the pointer that holds a node (a parent's child, or the
// map's root); the walks that can change the tree take and give links.

#ifndef BANK_MAP_TREE_WALKS_H_
#define BANK_MAP_TREE_WALKS_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "map/key.h"
#include "map/node.h"
#include "map/node_pool.h"

namespace bank::tree {

constexpr int kLeft = Node::kLeft;
constexpr int kRight = Node::kRight;

// What Step::sideOf() gives for the node that holds the key.
constexpr std::size_t kFound = 2;

// One walk's key, its first two words held by value: a walk keeps them in
// registers across the rare call to compare(), which could otherwise (for
// all the compiler knows) change the key it is given by reference.
struct Step {
  explicit Step(const SearchKey& searched)
      : key(searched), prefix(searched.prefix), second(searched.second) {}

  // The index of node's child that the walk goes on to (kLeft or kRight),
  // or kFound where node holds the key. The keys' first two words decide
  // most steps (map/key.h), and there the index is their comparison's
  // flag, not a branch; the rest of the comparison runs only where both
  // words are equal.
  std::size_t sideOf(const Node* node) const {
    const std::uint64_t nodePrefix = node->key.prefix();
    auto side = static_cast<std::size_t>(prefix > nodePrefix);
    if (prefix == nodePrefix) {
      const std::uint64_t nodeSecond = node->key.second();
      side = static_cast<std::size_t>(second > nodeSecond);
      if (second == nodeSecond) {
        const int order = compare(key, node->key);
        side = order == 0 ? kFound : static_cast<std::size_t>(order > 0);
      }
    }
    return side;
  }

  const SearchKey& key;
  const std::uint64_t prefix;
  const std::uint64_t second;
};

// One step of a search path from link: false where the path ends there (its
// node holds the key, or it is empty); otherwise link moves to the child on
// the key's side.
inline bool stepDown(const Step& step, Node**& link) {
  Node* const node = *link;
  if (node == nullptr) return false;
  const std::size_t side = step.sideOf(node);
  if (side == kFound) return false;
  link = &node->child[side];
  return true;
}

// Follows the search path for key from link and returns the link that holds
// the key's node, or the empty link where the key would be inserted.
inline Node** findLink(Node** link, const SearchKey& key) {
  const Step step(key);
  while (stepDown(step, link)) {
  }
  return link;
}

// Where a search path from a link ended, and how many nodes it passed.
struct Descent {
  Node** link;
  int passed;
};

// findLink(), counting the nodes passed. The steps go four to a round and
// the count once a round: a count kept at every step makes the walk a
// tenth longer (bench/README.md).
inline Descent descend(Node** link, const SearchKey& key) {
  const Step step(key);
  for (int passed = 0;; passed += 4) {
    if (!stepDown(step, link)) return {link, passed};
    if (!stepDown(step, link)) return {link, passed + 1};
    if (!stepDown(step, link)) return {link, passed + 2};
    if (!stepDown(step, link)) return {link, passed + 3};
  }
}

// The node that holds key in the subtree of node, or nullptr: findLink()
// without the links, a step cheaper. The first word decides by an index
// as in Step; the second by branches, which sorted names (whose first eight
// bytes are alike all along a chain) take in a pattern that the processor
// predicts (bench/README.md compares the forms).
inline const Node* findNode(const Node* node, const SearchKey& key) {
  const Step step(key);
  while (node != nullptr) {
    const std::uint64_t nodePrefix = node->key.prefix();
    if (step.prefix != nodePrefix) {
      node = node->child[step.prefix > nodePrefix];
      continue;
    }
    const std::uint64_t nodeSecond = node->key.second();
    if (step.second > nodeSecond) {
      node = node->child[kRight];
      continue;
    }
    if (step.second < nodeSecond) {
      node = node->child[kLeft];
      continue;
    }
    const int order = compare(key, node->key);
    if (order == 0) break;
    node = node->child[order > 0];
  }
  return node;
}

// The most walks that findNodes() makes side by side.
constexpr std::size_t kMaxWalksTogether = 32;

// Follows the search paths of several keys side by side, a level of each
// in turn, so that their waits for nodes not in the caches overlap:
// nodes[i] starts where the walk for keys[i] begins (nullptr for no walk)
// and ends as findNode() would end it.
// Requires: count <= kMaxWalksTogether.
void findNodes(const Node** nodes, const SearchKey* keys, std::size_t count);

// Calls visit(key, value) for every node of the subtree in key order.
template <typename Visit>
void forEachInOrder(const Node* subtree, Visit& visit) {
  // pending holds the nodes whose left subtree is being visited, so it
  // grows only with runs of left links.
  std::vector<const Node*> pending;
  const Node* node = subtree;
  while (node != nullptr || !pending.empty()) {
    for (; node != nullptr; node = node->child[kLeft]) pending.push_back(node);
    node = pending.back();
    pending.pop_back();
    visit(node->key.view(), node->value);
    node = node->child[kRight];
  }
}

// A right link that leads back up: the threaded walk below marks, in the
// right link of each left subtree's greatest node, the link that holds the
// node whose left subtree it is. Links are aligned, so their lowest bit
// is free for the mark.
inline Node* threadTo(Node** link) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a mark, never followed as it is
  return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(link) | 1U);
}
inline bool isThread(const Node* right) {
  return (reinterpret_cast<std::uintptr_t>(right) & 1U) != 0;
}
inline Node** threadLink(Node* right) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the link that threadTo() marked
  return reinterpret_cast<Node**>(reinterpret_cast<std::uintptr_t>(right) & ~std::uintptr_t{1});
}

// Calls visit(link) for the link of every node below root, in key order,
// with no stack: a thread leads from each left subtree back to the node
// above it, and is removed as the walk comes back that way. Every right
// link is as it was once the walk is over; visit must not fail nor look at
// the tree.
template <typename Visit>
void forEachLink(Node** root, Visit visit) noexcept {
  if (*root == nullptr) return;
  Node** link = root;
  for (;;) {
    Node* node = *link;
    if (Node* const left = node->child[kLeft]) {
      Node* last = left;
      while (last->child[kRight] != nullptr) last = last->child[kRight];
      last->child[kRight] = threadTo(link);
      link = &node->child[kLeft];
      continue;
    }
    visit(link);
    // Rightwards: a real right child is next, a thread leads back up to a
    // node whose left subtree is done.
    for (;;) {
      Node* const right = node->child[kRight];
      if (right == nullptr) return;
      if (!isThread(right)) {
        link = &node->child[kRight];
        break;
      }
      node->child[kRight] = nullptr;
      link = threadLink(right);
      node = *link;
      visit(link);
    }
  }
}

// Releases a whole subtree built in pool, without recursion or extra memory.
void releaseNodes(Node* node, NodePool& pool) noexcept;

// Owns a subtree not (or not yet) linked into a tree, until release();
// releases it if dropped.
class SubtreeGuard {
 public:
  SubtreeGuard(Node* root, NodePool& pool) : root_(root), pool_(pool) {}
  SubtreeGuard(const SubtreeGuard&) = delete;
  SubtreeGuard& operator=(const SubtreeGuard&) = delete;
  ~SubtreeGuard() { releaseNodes(root_, pool_); }
  Node* get() const { return root_; }
  Node* release() { return std::exchange(root_, nullptr); }

 private:
  Node* root_;
  NodePool& pool_;
};

// The root of a new tree of the same shape, built in pool, or nullptr for
// nullptr. Releases what it built if an allocation fails (std::bad_alloc
// passes on).
Node* copyTree(const Node* node, NodePool& pool);

// The link that holds the greatest node below link's node's left child.
// Requires: the node at link has a left child.
inline Node** predecessorLink(Node** link) {
  assert(*link != nullptr && (*link)->child[kLeft] != nullptr);
  link = &(*link)->child[kLeft];
  while ((*link)->child[kRight] != nullptr) link = &(*link)->child[kRight];
  return link;
}

// The removal, written once for the map walked from its root and for the
// map with an index. unlink() takes the entry at link out of the tree, as
// the rules have it: a node with one child or none gives its place to that
// child; a node with two takes over its in-order predecessor's key and
// value (the greatest key of its left subtree), and the predecessor, which
// has no right child, gives its place to its left child. It returns the node
// that has left the tree, for the caller to release. Nothing is allocated:
// the key moves.
//
// The keeper is told of each change as it happens, and answers where the
// predecessor is:
//   predecessorLink(link)        the link of the predecessor of link's node
//   leaving(node)                node is about to leave the tree
//   takingPredecessor(predecessor)
//                                predecessor's key and value are about to
//                                move into the node above it, and
//                                predecessor to leave
//   moved(node, link)            node now hangs at link
// PlainKeeper below keeps nothing and compiles to the bare removal. A keeper
// that indexes the nodes by their keys, read through their links, relies on
// this order:
//   1. leaving() and takingPredecessor() come while the node that goes is
//      still linked and every key is still its own (no two nodes share one);
//   2. moved() comes once the node's new link holds it and while the node
//      that held its old link is still alive (a search for its entry reads
//      the old link);
//   3. the caller releases the node that left only after unlink() returns.
template <typename Keeper>
Node* unlink(Node** link, Keeper& keeper) {
  Node* const node = *link;
  // Precondition: link holds the node to remove.
  assert(node != nullptr);
  if (node->child[kLeft] == nullptr || node->child[kRight] == nullptr) {
    // The one child there is, if any: the right one where the left is missing.
    Node* const replacement = node->child[node->child[kLeft] == nullptr ? kRight : kLeft];
    keeper.leaving(node);
    *link = replacement;
    if (replacement != nullptr) keeper.moved(replacement, link);
    return node;
  }
  Node** const below = keeper.predecessorLink(link);
  Node* const predecessor = *below;
  keeper.takingPredecessor(predecessor);
  Node* const left = predecessor->child[kLeft];
  *below = left;
  if (left != nullptr) keeper.moved(left, below);
  node->key.takeFrom(predecessor->key);
  node->value = predecessor->value;
  return predecessor;
}

// The keeper of a tree that has nothing to keep in step.
struct PlainKeeper {
  static Node** predecessorLink(Node** link) { return tree::predecessorLink(link); }
  static void leaving(const Node* /*node*/) {}
  static void takingPredecessor(const Node* /*predecessor*/) {}
  static void moved(const Node* /*node*/, Node** /*link*/) {}
};

}  // namespace bank::tree

#endif  // BANK_MAP_TREE_WALKS_H_
