// The map's operations through its index (map/link_index.h), and the
// building, compacting and checking of the index. Everything that names the
// index is here. Each operation is whole: it searches the index once into a
// local cursor and uses it before anything invalidates it.
//
// The rule that keeps the index true: the index holds, for every node, the
// link that holds it, and reads keys through those links; so every change of
// the tree that moves a node to another link re-points its entry, and every
// node that leaves has its entry erased, in the order that tree::unlink()
// states. An insertion or a removal may end in a compaction, which
// invalidates every cursor: it comes last.

#include <cassert>

#include "map/map.h"

namespace bank {

namespace {

// Keeps an index in step with the removal of the node at a cursor's entry
// (tree::unlink()).
template <typename Index>
class IndexKeeper {
 public:
  using Cursor = typename Index::Cursor;

  IndexKeeper(Index& index, const Cursor& at) : index_(index), at_(at) {}

  // The node at the cursor has two children, so its predecessor's entry is
  // the one before it.
  Node** predecessorLink(Node** /*link*/) const { return index_.linkBefore(at_); }
  void leaving(const Node* /*node*/) { index_.erase(at_); }
  void takingPredecessor(const Node* /*predecessor*/) { index_.erase(index_.before(at_)); }
  void moved(const Node* node, Node** link) {
    const Cursor moved = index_.search(SearchKey(node->key.view()));
    assert(moved.found());
    index_.relink(moved, link);
  }

 private:
  Index& index_;
  const Cursor& at_;
};

}  // namespace

template <typename Index>
Account* BasicMap<Index>::findIndexed(const SearchKey& key) const {
  const EndMatch end = matchEnds(key);
  if (end.equal != nullptr) return end.equal->value;
  if (end.beyond != nullptr) return nullptr;
  const Node* const node = index_.find(key);
  return node != nullptr ? node->value : nullptr;
}

template <typename Index>
[[gnu::noinline]] bool BasicMap<Index>::insertIndexed(std::string_view name, ValueMaker makeValue) {
  const SearchKey key(name);
  if (matchEnds(key).equal != nullptr) return false;
  const typename Index::Cursor at = index_.search(key);
  if (at.found()) return false;
  // The new leaf goes where the walk from the root would end: under its
  // predecessor's right link where that is free, else under its
  // successor's left link, which then is.
  Node** link = nullptr;
  if (Node** const before = index_.linkBefore(at)) {
    if ((*before)->child[Node::kRight] == nullptr) link = &(*before)->child[Node::kRight];
  }
  if (link == nullptr) {
    Node** const after = index_.linkAfter(at);
    // Precondition: a map with an index is not empty.
    assert(after != nullptr && (*after)->child[Node::kLeft] == nullptr);
    link = &(*after)->child[Node::kLeft];
  }
  // What can fail comes first: the index's room, the node, the value.
  typename Index::Stock stock;
  index_.reserveFor(at, stock);
  tree::SubtreeGuard entry(pool_.create(name, nullptr), pool_);
  entry.get()->value = makeValue();
  assert(entry.get()->value != nullptr);
  attach(link, entry.release());
  index_.insert(at, link, stock);
  if (index_.wantsCompacting()) compactIndex();
  return true;
}

template <typename Index>
Account* BasicMap<Index>::takeIndexed(const SearchKey& key) {
  if (matchEnds(key).beyond != nullptr) return nullptr;
  const typename Index::Cursor at = index_.search(key);
  if (!at.found()) return nullptr;
  Node** const link = index_.linkAt(at);
  Account* const value = (*link)->value;
  IndexKeeper<Index> keeper(index_, at);
  Node* const gone = tree::unlink(link, keeper);
  if (index_.wantsCompacting()) compactIndex();
  forget(gone);
  return value;
}

template <typename Index>
[[gnu::noinline]] bool BasicMap<Index>::insertEngaging(std::string_view key, ValueMaker makeValue) {
  buildIndex();
  return insertIndexed(key, makeValue);
}

template <typename Index>
void BasicMap<Index>::findEndsIndexed() {
  least_ = *index_.firstLink();
  greatest_ = *index_.lastLink();
}

template <typename Index>
void BasicMap<Index>::buildIndex() {
  Index fresh(&root_);
  fresh.build(static_cast<std::size_t>(count_),
              [this](auto visit) { tree::forEachLink(&root_, visit); });
  index_.swap(fresh);
  walks_ = false;
}

template <typename Index>
void BasicMap<Index>::compactIndex() noexcept {
  Index dense(&root_);
  if (index_.compactInto(dense)) index_.swap(dense);
}

template <typename Index>
bool BasicMap<Index>::indexHolds(const std::vector<Node* const*>& inOrder) const {
  if (!index_.verify() || index_.size() != inOrder.size()) return false;
  std::size_t at = 0;
  bool same = true;
  index_.forEach([&](Node** link) {
    same = same && link == inOrder[at];
    ++at;
  });
  return same;
}

// The members defined here, for the program's map and the tests' small-index
// one (map/map.cpp instantiates the class with the others).
template Account* BasicMap<MapIndex>::findIndexed(const SearchKey&) const;
template bool BasicMap<MapIndex>::insertIndexed(std::string_view, BasicMap<MapIndex>::ValueMaker);
template Account* BasicMap<MapIndex>::takeIndexed(const SearchKey&);
template bool BasicMap<MapIndex>::insertEngaging(std::string_view, BasicMap<MapIndex>::ValueMaker);
template void BasicMap<MapIndex>::findEndsIndexed();
template void BasicMap<MapIndex>::buildIndex();
template void BasicMap<MapIndex>::compactIndex() noexcept;
template bool BasicMap<MapIndex>::indexHolds(const std::vector<Node* const*>&) const;
template Account* BasicMap<SmallIndex>::findIndexed(const SearchKey&) const;
template bool BasicMap<SmallIndex>::insertIndexed(std::string_view,
                                                  BasicMap<SmallIndex>::ValueMaker);
template Account* BasicMap<SmallIndex>::takeIndexed(const SearchKey&);
template bool BasicMap<SmallIndex>::insertEngaging(std::string_view,
                                                   BasicMap<SmallIndex>::ValueMaker);
template void BasicMap<SmallIndex>::findEndsIndexed();
template void BasicMap<SmallIndex>::buildIndex();
template void BasicMap<SmallIndex>::compactIndex() noexcept;
template bool BasicMap<SmallIndex>::indexHolds(const std::vector<Node* const*>&) const;

}  // namespace bank
