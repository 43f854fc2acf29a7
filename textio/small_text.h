// SmallText: text built by appending, held in place up to a fixed capacity
// and on the heap beyond it, so that a short text costs no allocation. For
// reading one operand (a name, the text of a number) on the stack.

#ifndef BANK_TEXTIO_SMALL_TEXT_H_
#define BANK_TEXTIO_SMALL_TEXT_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

class SmallText {
 public:
  // cppcheck-suppress uninitMemberVar ; only the first size_ characters are read
  SmallText() = default;
  SmallText(const SmallText&) = delete;
  SmallText& operator=(const SmallText&) = delete;

  void append(const char* text, std::size_t length) {
    if (size_ + length <= sizeof inPlace_) {
      std::memcpy(inPlace_ + size_, text, length);
      size_ += length;
    } else {
      appendOnHeap(text, length);
    }
  }
  void push_back(char c) {
    if (size_ < sizeof inPlace_) {
      inPlace_[size_++] = c;
    } else {
      appendOnHeap(&c, 1);
    }
  }

  void clear() {
    size_ = 0;
    heap_.clear();
  }

  std::string_view view() const {
    return size_ != kOnHeap ? std::string_view(inPlace_, size_) : std::string_view(heap_);
  }

 private:
  // Past the capacity in place, the text moves to the heap for good.
  void appendOnHeap(const char* text, std::size_t length) {
    if (size_ != kOnHeap) {
      heap_.assign(inPlace_, size_);
      size_ = kOnHeap;
    }
    heap_.append(text, length);
  }

  static constexpr std::size_t kCapacity = 256;
  // size_ once the text is on the heap: past the capacity, so that the
  // in-place tests above fail without a second check.
  static constexpr std::size_t kOnHeap = kCapacity + 1;

  // Only the first size_ characters are ever read.
  // cppcheck-suppress uninitMemberVarPrivate
  char inPlace_[kCapacity];
  std::size_t size_ = 0;  // characters in place, or kOnHeap
  std::string heap_;
};

#endif  // BANK_TEXTIO_SMALL_TEXT_H_
