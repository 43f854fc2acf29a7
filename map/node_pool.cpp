#include "map/node_pool.h"

#include <cassert>
#include <memory>
#include <new>
#include <utility>

namespace bank {

static_assert(sizeof(Node) <= NodePool::kSlotSize, "a node fits one slot");
static_assert(alignof(Node) <= NodePool::kSlotSize, "slots align nodes");
static_assert(offsetof(Node, child) == 0, "a node's first word is a link");

Node* NodePool::create(std::string_view key, Account* value) {
  std::unique_ptr<char[]> block = NodeKey::blockFor(key);  // may fail: nothing is taken yet
  void* slot = slots_.take();                              // may fail: the block goes
  return new (slot) Node(key, std::move(block), value);    // fails no more
}

void NodePool::destroy(Node* node) noexcept {
  // Precondition: a live node of this pool.
  assert(node != nullptr);
  node->~Node();
  slots_.give(node);
}

void NodePool::destroyAll() noexcept {
  slots_.forEachTaken([](void* slot) { static_cast<Node*>(slot)->~Node(); });
  slots_.releaseSlabs();
}

}  // namespace bank
