#include "map/tree_walks.h"

namespace bank::tree {

void findNodes(const Node** nodes, const SearchKey* keys, std::size_t count) {
  // Precondition: the walks under way fit the array below.
  assert(count <= kMaxWalksTogether);
  std::size_t walking[kMaxWalksTogether];
  std::size_t under = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // cppcheck-suppress uninitvar ; the caller sets the first count
    if (nodes[i] != nullptr) walking[under++] = i;
  }
  // Each step asks for the node it moves to at once, so that its read is
  // under way while the other walks take their steps.
  while (under > 0) {
    for (std::size_t w = 0; w < under;) {
      const std::size_t i = walking[w];
      const std::size_t side = Step(keys[i]).sideOf(nodes[i]);
      if (side != kFound) {
        nodes[i] = nodes[i]->child[side];
        if (nodes[i] != nullptr) {
          __builtin_prefetch(nodes[i]);
          ++w;
          continue;
        }
      }
      walking[w] = walking[--under];  // this walk is over: the last one takes its place
    }
  }
}

// A left child is rotated up until the current node has none, then the node
// is released and its right subtree is next.
void releaseNodes(Node* node, NodePool& pool) noexcept {
  while (node != nullptr) {
    if (Node* left = node->child[kLeft]) {
      node->child[kLeft] = left->child[kRight];
      left->child[kRight] = node;
      node = left;
    } else {
      Node* right = node->child[kRight];
      pool.destroy(node);
      node = right;
    }
  }
}

Node* copyTree(const Node* node, NodePool& pool) {
  if (node == nullptr) return nullptr;
  SubtreeGuard copy(pool.create(node->key.view(), node->value), pool);
  // Source nodes paired with their copies, whose children are still to be
  // copied. Each copy is linked under its parent as soon as it exists, so
  // after a failed allocation the guard reaches every node built so far.
  std::vector<std::pair<const Node*, Node*>> pending;
  pending.emplace_back(node, copy.get());
  while (!pending.empty()) {
    const auto [source, target] = pending.back();
    pending.pop_back();
    for (const int side : {kLeft, kRight}) {
      if (const Node* child = source->child[side]) {
        target->child[side] = pool.create(child->key.view(), child->value);
        pending.emplace_back(child, target->child[side]);
      }
    }
  }
  return copy.release();
}

}  // namespace bank::tree
