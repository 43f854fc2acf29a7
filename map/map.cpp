#include "map/map.h"

#include <cassert>
#include <new>
#include <ostream>

#include "account/account.h"

namespace {

constexpr int kLeft = Node::kLeft;
constexpr int kRight = Node::kRight;

// What Step::sideOf() gives for the node that holds the key.
constexpr std::size_t kFound = 2;

// One walk's key, its first two words held by value: a walk keeps them in
// registers across the rare call to compare(), which could otherwise (for
// all the compiler knows) change the key it is given by reference.
struct Step {
  explicit Step(const SearchKey& searched)
      : key(searched), prefix(searched.prefix), second(searched.second) {}

  // The index of node's child that the walk goes on to (kLeft or kRight),
  // or kFound where node holds the key. The keys' first two words decide
  // most steps (map/key.h), and there the index is their comparison's
  // flag, not a branch; the rest of the comparison runs only where both
  // words are equal.
  std::size_t sideOf(const Node* node) const {
    const std::uint64_t nodePrefix = node->key.prefix();
    auto side = static_cast<std::size_t>(prefix > nodePrefix);
    if (prefix == nodePrefix) {
      const std::uint64_t nodeSecond = node->key.second();
      side = static_cast<std::size_t>(second > nodeSecond);
      if (second == nodeSecond) {
        const int order = compare(key, node->key);
        side = order == 0 ? kFound : static_cast<std::size_t>(order > 0);
      }
    }
    return side;
  }

  const SearchKey& key;
  const std::uint64_t prefix;
  const std::uint64_t second;
};

// Follows the search path for key from link and returns the link that holds
// the key's node, or the null link where the key would be inserted. With
// kCounting, *depth is set to the number of nodes passed.
template <bool kCounting = false>
Node* const* findLink(Node* const* link, const SearchKey& key, int* depth = nullptr) {
  const Step step(key);
  int passed = 0;
  for (Node* node = *link; node != nullptr; node = *link) {
    const std::size_t side = step.sideOf(node);
    if (side == kFound) break;
    link = &node->child[side];
    if constexpr (kCounting) ++passed;
  }
  if constexpr (kCounting) *depth = passed;
  return link;
}

// About one insertion walk in 16 counts its depth against the bound: the
// others cost no more than a walk (counting every walk costs random
// ledgers 0.6% instructions, churn 0.9%). The walks that count are picked
// by their number (the map's insertion walks, counted), scattered by
// Fibonacci hashing (the top four bits of the number times 2^32 / phi), so
// that no periodic order of keys, such as every sixteenth key landing
// somewhere shallow, can dodge the count: the numbers picked are spread
// evenly over every residue. Two picked numbers lie 8, 13 or 21 apart, and
// a walk lengthens the tree by one level at most, so a tree grows at most
// 21 levels past the bound before the index is engaged. (Picked by the
// map's size instead, a ledger that opens an account for each one it
// closes, at a size that is never picked, would never engage it.)
bool countsDepth(std::uint32_t walk) { return (walk * 0x9E3779B9U) >> 28U == 0; }

// A right link that leads back up: the threaded walk below marks, in the
// right link of each left subtree's greatest node, the link that holds the
// node whose left subtree it is. Links are aligned, so their lowest bit
// is free for the mark.
Node* threadTo(Node** link) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a mark, never followed as it is
  return reinterpret_cast<Node*>(reinterpret_cast<std::uintptr_t>(link) | 1U);
}
bool isThread(const Node* right) { return (reinterpret_cast<std::uintptr_t>(right) & 1U) != 0; }
Node** threadLink(Node* right) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the link that threadTo() marked
  return reinterpret_cast<Node**>(reinterpret_cast<std::uintptr_t>(right) & ~std::uintptr_t{1});
}

