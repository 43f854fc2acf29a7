// NodeKey: a node's own copy of its key. A key of up to kInPlace bytes is
// held in the node itself, so that a walk finds its bytes on the node's own
// cache line and a short key costs no allocation; a longer key is held in a
// block of its own, which the NodeKey owns, and its first sixteen bytes are
// kept in place as well.
//
// Not copyable: a key moves from one node to another only with takeFrom(),
// which cannot fail.

#ifndef BANK_MAP_NODE_KEY_H_
#define BANK_MAP_NODE_KEY_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class NodeKey {
 public:
  static constexpr std::size_t kInPlace = 28;

  // The block that key needs beyond the node: its length and a copy of its
  // bytes, or nullptr when it fits in place. May throw std::bad_alloc.
  static std::unique_ptr<char[]> blockFor(std::string_view key) {
    if (key.size() <= kInPlace) return nullptr;
    const std::size_t size = key.size();
    std::unique_ptr<char[]> block(new char[sizeof size + size]);  // NOLINT(*-avoid-c-arrays)
    std::memcpy(block.get(), &size, sizeof size);
    std::memcpy(block.get() + sizeof size, key.data(), size);
    return block;
  }

  // Holds key: in place, or in block (from blockFor(key)), which it takes.
  NodeKey(std::string_view key, std::unique_ptr<char[]> block) noexcept {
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

  // The key's bytes 8 to 15, most significant first and zero-filled (as
  // keyWord(view(), 8)), read in place whether or not the key is.
  std::uint64_t second() const {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes_ + 8, sizeof word);
    return __builtin_bswap64(word);
  }

  // Takes over other's key, and its block if it has one; other is left
  // empty.
  void takeFrom(NodeKey& other) noexcept {
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    size_ = other.size_;
    other.size_ = 0;
  }

 private:
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "second() swaps little-endian words");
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
};

#endif  // BANK_MAP_NODE_KEY_H_
