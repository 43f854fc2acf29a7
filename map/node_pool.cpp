#include "map/node_pool.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <new>
#include <utility>

static_assert(sizeof(Node) <= NodePool::kSlotSize, "a node fits one slot");
static_assert(alignof(Node) <= NodePool::kSlotSize, "slots align nodes");

namespace {

constexpr std::align_val_t kSlabAlignment{NodePool::kSlotSize};

}  // namespace

NodePool& NodePool::operator=(NodePool&& other) noexcept {
  if (this != &other) {
    NodePool taken(std::move(other));
    swap(taken);  // taken now holds this pool's slabs, and releases them
  }
  return *this;
}

Node* NodePool::create(std::string_view key, Account* value) {
  std::unique_ptr<char[]> block = NodeKey::blockFor(key);  // may fail: nothing is taken yet
  void* slot = takeSlot();                                 // may fail: the block goes
  return new (slot) Node(key, std::move(block), value);    // fails no more
}

void NodePool::destroy(Node* node) noexcept {
  // Precondition: a live node of this pool.
  assert(node != nullptr);
  node->~Node();
  returnSlot(node);
}

void NodePool::swap(NodePool& other) noexcept {
  std::swap(free_, other.free_);
  std::swap(slabs_, other.slabs_);
  std::swap(unused_, other.unused_);
  std::swap(unusedEnd_, other.unusedEnd_);
  std::swap(nextSlabSlots_, other.nextSlabSlots_);
}

void* NodePool::takeSlot() {
  if (free_ != nullptr) return std::exchange(free_, free_->next);
  if (unused_ == unusedEnd_) addSlab();
  return unused_++;
}

void NodePool::returnSlot(void* slot) noexcept { free_ = new (slot) FreeSlot{free_}; }

void NodePool::addSlab() {
  const std::size_t slots = nextSlabSlots_;
  void* memory = ::operator new(slots * sizeof(Slot), kSlabAlignment);
  slabs_ = new (memory) SlabHeader{slabs_};
  unused_ = static_cast<Slot*>(memory) + 1;
  unusedEnd_ = static_cast<Slot*>(memory) + slots;
  nextSlabSlots_ = std::min(slots * 2, kMaxSlabSlots);
}

void NodePool::releaseSlabs() noexcept {
  while (slabs_ != nullptr) {
    SlabHeader* slab = std::exchange(slabs_, slabs_->previous);
    ::operator delete(slab, kSlabAlignment);
  }
  free_ = nullptr;
  unused_ = unusedEnd_ = nullptr;
  nextSlabSlots_ = kFirstSlabSlots;
}