// Calls visit(link) for the link of every node below root, in key order,
// with no stack: a thread leads from each left subtree back to the node
// above it, and is removed as the walk comes back that way. Every right
// link is as it was once the walk is over; visit must not fail nor look at
// the tree.
template <typename Visit>
void threadedWalk(Node** root, Visit visit) noexcept {
  if (*root == nullptr) return;
  Node** link = root;
  for (;;) {
    Node* node = *link;
    if (Node* const left = node->child[kLeft]) {
      Node* last = left;
      while (last->child[kRight] != nullptr) last = last->child[kRight];
      last->child[kRight] = threadTo(link);
      link = &node->child[kLeft];
      continue;
    }
    visit(link);
    // Rightwards: a real right child is next, a thread leads back up to a
    // node whose left subtree is done.
    for (;;) {
      Node* const right = node->child[kRight];
      if (right == nullptr) return;
      if (!isThread(right)) {
        link = &node->child[kRight];
        break;
      }
      node->child[kRight] = nullptr;
      link = threadLink(right);
      node = *link;
      visit(link);
    }
  }
}

// The node that holds key in the subtree of node, or nullptr: findLink()
// without the links, a step cheaper. The first word decides by an index
// as above; the second by branches, which sorted names (whose first eight
// bytes are alike all along a chain) take in a pattern that the processor
// predicts. Both forms, and Step's words held by value, were chosen by
// the instructions g++ 12 makes of them on the make bench ledgers: with
// Step::sideOf() here, ascending +16%, zigzag +3.8%, prefixed +0.7%.
const Node* findNode(const Node* node, const SearchKey& key) {
  const Step step(key);
  while (node != nullptr) {
    const std::uint64_t nodePrefix = node->key.prefix();
    if (step.prefix != nodePrefix) {
      node = node->child[step.prefix > nodePrefix];
      continue;
    }
    const std::uint64_t nodeSecond = node->key.second();
    if (step.second > nodeSecond) {
      node = node->child[kRight];
      continue;
    }
    if (step.second < nodeSecond) {
      node = node->child[kLeft];
      continue;
    }
    const int order = compare(key, node->key);
    if (order == 0) break;
    node = node->child[order > 0];
  }
  return node;
}

// Releases a whole subtree without recursion or extra memory: a left child
// is rotated up until the current node has none, then the node is released
// and its right subtree is next.
void releaseNodes(Node* node, NodePool& pool) noexcept {
  while (node != nullptr) {
    if (Node* left = node->child[kLeft]) {
      node->child[kLeft] = left->child[kRight];
      left->child[kRight] = node;
      node = left;
    } else {
      Node* right = node->child[kRight];
      pool.destroy(node);
      node = right;
    }
  }
}

}  // namespace

// Delegating, so that once the tree is copied, a failure to build the index
// releases it with the map.
Map::Map(const Map& other) : Map() {
  depthAllowance_ = other.depthAllowance_;
  root_ = copyTree(other.root_, pool_);
  count_ = other.count_;
  walks_ = count_ > 0;
  findEnds();
  if (other.index_.engaged()) buildIndex();
}

Map& Map::operator=(const Map& other) {
  if (this != &other) {
    Map copy(other);
    swap(copy);
  }
  return *this;
}

Map::Map(Map&& other) noexcept
    : pool_(std::move(other.pool_)),
      count_(std::exchange(other.count_, 0)),
      root_(std::exchange(other.root_, nullptr)),
      least_(std::exchange(other.least_, nullptr)),
      greatest_(std::exchange(other.greatest_, nullptr)),
      leastDepth_(std::exchange(other.leastDepth_, 0)),
      greatestDepth_(std::exchange(other.greatestDepth_, 0)),
      depthAllowance_(other.depthAllowance_),
      walks_(std::exchange(other.walks_, false)),
      index_(std::move(other.index_)),
      insertionWalks_(other.insertionWalks_) {}

Map& Map::operator=(Map&& other) noexcept {
  if (this != &other) {
    destroyTree();
    pool_ = std::move(other.pool_);
    count_ = std::exchange(other.count_, 0);
    root_ = std::exchange(other.root_, nullptr);
    least_ = std::exchange(other.least_, nullptr);
    greatest_ = std::exchange(other.greatest_, nullptr);
    leastDepth_ = std::exchange(other.leastDepth_, 0);
    greatestDepth_ = std::exchange(other.greatestDepth_, 0);
    depthAllowance_ = other.depthAllowance_;
    walks_ = std::exchange(other.walks_, false);
    index_ = std::move(other.index_);
    insertionWalks_ = other.insertionWalks_;
  }
  return *this;
}

Map::~Map() { destroyTree(); }

Map::SubtreeGuard::~SubtreeGuard() { releaseNodes(root_, pool_); }

