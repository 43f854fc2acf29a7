#include "map/link_index.h"

#include <algorithm>
#include <new>

namespace {

using Leaf = LinkIndex::Leaf;
using Branch = LinkIndex::Branch;
using Link = LinkIndex::Link;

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
  return mayThrow ? new T : new (std::nothrow) T;
}

int order(const SearchKey& key, Link entry, Node* const* rootLink) {
  return compare(key, LinkIndex::nodeOf(entry, rootLink)->key);
}

}  // namespace

LinkIndex::Stock::~Stock() {
  while (leaves_ != nullptr) delete std::exchange(leaves_, leaves_->next);
  while (branches_ != nullptr) {
    delete std::exchange(branches_, static_cast<Branch*>(branches_->child[0]));
  }
}

bool LinkIndex::Stock::add(std::size_t leaves, std::size_t branches, bool mayThrow) {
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

LinkIndex::Leaf* LinkIndex::Stock::takeLeaf() noexcept {
  // Precondition: add() gave enough.
  assert(leaves_ != nullptr);
  return std::exchange(leaves_, leaves_->next);  // NOLINT(clang-analyzer-core.NonNullParamChecker)
}

LinkIndex::Branch* LinkIndex::Stock::takeBranch() noexcept {
  // Precondition: add() gave enough.
  assert(branches_ != nullptr);
  return std::exchange(branches_, static_cast<Branch*>(branches_->child[0]));
}

LinkIndex::Cursor LinkIndex::search(const SearchKey& key, Node* const* rootLink) const {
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
    at.branch[level] = branch;
    at.child[level] = low;
    node = branch->child[low];
  }
  auto* const leaf = static_cast<Leaf*>(node);
  int low = 0;
  int high = leaf->count;
  while (low < high) {
    const int middle = (low + high) / 2;
    const int side = order(key, leaf->entries[middle], rootLink);
    if (side == 0) {
      at.found = true;
      low = middle;
      break;
    }
    if (side > 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  at.leaf = leaf;
  at.slot = low;
  return at;
}

// Whether key is the entry at slot of leaf (a leaf of nullptr has none);
// if so, the finger moves there.
bool LinkIndex::atFinger(const SearchKey& key, const Leaf* leaf, int slot,
                         Node* const* rootLink) const {
  if (leaf == nullptr || order(key, leaf->entries[slot], rootLink) != 0) return false;
  fingerLeaf_ = leaf;
  fingerSlot_ = slot;
  return true;
}

Node* LinkIndex::find(const SearchKey& key, Node* const* rootLink) const {
  // The entry after the one used last, that one, and the one before it:
  // runs of lookups in either order, and a name looked up twice.
  if (const Leaf* const leaf = fingerLeaf_) {
    const int slot = fingerSlot_;
    if ((slot + 1 < leaf->count ? atFinger(key, leaf, slot + 1, rootLink)
                                : atFinger(key, leaf->next, 0, rootLink)) ||
        atFinger(key, leaf, slot, rootLink) ||
        (slot > 0 ? atFinger(key, leaf, slot - 1, rootLink)
                  : leaf->prev != nullptr &&
                        atFinger(key, leaf->prev, leaf->prev->count - 1, rootLink))) {
      return nodeOf(fingerLeaf_->entries[fingerSlot_], rootLink);
    }
  }
  const Cursor at = search(key, rootLink);
  if (!at.found) return nullptr;
  fingerLeaf_ = at.leaf;
  fingerSlot_ = at.slot;
  return nodeOf(at.leaf->entries[at.slot], rootLink);
}

LinkIndex::Neighbour LinkIndex::before(const Cursor& at) {
  Neighbour result;
  if (at.slot > 0) {
    result.entry = at.leaf->entries[at.slot - 1];
    result.found = true;
  } else if (const Leaf* prev = at.leaf->prev) {
    result.entry = prev->entries[prev->count - 1];
    result.found = true;
  }
  return result;
}

LinkIndex::Neighbour LinkIndex::after(const Cursor& at) {
  Neighbour result;
  if (at.slot < at.leaf->count) {
    result.entry = at.leaf->entries[at.slot];
    result.found = true;
  } else if (const Leaf* next = at.leaf->next) {
    result.entry = next->entries[0];
    result.found = true;
  }
  return result;
}

void LinkIndex::reserveFor(const Cursor& at, Stock& stock) const {
  if (at.leaf->count < kLeafSlots) return;
  std::size_t branches = 0;
  int level = height_ - 1;
  for (; level >= 0 && at.branch[level]->count == kBranchSlots; --level) ++branches;
  if (level < 0) ++branches;  // a new root
  stock.add(1, branches, true);
}

void LinkIndex::insert(const Cursor& at, Link entry, Stock& stock, Node* const* rootLink) noexcept {
  Leaf* const leaf = at.leaf;
  ++size_;
  if (leaf->count < kLeafSlots) {
    std::copy_backward(leaf->entries + at.slot, leaf->entries + leaf->count,
                       leaf->entries + leaf->count + 1);
    leaf->entries[at.slot] = entry;
    ++leaf->count;
    fingerLeaf_ = leaf;
    fingerSlot_ = at.slot;
    return;
  }
  // The leaf's entries and the new one, split between it and a new leaf.
  Link all[kLeafSlots + 1];
  std::copy(leaf->entries, leaf->entries + at.slot, all);
  all[at.slot] = entry;
  std::copy(leaf->entries + at.slot, leaf->entries + kLeafSlots, all + at.slot + 1);
  const int kept = splitPoint(at.slot, kLeafSlots + 1);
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
  fingerLeaf_ = at.slot < kept ? leaf : right;
  fingerSlot_ = at.slot < kept ? at.slot : at.slot - kept;
  addChild(at, height_ - 1, right, right, nodeOf(right->entries[0], rootLink), stock);
}

void LinkIndex::addChild(const Cursor& at, int level, void* child, Leaf* low, const Node* first,
                         Stock& stock) noexcept {
  for (; level >= 0; --level) {
    Branch* const branch = at.branch[level];
    const int place = at.child[level] + 1;
    if (branch->count < kBranchSlots) {
      std::copy_backward(branch->child + place, branch->child + branch->count,
                         branch->child + branch->count + 1);
      std::copy_backward(branch->low + place, branch->low + branch->count,
                         branch->low + branch->count + 1);
      std::copy_backward(branch->first + place, branch->first + branch->count,
                         branch->first + branch->count + 1);
      branch->child[place] = child;
      branch->low[place] = low;
      branch->first[place] = first;
      ++branch->count;
      return;
    }
    void* children[kBranchSlots + 1];
    Leaf* lows[kBranchSlots + 1];
    const Node* firsts[kBranchSlots + 1];
    std::copy(branch->child, branch->child + place, children);
    std::copy(branch->low, branch->low + place, lows);
    std::copy(branch->first, branch->first + place, firsts);
    children[place] = child;
    lows[place] = low;
    firsts[place] = first;
    std::copy(branch->child + place, branch->child + kBranchSlots, children + place + 1);
    std::copy(branch->low + place, branch->low + kBranchSlots, lows + place + 1);
    std::copy(branch->first + place, branch->first + kBranchSlots, firsts + place + 1);
    const int kept = splitPoint(place, kBranchSlots + 1);
    Branch* const right = stock.takeBranch();
    bytes_ += sizeof(Branch);
    std::copy(children, children + kept, branch->child);
    std::copy(lows, lows + kept, branch->low);
    std::copy(firsts, firsts + kept, branch->first);
    branch->count = kept;
    std::copy(children + kept, children + kBranchSlots + 1, right->child);
    std::copy(lows + kept, lows + kBranchSlots + 1, right->low);
    std::copy(firsts + kept, firsts + kBranchSlots + 1, right->first);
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
  root->child[0] = root_;
  root->low[0] = first_;
  root->first[0] = nullptr;  // child 0 has no separator
  root->child[1] = child;
  root->low[1] = low;
  root->first[1] = first;
  root_ = root;
  ++height_;
}

LinkIndex::Cursor LinkIndex::end() const {
  // Precondition: there are entries (a branch has children, a leaf entries).
  assert(root_ != nullptr);
  Cursor at;
  void* node = root_;
  for (int level = 0; level < height_; ++level) {
    auto* const branch = static_cast<Branch*>(node);
    at.branch[level] = branch;
    at.child[level] = branch->count - 1;  // NOLINT(clang-analyzer-core.NullDereference)
    node = branch->child[branch->count - 1];
  }
  at.leaf = static_cast<Leaf*>(node);
  at.slot = at.leaf->count;  // NOLINT(clang-analyzer-core.NullDereference)
  return at;
}

void LinkIndex::append(Link entry, Stock& stock, Node* const* rootLink) noexcept {
  if (root_ == nullptr) {
    Leaf* const leaf = stock.takeLeaf();
    bytes_ += sizeof(Leaf);
    leaf->prev = leaf->next = nullptr;
    leaf->count = 0;
    root_ = first_ = last_ = leaf;
  }
  Cursor at = end();
  Leaf* const leaf = at.leaf;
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
  addChild(at, height_ - 1, next, next, nodeOf(entry, rootLink), stock);
}

void LinkIndex::erase(const Cursor& at, Node* const* rootLink) noexcept {
  // Precondition: the cursor is on an entry.
  assert(at.found && at.slot < at.leaf->count);
  fingerLeaf_ = nullptr;
  --size_;
  Leaf* const leaf = at.leaf;
  std::copy(leaf->entries + at.slot + 1, leaf->entries + leaf->count, leaf->entries + at.slot);
  if (--leaf->count > 0) {
    // A new first entry: the separator of the first ancestor that took a
    // child after its first.
    if (at.slot == 0) {
      const Node* const separator = nodeOf(leaf->entries[0], rootLink);
      for (int up = height_ - 1; up >= 0; --up) {
        at.branch[up]->first[at.child[up]] = separator;
        if (at.child[up] != 0) break;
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
    Branch* const branch = at.branch[level];
    const int place = at.child[level];
    std::copy(branch->child + place + 1, branch->child + branch->count, branch->child + place);
    std::copy(branch->low + place + 1, branch->low + branch->count, branch->low + place);
    std::copy(branch->first + place + 1, branch->first + branch->count, branch->first + place);
    if (--branch->count > 0) {
      if (place == 0) {
        // The branch's leftmost leaf changed: so did each ancestor's
        // leftmost leaf up to the first that took a child after its first.
        Leaf* const low = branch->low[0];
        const Node* const separator = branch->first[0];
        for (int up = level - 1; up >= 0; --up) {
          at.branch[up]->low[at.child[up]] = low;
          at.branch[up]->first[at.child[up]] = separator;
          if (at.child[up] != 0) break;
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

std::size_t LinkIndex::leavesFor(std::size_t count) {
  return (count + kBuiltLeafSlots - 1) / kBuiltLeafSlots;
}

std::size_t LinkIndex::branchesFor(std::size_t leaves) {
  std::size_t total = 0;
  for (std::size_t level = leaves; level > 1;) {
    level = (level + kBranchSlots - 1) / kBranchSlots;
    total += level;
  }
  return total;
}

LinkIndex LinkIndex::compacted(Node* const* rootLink) const noexcept {
  LinkIndex dense;
  Stock stock;
  const std::size_t leaves = leavesFor(size_);
  if (!stock.add(leaves, branchesFor(leaves), false)) return dense;
  forEach([&dense, &stock, rootLink](Link entry) { dense.append(entry, stock, rootLink); });
  return dense;
}

bool LinkIndex::verify(Node* const* rootLink) const {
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
  Frame frames[kMaxHeight];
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
    if (frame.next > 0 &&
        frame.branch->first[frame.next] != nodeOf(expectedLeaf->entries[0], rootLink)) {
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
      const Node* const current = nodeOf(leaf->entries[i], rootLink);
      if (current == nullptr) return false;
      if (previousNode != nullptr && !(previousNode->key.view() < current->key.view()))
        return false;
      previousNode = current;
    }
  }
  return previous == last_;
}

void LinkIndex::release() noexcept {
  // The branches depth first, a frame a level; the leaves by their chain.
  struct Frame {
    Branch* branch;
    int next;
  };
  Frame frames[kMaxHeight];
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
