// The map's keys: what a node keeps of its key (NodeKey), what a search
// keeps of the key it looks for (SearchKey), and the one comparison of the
// two (compare()).
//
// Order: compare(searched, nodeKey) is below zero, zero or above exactly
// where searched.key.compare(nodeKey.view()) is: keys compare byte by
// byte as unsigned values, and a key sorts before every longer key that
// begins with it.
//
// How, stage by stage. Each stage beyond the first is kept for what it
// saves (instructions of the make bench workloads, against a comparison
// without it; bench/README.md):
//   1. The keys' bytes 0 to 7 as one number each, most significant first
//      and zero-filled (keyWord(key, 0), the prefix): where the numbers
//      differ, they order as the keys do. Both sides hold it in place.
//   2. Bytes 8 to 15 alike (keyWord(key, 8)): ids that share their first
//      eight bytes are told apart without a call.
//   3. Bytes 16 to 39, eight at a time, then the lengths; longer common
//      beginnings go to std::string_view::compare, which costs a call and
//      a loop where this stage costs a few loads.
// Where two zero-filled words are equal but the keys are not (one key
// ends inside the word, or has zero bytes there), the later stages decide.
//
// A NodeKey holds a key of up to kInPlace bytes in itself, so that a walk
// finds its bytes on the node's own cache line and a short key costs no
// allocation; a longer key is held in a block of its own, which the
// NodeKey owns, and its first sixteen bytes are kept in place as well. Not
// copyable: a key moves from one node to another only with takeFrom(),
// which cannot fail.

#ifndef BANK_MAP_KEY_H_
#define BANK_MAP_KEY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace bank {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "keys' words are read little-endian");

// The first eight bytes of a key as one number, most significant first and
// zero-filled: where two keys' prefixes differ, they order as their keys do.
inline std::uint64_t keyPrefix(std::string_view key) {
  std::uint64_t word = 0;
  if (key.size() >= sizeof word) {
    std::memcpy(&word, key.data(), sizeof word);  // one load
  } else if (!key.empty()) {
    std::memcpy(&word, key.data(), key.size());
  }
  return __builtin_bswap64(word);
}

// The eight bytes of key from at, as keyPrefix() takes the first eight.
inline std::uint64_t keyWord(std::string_view key, std::size_t at) {
  return at < key.size() ? keyPrefix(key.substr(at)) : 0;
}

// A key being looked for, with its first two words.
struct SearchKey {
  SearchKey() = default;
  explicit SearchKey(std::string_view searched)
      : key(searched), prefix(keyPrefix(searched)), second(keyWord(searched, 8)) {}

  std::string_view key;
  std::uint64_t prefix = 0;
  std::uint64_t second = 0;
};

class NodeKey {
 public:
  static constexpr std::size_t kInPlace = 28;

  // The block that key needs beyond the node: its length and a copy of its
  // bytes, or nullptr when it fits in place. May throw std::bad_alloc.
  static std::unique_ptr<char[]> blockFor(std::string_view key) {
    if (key.size() <= kInPlace) return nullptr;
    const std::size_t size = key.size();
    std::unique_ptr<char[]> block(new char[sizeof size + size]);
    std::memcpy(block.get(), &size, sizeof size);
    std::memcpy(block.get() + sizeof size, key.data(), size);
    return block;
  }

  // Holds key: in place, or in block (from blockFor(key)), which it takes.
  NodeKey(std::string_view key, std::unique_ptr<char[]> block) noexcept
      : prefix_(keyPrefix(key)) {  // bytes_ and size_ are set below
    if (block == nullptr) {
      if (!key.empty()) std::memcpy(bytes_, key.data(), key.size());
      size_ = static_cast<std::uint32_t>(key.size());
    } else {
      std::memcpy(bytes_, key.data(), kBlockAt);
      const char* const address = block.release();
      std::memcpy(bytes_ + kBlockAt, &address, sizeof address);
      size_ = kInBlock;
    }
  }
  NodeKey(const NodeKey&) = delete;
  NodeKey& operator=(const NodeKey&) = delete;
  ~NodeKey() { release(); }

  std::string_view view() const {
    if (size_ != kInBlock) return {bytes_, size_};
    const char* const block = blockAddress();
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    return {block + sizeof size, size};
  }

  // keyWord(view(), 0) and keyWord(view(), 8), read in place whether or
  // not the key is.
  std::uint64_t prefix() const { return prefix_; }
  std::uint64_t second() const {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes_ + 8, sizeof word);
    return __builtin_bswap64(word);
  }

  // Takes over other's key, and its block if it has one; other is left
  // empty.
  void takeFrom(NodeKey& other) noexcept {
    release();
    prefix_ = other.prefix_;
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    size_ = other.size_;
    other.size_ = 0;
  }

 private:
  // Where a key in a block keeps the block's address, after its first
  // sixteen bytes.
  static constexpr std::size_t kBlockAt = 16;
  static_assert(kBlockAt + sizeof(char*) <= kInPlace, "the block's address fits in place");
  // size_ of a key in a block: no key in place is this long.
  static constexpr std::uint32_t kInBlock = UINT32_MAX;

  const char* blockAddress() const {
    const char* address = nullptr;
    std::memcpy(&address, bytes_ + kBlockAt, sizeof address);
    return address;
  }
  void release() noexcept {
    if (size_ == kInBlock) delete[] blockAddress();
    size_ = 0;
  }

  // The key's bytes (their first size_) and zeros after them; or the first
  // sixteen of them and the block's address.
  // cppcheck-suppress unusedStructMember
  char bytes_[kInPlace] = {};
  std::uint32_t size_ = 0;
  std::uint64_t prefix_;
};

// How searched orders against nodeKey: below zero, zero or above, as
// searched.key.compare(nodeKey.view()) does.
int compare(const SearchKey& searched, const NodeKey& nodeKey);

}  // namespace bank

#endif  // BANK_MAP_KEY_H_