// Forced inline, as matchEnds() is: each caller keeps only the part it
// asks for.
template <Map::Need need>
[[gnu::always_inline]] inline Map::Place<need> Map::locate(const SearchKey& key) const {
  // One test for the two rare cases: an empty map, or one with its index.
  if (rarely(!walks_)) {
    if (count_ != 0) return static_cast<Place<need>>(locateIndexed(key, need));
    if constexpr (need == Need::kVacancy) return &root_;
    return nullptr;
  }
  if constexpr (need == Need::kLink) {
    // No ends here: in a tree as shallow as the bound keeps it, the walk
    // gives the link for a key at an end as cheaply, and a key beyond them
    // is rarely removed (with the ends tried first, churn +1.7%
    // instructions; bench/README.md).
    Node* const* const link = findLink(&root_, key);
    return *link != nullptr ? link : nullptr;
  } else if constexpr (need == Need::kNode) {
    const EndMatch end = matchEnds(key);
    if (end.equal != nullptr) return end.equal;
    if (end.beyond != nullptr) return nullptr;
    return findNode(root_, key);
  } else {
    return vacancyWalked(key);
  }
}

[[gnu::always_inline]] inline Node* const* Map::vacancyWalked(const SearchKey& key) const {
  const EndMatch end = matchEnds(key);
  if (end.equal != nullptr) return nullptr;  // present
  if (end.beyond != nullptr) {
    const int endDepth = end.beyond == &greatest_->child[kRight] ? greatestDepth_ : leastDepth_;
    if (endDepth + 1 > depthBound()) tooDeep_ = true;
    return end.beyond;
  }
  Node* const* link = nullptr;
  if (countsDepth(++insertionWalks_)) {
    int depth = 0;
    link = findLink<true>(&root_, key, &depth);
    if (depth + 1 > depthBound()) tooDeep_ = true;
  } else {
    link = findLink(&root_, key);
  }
  return *link == nullptr ? link : nullptr;
}

const void* Map::locateIndexed(const SearchKey& key, Need need) const {
  const EndMatch end = matchEnds(key);
  if (need != Need::kVacancy && end.beyond != nullptr) return nullptr;  // absent
  if (need == Need::kVacancy && end.equal != nullptr) return nullptr;   // present
  if (need == Need::kNode) return end.equal != nullptr ? end.equal : index_.find(key, &root_);
  cursor_ = index_.search(key, &root_);
  if (need == Need::kLink) {
    if (!cursor_.found) return nullptr;
    const LinkIndex::Link entry = cursor_.leaf->entries[cursor_.slot];
    return entry != nullptr ? entry : &root_;
  }
  if (cursor_.found) return nullptr;
  // The new leaf goes where the walk from the root would end: under its
  // predecessor's right link where that is free, else under its
  // successor's left link, which then is.
  const LinkIndex::Neighbour before = LinkIndex::before(cursor_);
  if (before.found) {
    Node* const predecessor = LinkIndex::nodeOf(before.entry, &root_);
    if (predecessor->child[kRight] == nullptr) return &predecessor->child[kRight];
  }
  const LinkIndex::Neighbour after = LinkIndex::after(cursor_);
  // Precondition: a map with an index is not empty.
  assert(after.found);
  Node* const successor = LinkIndex::nodeOf(after.entry, &root_);
  assert(successor->child[kLeft] == nullptr);
  return &successor->child[kLeft];
}

int Map::depthBound() const {
  const int log2 = 31 - __builtin_clz(static_cast<unsigned>(count_) | 1U);
  return 2 * log2 + depthAllowance_;
}

Node** Map::vacancy(std::string_view key) {
  const SearchKey searched(key);
  Node* const* const link = locate<Need::kVacancy>(searched);
  if (rarely(tooDeep_)) return vacancyIndexed(searched);
  // The link is one of this map's own, which this member may change.
  return const_cast<Node**>(link);
}

// Out of line, so that vacancy() keeps the few registers of a walk.
[[gnu::noinline]] Node** Map::vacancyIndexed(const SearchKey& key) {
  tooDeep_ = false;
  buildIndex();
  return const_cast<Node**>(static_cast<Node* const*>(locateIndexed(key, Need::kVacancy)));
}

