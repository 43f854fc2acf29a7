// Map: an ordered map from account names to account references, held in an
// unbalanced binary search tree.
//
// Ownership: a map owns its nodes (built in its own NodePool, one cache
// line each) and each node's copy of its key, and nothing else. Values are
// non-owning Account pointers: the map stores, copies and returns them,
// reads an account only to write its text form in print(), and never
// releases one. A map and its copies share their accounts; their trees are
// disjoint, so changing one map's entries changes no other.
//
// Order (map/key.h): keys compare byte by byte as unsigned values; a key
// sorts before every longer key that begins with it, the empty key before
// all others.
//
// Shape: insert() links a new leaf and never moves a node; remove() of a node
// with two children moves its in-order predecessor's entry into it; copies
// reproduce the source node for node. The tree is never rebalanced, so it may
// be as deep as it is large (ascending keys make a chain of right links).
// Every walk is therefore a loop (map/tree_walks.h).
//
// Finding a key's place: the map first tries its two ends (the least and the
// greatest key), then walks from the root. Every insertion measures the depth
// of its new leaf; once one would lie deeper than the bound, 2 log2(size) +
// the allowance (32), the map builds an ordered index of its nodes
// (map/link_index.h) and from then on asks it instead of walking, until the
// map is emptied. The index changes how a place is found, never the tree:
// each operation links, splices and moves exactly the nodes that a walk
// from the root would.
//
// Cost: for every sequence of operations, whoever chose it, each operation
// takes time logarithmic in the largest size that the map has had (amortized
// over the index's builds and compactions), and so does a copy per entry.
// Why: every insertion walk counts the nodes it passes, and the ends keep
// bounds on their own depths, so no leaf is linked deeper than the bound
// while the map walks; a removal never makes a node deeper (it splices a
// node out, or moves an entry up into its successor's place); so every walk
// from the root passes at most 2 log2(n) + 32 nodes, n the largest size
// reached. Where a leaf would lie deeper, the index is built (linear, once
// per engagement), and each indexed operation is a search of a B+ tree,
// logarithmic in the size, plus a constant number of links changed; a
// compaction, linear, comes only after a linear number of insertions or
// removals has made the index sparse. The index takes about 10 bytes an
// entry, at most 12 and a few KiB.
//
// Memory: a removed node's room is kept for the map's next node, and goes
// back to the system when the map ends or is assigned another's entries;
// a large map's nodes lie in huge pages where the system allows
// (memory/slab_store.h).
//
// Failure: an allocation failure (std::bad_alloc) passes to the caller and
// leaves every map as it was and nothing leaked. Compacting the index is the
// one allocation that fails quietly: after an insertion or a removal, where
// the dense copy cannot be allocated, the index stays as it is (as large,
// as fast) and a later operation tries again. (A new-handler, where one is
// installed, is asked first, as for every allocation: the program's ends
// the run.)
//
// Not thread-safe: a map is used from one thread at a time.

#ifndef BANK_MAP_MAP_H_
#define BANK_MAP_MAP_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <utility>
#include <vector>

#include "map/key.h"
#include "map/link_index.h"
#include "map/node.h"
#include "map/node_pool.h"
#include "map/tree_walks.h"

namespace bank {

// The map over an index type: Map, below, for the program; a map over a
// small index for the tests that reach many levels of it.
template <typename Index>
class BasicMap {
 public:
  BasicMap() = default;
  // Copies the source's tree node for node, and its depth allowance; the
  // accounts are shared.
  BasicMap(const BasicMap& other);
  // Copy-and-swap: on failure the target is left exactly as it was.
  BasicMap& operator=(const BasicMap& other);
  // The moved-from map is empty and usable, with its depth allowance.
  BasicMap(BasicMap&& other) noexcept;
  BasicMap& operator=(BasicMap&& other) noexcept;
  // Releases the nodes and keys; no account is released.
  ~BasicMap();

  // Adds key -> value as a new leaf. Returns false, changing nothing, when
  // the key is present already.
  // Requires: value != nullptr.
  bool insert(std::string_view key, Account* value) {
    return insertWith(key, [value] { return value; });
  }
  // As insert(), with the value made by makeValue() once the key is known
  // to be absent, so that a key already present costs no value: it is then
  // not called. makeValue must not use this map. If it throws, the map is
  // left as it was; once it has returned, nothing fails.
  // Requires: makeValue() returns a value other than nullptr.
  template <typename MakeValue>
  bool insertWith(std::string_view key, MakeValue makeValue);
  bool contains(std::string_view key) const;
  // The value stored under key, or nullptr when the key is absent.
  Account* find(std::string_view key) const;

