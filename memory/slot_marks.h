// Slot marks: what the memory checkers are told about a slab store's slots,
// so that a read or write of a slot given back (a removed node, a released
// account) is reported where it happens, as a use of freed memory would be.
//
// - Under AddressSanitizer (clang's __has_feature(address_sanitizer), gcc's
//   __SANITIZE_ADDRESS__), bytes marked off-limits are poisoned: any access
//   is a "use-after-poison" report.
// - Where BANK_VALGRIND_MARKS is defined (the test tree, whose end-to-end
//   cases also run under memcheck) and <valgrind/memcheck.h> is present,
//   memcheck is told the same through its client requests.
// - Elsewhere, the release build among them, every mark is empty and
//   compiles to nothing: the store's instructions are those without marks.
//
// Marks are advice to the checkers; they never change the bytes marked.

#ifndef BANK_MEMORY_SLOT_MARKS_H_
#define BANK_MEMORY_SLOT_MARKS_H_

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BANK_SLOT_MARKS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(BANK_SLOT_MARKS_ASAN)
#define BANK_SLOT_MARKS_ASAN 1
#endif

#if defined(BANK_SLOT_MARKS_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#if defined(BANK_VALGRIND_MARKS) && defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define BANK_SLOT_MARKS_VALGRIND 1
#endif
#endif

namespace bank::slot_marks {

// Whether the marks poison memory for AddressSanitizer in this build (for
// tests: without it there is nothing to observe in the process itself).
constexpr bool kAddressSanitizer =
#if defined(BANK_SLOT_MARKS_ASAN)
    true;
#else
    false;
#endif

// Any access to the bytes is reported from now on.
inline void offLimits(const void* memory, std::size_t bytes) noexcept {
#if defined(BANK_SLOT_MARKS_ASAN)
  ASAN_POISON_MEMORY_REGION(memory, bytes);
#endif
#if defined(BANK_SLOT_MARKS_VALGRIND)
  VALGRIND_MAKE_MEM_NOACCESS(memory, bytes);
#endif
  static_cast<void>(memory);
  static_cast<void>(bytes);
}

// The bytes may be used again, their contents undefined (a slot handed out).
inline void open(const void* memory, std::size_t bytes) noexcept {
#if defined(BANK_SLOT_MARKS_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#endif
#if defined(BANK_SLOT_MARKS_VALGRIND)
  VALGRIND_MAKE_MEM_UNDEFINED(memory, bytes);
#endif
  static_cast<void>(memory);
  static_cast<void>(bytes);
}

// The bytes may be read, and hold what was written there before they were
// marked off-limits (a free slot's link, which the store reads itself).
inline void openWritten(const void* memory, std::size_t bytes) noexcept {
#if defined(BANK_SLOT_MARKS_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(memory, bytes);
#endif
#if defined(BANK_SLOT_MARKS_VALGRIND)
  VALGRIND_MAKE_MEM_DEFINED(memory, bytes);
#endif
  static_cast<void>(memory);
  static_cast<void>(bytes);
}

}  // namespace bank::slot_marks

#endif  // BANK_MEMORY_SLOT_MARKS_H_
