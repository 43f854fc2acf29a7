// Replaces the global operator new and delete, plain, aligned, array and
// nothrow, for the tests and benchmarks that count or fail allocations.
// The including file defines the two hooks (or includes
// support/counted_allocations.h, which does); include this in one source
// file of a program only.
//
//   void* allocateHook(std::size_t size, std::size_t alignment);  // or throw bad_alloc
//   void releaseHook(void* block) noexcept;                       // non-null
//
// allocateBlock() and std::free() give the hooks their raw blocks.

#ifndef BANK_SUPPORT_REPLACED_OPERATOR_NEW_H_
#define BANK_SUPPORT_REPLACED_OPERATOR_NEW_H_

#include <cstddef>
#include <cstdlib>
#include <new>

void* allocateHook(std::size_t size, std::size_t alignment);
void releaseHook(void* block) noexcept;

// malloc for ordinary alignments, aligned_alloc for larger ones, with the
// size rounded up to a multiple of the alignment as it requires; nullptr
// when out of memory.
inline void* allocateBlock(std::size_t size, std::size_t alignment) {
  size = size == 0 ? 1 : size;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* operator new(std::size_t size) { return allocateHook(size, 1); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocateHook(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
  if (block != nullptr) releaseHook(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept { operator delete(block); }
void operator delete(void* block, std::align_val_t /*alignment*/) noexcept {
  operator delete(block);
}
void operator delete(void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  operator delete(block);
}

// The array forms too: the standard library's forward to the plain ones,
// but a sanitizer's runtime replaces them with its own.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { operator delete(block); }

// The forms that answer nullptr (the map's index compacts itself with
// them): the hooks' failure becomes nullptr, so that they count and fail as
// the others do.
inline void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  try {
    return allocateHook(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new(std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
  return allocateOrNull(size, 1);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& /*unused*/) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, const std::nothrow_t& /*unused*/) noexcept {
  return allocateOrNull(size, 1);
}
void operator delete(void* block, const std::nothrow_t& /*unused*/) noexcept {
  operator delete(block);
}
void operator delete(void* block, std::align_val_t /*alignment*/,
                     const std::nothrow_t& /*unused*/) noexcept {
  operator delete(block);
}
void operator delete[](void* block, const std::nothrow_t& /*unused*/) noexcept {
  operator delete(block);
}

#endif  // BANK_SUPPORT_REPLACED_OPERATOR_NEW_H_