  // Finding together. findEach() walks several keys' paths side by side, a
  // level of each in turn, each step asking for the node it moves to at
  // once, so that their reads of nodes that are not in the caches overlap:
  // in a map too large for the caches, several keys are found in little
  // more than the time of one. It pays where the map is walked from its
  // root and its nodes (64 bytes each) outgrow the per-core caches, from
  // kFindTogetherFrom entries: below that the nodes are at hand, and an
  // indexed map answers the key after the one found last at once. The
  // batch size and the size from which it pays are measured in
  // bench/README.md (findTogether).
  static constexpr std::size_t kMaxFindTogether = tree::kMaxWalksTogether;
  static constexpr std::int32_t kFindTogetherFrom = 1 << 14;
  // Whether findEach() is faster than find() one key at a time; from:
  // the size from which it counts a walked map as large (for tests).
  bool findsTogetherFaster(std::int32_t from = kFindTogetherFrom) const {
    // Both tests, with no branch between them: the command loop asks this
    // of every command, and a branch here costs it more than the test
    // (bench/README.md).
    return (static_cast<int>(walks_) & static_cast<int>(count_ >= from)) != 0;
  }
  // values[i] = find(keys[i]) for each of the count keys.
  // Requires: count <= kMaxFindTogether.
  void findEach(const std::string_view* keys, Account** values, std::size_t count) const;

  // Returns false, changing nothing, when the key is absent.
  bool remove(std::string_view key) { return take(key) != nullptr; }
  // As remove(), but returns the value that the entry held, or nullptr
  // when the key is absent: one search for both.
  Account* take(std::string_view key);

  std::int32_t size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }

  // Writes "<key> = <account text form>" per entry, in ascending key order.
  void print(std::ostream& out) const;

  // Calls visit(key, value) for every entry in ascending key order. visit
  // must not change this map.
  template <typename Visit>
  void forEach(Visit visit) const {
    tree::forEachInOrder(root_, visit);
  }

  // The root of the tree, or nullptr when empty; for inspecting the shape.
  const Node* rootNode() const { return root_; }

  // The value under the greatest key of the subtree rooted at node.
  // Requires: node != nullptr.
  static Account* rightmostValue(const Node* node);

  // Checks the map's invariants: the keys in order, the count, the ends and
  // the bounds on their depths, and where the index is engaged, that it
  // holds each node's link once, in key order. For tests and debug builds:
  // it takes time and memory in proportion to the size.
  bool verify() const;

  // The depth beyond which a new leaf engages the index is 2 log2(size) +
  // allowance, 32 unless set otherwise (for tests, to engage small maps).
  void setIndexDepthAllowance(int allowance) { depthAllowance_ = allowance; }
  // Whether the index is engaged, and the bytes it holds (for tests and
  // measurements).
  bool indexEngaged() const { return index_.engaged(); }
  std::size_t indexBytes() const { return index_.bytes(); }

 private:
  friend class MapTestAccess;

  // Where a new key's leaf goes: the empty link (nullptr where the key is
  // present), and whether the leaf would lie there deeper than the bound.
  struct Vacancy {
    Node** link;
    bool tooDeep;
  };
  // Where key stands against the map's ends: the end whose key it is, or
  // the empty link past the end it lies beyond. Both nullptr when it lies
  // between the ends: then only a search tells.
  struct EndMatch {
    Node* equal = nullptr;
    Node** beyond = nullptr;
  };
  // insertWith()'s makeValue, called once from the paths out of line.
  class ValueMaker {
   public:
    template <typename MakeValue>
    explicit ValueMaker(MakeValue& makeValue)
        : makeValue_(&makeValue),
          call_([](void* make) { return (*static_cast<MakeValue*>(make))(); }) {}
    Account* operator()() const { return call_(makeValue_); }

   private:
    void* makeValue_;
    Account* (*call_)(void*);
  };

  // The condition, told to the compiler as one seldom true.
  static bool rarely(bool condition) {
    return __builtin_expect(static_cast<long>(condition), 0L) != 0;
  }

