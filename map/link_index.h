// LinkIndex: an ordered index of a map's nodes, for trees too deep to walk.
//
// What it holds: one entry per node of the map's tree, in key order; an
// entry is the address of the link that holds the node (a parent's child
// link, or the map's root link). One word gives the node, its parent and
// its side, and no key is copied: the index reads the keys in the nodes,
// through the links. The root link is given once, at construction; the
// entry that stands for it is stored as nullptr, so that the entries stay
// true when a map's contents move to another map (swap() exchanges the
// entries, never the root links).
//
// Shape: a B+ tree. Leaves hold the entries (kLeafSlots each) and are
// chained both ways in key order; branches hold their children (kBranchSlots
// each) and, for each child, the leftmost leaf below it, whose first entry
// is the child's separator (and that entry's node, kept at hand). Every
// search, insertion and removal is logarithmic in the number of entries.
// Leaves are never empty; an emptied one goes, and so does a branch left
// without children. A split on the far side of a full node leaves that node
// full, so that entries added in ascending or descending order fill their
// nodes; entries inserted elsewhere split a node in halves. The slot counts
// are parameters, so that tests build small indexes, many levels deep, by
// this same code.
//
// Ownership: the index owns its leaves and branches and nothing else; it
// never changes a node or a link of the map's tree. The map keeps it in
// step with the tree: it re-points an entry where a node moves to another
// link (relink()), and removes one where a node leaves (erase()).
//
// Cursors: a cursor is where one search ended, for the insertion or removal
// that follows it at once. Any insertion, removal or compaction invalidates
// every cursor; a cursor is a local value, never kept.
//
// Memory: the bytes held are counted; compactInto() rebuilds the index
// densely (kBuiltLeafSlots entries a leaf), which the map asks for when the
// index holds more than kCompactBytesPerEntry bytes an entry.
//
// Failure: allocation happens only in Stock::add(); an insertion takes its
// leaves and branches from a stock filled beforehand, and cannot fail.

#ifndef BANK_MAP_LINK_INDEX_H_
#define BANK_MAP_LINK_INDEX_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "map/key.h"
#include "map/node.h"

namespace bank {

template <int kLeafSlots, int kBranchSlots>
class LinkIndex {
  static_assert(kLeafSlots >= 4 && kBranchSlots >= 3, "a split leaves both halves a slot");

 public:
  // The entries that a build or a compaction puts in a leaf: an eighth of
  // the slots stay free, so that insertions spread over the keys do not
  // split every leaf at once (with full leaves, they would call for
  // compaction again within a fraction of the size).
  static constexpr int kBuiltLeafSlots = kLeafSlots * 7 / 8;
  // The bytes above kCompactBytesPerEntry (below) an entry before the map
  // asks for a compacted index, so that an index of a few entries is never
  // compacted.
  static constexpr std::size_t kCompactSlackBytes = 2048;

 private:
  static constexpr int floorLog2(int n) { return n < 2 ? 0 : 1 + floorLog2(n / 2); }
  // The counts as array bounds.
  static constexpr auto kLeafRoom = static_cast<std::size_t>(kLeafSlots);
  static constexpr auto kBranchRoom = static_cast<std::size_t>(kBranchSlots);

 public:
  // No index grows taller: a root is added only above a full root, so a
  // tree of height h holds about (kBranchSlots / 2)^(h - 2) leaves at the
  // least; this is room for 2^31 entries and a few levels more.
  static constexpr int kMaxHeight = 5 + 31 / floorLog2(kBranchSlots / 2);

 private:
  struct Leaf {
    Leaf* prev;
    Leaf* next;
    int count;
    Node** entries[kLeafRoom];  // nullptr for the root link
  };
  // The children in three parallel arrays, moved together by putSlot()
  // and moveSlots() only.
  struct Branch {
    int count;                 // children
    void* child[kBranchRoom];  // Branch* or, at the lowest level, Leaf*
    Leaf* low[kBranchRoom];    // the leftmost leaf under each child
    // The node of each such leaf's first entry, the child's separator: a
    // search reads it with one load where low would take three. A node,
    // not a key: a node that takes its predecessor's entry keeps its place
    // in key order, so the separators that name it stay true.
    const Node* first[kBranchRoom];
  };

