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
// Order (map/key.h): keys compare byte by byte as unsigned values; a key sorts before
// every longer key that begins with it, the empty key before all others.
//
// Shape: insert() links a new leaf and never moves a node; remove() of a node
// with two children moves its in-order predecessor's entry into it; copies
// reproduce the source node for node. The tree is never rebalanced, so it may
// be as deep as it is large (ascending keys make a chain of right links).
// Every walk is therefore a loop: no operation recurses over the depth.
//
// Finding a key's place: every operation starts from locate(), which tries
// the map's two ends (a removal from a shallow tree walks at once), then
// walks from the root. Once the tree has grown deep (a new leaf deeper than
// 2 log2(size) + 32, as the ends and about one insertion walk in 16 measure it),
// the map builds an ordered index of its nodes (map/link_index.h) and from
// then on asks it instead of walking, until the map is emptied. The index
// changes how a place is found, never the tree: each operation links,
// splices and moves exactly the nodes that a walk from the root would. So
// every operation costs time logarithmic in the size (amortized over the
// index's rebuilds), whatever the order of the keys, and a lookup of
// the key next to the one found last (in key order, either way) costs no
// search at all. The index takes about 10 bytes an entry, at most 12 and
// a few KiB (map/link_index.h).
//
// Memory: a removed node's room is kept for the map's next node, and goes
// back to the system when the map ends or is assigned another's entries;
// a large map's nodes lie in huge pages where the system allows
// (memory/slab_store.h).
//
// Failure: an allocation failure (std::bad_alloc) passes to the caller and
// leaves every map as it was and nothing leaked. A removal allocates only
// to compact the index, and then fails quietly (the index stays as it is).
//
// Not thread-safe: a map is used from one thread at a time.

#ifndef BANK_MAP_MAP_H_
#define BANK_MAP_MAP_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "map/link_index.h"
#include "map/node.h"
#include "map/node_pool.h"

class Map {
 public:
  Map() = default;
  // Copies the source's tree node for node; the accounts are shared.
  Map(const Map& other);
  // Copy-and-swap: on failure the target is left exactly as it was.
  Map& operator=(const Map& other);
  // The moved-from map is empty and usable.
  Map(Map&& other) noexcept;
  Map& operator=(Map&& other) noexcept;
  // Releases the nodes and keys; no account is released.
  ~Map();

  // Adds key -> value as a new leaf. Returns false, changing nothing, when
  // the key is present already.
  // Requires: value != nullptr.
  bool insert(std::string_view key, Account* value) {
    return insertWith(key, [value] { return value; });
  }
  // As insert(), with the value made by makeValue() once the key is known
  // to be absent, so that a key already present costs no value: it is then
  // not called. If it throws, the map is left as it was; once it has
  // returned, nothing fails.
  // Requires: makeValue() returns a value other than nullptr.
  template <typename MakeValue>
  bool insertWith(std::string_view key, MakeValue makeValue);
  bool contains(std::string_view key) const;
  // The value stored under key, or nullptr when the key is absent.
  Account* find(std::string_view key) const;
  // The most keys that findEach() takes at once, for callers to size their
  // batches by. In a map of 2,097,152 random keys, a key found in a batch
  // of 8 costs 0.24 of its time alone, of 16 0.15, of 32 0.10
  // (bench/map_bench.cpp, findTogether; bench/README.md).
  static constexpr std::size_t kMaxFindTogether = 32;
  // values[i] = find(keys[i]) for each of the count keys. The walks are
  // made side by side, a level of each in turn, each step asking for the
  // node it moves to at once, so that their reads of nodes that are not in
  // the caches overlap: in a map too large for the caches, several keys
  // are found in little more than the time of one.
  // Requires: count <= kMaxFindTogether.
  void findEach(const std::string_view* keys, Account** values, std::size_t count) const;
  // Returns false, changing nothing, when the key is absent.
  bool remove(std::string_view key) { return take(key) != nullptr; }
  // As remove(), but returns the value that the entry held, or nullptr
  // when the key is absent: one walk for both.
  Account* take(std::string_view key);

  std::int32_t size() const { return count_; }
  bool isEmpty() const { return count_ == 0; }