void Map::attach(Node** link, Node* node) {
  // Precondition: link is the empty link that vacancy() gave for node's key.
  assert(link != nullptr && *link == nullptr);
  *link = node;
  ++count_;
  if (count_ == 1) {
    least_ = greatest_ = node;
    leastDepth_ = greatestDepth_ = 1;
    walks_ = true;
    return;
  }
  if (link == &greatest_->child[kRight]) {
    greatest_ = node;
    ++greatestDepth_;
  }
  if (link == &least_->child[kLeft]) {
    least_ = node;
    ++leastDepth_;
  }
}

void Map::enter(Node** link, LinkIndex::Stock& stock) {
  index_.insert(cursor_, entryFor(link), stock, &root_);
  if (index_.wantsCompacting()) compactIndex();
}

void Map::buildIndex() {
  LinkIndex fresh;
  LinkIndex::Stock stock;
  const std::size_t leaves = LinkIndex::leavesFor(static_cast<std::size_t>(count_));
  stock.add(leaves, LinkIndex::branchesFor(leaves), true);  // may fail: nothing is changed yet
  threadedWalk(
      &root_, [this, &fresh, &stock](Node** link) { fresh.append(entryFor(link), stock, &root_); });
  index_ = std::move(fresh);
  walks_ = false;
}

void Map::compactIndex() {
  LinkIndex dense = index_.compacted(&root_);
  if (dense.engaged()) index_ = std::move(dense);
}

// Values are never null, so a key is present exactly when find() has one.
bool Map::contains(std::string_view key) const { return find(key) != nullptr; }

Account* Map::find(std::string_view key) const {
  const Node* const node = locate<Need::kNode>(SearchKey(key));
  return node != nullptr ? node->value : nullptr;
}

namespace {

// Follows the search paths of several keys side by side, a level of each
// in turn, so that their waits for nodes not in the caches overlap:
// nodes[i] starts where the walk for keys[i] begins (nullptr for no walk)
// and ends as findNode() would end it. Each step asks for the node it
// moves to at once, so that its read is under way while the other walks
// take their steps.
void findNodes(const Node** nodes, const SearchKey* keys, std::size_t count) {
  // Precondition: the walks under way fit the array below.
  assert(count <= Map::kMaxFindTogether);
  std::size_t walking[Map::kMaxFindTogether];
  std::size_t under = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // cppcheck-suppress uninitvar ; findEach() sets the first count
    if (nodes[i] != nullptr) walking[under++] = i;
  }
  while (under > 0) {
    for (std::size_t w = 0; w < under;) {
      const std::size_t i = walking[w];
      const std::size_t side = Step(keys[i]).sideOf(nodes[i]);
      if (side != kFound) {
        nodes[i] = nodes[i]->child[side];
        if (nodes[i] != nullptr) {
          __builtin_prefetch(nodes[i]);
          ++w;
          continue;
        }
      }
      walking[w] = walking[--under];  // this walk is over: the last one takes its place
    }
  }
}

// Room for the keys of one findEach(), each built only when asked for: a
// batch of three keys does not set up thirty-two (with all of them built,
// the random ledger of 3,000,000 commands takes 3.9% more instructions).
union SearchKeys {
  // Not "= default", which a union of members with constructors deletes.
  SearchKeys() {}  // NOLINT(modernize-use-equals-default): built one by one
  SearchKey at[Map::kMaxFindTogether];
};

}  // namespace

void Map::findEach(const std::string_view* keys, Account** values, std::size_t count) const {
  // Precondition: the walks fit the arrays below.
  assert(count <= kMaxFindTogether);
  SearchKeys searchedKeys;
  SearchKey* const searched = searchedKeys.at;
  const Node* nodes[kMaxFindTogether];  // the first count are set below
  if (!walks_) {
    // An empty map finds nothing; the index answers each key in logarithmic time, and the key after
    // the one found last at once: no walks to overlap.
    for (std::size_t i = 0; i < count; ++i) values[i] = find(keys[i]);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    new (&searched[i]) SearchKey(keys[i]);
    const EndMatch end = matchEnds(searched[i]);
    values[i] = end.equal != nullptr ? end.equal->value : nullptr;
    nodes[i] = end.equal != nullptr || end.beyond != nullptr ? nullptr : root_;
  }
  findNodes(nodes, searched, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (nodes[i] != nullptr) values[i] = nodes[i]->value;
  }
}

