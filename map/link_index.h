// LinkIndex: an ordered index of a map's nodes, for trees too deep to walk.
//
// What it holds: one entry per node of the map's tree, in key order; an
// entry is the address of the link that holds the node (a parent's child
// link), or nullptr for the map's root link, which the map passes in to
// every call that reads entries (a map may move; its root link moves
// with it). One word gives the node, its parent and its side, and no key
// is copied: the index reads the keys in the nodes.
//
// Shape: a B+ tree. Leaves hold the entries (kLeafSlots each) and are
// chained both ways in key order; branches hold their children and, for
// each child, the leftmost leaf below it, whose first entry is the
// child's separator (and that entry's node, kept at hand). Every search, insertion and removal is
// logarithmic in the number of entries. Leaves are never empty; an emptied one goes, and so does a
// branch left without children. A split on the far side of a full node leaves that node full, so
// that entries added in ascending or descending order fill their nodes; entries inserted elsewhere
// split a node in halves.
//
// Ownership: the index owns its leaves and branches and nothing else; it
// never changes a node or a link of the map's tree. The map keeps it in
// step with the tree: it changes an entry where a node moves to another
// link, and removes one where a node leaves.
//
// Memory: the bytes held are counted; compacted() rebuilds the index
// densely (about 10 bytes an entry), which the map asks for when the
// index holds more than kCompactBytesPerEntry bytes an entry.
//
// Failure: allocation happens only in Stock::add(); an insertion takes
// its nodes from a stock filled beforehand, and cannot fail.

#ifndef BANK_MAP_LINK_INDEX_H_
#define BANK_MAP_LINK_INDEX_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "map/key.h"
#include "map/node.h"

class LinkIndex {
 public:
  using Link = Node**;
  static constexpr int kLeafSlots = 61;
  static constexpr int kBranchSlots = 32;
  // The entries that a built or compacted index puts in a leaf: room for a
  // few more in each, so that insertions spread over the keys do not
  // split every leaf at once (with full leaves, they call for compaction
  // again after a few hundred).
  static constexpr int kBuiltLeafSlots = 53;
  // No index grows taller: a branch is split only when full, so a tree of
  // height h holds at least (kBranchSlots / 2)^(h - 2) leaves.
  static constexpr int kMaxHeight = 12;
  // Above this many bytes an entry (and a few nodes of slack), the map
  // asks for a compacted index.
  static constexpr std::size_t kCompactBytesPerEntry = 12;
  static constexpr std::size_t kCompactSlackBytes = 2048;

  struct Leaf {
    Leaf* prev;
    Leaf* next;
    int count;
    Link entries[kLeafSlots];
  };
  struct Branch {
    int count;                  // children
    void* child[kBranchSlots];  // Branch* or, at the lowest level, Leaf*
    Leaf* low[kBranchSlots];    // the leftmost leaf under each child
    // The node of each such leaf's first entry, the child's separator: a
    // search reads it with one load where low would take three.
    const Node* first[kBranchSlots];
  };

  // Where a search ended: the branches passed and the child taken in each,
  // the leaf, and the slot of the key's entry, or of the first entry past
  // the key when it is absent.
  struct Cursor {
    Branch* branch[kMaxHeight] = {};
    int child[kMaxHeight] = {};
    Leaf* leaf = nullptr;
    int slot = 0;
    bool found = false;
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
    Leaf* takeLeaf() noexcept;
    Branch* takeBranch() noexcept;

   private:
    Leaf* leaves_ = nullptr;      // chained through next
    Branch* branches_ = nullptr;  // chained through child[0]
  };

  LinkIndex() = default;
  LinkIndex(const LinkIndex&) = delete;
  LinkIndex& operator=(const LinkIndex&) = delete;
  LinkIndex(LinkIndex&& other) noexcept { swap(other); }
  LinkIndex& operator=(LinkIndex&& other) noexcept {
    LinkIndex gone(std::move(*this));
    swap(other);
    return *this;
  }
  ~LinkIndex() { release(); }

  bool engaged() const { return root_ != nullptr; }
  std::size_t size() const { return size_; }
  std::size_t bytes() const { return bytes_; }
  bool wantsCompacting() const {
    return bytes_ > size_ * kCompactBytesPerEntry + kCompactSlackBytes;
  }

  // The node that entry stands for.
  static Node* nodeOf(Link entry, Node* const* rootLink) {
    return *(entry != nullptr ? entry : rootLink);
  }

  // The cursor for key. Requires: engaged().
  Cursor search(const SearchKey& key, Node* const* rootLink) const;
  // The entry of key, tried at the finger (the entry found or inserted
  // last, and the ones after and before it) before a search from the top;
  // moves the finger there. Gives the entry's node, or nullptr when absent.
  Node* find(const SearchKey& key, Node* const* rootLink) const;

  // The entries before and after an absent key's cursor (nullptr at the
  // ends, and for the root link, which has no neighbour). found is false
  // where there is none.
  struct Neighbour {
    Link entry = nullptr;
    bool found = false;
  };
  static Neighbour before(const Cursor& at);
  static Neighbour after(const Cursor& at);

  // The leaves and branches that insert() at cursor takes.
  void reserveFor(const Cursor& at, Stock& stock) const;
  // Puts entry at cursor (the slot of an absent key). Requires: the stock
  // holds what reserveFor() asked for.
  void insert(const Cursor& at, Link entry, Stock& stock, Node* const* rootLink) noexcept;
  // Adds entry after the last, kBuiltLeafSlots to a leaf; the stock holds
  // what it needs (leavesFor() and branchesFor() of the final count).
  void append(Link entry, Stock& stock, Node* const* rootLink) noexcept;
  // Removes the entry at cursor (a found one).
  void erase(const Cursor& at, Node* const* rootLink) noexcept;
  static void set(const Cursor& at, Link entry) { at.leaf->entries[at.slot] = entry; }

  Link first() const { return first_->entries[0]; }
  Link last() const { return last_->entries[last_->count - 1]; }

  // The leaves and branches that count entries appended one by one take.
  static std::size_t leavesFor(std::size_t count);
  static std::size_t branchesFor(std::size_t leaves);

  // A dense copy of this index, or an empty index where an allocation
  // failed (then this one is left as it is).
  LinkIndex compacted(Node* const* rootLink) const noexcept;

  // Calls visit(entry) for every entry in key order.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const Leaf* leaf = first_; leaf != nullptr; leaf = leaf->next) {
      for (int i = 0; i < leaf->count; ++i) visit(leaf->entries[i]);
    }
  }

  // Checks the index's own structure: the leaves' chain and counts, every
  // branch's leftmost leaves, the order of the entries' keys, the bytes.
  bool verify(Node* const* rootLink) const;

  // Releases every leaf and branch; the index is then empty.
  void release() noexcept;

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
  // Adds child (with its leftmost leaf) after the child that the cursor
  // took at level, splitting full branches up to the root.
  void addChild(const Cursor& at, int level, void* child, Leaf* low, const Node* first,
                Stock& stock) noexcept;
  Cursor end() const;
  bool atFinger(const SearchKey& key, const Leaf* leaf, int slot, Node* const* rootLink) const;

  void* root_ = nullptr;  // a Leaf where height_ is 0, else a Branch
  int height_ = 0;        // the levels of branches
  Leaf* first_ = nullptr;
  Leaf* last_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bytes_ = 0;
  // The entry found or inserted last; nullptr once a removal may have
  // freed its leaf.
  mutable const Leaf* fingerLeaf_ = nullptr;
  mutable int fingerSlot_ = 0;
};

#endif  // BANK_MAP_LINK_INDEX_H_