  // The policy (map/map.cpp).
  EndMatch matchEnds(const SearchKey& key) const;
  // The vacancy for key in a map that walks.
  Vacancy vacancy(std::string_view key);
  // The depth that the bound allows for a new leaf.
  int depthBound() const {
    const int log2 = 31 - __builtin_clz(static_cast<unsigned>(count_) | 1U);
    return 2 * log2 + depthAllowance_;
  }
  // Links node, a new leaf, at the empty link that vacancy() gave for its key.
  void attach(Node** link, Node* node);
  // Releases node, which has left the tree, and notes what that changes.
  void forget(Node* node);
  // Finds least_ and greatest_ again where they are unknown (nullptr).
  void findEnds();
  // Releases every node, in memory order (the pool's slabs scanned, not the
  // tree walked), the slabs and the index; the map is then empty.
  void destroyTree();
  void swap(BasicMap& other) noexcept;

  // Through the index (map/map_indexed.cpp). Each is one whole operation:
  // its cursor is a local value.
  Account* findIndexed(const SearchKey& key) const;
  bool insertIndexed(std::string_view name, ValueMaker makeValue);
  Account* takeIndexed(const SearchKey& key);
  // Builds the index, then inserts through it: the new leaf would lie
  // deeper than the bound. May fail with std::bad_alloc, leaving the map as
  // it was.
  bool insertEngaging(std::string_view key, ValueMaker makeValue);
  // findEnds() where the index is engaged: its first and last entries.
  void findEndsIndexed();
  // Builds the index from the tree. May fail with std::bad_alloc, leaving
  // the map as it was.
  void buildIndex();
  // A dense copy of the index in its place, where it can be allocated.
  void compactIndex() noexcept;
  // verify()'s check that the index holds inOrder, the links of the nodes
  // in key order.
  bool indexHolds(const std::vector<Node* const*>& inOrder) const;

  NodePool pool_;  // first: the nodes are built in it
  std::int32_t count_ = 0;
  Node* root_ = nullptr;
  // The nodes of the least and the greatest key (nullptr when empty). A key
  // beyond either is placed or found absent at once, with no walk: keys
  // added in ascending or descending order cost no time for the chain
  // they make.
  Node* least_ = nullptr;
  Node* greatest_ = nullptr;
  // At least the depths of the two ends (1 for the root): a removal may
  // leave them lower. Unused while the index is engaged.
  int leastDepth_ = 0;
  int greatestDepth_ = 0;
  int depthAllowance_ = 32;
  // Whether a search walks from the root: the map holds entries and no
  // index. One test of it sets the empty map and the indexed one apart.
  bool walks_ = false;
  // Reads the tree through root_, wherever the map's contents move.
  Index index_{&root_};
};

using Map = BasicMap<MapIndex>;
using SmallIndexMap = BasicMap<SmallIndex>;
extern template class BasicMap<MapIndex>;
extern template class BasicMap<SmallIndex>;

template <typename Index>
template <typename MakeValue>
bool BasicMap<Index>::insertWith(std::string_view key, MakeValue makeValue) {
  Node** link = &root_;  // an empty map's
  // One test for the two rare cases: an empty map, or one with its index.
  if (rarely(!walks_)) {
    if (count_ != 0) return insertIndexed(key, ValueMaker(makeValue));
  } else {
    const Vacancy place = vacancy(key);
    if (place.link == nullptr) return false;
    if (rarely(place.tooDeep)) return insertEngaging(key, ValueMaker(makeValue));
    link = place.link;
  }
  tree::SubtreeGuard entry(pool_.create(key, nullptr), pool_);  // the value is set next
  entry.get()->value = makeValue();
  // Precondition: every entry refers to a real account.
  assert(entry.get()->value != nullptr);
  attach(link, entry.release());
  return true;
}

// Forced inline: each caller keeps only the part it asks for, and the
// link-time inliner otherwise keeps it a call from every lookup
// (bench/README.md).
template <typename Index>
[[gnu::always_inline]] inline typename BasicMap<Index>::EndMatch BasicMap<Index>::matchEnds(
    const SearchKey& key) const {
  // Precondition: the map is not empty.
  assert(count_ > 0);
  EndMatch match;
  const int aboveGreatest = compare(key, greatest_->key);
  if (aboveGreatest == 0) {
    match.equal = greatest_;
  } else if (aboveGreatest > 0) {
    match.beyond = &greatest_->child[Node::kRight];
  } else if (const int belowLeast = compare(key, least_->key); belowLeast == 0) {
    match.equal = least_;
  } else if (belowLeast < 0) {
    match.beyond = &least_->child[Node::kLeft];
  }
  return match;
}

}  // namespace bank

#endif  // BANK_MAP_MAP_H_