 public:
  // Above this many bytes an entry (and kCompactSlackBytes), the map asks
  // for a compacted index: a fifth more than a built one takes (its leaves
  // kBuiltLeafSlots full, a branch over every kBranchSlots of them). 12 for
  // the map's index.
  static constexpr std::size_t kCompactBytesPerEntry =
      (sizeof(Leaf) + sizeof(Branch) / kBranchRoom) / static_cast<std::size_t>(kBuiltLeafSlots) *
      6 / 5;

  // Where a search ended: the entry of the key, or the slot before which an
  // absent key belongs. Opaque: only the index reads it.
  class Cursor {
   public:
    bool found() const { return found_; }

   private:
    friend class LinkIndex;
    friend class LinkIndexTestAccess;
    static constexpr auto kLevels = static_cast<std::size_t>(kMaxHeight);
    Branch* branch_[kLevels] = {};
    int taken_[kLevels] = {};  // the position of the child taken in each branch
    Leaf* leaf_ = nullptr;
    int slot_ = 0;
    bool found_ = false;
  };

  // Spare leaves and branches, taken before an insertion or a build so
  // that the insertion itself cannot fail. Releases what is left of them.
  class Stock {
   public:
    Stock() = default;
    Stock(const Stock&) = delete;
    Stock& operator=(const Stock&) = delete;
    ~Stock();
    // Adds the given numbers of leaves and branches. Where mayThrow, a
    // failure passes std::bad_alloc on (what was added is released with
    // the stock); otherwise it returns false.
    bool add(std::size_t leaves, std::size_t branches, bool mayThrow);

   private:
    friend class LinkIndex;
    Leaf* takeLeaf() noexcept;
    Branch* takeBranch() noexcept;

    Leaf* leaves_ = nullptr;      // chained through next
    Branch* branches_ = nullptr;  // chained through child[0]
  };

  // An empty index of the tree whose root rootLink holds.
  explicit LinkIndex(Node** rootLink) : rootLink_(rootLink) {}
  LinkIndex(const LinkIndex&) = delete;
  LinkIndex& operator=(const LinkIndex&) = delete;
  ~LinkIndex() { release(); }

  bool engaged() const { return root_ != nullptr; }
  std::size_t size() const { return size_; }
  std::size_t bytes() const { return bytes_; }
  bool wantsCompacting() const {
    return bytes_ > size_ * kCompactBytesPerEntry + kCompactSlackBytes;
  }

  // Requires: engaged().
  Cursor search(const SearchKey& key) const;
  // The node of key, or nullptr when absent. Tries the finger first (the
  // entry found or inserted last, and the ones after and before it), then
  // searches from the top; moves the finger there.
  // Requires: engaged().
  Node* find(const SearchKey& key) const;

  // The link of the cursor's entry. Requires: at.found().
  Node** linkAt(const Cursor& at) const { return linkOf(at.leaf_->entries[at.slot_]); }
  // The link of the entry before the cursor's slot (for a found key, its
  // predecessor; for an absent one, the greatest key below it), and of the
  // entry at or after it (for an absent key, the least key above it);
  // nullptr where there is none.
  Node** linkBefore(const Cursor& at) const;
  Node** linkAfter(const Cursor& at) const;
  // The cursor of the entry before at's. Requires: linkBefore(at) != nullptr.
  Cursor before(const Cursor& at) const;

  // The leaves and branches that insert() at cursor takes.
  void reserveFor(const Cursor& at, Stock& stock) const;
  // Puts the entry of link at cursor (the slot of an absent key).
  // Requires: the stock holds what reserveFor() asked for.
  void insert(const Cursor& at, Node** link, Stock& stock) noexcept;
  // Removes the entry at cursor. Requires: at.found().
  void erase(const Cursor& at) noexcept;
  // Re-points the cursor's entry at link, where its node has moved.
  // Requires: at.found().
  void relink(const Cursor& at, Node** link) noexcept {
    at.leaf_->entries[at.slot_] = entryOf(link);
  }

  // The links of the least and the greatest key. Requires: engaged().
  Node** firstLink() const { return linkOf(first_->entries[0]); }
  Node** lastLink() const { return linkOf(last_->entries[last_->count - 1]); }