  // Writes "<key> = <account text form>" per entry, in ascending key order.
  void print(std::ostream& out) const;

  // Calls visit(key, value) for every entry in ascending key order. visit
  // must not change this map.
  template <typename Visit>
  void forEach(Visit visit) const;

  // The root of the tree, or nullptr when empty; for inspecting the shape.
  const Node* rootNode() const { return root_; }

  // The value under the greatest key of the subtree rooted at node.
  // Requires: node != nullptr.
  static Account* rightmostValue(const Node* node);

  // Checks the map's invariants: the keys in order, the count, the ends,
  // and where the index is engaged, that it holds each node's link once,
  // in key order. For tests and debug builds: it takes time and memory in
  // proportion to the size.
  bool verify() const;

  // The depth beyond which a new leaf engages the index is 2 log2(size) +
  // allowance, 32 unless set otherwise (for tests, to engage small maps).
  // Copies take the source's allowance.
  void setIndexDepthAllowance(int allowance) { depthAllowance_ = allowance; }
  // Whether the index is engaged, and the bytes it holds (for tests and
  // measurements).
  bool indexEngaged() const { return index_.engaged(); }
  std::size_t indexBytes() const { return index_.bytes(); }

 private:
  friend class MapTestAccess;
  // Owns a subtree not (or not yet) linked into the tree, until release();
  // releases it if dropped.
  class SubtreeGuard {
   public:
    SubtreeGuard(Node* root, NodePool& pool) : root_(root), pool_(pool) {}
    SubtreeGuard(const SubtreeGuard&) = delete;
    SubtreeGuard& operator=(const SubtreeGuard&) = delete;
    ~SubtreeGuard();
    Node* get() const { return root_; }
    Node* release() { return std::exchange(root_, nullptr); }

   private:
    Node* root_;
    NodePool& pool_;
  };

  // The condition, told to the compiler as one seldom true.
  static bool rarely(bool condition) {
    return __builtin_expect(static_cast<long>(condition), 0L) != 0;
  }

  // What locate() is asked for: the key's node (find), the empty link
  // where a new key belongs (insert), or the link that holds the key's
  // node (take); nullptr where there is none.
  enum class Need { kNode, kVacancy, kLink };
  template <Need need>
  using Place = std::conditional_t<need == Need::kNode, const Node*, Node* const*>;
  // The one way to a key's place: the ends, then the index where it is
  // engaged, else a walk from the root. Where the index is engaged and
  // need is not kNode, cursor_ is left on the key's place in it; for
  // kVacancy, tooDeep_ is set where a walk found the new leaf too deep.
  template <Need need>
  Place<need> locate(const SearchKey& key) const;
  // locate()'s walk for kVacancy.
  Node* const* vacancyWalked(const SearchKey& key) const;
  // locate() through the index: the node or the link, as asked.
  const void* locateIndexed(const SearchKey& key, Need need) const;

  // The empty link where key belongs, or nullptr when key is present.
  // Engages the index where the new leaf would lie too deep.
  Node** vacancy(std::string_view key);
  // vacancy() where the new leaf would lie too deep: builds the index
  // and asks it.
  Node** vacancyIndexed(const SearchKey& key);
  // Links node, a new leaf, at the link that vacancy() gave for its key.
  void attach(Node** link, Node* node);
  // insertWith() where the index is engaged, out of line.
  template <typename MakeValue>
  bool insertIndexed(Node** link, std::string_view key, MakeValue& makeValue);
  // Enters the node just linked at link into the index, with what stock
  // holds.
  void enter(Node** link, LinkIndex::Stock& stock);
  // The depth that the bound allows for a new leaf.
  int depthBound() const;
  // Builds the index from the tree. May fail with std::bad_alloc, leaving
  // the map as it was.
  void buildIndex();
  // Removes the node at link, found in the index by cursor_, as
  // unlinkNode() removes it, and keeps the index in step.
  void takeIndexed(Node** link);
  // Points node's entry at link, where node has moved.
  void moveEntry(const Node* node, Node** link);
  void compactIndex();
  LinkIndex::Link entryFor(Node** link) { return link == &root_ ? nullptr : link; }
  template <typename Visit>
  static void forEachIn(const Node* subtree, Visit& visit);
  static void printInOrder(std::ostream& out, const Node* subtree);
  // Releases node, or moves its predecessor's entry into it and releases
  // the predecessor; returns the root of the subtree that takes the given
  // one's place.
  Node* unlinkNode(Node* node);

