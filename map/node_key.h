// NodeKey: a node's own copy of its key. A key of up to kInPlace bytes is
// held in the node itself, so that a walk finds its bytes on the node's own
// cache line and a short key costs no allocation; a longer key is held in a
// block of its own, which the NodeKey owns.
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

  // The block that key needs beyond the node: a copy of its bytes, or
  // nullptr when it fits in place. May throw std::bad_alloc.
  static std::unique_ptr<char[]> blockFor(std::string_view key) {
    if (key.size() <= kInPlace) return nullptr;
    std::unique_ptr<char[]> block(new char[key.size()]);  // NOLINT(*-avoid-c-arrays): bytes
    std::memcpy(block.get(), key.data(), key.size());
    return block;
  }

  // Holds key: in place, or in block (from blockFor(key)), which it takes.
  NodeKey(std::string_view key, std::unique_ptr<char[]> block) noexcept {
    if (block == nullptr) {
      if (!key.empty()) std::memcpy(bytes_, key.data(), key.size());
      size_ = static_cast<std::uint32_t>(key.size());
    } else {
      setBlock({block.release(), key.size()});
    }
  }
  NodeKey(const NodeKey&) = delete;
  NodeKey& operator=(const NodeKey&) = delete;
  ~NodeKey() { release(); }

  std::string_view view() const {
    if (size_ != kInBlock) return {bytes_, size_};
    const Block block = this->block();
    return {block.bytes, block.size};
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
  // Where a key that is not in place is, kept in bytes_.
  struct Block {
    char* bytes;
    std::size_t size;
  };
  static_assert(sizeof(Block) <= kInPlace, "a block's address and size fit in place");
  // size_ of a key in a block: no key in place is this long.
  static constexpr std::uint32_t kInBlock = UINT32_MAX;

  Block block() const {
    Block block{};
    std::memcpy(&block, bytes_, sizeof block);
    return block;
  }
  void setBlock(const Block& block) {
    std::memcpy(bytes_, &block, sizeof block);
    size_ = kInBlock;
  }
  void release() noexcept {
    if (size_ == kInBlock) delete[] block().bytes;
    size_ = 0;
  }

  // The key's bytes (their first size_), or a Block.
  // cppcheck-suppress unusedStructMember
  char bytes_[kInPlace];
  std::uint32_t size_ = 0;
};

#endif  // BANK_MAP_NODE_KEY_H_
