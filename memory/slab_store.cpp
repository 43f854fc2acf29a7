/*
 * Takes slabs from the aligned operator new, divides them into slots of one size and gives them
 * all back together. The slabs form a chain, newest first, through a header at the start of each.
 * Releasing them runs no destructors, so whatever lives in the slots must be destroyed before. The
 * function that asks for huge pages is one pointer shared by all stores.
 */
#include "memory/slab_store.h"

#include <algorithm>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace bank {

namespace {

bool askForHugePages(void* memory, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  return madvise(memory, bytes, MADV_HUGEPAGE) == 0;
#else
  static_cast<void>(memory);
  static_cast<void>(bytes);
  return false;
#endif
}

SlabStore::HugePageAdvice hugePageAdvice = askForHugePages;

}  // namespace

// Returns the advice it replaces, so that a caller can put it back.
SlabStore::HugePageAdvice SlabStore::setHugePageAdvice(HugePageAdvice advice) noexcept {
  return std::exchange(hugePageAdvice, advice);
}

SlabStore& SlabStore::operator=(SlabStore&& other) noexcept {
  if (this != &other) {
    SlabStore taken(std::move(other));
    swap(taken);  // taken now holds this store's slabs, and releases them
  }
  return *this;
}

void SlabStore::swap(SlabStore& other) noexcept {
  // Precondition: stores of one slot size.
  assert(slotSize_ == other.slotSize_ && alignment_ == other.alignment_);
  std::swap(free_, other.free_);
  std::swap(slabs_, other.slabs_);
  std::swap(unused_, other.unused_);
  std::swap(unusedEnd_, other.unusedEnd_);
  std::swap(heldBytes_, other.heldBytes_);
  std::swap(nextSlabBytes_, other.nextSlabBytes_);
  std::swap(hugeRefused_, other.hugeRefused_);
}

void SlabStore::addSlab() {
  const bool huge = nextIsHuge();
  // Otherwise each slab twice the one before, from kFirstSlabSlots slots.
  const std::size_t ordinary = nextSlabBytes_ != 0 ? nextSlabBytes_ : kFirstSlabSlots * slotSize_;
  const std::size_t bytes = huge ? kHugeSlabBytes : ordinary;
  const std::size_t alignment = huge ? kHugeSlabBytes : alignment_;
  void* const memory =
      ::operator new (bytes, std::align_val_t{alignment});          // may fail: nothing changed
  if (huge && !hugePageAdvice(memory, bytes)) hugeRefused_ = true;  // the slab serves all the same
  auto* const start = static_cast<unsigned char*>(memory);
  // Whole slots only: 200 bytes in slots of 64 would end at 192.
  unsigned char* const end = start + bytes / slotSize_ * slotSize_;
  slabs_ = new (memory) SlabHeader{slabs_, end, alignment};
  // The header takes the first slot, so a slab of n slots has n - 1 to hand out.
  unused_ = start + slotSize_;
  unusedEnd_ = end;
  slot_marks::offLimits(unused_, static_cast<std::size_t>(unusedEnd_ - unused_));
  heldBytes_ += bytes;
  // The max keeps a first slab already above kMaxSlabBytes from being followed by a smaller one; a
  // huge slab leaves the doubling where it was.
  if (!huge) nextSlabBytes_ = std::min(ordinary * 2, std::max(kMaxSlabBytes, ordinary));
}

void SlabStore::releaseSlabs() noexcept {
  while (slabs_ != nullptr) {
    // Steps on before the delete, since the link lies in the memory being freed.
    SlabHeader* const slab = std::exchange(slabs_, slabs_->previous);
    // Whole again for the allocator, which marks freed memory its own way.
    slot_marks::open(slab,
                     static_cast<std::size_t>(slab->end - reinterpret_cast<unsigned char*>(slab)));
    ::operator delete (slab, std::align_val_t{slab->alignment});
  }
  free_ = 0;
  unused_ = unusedEnd_ = nullptr;
  heldBytes_ = 0;
  // Zero makes addSlab() start again from kFirstSlabSlots slots.
  nextSlabBytes_ = 0;
  hugeRefused_ = false;
}

}  // namespace bank