Account* Map::take(std::string_view key) {
  Node* const* const found = locate<Need::kLink>(SearchKey(key));
  if (found == nullptr) return nullptr;
  // The link is one of this map's own, which this member may change.
  Node** const link = const_cast<Node**>(found);
  Account* const value =
      (*link)->value;  // NOLINT(clang-analyzer-core.NullDereference): found holds a node
  if (walks_) {
    *link = unlinkNode(*link);
  } else {
    takeIndexed(link);
  }
  if (--count_ == 0) {
    index_.release();
    walks_ = false;
  }
  if (least_ == nullptr || greatest_ == nullptr) findEnds();
  return value;
}

void Map::takeIndexed(Node** link) {
  Node* const node = *link;
  if (node->child[kLeft] == nullptr || node->child[kRight] == nullptr) {
    Node* const replacement = node->child[node->child[kLeft] == nullptr ? kRight : kLeft];
    index_.erase(cursor_, &root_);
    *link = replacement;
    if (replacement != nullptr) moveEntry(replacement, link);
    if (node == least_) least_ = nullptr;  // found again by take()
    if (node == greatest_) greatest_ = nullptr;
    pool_.destroy(node);
  } else {
    // As unlinkNode(): the predecessor, the entry before the node's, moves
    // into the node, and its left subtree into its place.
    const LinkIndex::Neighbour before = LinkIndex::before(cursor_);
    assert(before.found && before.entry != nullptr);
    Node** const predecessorLink = before.entry;
    Node* const predecessor = *predecessorLink;
    index_.erase(index_.search(SearchKey(predecessor->key.view()), &root_), &root_);
    Node* const left = predecessor->child[kLeft];
    *predecessorLink = left;
    if (left != nullptr) moveEntry(left, predecessorLink);
    node->key.takeFrom(predecessor->key);
    node->value = predecessor->value;
    if (predecessor == least_) least_ = nullptr;
    pool_.destroy(predecessor);
  }
  if (index_.wantsCompacting()) compactIndex();
}

void Map::moveEntry(const Node* node, Node** link) {
  const LinkIndex::Cursor at = index_.search(SearchKey(node->key.view()), &root_);
  assert(at.found);
  LinkIndex::set(at, entryFor(link));
}

// Forced inline: the link-time inliner otherwise keeps it a call from every
// lookup (random +3.8% instructions, ascending +14.6%).
[[gnu::always_inline]] inline Map::EndMatch Map::matchEnds(const SearchKey& key) const {
  // Precondition: the map is not empty.
  assert(count_ > 0);
  EndMatch match;
  const int aboveGreatest = compare(key, greatest_->key);
  if (aboveGreatest == 0) {
    match.equal = greatest_;
  } else if (aboveGreatest > 0) {
    match.beyond = &greatest_->child[kRight];
  } else if (const int belowLeast = compare(key, least_->key); belowLeast == 0) {
    match.equal = least_;
  } else if (belowLeast < 0) {
    match.beyond = &least_->child[kLeft];
  }
  return match;
}

void Map::findEnds() {
  if (root_ == nullptr) {
    least_ = greatest_ = nullptr;
    return;
  }
  if (index_.engaged()) {
    least_ = LinkIndex::nodeOf(index_.first(), &root_);
    greatest_ = LinkIndex::nodeOf(index_.last(), &root_);
    return;
  }
  if (least_ == nullptr) {
    leastDepth_ = 1;
    for (least_ = root_; least_->child[kLeft] != nullptr; ++leastDepth_) {
      least_ = least_->child[kLeft];
    }
  }
  if (greatest_ == nullptr) {
    greatestDepth_ = 1;
    for (greatest_ = root_; greatest_->child[kRight] != nullptr; ++greatestDepth_) {
      greatest_ = greatest_->child[kRight];
    }
  }
}

void Map::print(std::ostream& out) const { printInOrder(out, root_); }

void Map::printInOrder(std::ostream& out, const Node* subtree) {
  auto printLine = [&out](std::string_view key, const Account* account) {
    out << key << " = " << *account;
  };
  forEachIn(subtree, printLine);
}

