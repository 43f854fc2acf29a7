// The map's tree against a plain one (support/plain_tree.h), node for
// node: a tree built as the map's contract says (every insertion a leaf
// where the walk from the root ends, every removal of a node with two
// children by its predecessor's entry), over sequences of many orders,
// with the index engaged at once, early and at its own bound. Every result
// is checked against std::map as well, and verify() at intervals; and
// verify() against damage of each kind it checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "account/account.h"
#include "map/map.h"
#include "support/map_checker.h"
#include "support/plain_tree.h"
#include "tests/map_test_support.h"

namespace bank {

namespace {

using maptest::order;

std::string keyOf(int i) {
  char text[32];
  // Long enough, for some, that the key is held outside its node.
  std::snprintf(text, sizeof text, i % 7 == 0 ? "key%06d-held-in-a-block-of-its-own" : "key%06d",
                i);
  return text;
}

struct Case {
  // cppcheck-suppress unusedStructMember
  const char* order;
  // cppcheck-suppress unusedStructMember
  int allowance;  // of the index's depth bound: negative engages it at once
};

// For the test's name in failures.
void PrintTo(const Case& c, std::ostream* out) { *out << c.order << ", allowance " << c.allowance; }

class MapShapeTest : public ::testing::TestWithParam<Case> {
 protected:
  Account* account(int i) { return &accounts_.emplace_back(keyOf(i), i); }

  // Applies one operation to the map, the plain tree and the model.
  void insert(int i) {
    Account* const value = account(i);
    const bool added = map_.insert(keyOf(i), value);
    ASSERT_EQ(added, plain_.insert(keyOf(i), value) != 0);
    ASSERT_EQ(added, model_.emplace(keyOf(i), value).second);
  }
  void remove(int i) {
    const auto hit = model_.find(keyOf(i));
    Account* const value = map_.take(keyOf(i));
    ASSERT_EQ(value, hit == model_.end() ? nullptr : hit->second) << keyOf(i);
    ASSERT_EQ(value != nullptr, plain_.remove(keyOf(i)));
    if (hit != model_.end()) model_.erase(hit);
  }
  void lookUp(int i) {
    const auto hit = model_.find(keyOf(i));
    ASSERT_EQ(map_.find(keyOf(i)), hit == model_.end() ? nullptr : hit->second) << keyOf(i);
    ASSERT_EQ(map_.contains(keyOf(i)), hit != model_.end());
  }
  void same() {
    ASSERT_EQ(preOrder(map_), plain_.dump());
    ASSERT_EQ(map_.size(), static_cast<std::int32_t>(model_.size()));
    ASSERT_TRUE(map_.verify());
  }

