// MapChecker: a Map beside a std::map model and a PlainTree (the tree that
// the map's rules make, support/plain_tree.h), for the tests and the map
// fuzzer. Each operation is applied to all three; where their answers
// differ, the first difference is kept as a line of text (failure()) and
// ok() turns false for good. Every checkEvery operations, and whenever
// check() is called, the map's own verify() runs, its entries in order,
// its count and its emptiness are compared with the model's, and its tree
// with the plain tree, node for node (a walk of both in step, key and
// value at every node).
//
// Ownership: a checker owns its map, its model and its plain tree; the
// accounts are the caller's, stored and returned as the map stores them,
// never released. Copies, assignments and moves carry all three over and
// compare the trees at once, whatever checkEvery says: the target's with
// the source's and with its plain tree.
//
// The map's type is a parameter (BasicMapChecker<TestedMap>), so that a map
// with other index parameters is checked by the same code; MapChecker
// checks Map. TestedMap has Map's interface.
//
// A checker never aborts and throws nothing of its own: the caller decides
// what a failure does (a test asserts ok(), the fuzzer aborts).

#ifndef BANK_SUPPORT_MAP_CHECKER_H_
#define BANK_SUPPORT_MAP_CHECKER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/account.h"
#include "map/map.h"
#include "map/node.h"
#include "support/plain_tree.h"

namespace bank {

// The tree in pre-order, each key followed by ",", "-," for an empty link.
// A loop, so that a chain as deep as the map is large costs no stack.
template <typename TestedMap>
std::string preOrder(const TestedMap& map) {
  std::string out;
  std::vector<const Node*> pending{map.rootNode()};
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    if (node == nullptr) {
      out += "-,";
      continue;
    }
    out += std::string(node->key.view()) + ",";
    pending.push_back(node->right());
    pending.push_back(node->left());
  }
  return out;
}

// Whether two trees have the same shape, keys and values, node for node.
inline bool sameTree(const Node* one, const Node* other) {
  std::vector<std::pair<const Node*, const Node*>> pending{{one, other}};
  while (!pending.empty()) {
    const auto [a, b] = pending.back();
    pending.pop_back();
    if (a == nullptr || b == nullptr) {
      if (a != b) return false;
      continue;
    }
    if (a->key.view() != b->key.view() || a->value != b->value) return false;
    pending.emplace_back(a->left(), b->left());
    pending.emplace_back(a->right(), b->right());
  }
  return true;
}

template <typename TestedMap>
class BasicMapChecker {
 public:
  using Model = std::map<std::string, Account*, std::less<>>;

  // checkEvery: operations between full checks, 0 for none but check()'s.
  explicit BasicMapChecker(int checkEvery = 1) : checkEvery_(checkEvery) {}
  BasicMapChecker(const BasicMapChecker& other)
      : map_(other.map_),
        model_(other.model_),
        plain_(other.plain_),
        checkEvery_(other.checkEvery_) {
    agree(sameTree(map_.rootNode(), other.map_.rootNode()), "copy", "the copy's tree differs");
    compareShape("copy");
    step();
  }
  // Assigns all three sides and the interval of checks; from itself too.
  BasicMapChecker& operator=(const BasicMapChecker& other) {
    map_ = other.map_;
    model_ = other.model_;
    plain_ = other.plain_;
    checkEvery_ = other.checkEvery_;
    agree(sameTree(map_.rootNode(), other.map_.rootNode()), "assignment",
          "the target's tree differs");
    compareShape("assignment");
    step();
    return *this;
  }
  // Moves all three sides in, and the interval of checks; the source is
  // left empty and in agreement.
  BasicMapChecker& operator=(BasicMapChecker&& other) noexcept {
    map_ = std::move(other.map_);
    model_ = std::move(other.model_);
    plain_ = std::move(other.plain_);
    checkEvery_ = other.checkEvery_;
    other.model_.clear();
    agree(other.map_.isEmpty() && other.map_.rootNode() == nullptr, "move assignment",
          "the moved-from map is not empty");
    compareShape("move assignment");
    if (failure_.empty()) failure_ = std::move(other.failure_);
    step();
    return *this;
  }
  BasicMapChecker(BasicMapChecker&&) = delete;
  ~BasicMapChecker() = default;

  const TestedMap& map() const { return map_; }
  const Model& model() const { return model_; }
  const PlainTree& plain() const { return plain_; }
  void setIndexDepthAllowance(int allowance) { map_.setIndexDepthAllowance(allowance); }

  bool ok() const { return failure_.empty(); }
  // The first difference seen, or "" while there is none.
  const std::string& failure() const { return failure_; }