  // Builds the index of count nodes in an empty one: walk(visit) calls
  // visit(link) for the link of every node, in key order. May fail with
  // std::bad_alloc before anything is changed.
  template <typename Walk>
  void build(std::size_t count, Walk walk);
  // Builds a dense copy of this index in target, an empty index of the same
  // tree; false, leaving target empty, where an allocation fails.
  bool compactInto(LinkIndex& target) const noexcept;

  // Calls visit(link) for every entry in key order.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const Leaf* leaf = first_; leaf != nullptr; leaf = leaf->next) {
      for (int i = 0; i < leaf->count; ++i) visit(linkOf(leaf->entries[i]));
    }
  }

  // Checks the index's own structure: the leaves' chain and counts, every
  // branch's leftmost leaves and separators, the order of the entries'
  // keys, the bytes.
  bool verify() const;

  // Releases every leaf and branch; the index is then empty.
  void release() noexcept;

  // Exchanges the entries of two indexes of the same tree shape (the root
  // links stay: each index goes on reading its own).
  void swap(LinkIndex& other) noexcept {
    std::swap(root_, other.root_);
    std::swap(height_, other.height_);
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    std::swap(size_, other.size_);
    std::swap(bytes_, other.bytes_);
    std::swap(fingerLeaf_, other.fingerLeaf_);
    std::swap(fingerSlot_, other.fingerSlot_);
  }

 private:
  friend class LinkIndexTestAccess;

  Node** linkOf(Node** entry) const { return entry != nullptr ? entry : rootLink_; }
  Node** entryOf(Node** link) const { return link != rootLink_ ? link : nullptr; }
  const Node* nodeOf(Node** entry) const { return *linkOf(entry); }
  int order(const SearchKey& key, Node** entry) const { return compare(key, nodeOf(entry)->key); }

  // The branch's slot at: the child, its leftmost leaf and its separator.
  static void putSlot(Branch* branch, int at, void* child, Leaf* low, const Node* first) {
    branch->child[at] = child;
    branch->low[at] = low;
    branch->first[at] = first;
  }
  // Moves count slots of from, starting at begin, to the slots of to from
  // at on; the two ranges may overlap (a shift within one branch).
  static void moveSlots(Branch* from, int begin, int count, Branch* to, int at);

  // Adds child (with its leftmost leaf) after the child that the cursor
  // took at level, splitting full branches up to the root.
  void addChild(const Cursor& at, int level, void* child, Leaf* low, const Node* first,
                Stock& stock) noexcept;
  // Adds the entry of link after the last, kBuiltLeafSlots to a leaf.
  void append(Node** link, Stock& stock) noexcept;
  // A cursor past the last entry.
  Cursor end() const;
  bool atFinger(const SearchKey& key, const Leaf* leaf, int slot) const;
  // The leaves and branches that count entries appended one by one take.
  static std::size_t leavesFor(std::size_t count);
  static std::size_t branchesFor(std::size_t leaves);

  Node** rootLink_;       // set once, at construction
  void* root_ = nullptr;  // a Leaf where height_ is 0, else a Branch
  int height_ = 0;        // the levels of branches
  Leaf* first_ = nullptr;
  Leaf* last_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bytes_ = 0;
  // The entry found or inserted last, a cache of where the next lookup
  // may be; nullptr once a removal may have freed its leaf.
  mutable const Leaf* fingerLeaf_ = nullptr;
  mutable int fingerSlot_ = 0;
};

template <int kLeafSlots, int kBranchSlots>
template <typename Walk>
void LinkIndex<kLeafSlots, kBranchSlots>::build(std::size_t count, Walk walk) {
  // Precondition: an empty index.
  assert(!engaged());
  Stock stock;
  const std::size_t leaves = leavesFor(count);
  stock.add(leaves, branchesFor(leaves), true);  // may fail: nothing is changed yet
  walk([this, &stock](Node** link) { append(link, stock); });
}

// The map's index, and a small one for tests: a few thousand entries make
// it many levels deep.
using MapIndex = LinkIndex<61, 32>;
using SmallIndex = LinkIndex<6, 4>;
extern template class LinkIndex<61, 32>;
extern template class LinkIndex<6, 4>;

}  // namespace bank

#endif  // BANK_MAP_LINK_INDEX_H_
