#include "map/link_index.h"

#include <algorithm>
#include <new>

namespace bank {

namespace {

// How many of total items (the old ones and one new, at position at) the
// left node keeps after a split. A new item past the last leaves the left
// node full, and one before the first leaves it only the new one, so that
// runs in either order fill their nodes; elsewhere, halves.
int splitPoint(int at, int total) {
  if (at == total - 1) return total - 1;
  if (at == 0) return 1;
  return total / 2;
}

// A new, unfilled T: where mayThrow, std::bad_alloc when out of memory,
// else nullptr.
template <typename T>
T* allocate(bool mayThrow) {
  // cppcheck-suppress duplicateExpressionTernary ; the second new does not throw
  return mayThrow ? new T : new (std::nothrow) T;
}

// Moves count items from source to target, the last first where backward
// (the ranges overlap, target after source).
template <typename T>
void moveRange(T* source, int count, T* target, bool backward) {
  if (backward) {
    std::copy_backward(source, source + count, target + count);
  } else {
    std::copy(source, source + count, target);
  }
}

}  // namespace

template <int kLeafSlots, int kBranchSlots>
LinkIndex<kLeafSlots, kBranchSlots>::Stock::~Stock() {
  while (leaves_ != nullptr) delete std::exchange(leaves_, leaves_->next);
  while (branches_ != nullptr) {
    delete std::exchange(branches_, static_cast<Branch*>(branches_->child[0]));
  }
}

template <int kLeafSlots, int kBranchSlots>
bool LinkIndex<kLeafSlots, kBranchSlots>::Stock::add(std::size_t leaves, std::size_t branches,
                                                     bool mayThrow) {
  for (std::size_t i = 0; i < leaves; ++i) {
    auto* const leaf = allocate<Leaf>(mayThrow);
    if (leaf == nullptr) return false;
    leaf->next = leaves_;
    leaves_ = leaf;
  }
  for (std::size_t i = 0; i < branches; ++i) {
    auto* const branch = allocate<Branch>(mayThrow);
    if (branch == nullptr) return false;
    branch->child[0] = branches_;
    branches_ = branch;
  }
  return true;
}

template <int kLeafSlots, int kBranchSlots>
typename LinkIndex<kLeafSlots, kBranchSlots>::Leaf*
LinkIndex<kLeafSlots, kBranchSlots>::Stock::takeLeaf() noexcept {
  // Precondition: add() gave enough.
  assert(leaves_ != nullptr);
  return std::exchange(leaves_, leaves_->next);  // NOLINT(clang-analyzer-core.NonNullParamChecker)
}

template <int kLeafSlots, int kBranchSlots>
typename LinkIndex<kLeafSlots, kBranchSlots>::Branch*
LinkIndex<kLeafSlots, kBranchSlots>::Stock::takeBranch() noexcept {
  // Precondition: add() gave enough.
  assert(branches_ != nullptr);
  // NOLINTNEXTLINE(clang-analyzer-core.NullDereference): add() gave enough
  return std::exchange(branches_, static_cast<Branch*>(branches_->child[0]));
}

template <int kLeafSlots, int kBranchSlots>
void LinkIndex<kLeafSlots, kBranchSlots>::moveSlots(Branch* from, int begin, int count, Branch* to,
                                                    int at) {
  // Within one branch rightwards, the last slot first.
  const bool backward = from == to && at > begin;
  moveRange(from->child + begin, count, to->child + at, backward);
  moveRange(from->low + begin, count, to->low + at, backward);
  moveRange(from->first + begin, count, to->first + at, backward);
}

template <int kLeafSlots, int kBranchSlots>
typename LinkIndex<kLeafSlots, kBranchSlots>::Cursor LinkIndex<kLeafSlots, kBranchSlots>::search(
    const SearchKey& key) const {
  // Precondition: there are entries to search.
  assert(engaged());
  Cursor at;
  void* node = root_;
  for (int level = 0; level < height_; ++level) {
    auto* const branch = static_cast<Branch*>(node);
    // The last child whose separator is not above the key (child 0 has none).
    int low = 0;
    int high = branch->count - 1;
    while (low < high) {
      const int middle = (low + high + 1) / 2;
      if (compare(key, branch->first[middle]->key) >= 0) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    at.branch_[level] = branch;
    at.taken_[level] = low;
    node = branch->child[low];
  }
  auto* const leaf = static_cast<Leaf*>(node);
  int low = 0;
  int high = leaf->count;
  while (low < high) {
    const int middle = (low + high) / 2;
    const int side = order(key, leaf->entries[middle]);
    if (side == 0) {
      at.found_ = true;
      low = middle;
      break;
    }
    if (side > 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  at.leaf_ = leaf;
  at.slot_ = low;
  return at;
}

// Whether key is the entry at slot of leaf (a leaf of nullptr has none);
// if so, the finger moves there.
template <int kLeafSlots, int kBranchSlots>
bool LinkIndex<kLeafSlots, kBranchSlots>::atFinger(const SearchKey& key, const Leaf* leaf,
                                                   int slot) const {
  if (leaf == nullptr || order(key, leaf->entries[slot]) != 0) return false;
  fingerLeaf_ = leaf;
  fingerSlot_ = slot;
  return true;
}

template <int kLeafSlots, int kBranchSlots>
Node* LinkIndex<kLeafSlots, kBranchSlots>::find(const SearchKey& key) const {
  // The entry after the one used last, that one, and the one before it:
  // runs of lookups in either order, and a name looked up twice.
  if (const Leaf* const leaf = fingerLeaf_) {
    const int slot = fingerSlot_;
    if ((slot + 1 < leaf->count ? atFinger(key, leaf, slot + 1) : atFinger(key, leaf->next, 0)) ||
        atFinger(key, leaf, slot) ||
        (slot > 0 ? atFinger(key, leaf, slot - 1)
                  : leaf->prev != nullptr && atFinger(key, leaf->prev, leaf->prev->count - 1))) {
      return *linkOf(fingerLeaf_->entries[fingerSlot_]);
    }
  }
  const Cursor at = search(key);
  if (!at.found_) return nullptr;
  fingerLeaf_ = at.leaf_;
  fingerSlot_ = at.slot_;
  return *linkAt(at);
}

template <int kLeafSlots, int kBranchSlots>
Node** LinkIndex<kLeafSlots, kBranchSlots>::linkBefore(const Cursor& at) const {
  if (at.slot_ > 0) return linkOf(at.leaf_->entries[at.slot_ - 1]);
  if (const Leaf* prev = at.leaf_->prev) return linkOf(prev->entries[prev->count - 1]);
  return nullptr;
}

template <int kLeafSlots, int kBranchSlots>
Node** LinkIndex<kLeafSlots, kBranchSlots>::linkAfter(const Cursor& at) const {
  if (at.slot_ < at.leaf_->count) return linkOf(at.leaf_->entries[at.slot_]);
  if (const Leaf* next = at.leaf_->next) return linkOf(next->entries[0]);
  return nullptr;
}

template <int kLeafSlots, int kBranchSlots>
typename LinkIndex<kLeafSlots, kBranchSlots>::Cursor LinkIndex<kLeafSlots, kBranchSlots>::before(
    const Cursor& at) const {
  // Precondition: there is an entry before the cursor's slot.
  assert(at.slot_ > 0 || at.leaf_->prev != nullptr);
  if (at.slot_ == 0) return search(SearchKey((*linkBefore(at))->key.view()));
  // The same leaf, so the same branches.
  Cursor previous = at;
  --previous.slot_;
  previous.found_ = true;
  return previous;
}

template <int kLeafSlots, int kBranchSlots>
void LinkIndex<kLeafSlots, kBranchSlots>::reserveFor(const Cursor& at, Stock& stock) const {
  if (at.leaf_->count < kLeafSlots) return;
  std::size_t branches = 0;
  int level = height_ - 1;
  for (; level >= 0 && at.branch_[level]->count == kBranchSlots; --level) ++branches;
  if (level < 0) ++branches;  // a new root
  stock.add(1, branches, true);
}

template <int kLeafSlots, int kBranchSlots>
void LinkIndex<kLeafSlots, kBranchSlots>::insert(const Cursor& at, Node** link,
                                                 Stock& stock) noexcept {
  Node** const entry = entryOf(link);
  Leaf* const leaf = at.leaf_;
  ++size_;
  if (leaf->count < kLeafSlots) {
    std::copy_backward(leaf->entries + at.slot_, leaf->entries + leaf->count,
                       leaf->entries + leaf->count + 1);
    leaf->entries[at.slot_] = entry;
    ++leaf->count;
    fingerLeaf_ = leaf;
    fingerSlot_ = at.slot_;
    return;
  }
  // The leaf's entries and the new one, split between it and a new leaf.
  Node** all[kLeafRoom + 1];
  std::copy(leaf->entries, leaf->entries + at.slot_, all);
  all[at.slot_] = entry;
  std::copy(leaf->entries + at.slot_, leaf->entries + kLeafSlots, all + at.slot_ + 1);
  const int kept = splitPoint(at.slot_, kLeafSlots + 1);
  Leaf* const right = stock.takeLeaf();
  bytes_ += sizeof(Leaf);
  std::copy(all, all + kept, leaf->entries);
  leaf->count = kept;
  std::copy(all + kept, all + kLeafSlots + 1, right->entries);
  right->count = kLeafSlots + 1 - kept;
  right->prev = leaf;
  right->next = leaf->next;
  (leaf->next != nullptr ? leaf->next->prev : last_) = right;
  leaf->next = right;
  fingerLeaf_ = at.slot_ < kept ? leaf : right;
  fingerSlot_ = at.slot_ < kept ? at.slot_ : at.slot_ - kept;
  addChild(at, height_ - 1, right, right, nodeOf(right->entries[0]), stock);
}

template <int kLeafSlots, int kBranchSlots>
void LinkIndex<kLeafSlots, kBranchSlots>::addChild(const Cursor& at, int level, void* child,
                                                   Leaf* low, const Node* first,
                                                   Stock& stock) noexcept {
  for (; level >= 0; --level) {
    Branch* const branch = at.branch_[level];
    const int place = at.taken_[level] + 1;
    if (branch->count < kBranchSlots) {
      moveSlots(branch, place, branch->count - place, branch, place + 1);
      putSlot(branch, place, child, low, first);
      ++branch->count;
      return;
    }
    // The branch's children and the new one, split between it and a new
    // branch: kept stay, the rest move right, and the new one goes to its
    // side.
    const int kept = splitPoint(place, kBranchSlots + 1);
    Branch* const right = stock.takeBranch();
    bytes_ += sizeof(Branch);
    if (place < kept) {
      moveSlots(branch, kept - 1, kBranchSlots - (kept - 1), right, 0);
      moveSlots(branch, place, kept - 1 - place, branch, place + 1);
      putSlot(branch, place, child, low, first);
    } else {
      moveSlots(branch, kept, place - kept, right, 0);
      putSlot(right, place - kept, child, low, first);
      moveSlots(branch, place, kBranchSlots - place, right, place - kept + 1);
    }
    branch->count = kept;
    right->count = kBranchSlots + 1 - kept;
    child = right;
    low = right->low[0];
    first = right->first[0];
  }
  // The root was split: a new root above the two halves.
  assert(height_ < kMaxHeight);
  Branch* const root = stock.takeBranch();
  bytes_ += sizeof(Branch);
  root->count = 2;
  putSlot(root, 0, root_, first_, nullptr);  // child 0 has no separator
  putSlot(root, 1, child, low, first);
  root_ = root;
  ++height_;
}

template <int kLeafSlots, int kBranchSlots>
typename LinkIndex<kLeafSlots, kBranchSlots>::Cursor LinkIndex<kLeafSlots, kBranchSlots>::end()
    const {
  // Precondition: there are entries (a branch has children, a leaf entries).
  assert(root_ != nullptr);
  Cursor at;
  void* node = root_;
  for (int level = 0; level < height_; ++level) {
    auto* const branch = static_cast<Branch*>(node);
    at.branch_[level] = branch;
    at.taken_[level] = branch->count - 1;  // NOLINT(clang-analyzer-core.NullDereference)
    node = branch->child[branch->count - 1];
  }
  at.leaf_ = static_cast<Leaf*>(node);
  at.slot_ = at.leaf_->count;  // NOLINT(clang-analyzer-core.NullDereference)
  return at;
}

template <int kLeafSlots, int kBranchSlots>
void LinkIndex<kLeafSlots, kBranchSlots>::append(Node** link, Stock& stock) noexcept {
  Node** const entry = entryOf(link);
  if (root_ == nullptr) {
    Leaf* const leaf = stock.takeLeaf();
    bytes_ += sizeof(Leaf);
    leaf->prev = leaf->next = nullptr;
    leaf->count = 0;
    root_ = first_ = last_ = leaf;
  }
  Cursor at = end();
  Leaf* const leaf = at.leaf_;
  if (leaf->count < kBuiltLeafSlots) {
    leaf->entries[leaf->count++] = entry;
    ++size_;
    return;
  }
  // A new last leaf, for this entry and the next ones.
  Leaf* const next = stock.takeLeaf();
  bytes_ += sizeof(Leaf);
  next->prev = leaf;
  next->next = nullptr;
  next->count = 1;
  next->entries[0] = entry;
  leaf->next = last_ = next;
  ++size_;
  addChild(at, height_ - 1, next, next, *link, stock);
}

template <int kLeafSlots, int kBranchSlots>
void LinkIndex<kLeafSlots, kBranchSlots>::erase(const Cursor& at) noexcept {
  // Precondition: the cursor is on an entry.
  assert(at.found_ && at.slot_ < at.leaf_->count);
  fingerLeaf_ = nullptr;
  --size_;
  Leaf* const leaf = at.leaf_;
  std::copy(leaf->entries + at.slot_ + 1, leaf->entries + leaf->count, leaf->entries + at.slot_);
  if (--leaf->count > 0) {
    // A new first entry: the separator of the first ancestor that took a
    // child after its first.
    if (at.slot_ == 0) {
      const Node* const separator = nodeOf(leaf->entries[0]);
      for (int up = height_ - 1; up >= 0; --up) {
        at.branch_[up]->first[at.taken_[up]] = separator;
        if (at.taken_[up] != 0) break;
      }
    }
    return;
  }
  // The leaf is empty: out of the chain, and out of its branch, and each
  // branch left without children out of its own.
  (leaf->prev != nullptr ? leaf->prev->next : first_) = leaf->next;
  (leaf->next != nullptr ? leaf->next->prev : last_) = leaf->prev;
  delete leaf;
  bytes_ -= sizeof(Leaf);
  for (int level = height_ - 1; level >= 0; --level) {
    Branch* const branch = at.branch_[level];
    const int place = at.taken_[level];
    moveSlots(branch, place + 1, branch->count - place - 1, branch, place);
    if (--branch->count > 0) {
      if (place == 0) {
        // The branch's leftmost leaf changed: so did each ancestor's
        // leftmost leaf up to the first that took a child after its first.
        Leaf* const low = branch->low[0];
        const Node* const separator = branch->first[0];
        for (int up = level - 1; up >= 0; --up) {
          at.branch_[up]->low[at.taken_[up]] = low;
          at.branch_[up]->first[at.taken_[up]] = separator;
          if (at.taken_[up] != 0) break;
        }
      }
      return;
    }
    delete branch;
    bytes_ -= sizeof(Branch);
  }
  root_ = nullptr;
  height_ = 0;
}

template <int kLeafSlots, int kBranchSlots>
std::size_t LinkIndex<kLeafSlots, kBranchSlots>::leavesFor(std::size_t count) {
  return (count + kBuiltLeafSlots - 1) / kBuiltLeafSlots;
}

template <int kLeafSlots, int kBranchSlots>
std::size_t LinkIndex<kLeafSlots, kBranchSlots>::branchesFor(std::size_t leaves) {
  std::size_t total = 0;
  for (std::size_t level = leaves; level > 1;) {
    level = (level + kBranchSlots - 1) / kBranchSlots;
    total += level;
  }
  return total;
}

template <int kLeafSlots, int kBranchSlots>
bool LinkIndex<kLeafSlots, kBranchSlots>::compactInto(LinkIndex& target) const noexcept {
  // Precondition: an empty index of the same tree.
  assert(!target.engaged() && target.rootLink_ == rootLink_);
  Stock stock;
  const std::size_t leaves = leavesFor(size_);
  if (!stock.add(leaves, branchesFor(leaves), false)) return false;
  forEach([&target, &stock](Node** link) { target.append(link, stock); });
  return true;
}

template <int kLeafSlots, int kBranchSlots>
bool LinkIndex<kLeafSlots, kBranchSlots>::verify() const {
  if (root_ == nullptr) {
    return size_ == 0 && bytes_ == 0 && first_ == nullptr && last_ == nullptr && height_ == 0;
  }
  // Every branch, level by level: its children's leftmost leaves, and the
  // leaves' depth. A branch's frames: the branch and the child to visit.
  std::size_t held = 0;
  std::size_t entries = 0;
  struct Frame {
    const Branch* branch;
    int next;
  };
  Frame frames[Cursor::kLevels];
  int depth = 0;
  const Leaf* expectedLeaf = first_;
  const void* node = root_;
  for (;;) {
    if (depth < height_) {
      const auto* const branch = static_cast<const Branch*>(node);
      if (branch->count < 1 || branch->count > kBranchSlots) return false;
      held += sizeof(Branch);
      frames[depth++] = {branch, 0};
    } else {
      const auto* const leaf = static_cast<const Leaf*>(node);
      if (leaf != expectedLeaf || leaf->count < 1 || leaf->count > kLeafSlots) return false;
      held += sizeof(Leaf);
      entries += static_cast<std::size_t>(leaf->count);
      expectedLeaf = leaf->next;
    }
    // The next child to visit, from the deepest branch with one left.
    while (depth > 0 && frames[depth - 1].next == frames[depth - 1].branch->count) --depth;
    if (depth == 0) break;
    Frame& frame = frames[depth - 1];
    // The leftmost leaf under the child is the next leaf in the chain.
    if (frame.branch->low[frame.next] != expectedLeaf) return false;
    if (frame.next > 0 && frame.branch->first[frame.next] != nodeOf(expectedLeaf->entries[0])) {
      return false;
    }
    node = frame.branch->child[frame.next++];
  }
  if (expectedLeaf != nullptr || entries != size_ || held != bytes_) return false;
  // The chain both ways, and the keys in order.
  const Leaf* previous = nullptr;
  const Node* previousNode = nullptr;
  for (const Leaf* leaf = first_; leaf != nullptr; previous = leaf, leaf = leaf->next) {
    if (leaf->prev != previous) return false;
    for (int i = 0; i < leaf->count; ++i) {
      const Node* const current = nodeOf(leaf->entries[i]);
      if (current == nullptr) return false;
      if (previousNode != nullptr && !(previousNode->key.view() < current->key.view()))
        return false;
      previousNode = current;
    }
  }
  return previous == last_;
}

template <int kLeafSlots, int kBranchSlots>
void LinkIndex<kLeafSlots, kBranchSlots>::release() noexcept {
  // The branches depth first, a frame a level; the leaves by their chain.
  struct Frame {
    Branch* branch;
    int next;
  };
  Frame frames[Cursor::kLevels];
  int depth = 0;
  if (height_ > 0) frames[depth++] = {static_cast<Branch*>(root_), 0};
  while (depth > 0) {
    Frame& frame = frames[depth - 1];
    if (depth < height_ && frame.next < frame.branch->count) {
      frames[depth] = {static_cast<Branch*>(frame.branch->child[frame.next++]), 0};
      ++depth;
      continue;
    }
    delete frame.branch;
    --depth;
  }
  while (first_ != nullptr) delete std::exchange(first_, first_->next);
  root_ = nullptr;
  last_ = nullptr;
  fingerLeaf_ = nullptr;
  height_ = 0;
  size_ = 0;
  bytes_ = 0;
}

// The indexes that the map and its tests use (map/link_index.h).
static_assert(MapIndex::kCompactBytesPerEntry == 12, "the map's index compacts past 12 bytes");
template class LinkIndex<61, 32>;
template class LinkIndex<6, 4>;

}  // namespace bank