  // Requires: value != nullptr.
  bool insert(std::string_view key, Account* value) {
    assert(value != nullptr);
    const bool inserted = map_.insert(key, value);
    agree(inserted == model_.emplace(key, value).second, "insert", key);
    agree(inserted == (plain_.insert(key, value) != 0), "insert against the plain tree", key);
    step();
    return inserted;
  }
  // insertWith() with value made on demand: it must be made exactly when
  // the key is new.
  // Requires: value != nullptr.
  bool insertWith(std::string_view key, Account* value) {
    assert(value != nullptr);
    bool made = false;
    const bool inserted = map_.insertWith(key, [value, &made] {
      made = true;
      return value;
    });
    agree(inserted == model_.emplace(key, value).second, "insertWith", key);
    agree(made == inserted, "insertWith made a value", key);
    agree(inserted == (plain_.insert(key, value) != 0), "insertWith against the plain tree", key);
    step();
    return inserted;
  }
  Account* find(std::string_view key) {
    Account* const value = map_.find(key);
    agree(value == expected(key), "find", key);
    step();
    return value;
  }
  bool contains(std::string_view key) {
    const bool present = map_.contains(key);
    agree(present == (expected(key) != nullptr), "contains", key);
    step();
    return present;
  }
  // values[i] = the map's findEach() of keys[i]; each compared with the
  // model and with find().
  // Requires: count <= TestedMap::kMaxFindTogether.
  void findEach(const std::string_view* keys, Account** values, std::size_t count) {
    assert(count <= TestedMap::kMaxFindTogether);
    map_.findEach(keys, values, count);
    for (std::size_t i = 0; i < count; ++i) {
      agree(values[i] == expected(keys[i]), "findEach", keys[i]);
      agree(values[i] == map_.find(keys[i]), "findEach against find", keys[i]);
    }
    step();
  }
  Account* take(std::string_view key) {
    Account* const held = expected(key);
    if (held != nullptr) model_.erase(model_.find(key));
    Account* const value = map_.take(key);
    agree(value == held, "take", key);
    agree(plain_.remove(key) == (held != nullptr), "take against the plain tree", key);
    step();
    return value;
  }
  bool remove(std::string_view key) {
    const bool removed = map_.remove(key);
    agree(removed == (model_.erase(std::string(key)) == 1), "remove", key);
    agree(plain_.remove(key) == removed, "remove against the plain tree", key);
    step();
    return removed;
  }
  // Moves the map out and back: the moved-from map must be empty, and the
  // tree that comes back the same.
  void moveAndBack() {
    TestedMap moved(std::move(map_));
    agree(map_.isEmpty() && map_.rootNode() == nullptr, "move", "the moved-from map is not empty");
    map_ = std::move(moved);
    compareShape("move");
    step();
  }
  // Empties the map by removing every key, the least first.
  void clear() {
    while (!model_.empty()) take(std::string(model_.begin()->first));
    check();
  }
  // print() against the model's listing.
  void print() {
    std::ostringstream got;
    map_.print(got);
    std::ostringstream want;
    for (const auto& [key, account] : model_) want << key << " = " << *account;
    agree(got.str() == want.str(), "print", "the listing differs");
    step();
  }

  // The model's value under key, or nullptr.
  Account* expected(std::string_view key) const {
    const auto it = model_.find(key);
    return it == model_.end() ? nullptr : it->second;
  }

  // verify(), the entries in order, the count and emptiness against the
  // model, and the tree against the plain tree. Returns ok().
  bool check() {
    agree(map_.verify(), "verify", "the map's invariants fail");
    agree(map_.size() == static_cast<std::int32_t>(model_.size()), "size", "the count differs");
    agree(map_.isEmpty() == model_.empty(), "isEmpty", "the emptiness differs");
    auto want = model_.begin();
    bool same = true;
    map_.forEach([&](std::string_view key, const Account* value) {
      same = same && want != model_.end() && key == want->first && value == want->second;
      if (want != model_.end()) ++want;
    });
    agree(same && want == model_.end(), "entries", "the entries in order differ");
    compareShape("shape");
    sinceCheck_ = 0;
    return ok();
  }

 private:
  // Counts an operation; a full check every checkEvery_ of them.
  void step() {
    ++operations_;
    if (checkEvery_ > 0 && ++sinceCheck_ >= checkEvery_) check();
  }
  // The map's tree against the plain tree's, node for node.
  void compareShape(std::string_view operation) {
    if (!failure_.empty()) return;
    const std::string difference = plain_.differenceFrom(map_.rootNode());
    agree(difference.empty(), operation, "the tree is not the plain tree's: " + difference);
  }
  void agree(bool same, std::string_view operation, std::string_view detail) {
    if (same || !failure_.empty()) return;
    failure_ = "operation " + std::to_string(operations_) + ": " + std::string(operation) +
               " disagrees with the model: " + std::string(detail);
  }

  TestedMap map_;
  Model model_;
  PlainTree plain_;
  std::string failure_;
  long operations_ = 0;
  int checkEvery_;
  int sinceCheck_ = 0;
};

// The checker of the program's map.
using MapChecker = BasicMapChecker<Map>;

}  // namespace bank

#endif  // BANK_SUPPORT_MAP_CHECKER_H_
