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
// the key's node, or the null link where the key would be inserted.
Node** findLink(Node** link, const SearchKey& key) {
  const Step step(key);
  for (Node* node = *link; node != nullptr; node = *link) {
    const std::size_t side = step.sideOf(node);
    if (side == kFound) break;
    link = &node->child[side];
  }
  return link;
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

Map::Map(const Map& other) : count_(other.count_), root_(copyTree(other.root_, pool_)) {
  findEnds();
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
      greatest_(std::exchange(other.greatest_, nullptr)) {}

Map& Map::operator=(Map&& other) noexcept {
  if (this != &other) {
    destroyTree();
    pool_ = std::move(other.pool_);
    count_ = std::exchange(other.count_, 0);
    root_ = std::exchange(other.root_, nullptr);
    least_ = std::exchange(other.least_, nullptr);
    greatest_ = std::exchange(other.greatest_, nullptr);
  }
  return *this;
}

Map::~Map() { destroyTree(); }

Map::SubtreeGuard::~SubtreeGuard() { releaseNodes(root_, pool_); }

Node** Map::vacancy(std::string_view key) {
  const SearchKey searched(key);
  const EndMatch end = matchEnds(searched);
  if (end.equal != nullptr) return nullptr;
  Node** const link = end.beyond != nullptr ? end.beyond : findLink(&root_, searched);
  return *link == nullptr ? link : nullptr;
}

void Map::attach(Node** link, Node* node) {
  // Precondition: link is the empty link that vacancy() gave for node's key.
  assert(link != nullptr && *link == nullptr);
  *link = node;
  ++count_;
  if (count_ == 1 || link == &greatest_->child[kRight]) greatest_ = node;
  if (count_ == 1 || link == &least_->child[kLeft]) least_ = node;
}

// Values are never null, so a key is present exactly when find() has one.
bool Map::contains(std::string_view key) const { return find(key) != nullptr; }

Account* Map::find(std::string_view key) const {
  const SearchKey searched(key);
  const EndMatch end = matchEnds(searched);
  if (end.equal != nullptr) return end.equal->value;
  if (end.beyond != nullptr) return nullptr;
  const Node* node = findNode(root_, searched);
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
  SearchKeys() {}  // NOLINT(*-member-init,modernize-use-equals-default): built one by one
  SearchKey at[Map::kMaxFindTogether];  // NOLINT(*-avoid-c-arrays)
};

}  // namespace

void Map::findEach(const std::string_view* keys, Account** values, std::size_t count) const {
  // Precondition: the walks fit the arrays below.
  assert(count <= kMaxFindTogether);
  SearchKeys searchedKeys;
  SearchKey* const searched = searchedKeys.at;
  const Node* nodes[kMaxFindTogether];  // the first count are set below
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
  Node** link = findLink(&root_, SearchKey(key));
  if (*link == nullptr) return nullptr;
  Account* const value = (*link)->value;
  *link = unlinkNode(*link);
  --count_;
  findEnds();
  return value;
}

// Forced inline: the link-time inliner otherwise keeps it a call from every
// lookup (random +3.8% instructions, ascending +14.6%).
[[gnu::always_inline]] inline Map::EndMatch Map::matchEnds(const SearchKey& key) const {
  EndMatch match;
  if (count_ == 0) return match;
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
  if (least_ == nullptr) {
    for (least_ = root_; least_->child[kLeft] != nullptr;) least_ = least_->child[kLeft];
  }
  if (greatest_ == nullptr) {
    for (greatest_ = root_; greatest_->child[kRight] != nullptr;) {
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
  pool_.destroyAll();
  count_ = 0;
  root_ = least_ = greatest_ = nullptr;
}

Account* Map::rightmostValue(const Node* node) {
  // Precondition: the subtree is not empty.
  assert(node != nullptr);
  while (node->child[kRight] != nullptr) node = node->child[kRight];
  return node->value;
}