  std::deque<Account> accounts_;
  Map map_;
  PlainTree plain_;
  std::map<std::string, Account*> model_;
};

TEST_P(MapShapeTest, TheTreeIsThePlainWalksNodeForNode) {
  constexpr int kCount = 3000;
  std::mt19937 random(24);
  map_.setIndexDepthAllowance(GetParam().allowance);
  const std::vector<int> numbers = order(GetParam().order, kCount, random);
  // Insertions, with lookups of the next keys in order (the finger's
  // case), of absent keys, and one removal in eight mixed in.
  for (std::size_t step = 0; step < numbers.size(); ++step) {
    const int i = numbers[step];
    ASSERT_NO_FATAL_FAILURE(insert(i));
    ASSERT_NO_FATAL_FAILURE(lookUp(i));
    ASSERT_NO_FATAL_FAILURE(lookUp(i + 1));
    ASSERT_NO_FATAL_FAILURE(lookUp(kCount + i));
    if (step % 8 == 7) {
      ASSERT_NO_FATAL_FAILURE(remove(numbers[random() % (step + 1)]));
    }
    if (step % 250 == 0) {
      ASSERT_NO_FATAL_FAILURE(same());
    }
  }
  ASSERT_NO_FATAL_FAILURE(same());
  if (GetParam().allowance < 32 || std::string(GetParam().order) != "random") {
    EXPECT_TRUE(map_.indexEngaged());
  }
  // Every key in order, through find and findEach (the D and W runs of a
  // sorted ledger).
  for (int i = 0; i < kCount; ++i) ASSERT_NO_FATAL_FAILURE(lookUp(i));
  for (int i = 0; i + 32 <= kCount; i += 32) {
    std::string keys[32];
    std::string_view views[32];
    Account* values[32];
    for (int k = 0; k < 32; ++k) views[k] = keys[k] = keyOf(i + k);
    map_.findEach(views, values, 32);
    for (int k = 0; k < 32; ++k) {
      const auto hit = model_.find(keys[k]);
      ASSERT_EQ(values[k], hit == model_.end() ? nullptr : hit->second);
    }
  }
  // Copies and assignments keep the shape, and their own indexes.
  Map copy(map_);
  EXPECT_EQ(preOrder(copy), preOrder(map_));
  EXPECT_TRUE(copy.verify());
  EXPECT_EQ(copy.indexEngaged(), map_.indexEngaged());
  Map assigned;
  assigned.insert("unrelated", account(-1));
  assigned = copy;
  EXPECT_EQ(preOrder(assigned), preOrder(map_));
  EXPECT_TRUE(assigned.verify());
  Map moved(std::move(assigned));
  EXPECT_TRUE(moved.verify());
  EXPECT_TRUE(copy.remove(keyOf(numbers.back())) || !map_.contains(keyOf(numbers.back())));
  EXPECT_TRUE(copy.verify());
  EXPECT_TRUE(map_.verify());
  // Removals down to empty: the greatest keys, then the rest in random
  // order, with lookups and some insertions again.
  std::vector<int> rest = numbers;
  std::shuffle(rest.begin() + kCount / 2, rest.end(), random);
  std::sort(rest.begin(), rest.begin() + kCount / 2, std::greater<>());
  for (std::size_t step = 0; step < rest.size(); ++step) {
    ASSERT_NO_FATAL_FAILURE(remove(rest[step]));
    ASSERT_NO_FATAL_FAILURE(lookUp(rest[step] - 1));
    if (step % 16 == 3) {
      ASSERT_NO_FATAL_FAILURE(insert(rest[step]));
    }
    if (step % 250 == 0) {
      ASSERT_NO_FATAL_FAILURE(same());
    }
  }
  for (const auto& entry : std::map<std::string, Account*>(model_)) {
    ASSERT_TRUE(map_.remove(entry.first));
    ASSERT_TRUE(plain_.remove(entry.first));
    model_.erase(entry.first);
  }
  ASSERT_NO_FATAL_FAILURE(same());
  EXPECT_TRUE(map_.isEmpty());
  EXPECT_FALSE(map_.indexEngaged());
  EXPECT_EQ(map_.indexBytes(), 0U);
}

// The first node below node, in pre-order, that has both children and
// whose right child has a left child; nullptr for none.
Node* rotatable(Node* node) {
  std::vector<Node*> pending{node};
  while (!pending.empty()) {
    Node* const next = pending.back();
    pending.pop_back();
    if (next == nullptr) continue;
    if (next->child[Node::kLeft] != nullptr && next->child[Node::kRight] != nullptr &&
        next->child[Node::kRight]->child[Node::kLeft] != nullptr) {
      return next;
    }
    pending.push_back(next->child[Node::kRight]);
    pending.push_back(next->child[Node::kLeft]);
  }
  return nullptr;
}

// verify() answers false for each kind of damage that it checks, each
// made so that the other checks would pass, and true again once the damage
// is undone: a leaf cut off (the count), a node's children swapped away
// from both ends (the order), a new least node with a leaf cut off
// elsewhere (the ends), and in a map with its index a rotation, which
// keeps the order and the count but moves nodes to other links (the
// index's entries). The tree is changed through the nodes' links, as only
// a broken map would change it.
TEST(MapVerifyTest, EachKindOfDamageIsFound) {
  std::deque<Account> accounts;
  std::mt19937 random(26);
  for (const int allowance : {32, -100}) {
    SCOPED_TRACE(allowance < 0 ? "with the index" : "walked");
    Map map;
    map.setIndexDepthAllowance(allowance);
    for (const int i : order("random", 400, random)) {
      ASSERT_TRUE(map.insert(keyOf(i), &accounts.emplace_back(keyOf(i), i)));
    }
    ASSERT_EQ(map.indexEngaged(), allowance < 0);
    ASSERT_TRUE(map.verify());
    // Inside: below the root's left child's right child, or its right
    // child's left child, off both ends' paths.
    auto* const root = const_cast<Node*>(map.rootNode());
    Node* const left = root->child[Node::kLeft];
    Node* const right = root->child[Node::kRight];
    Node* inside = left != nullptr ? rotatable(left->child[Node::kRight]) : nullptr;
    if (inside == nullptr && right != nullptr) inside = rotatable(right->child[Node::kLeft]);
    ASSERT_NE(inside, nullptr);
    // A leaf cut off: the least of the inside node's right subtree.
    Node** leafLink = &inside->child[Node::kRight];
    while ((*leafLink)->child[Node::kLeft] != nullptr) leafLink = &(*leafLink)->child[Node::kLeft];
    ASSERT_EQ((*leafLink)->child[Node::kRight], nullptr);
    Node* const leaf = std::exchange(*leafLink, nullptr);
    EXPECT_FALSE(map.verify()) << "a leaf cut off";
    // The same count again, with a new least node that the map's end does
    // not know.
    Node* least = root;
    while (least->child[Node::kLeft] != nullptr) least = least->child[Node::kLeft];
    Account stranger("a", 1);
    Node added("a", NodeKey::blockFor("a"), &stranger);
    least->child[Node::kLeft] = &added;
    EXPECT_FALSE(map.verify()) << "a least node not at the end";
    least->child[Node::kLeft] = nullptr;
    *leafLink = leaf;
    ASSERT_TRUE(map.verify());
    std::swap(inside->child[Node::kLeft], inside->child[Node::kRight]);
    EXPECT_FALSE(map.verify()) << "children swapped";
    std::swap(inside->child[Node::kLeft], inside->child[Node::kRight]);
    ASSERT_TRUE(map.verify());
    // A right rotation at the inside node's right child, and back.
    Node* const upper = inside->child[Node::kRight];
    Node* const lower = upper->child[Node::kLeft];
    inside->child[Node::kRight] = lower;
    upper->child[Node::kLeft] = lower->child[Node::kRight];
    lower->child[Node::kRight] = upper;
    if (map.indexEngaged()) {
      EXPECT_FALSE(map.verify()) << "nodes moved under the index";
    }
    lower->child[Node::kRight] = upper->child[Node::kLeft];
    upper->child[Node::kLeft] = lower;
    inside->child[Node::kRight] = upper;
    ASSERT_TRUE(map.verify());
  }
}

// verify() holds each end's recorded depth to the end's true depth: the
// map places a key beyond an end by that depth alone, so a depth recorded
// too low would let a chain grow past the bound unseen. Below the true
// depth, verify() answers false; at it or above (a removal may leave the
// record above), true.
TEST(MapVerifyTest, EachEndsRecordedDepthIsChecked) {
  std::deque<Account> accounts;
  Map map;
  // The least, "a", and the greatest, "z", at depth 3.
  for (const char* key : {"m", "c", "x", "a", "z", "e", "q"}) {
    ASSERT_TRUE(map.insert(key, &accounts.emplace_back(key, 0)));
  }
  ASSERT_FALSE(map.indexEngaged());
  ASSERT_TRUE(map.verify());
  const struct {
    const char* end;
    int& (*recorded)(Map&);
  } ends[] = {{"least", MapTestAccess::leastDepth<Map>},
              {"greatest", MapTestAccess::greatestDepth<Map>}};
  for (const auto& end : ends) {
    int& depth = end.recorded(map);
    const int kept = depth;
    EXPECT_EQ(kept, 3) << end.end;
    for (const int recorded : {2, 1, 0}) {
      depth = recorded;
      EXPECT_FALSE(map.verify()) << end.end << " recorded at " << recorded;
    }
    for (const int recorded : {3, 4, 40}) {
      depth = recorded;
      EXPECT_TRUE(map.verify()) << end.end << " recorded at " << recorded;
    }
    depth = kept;
    EXPECT_TRUE(map.verify()) << end.end;
  }
}

const Case kCases[] = {
    {"ascending", 32},
    {"descending", 32},
    {"zigzag", 32},
    {"random", 32},
    {"noisy", 32},
    {"blocks", 32},
    {"descending-blocks", 32},
    {"ascending", -100},
    {"descending", -100},
    {"zigzag", -100},
    {"random", -100},
    {"noisy", 0},
    {"blocks", 0},
    {"descending-blocks", 0},
    {"random", 0},
};

INSTANTIATE_TEST_SUITE_P(Orders, MapShapeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name = param.param.order;
                           std::replace(name.begin(), name.end(), '-', '_');
                           const int allowance = param.param.allowance;
                           return name + (allowance < 0    ? "_AtOnce"
                                          : allowance == 0 ? "_Early"
                                                           : "");
                         });

}  // namespace

}  // namespace bank