Node* Map::unlinkNode(Node* node) {
  // Precondition: node is the node being removed.
  assert(node != nullptr);
  if (node->child[kLeft] == nullptr || node->child[kRight] == nullptr) {
    // The one child there is, if any: the right one where the left is missing.
    Node* replacement = node->child[node->child[kLeft] == nullptr ? kRight : kLeft];
    if (node == least_) least_ = nullptr;  // found again by take()
    if (node == greatest_) greatest_ = nullptr;
    pool_.destroy(node);
    return replacement;
  }
  // Two children: the node takes over its in-order predecessor's entry
  // (the greatest key of its left subtree), and the predecessor, which has
  // no right child, is unlinked in its place. Its key moves, so nothing
  // is allocated.
  Node** link = &node->child[kLeft];
  while ((*link)->child[kRight] != nullptr) link = &(*link)->child[kRight];
  Node* const predecessor = *link;
  *link = predecessor->child[kLeft];
  node->key.takeFrom(predecessor->key);
  node->value = predecessor->value;
  if (predecessor == least_) least_ = nullptr;
  pool_.destroy(predecessor);
  return node;
}

Node* Map::copyTree(const Node* node, NodePool& pool) {
  if (node == nullptr) return nullptr;
  SubtreeGuard copy(pool.create(node->key.view(), node->value), pool);
  // Source nodes paired with their copies, whose children are still to be
  // copied. Each copy is linked under its parent as soon as it exists, so
  // after a failed allocation the guard reaches every node built so far.
  std::vector<std::pair<const Node*, Node*>> pending;
  pending.emplace_back(node, copy.get());
  while (!pending.empty()) {
    const auto [source, target] = pending.back();
    pending.pop_back();
    for (const int side : {kLeft, kRight}) {
      if (const Node* child = source->child[side]) {
        target->child[side] = pool.create(child->key.view(), child->value);
        pending.emplace_back(child, target->child[side]);
      }
    }
  }
  return copy.release();
}

void Map::destroyTree() {
  index_.release();
  walks_ = false;
  pool_.destroyAll();
  count_ = 0;
  root_ = least_ = greatest_ = nullptr;
  leastDepth_ = greatestDepth_ = 0;
}

Account* Map::rightmostValue(const Node* node) {
  // Precondition: the subtree is not empty.
  assert(node != nullptr);
  while (node->child[kRight] != nullptr) node = node->child[kRight];
  return node->value;
}

bool Map::verify() const {
  // The links of the nodes in key order, by a walk with a stack of the
  // links whose left subtrees are being walked.
  std::vector<Node* const*> inOrder;
  std::vector<Node* const*> pending;
  Node* const* link = &root_;
  while (*link != nullptr || !pending.empty()) {
    for (; *link != nullptr; link = &(*link)->child[kLeft]) pending.push_back(link);
    link = pending.back();
    pending.pop_back();
    inOrder.push_back(link);
    link = &(*link)->child[kRight];
  }
  if (inOrder.size() != static_cast<std::size_t>(count_)) return false;
  for (std::size_t i = 1; i < inOrder.size(); ++i) {
    if (!((*inOrder[i - 1])->key.view() < (*inOrder[i])->key.view())) return false;
  }
  if (walks_ != (count_ > 0 && !index_.engaged())) return false;
  if (count_ == 0) return least_ == nullptr && greatest_ == nullptr && !index_.engaged();
  if (least_ != *inOrder.front() || greatest_ != *inOrder.back()) return false;
  if (!index_.engaged()) {
    // The ends' depths are bounds from above.
    int depth = 1;
    for (const Node* node = root_; node != nullptr && node != least_; node = node->child[kLeft]) {
      ++depth;
    }
    if (depth > leastDepth_) return false;
    depth = 1;
    for (const Node* node = root_; node != nullptr && node != greatest_;
         node = node->child[kRight]) {
      ++depth;
    }
    return depth <= greatestDepth_;
  }
  if (!index_.verify(&root_) || index_.size() != inOrder.size()) return false;
  std::size_t at = 0;
  bool same = true;
  index_.forEach([&](LinkIndex::Link entry) {
    same = same && (entry != nullptr ? entry : &root_) == inOrder[at];
    ++at;
  });
  return same;
}
