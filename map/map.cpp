// The map's policy: its ends, the depth bound and the choice between walking
// and the index, the copies and moves, and the walked paths of each
// operation. What names the index is in map/map_indexed.cpp; the loops over
// links are in map/tree_walks.h.

#include "map/map.h"

#include <cassert>
#include <new>
#include <ostream>

#include "account/account.h"

namespace bank {

namespace {

constexpr int kLeft = Node::kLeft;
constexpr int kRight = Node::kRight;

// Room for the keys of one findEach(), each built only when asked for: a
// batch of three keys does not set up thirty-two (bench/README.md).
union SearchKeys {
  // Not "= default", which a union of members with constructors deletes.
  SearchKeys() {}  // NOLINT(modernize-use-equals-default): built one by one
  SearchKey at[tree::kMaxWalksTogether];
};

}  // namespace

// Delegating, so that once the tree is copied, a failure to build the index
// releases it with the map.
template <typename Index>
BasicMap<Index>::BasicMap(const BasicMap& other) : BasicMap() {
  depthAllowance_ = other.depthAllowance_;
  root_ = tree::copyTree(other.root_, pool_);
  count_ = other.count_;
  walks_ = count_ > 0;
  findEnds();
  if (other.index_.engaged()) buildIndex();
}

template <typename Index>
BasicMap<Index>& BasicMap<Index>::operator=(const BasicMap& other) {
  if (this != &other) {
    BasicMap copy(other);
    swap(copy);
  }
  return *this;
}

template <typename Index>
BasicMap<Index>::BasicMap(BasicMap&& other) noexcept : BasicMap() {
  swap(other);
  other.depthAllowance_ = depthAllowance_;
}

template <typename Index>
BasicMap<Index>& BasicMap<Index>::operator=(BasicMap&& other) noexcept {
  if (this != &other) {
    BasicMap taken(std::move(other));
    swap(taken);
  }
  return *this;
}

template <typename Index>
BasicMap<Index>::~BasicMap() {
  destroyTree();
}

template <typename Index>
void BasicMap<Index>::swap(BasicMap& other) noexcept {
  pool_.swap(other.pool_);
  std::swap(count_, other.count_);
  std::swap(root_, other.root_);
  std::swap(least_, other.least_);
  std::swap(greatest_, other.greatest_);
  std::swap(leastDepth_, other.leastDepth_);
  std::swap(greatestDepth_, other.greatestDepth_);
  std::swap(depthAllowance_, other.depthAllowance_);
  std::swap(walks_, other.walks_);
  // The entries move; each index goes on reading its own map's root_.
  index_.swap(other.index_);
}

template <typename Index>
typename BasicMap<Index>::Vacancy BasicMap<Index>::vacancy(std::string_view key) {
  // Precondition: the map walks.
  assert(walks_);
  const SearchKey searched(key);
  const EndMatch end = matchEnds(searched);
  if (end.equal != nullptr) return {nullptr, false};  // present
  if (end.beyond != nullptr) {
    const int endDepth = end.beyond == &greatest_->child[kRight] ? greatestDepth_ : leastDepth_;
    return {end.beyond, endDepth + 1 > depthBound()};
  }
  // Every walk counts: a count of some walks only could be dodged by a
  // ledger written to spend the counted ones on shallow keys.
  const tree::Descent descent = tree::descend(&root_, searched);
  if (*descent.link != nullptr) return {nullptr, false};  // present
  return {descent.link, descent.passed + 1 > depthBound()};
}

template <typename Index>
void BasicMap<Index>::attach(Node** link, Node* node) {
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

// Values are never null, so a key is present exactly when find() has one.
template <typename Index>
bool BasicMap<Index>::contains(std::string_view key) const {
  return find(key) != nullptr;
}

template <typename Index>
Account* BasicMap<Index>::find(std::string_view key) const {
  const SearchKey searched(key);
  // One test for the two rare cases: an empty map, or one with its index.
  if (rarely(!walks_)) return count_ != 0 ? findIndexed(searched) : nullptr;
  const EndMatch end = matchEnds(searched);
  if (end.equal != nullptr) return end.equal->value;
  if (end.beyond != nullptr) return nullptr;
  const Node* const node = tree::findNode(root_, searched);
  return node != nullptr ? node->value : nullptr;
}

template <typename Index>
void BasicMap<Index>::findEach(const std::string_view* keys, Account** values,
                               std::size_t count) const {
  // Precondition: the walks fit the arrays below.
  assert(count <= kMaxFindTogether);
  if (!walks_) {
    // An empty map finds nothing; the index answers each key in logarithmic
    // time, and the key after the one found last at once: no walks to
    // overlap.
    for (std::size_t i = 0; i < count; ++i) values[i] = find(keys[i]);
    return;
  }
  SearchKeys searchedKeys;
  SearchKey* const searched = searchedKeys.at;
  const Node* nodes[kMaxFindTogether];  // the first count are set below
  for (std::size_t i = 0; i < count; ++i) {
    new (&searched[i]) SearchKey(keys[i]);
    const EndMatch end = matchEnds(searched[i]);
    values[i] = end.equal != nullptr ? end.equal->value : nullptr;
    nodes[i] = end.equal != nullptr || end.beyond != nullptr ? nullptr : root_;
  }
  tree::findNodes(nodes, searched, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (nodes[i] != nullptr) values[i] = nodes[i]->value;
  }
}

template <typename Index>
Account* BasicMap<Index>::take(std::string_view key) {
  const SearchKey searched(key);
  if (rarely(!walks_)) return count_ != 0 ? takeIndexed(searched) : nullptr;
  // No ends here: in a tree as shallow as the bound keeps it, the walk
  // gives the link for a key at an end as cheaply, and a key beyond them
  // is rarely removed (bench/README.md).
  Node** const link = tree::findLink(&root_, searched);
  if (*link == nullptr) return nullptr;
  Account* const value = (*link)->value;
  tree::PlainKeeper keeper;
  forget(tree::unlink(link, keeper));
  return value;
}

template <typename Index>
void BasicMap<Index>::forget(Node* node) {
  if (node == least_) least_ = nullptr;  // found again below
  if (node == greatest_) greatest_ = nullptr;
  pool_.destroy(node);
  if (--count_ == 0) {
    index_.release();
    walks_ = false;
  }
  if (least_ == nullptr || greatest_ == nullptr) findEnds();
}

template <typename Index>
void BasicMap<Index>::findEnds() {
  if (root_ == nullptr) {
    least_ = greatest_ = nullptr;
    return;
  }
  if (index_.engaged()) {
    findEndsIndexed();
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

template <typename Index>
void BasicMap<Index>::print(std::ostream& out) const {
  auto printLine = [&out](std::string_view key, const Account* account) {
    out << key << " = " << *account;
  };
  tree::forEachInOrder(root_, printLine);
}

template <typename Index>
void BasicMap<Index>::destroyTree() {
  index_.release();
  walks_ = false;
  pool_.destroyAll();
  count_ = 0;
  root_ = least_ = greatest_ = nullptr;
  leastDepth_ = greatestDepth_ = 0;
}

template <typename Index>
Account* BasicMap<Index>::rightmostValue(const Node* node) {
  // Precondition: the subtree is not empty.
  assert(node != nullptr);
  while (node->child[kRight] != nullptr) node = node->child[kRight];
  return node->value;
}

template <typename Index>
bool BasicMap<Index>::verify() const {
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
  if (index_.engaged()) return indexHolds(inOrder);
  // The ends' depths are bounds from above.
  int depth = 1;
  for (const Node* node = root_; node != nullptr && node != least_; node = node->child[kLeft]) {
    ++depth;
  }
  if (depth > leastDepth_) return false;
  depth = 1;
  for (const Node* node = root_; node != nullptr && node != greatest_; node = node->child[kRight]) {
    ++depth;
  }
  return depth <= greatestDepth_;
}

// The program's map and the tests' small-index one, with every member
// defined above (map/map_indexed.cpp instantiates the members it defines).
template class BasicMap<MapIndex>;
template class BasicMap<SmallIndex>;

}  // namespace bank
