// NodePool: the storage of one map's nodes. Nodes are built in slots of one
// cache line each, cut from slabs that the pool allocates as the map grows,
// so that a walk touches one line per node and the nodes lie close
// together. A destroyed node's slot is reused by the next node built; the
// slabs go back to the system when the pool ends.
//
// Ownership: the pool owns its slabs. It builds and destroys nodes on
// request and never on its own: nodes still alive when it ends are not
// destroyed (the map destroys its nodes first).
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

class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  NodePool(NodePool&& other) noexcept { swap(other); }
  // Releases this pool's slabs first.
  // Requires: none of this pool's nodes is alive.
  NodePool& operator=(NodePool&& other) noexcept;
  ~NodePool() { releaseSlabs(); }

  Node* create(std::string_view key, Account* value);
  // Requires: node was built by this pool and is not yet destroyed.
  void destroy(Node* node) noexcept;

  void swap(NodePool& other) noexcept;

  // Bytes a node occupies, the slab overhead not counted.
  static constexpr std::size_t kSlotSize = 64;

 private:
  // The unit of storage: room for one node, on a cache line of its own.
  struct alignas(kSlotSize) Slot {
    unsigned char bytes[kSlotSize];
  };
  // What a destroyed node's slot holds: the next such slot.
  struct FreeSlot {
    FreeSlot* next;
  };
  // What a slab's first slot holds: the slab allocated before it.
  struct SlabHeader {
    SlabHeader* previous;
  };

  // A slot for a new node: one from the free list, else the next unused one
  // of the newest slab, else the first of a new slab.
  void* takeSlot();
  void returnSlot(void* slot) noexcept;
  void addSlab();
  void releaseSlabs() noexcept;

  static constexpr std::size_t kFirstSlabSlots = 32;
  static constexpr std::size_t kMaxSlabSlots = 4096;  // 256 KiB

  FreeSlot* free_ = nullptr;     // destroyed nodes' slots
  SlabHeader* slabs_ = nullptr;  // the newest slab
  Slot* unused_ = nullptr;       // the newest slab's first never-used slot
  Slot* unusedEnd_ = nullptr;    // the end of the newest slab
  std::size_t nextSlabSlots_ = kFirstSlabSlots;
};

#endif  // BANK_MAP_NODE_POOL_H_
