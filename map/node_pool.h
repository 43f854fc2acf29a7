// NodePool: the storage of one map's nodes. Nodes are built in slots of one
// cache line each, in a SlabStore (memory/slab_store.h) of the map's own,
// so that a walk touches one line per node and the nodes lie close
// together; a large map's nodes lie in huge pages where the system allows.
// A destroyed node's slot is reused by the next node built; the slabs go
// back to the system when the pool ends.
//
// Ownership: the pool owns its slabs. It builds and destroys nodes on
// request and never on its own: nodes still alive when it ends are not
// destroyed (the map destroys its nodes first, with destroyAll()).
//
// Failure: create() passes std::bad_alloc to its caller and leaves the pool
// as it was.
//
// Not copyable; a move hands the slabs over and leaves the source empty.

#ifndef BANK_MAP_NODE_POOL_H_
#define BANK_MAP_NODE_POOL_H_

#include <cstddef>
#include <string_view>

#include "map/node.h"
#include "memory/slab_store.h"

namespace bank {

class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  NodePool(NodePool&& other) noexcept = default;
  // Releases this pool's slabs first.
  // Requires: none of this pool's nodes is alive.
  NodePool& operator=(NodePool&& other) noexcept = default;
  ~NodePool() = default;

  Node* create(std::string_view key, Account* value);
  // Requires: node was built by this pool and is not yet destroyed.
  void destroy(Node* node) noexcept;
  // Destroys every node alive in the pool, in memory order (one pass over
  // the slabs, no walk of the tree), and gives the slabs back.
  void destroyAll() noexcept;

  void swap(NodePool& other) noexcept { slots_.swap(other.slots_); }

  // Bytes a node occupies, the slab overhead not counted.
  static constexpr std::size_t kSlotSize = 64;

  // The storage, for tests and measurements.
  const SlabStore& slots() const { return slots_; }

 private:
  // A node's first word is child[kLeft], a pointer to an aligned node or
  // nullptr: its lowest bit is clear, as the store requires.
  SlabStore slots_{kSlotSize, kSlotSize};
};

}  // namespace bank

#endif  // BANK_MAP_NODE_POOL_H_