  // Returns the root of a new tree of the same shape, built in pool, or
  // nullptr for nullptr. Releases what it built if an allocation fails.
  static Node* copyTree(const Node* node, NodePool& pool);
  // Releases every node, in memory order (the pool's slabs scanned, not the
  // tree walked), and the slabs; the map is then empty.
  void destroyTree();
  // Where key stands against the map's ends: the end whose key it is, or
  // the empty link past the end it lies beyond. Both nullptr when it lies
  // between the ends (or the map is empty): then only a walk tells.
  struct EndMatch {
    Node* equal = nullptr;
    Node** beyond = nullptr;
  };
  EndMatch matchEnds(const SearchKey& key) const;
  // Finds least_ and greatest_ again where they are unknown (nullptr).
  void findEnds();
  void swap(Map& other) noexcept {
    pool_.swap(other.pool_);
    std::swap(count_, other.count_);
    std::swap(root_, other.root_);
    std::swap(least_, other.least_);
    std::swap(greatest_, other.greatest_);
    std::swap(leastDepth_, other.leastDepth_);
    std::swap(greatestDepth_, other.greatestDepth_);
    std::swap(depthAllowance_, other.depthAllowance_);
    std::swap(walks_, other.walks_);
    std::swap(insertionWalks_, other.insertionWalks_);
    index_.swap(other.index_);
  }

  NodePool pool_;  // first: the nodes are built in it
  std::int32_t count_ = 0;
  Node* root_ = nullptr;
  // The nodes of the least and the greatest key (nullptr when empty). A key
  // beyond either is placed or found absent at once, with no walk: keys
  // added in ascending or descending order cost no time for the chain
  // they make. Without it, a ledger of sorted names costs +92% instructions
  // (ascending, descending +79%), while the two comparisons it adds to
  // every walk cost random ledgers 0.9% and prefixed ids 2.0%.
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
  LinkIndex index_;
  // Where the last locate() through the index left off, for the insertion
  // or removal that follows it.
  mutable LinkIndex::Cursor cursor_;
  mutable bool tooDeep_ = false;
  // The insertion walks made from the root, which pick those that count
  // their depth.
  mutable std::uint32_t insertionWalks_ = 0;
};

template <typename MakeValue>
bool Map::insertWith(std::string_view key, MakeValue makeValue) {
  Node** const link = vacancy(key);
  if (link == nullptr) return false;
  if (rarely(!walks_) && count_ != 0) return insertIndexed(link, key, makeValue);
  SubtreeGuard entry(pool_.create(key, nullptr), pool_);  // the value is set next
  entry.get()->value = makeValue();
  // Precondition: every entry refers to a real account.
  assert(entry.get()->value != nullptr);
  attach(link, entry.release());
  return true;
}

template <typename MakeValue>
[[gnu::noinline]] bool Map::insertIndexed(Node** link, std::string_view key, MakeValue& makeValue) {
  SubtreeGuard entry(pool_.create(key, nullptr), pool_);
  // The index takes what the new entry needs before anything changes.
  LinkIndex::Stock stock;
  index_.reserveFor(cursor_, stock);
  entry.get()->value = makeValue();
  assert(entry.get()->value != nullptr);
  attach(link, entry.release());
  enter(link, stock);
  return true;
}

template <typename Visit>
void Map::forEach(Visit visit) const {
  forEachIn(root_, visit);
}

template <typename Visit>
void Map::forEachIn(const Node* subtree, Visit& visit) {
  // In-order walk; pending holds the nodes whose left subtree is being
  // visited, so it grows only with runs of left links.
  std::vector<const Node*> pending;
  const Node* node = subtree;
  while (node != nullptr || !pending.empty()) {
    for (; node != nullptr; node = node->child[Node::kLeft]) pending.push_back(node);
    node = pending.back();
    pending.pop_back();
    visit(node->key.view(), node->value);
    node = node->child[Node::kRight];
  }
}

#endif  // BANK_MAP_MAP_H_
