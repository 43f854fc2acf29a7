#include "map/key.h"

#include <algorithm>

namespace bank {

namespace {

// Eight bytes of a key from at, most significant first.
// Requires: at + 8 <= key.size().
std::uint64_t wordAt(std::string_view key, std::size_t at) {
  std::uint64_t word = 0;
  std::memcpy(&word, key.data() + at, sizeof word);
  return __builtin_bswap64(word);
}

// Stage 3: how key orders against other when their first sixteen bytes
// are equal (as far as both go).
int compareRest(std::string_view key, std::string_view other) {
  constexpr std::size_t kInWords = 40;
  const std::size_t common = std::min(key.size(), other.size());
  std::size_t at = 16;
  for (; at + 8 <= common && at < kInWords; at += 8) {
    const std::uint64_t mine = wordAt(key, at);
    const std::uint64_t theirs = wordAt(other, at);
    if (mine != theirs) return mine < theirs ? -1 : 1;
  }
  if (common > kInWords) return key.substr(at).compare(other.substr(at));
  for (; at < common; ++at) {
    const auto mine = static_cast<unsigned char>(key[at]);
    const auto theirs = static_cast<unsigned char>(other[at]);
    if (mine != theirs) return mine < theirs ? -1 : 1;
  }
  return key.size() == other.size() ? 0 : key.size() < other.size() ? -1 : 1;
}

}  // namespace

int compare(const SearchKey& searched, const NodeKey& nodeKey) {
  const std::uint64_t prefix = nodeKey.prefix();
  if (searched.prefix != prefix) return searched.prefix < prefix ? -1 : 1;
  const std::uint64_t second = nodeKey.second();
  if (searched.second != second) return searched.second < second ? -1 : 1;
  return compareRest(searched.key, nodeKey.view());
}

}  // namespace bank
