// SlabStore: room for objects of one size, in slots cut from slabs that the
// store allocates as it grows. Slots are taken and given back one at a
// time; a given-back slot is the next one taken. The map's nodes and the
// program's accounts are kept in stores of their own.
//
// Slabs: the first holds 32 slots, each next one twice as many, up to
// 256 KiB. Once the store holds 4 MiB, its slabs are 2 MiB, aligned to
// 2 MiB, and the system is asked to back them with huge pages (one TLB
// entry for 2 MiB instead of 512), so that the walks of a map far larger
// than the caches wait less for address translation. Where the system
// refuses (or has no such advice), the store goes back to 256 KiB slabs
// and works as before. A small store never asks.
//
// Ownership: the store owns its slabs and gives them all back when it ends
// or releaseSlabs() is called. It never builds or destroys the objects in
// its slots: its owner does, and forEachTaken() visits the slots taken, in
// memory order, so that an owner can destroy what it still holds with one
// pass over the slabs rather than a walk of its own structure.
//
// The slots' first word: a slot given back holds the link to the next such
// slot there, with its lowest bit set; so an object in a taken slot must
// keep that bit of its first word clear (for instance a pointer to
// something aligned, or a word of the owner's own that stays 0), and have
// written it.
//
// Checked builds (memory/slot_marks.h): a slot given back, and a slot not
// yet handed out, is off-limits to the memory checkers, so that a use of it
// is reported; a slot taken is open again. The store opens a free slot's
// link around its own reads of it. The release build marks nothing.
//
// Failure: take() passes std::bad_alloc to its caller and leaves the store
// as it was. Allocation goes through ::operator new.
//
// Not copyable; a move hands the slabs over and leaves the source empty.

#ifndef BANK_MEMORY_SLAB_STORE_H_
#define BANK_MEMORY_SLAB_STORE_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "memory/slot_marks.h"

namespace bank {

class SlabStore {
 public:
  // Asks the system to back memory (bytes long, aligned to kHugeSlabBytes)
  // with huge pages; true when it accepted. For tests, which may replace it.
  using HugePageAdvice = bool (*)(void* memory, std::size_t bytes);

  static constexpr std::size_t kHugeSlabBytes = std::size_t{2} << 20;
  // Bytes held in slabs from which the next slab is a huge one.
  static constexpr std::size_t kHugeFrom = std::size_t{4} << 20;

  // Requires: slotSize is a multiple of alignment, at least three words (a
  // slab's header, which fills its first slot); alignment is a power of two
  // that divides kHugeSlabBytes.
  SlabStore(std::size_t slotSize, std::size_t alignment) noexcept
      : slotSize_(slotSize), alignment_(alignment) {
    assert(slotSize % alignment == 0 && slotSize >= sizeof(SlabHeader));
    assert((alignment & (alignment - 1)) == 0 && kHugeSlabBytes % alignment == 0);
  }
  SlabStore(const SlabStore&) = delete;
  SlabStore& operator=(const SlabStore&) = delete;
  SlabStore(SlabStore&& other) noexcept : SlabStore(other.slotSize_, other.alignment_) {
    swap(other);
  }
  // Releases this store's slabs first.
  // Requires: no slot of this store is in use; both stores have one slot size.
  SlabStore& operator=(SlabStore&& other) noexcept;
  ~SlabStore() { releaseSlabs(); }

  // A slot of slotSize bytes, aligned as asked, its contents undefined.
  void* take() {
    if (free_ != 0) return takeGiven();
    if (unused_ == unusedEnd_) addSlab();
    void* const slot = unused_;
    unused_ += slotSize_;
    slot_marks::open(slot, slotSize_);
    return slot;
  }
  // Requires: slot came from take() of this store, and its object is gone.
  void give(void* slot) noexcept {
    assert(slot != nullptr);
    new (slot) std::uintptr_t(free_ | kGivenBit);
    free_ = reinterpret_cast<std::uintptr_t>(slot);
    slot_marks::offLimits(slot, slotSize_);
  }

  // Calls visit(slot) for every slot taken and not given back, in memory
  // order within each slab. visit must not take or give.
  template <typename Visit>
  void forEachTaken(Visit visit);

  // Gives every slab back to the system; the store is then empty and
  // usable, and starts again from small slabs.
  // Requires: no slot is in use.
  void releaseSlabs() noexcept;

  void swap(SlabStore& other) noexcept;

  // Bytes held in slabs, and whether the last huge slab asked for was
  // refused its huge pages (for tests and measurements).
  std::size_t slabBytes() const { return heldBytes_; }
  bool hugePagesRefused() const { return hugeRefused_; }

  // Sets the advice that every store gives from now on and returns the one
  // it replaces. The program's own asks the system with madvise().
  static HugePageAdvice setHugePageAdvice(HugePageAdvice advice) noexcept;

 private:
  // What a slab's first slot holds: the slab allocated before it, and the
  // end of this one's slots.
  struct SlabHeader {
    SlabHeader* previous;
    unsigned char* end;
    std::size_t alignment;  // as allocated
  };
  static constexpr std::uintptr_t kGivenBit = 1;
  static constexpr std::size_t kFirstSlabSlots = 32;
  static constexpr std::size_t kMaxSlabBytes = std::size_t{256} << 10;

  void* takeGiven() noexcept {
    // The link is a word with the given bit in it.
    void* const slot = reinterpret_cast<void*>(free_);  // NOLINT(performance-no-int-to-ptr)
    slot_marks::openWritten(slot, sizeof free_);
    free_ = firstWord(slot) & ~kGivenBit;
    slot_marks::open(slot, slotSize_);
    return slot;
  }
  static std::uintptr_t firstWord(const void* slot) noexcept {
    std::uintptr_t word = 0;
    std::memcpy(&word, slot, sizeof word);
    return word;
  }
  void addSlab();
  // Whether the next slab is a huge one: the store is large, and the
  // system has not refused.
  bool nextIsHuge() const { return heldBytes_ >= kHugeFrom && !hugeRefused_; }

  std::size_t slotSize_;
  std::size_t alignment_;
  std::uintptr_t free_ = 0;          // the slot given back last, or 0
  SlabHeader* slabs_ = nullptr;      // the newest slab
  unsigned char* unused_ = nullptr;  // the newest slab's first never-used slot
  unsigned char* unusedEnd_ = nullptr;
  std::size_t heldBytes_ = 0;
  std::size_t nextSlabBytes_ = 0;  // of the next slab that is not huge; 0 for the first
  bool hugeRefused_ = false;
};

template <typename Visit>
void SlabStore::forEachTaken(Visit visit) {
  for (SlabHeader* slab = slabs_; slab != nullptr; slab = slab->previous) {
    // The newest slab's slots end where the never-used ones begin.
    unsigned char* const end = slab == slabs_ ? unused_ : slab->end;
    for (unsigned char* slot = reinterpret_cast<unsigned char*>(slab) + slotSize_; slot != end;
         slot += slotSize_) {
      // A taken slot's first word is its owner's, written and open already.
      slot_marks::openWritten(slot, sizeof(std::uintptr_t));
      if ((firstWord(slot) & kGivenBit) == 0) {
        visit(static_cast<void*>(slot));
      } else {
        slot_marks::offLimits(slot, sizeof(std::uintptr_t));
      }
    }
  }
}

}  // namespace bank

#endif  // BANK_MEMORY_SLAB_STORE_H_
