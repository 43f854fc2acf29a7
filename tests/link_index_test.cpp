// The map's index of links (map/link_index.h), through the map: large maps
// in several orders, with the index's growth, its leaves emptied and freed,
// its compaction and its release; and allocation failures while it grows,
// is built or is copied. This binary replaces the global operator new, as
// allocation_failure_test does, to count live blocks and fail the n-th
// allocation from now.

#include "map/link_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "account/account.h"
#include "map/map.h"
#include "support/counted_allocations.h"
#include "support/map_checker.h"
#include "support/plain_tree.h"
#include "tests/map_test_support.h"

namespace bank {

// Reaches inside the index's cursors, to damage what they point at.
class LinkIndexTestAccess {
 public:
  static auto* leaf(const MapIndex::Cursor& at) { return at.leaf_; }
  static int slot(const MapIndex::Cursor& at) { return at.slot_; }
  static auto* branch(const MapIndex::Cursor& at, int level) { return at.branch_[level]; }
  static int taken(const MapIndex::Cursor& at, int level) { return at.taken_[level]; }
};

namespace {

std::string keyOf(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "k%07d", i);
  return text;
}

double bytesPerEntry(const Map& map) {
  return static_cast<double>(map.indexBytes()) / static_cast<double>(map.size());
}

// A large map in each order: tens of thousands of entries make the index
// three levels of branches deep where its leaves are half full; removals
// empty and free leaves and branches and call for compaction.
class LargeIndexTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LargeIndexTest, GrowsShrinksAndKeepsItsBytes) {
  constexpr int kCount = 120000;
  const std::string order = GetParam();
  std::mt19937 random(7);
  // Blocks of 1,000.
  const std::vector<int> numbers = maptest::order(order, kCount, random, 1000);
  const long blocksBefore = liveBlocks;
  {
    std::deque<Account> accounts;
    std::map<std::string, Account*> model;
    Map map;
    for (std::size_t step = 0; step < numbers.size(); ++step) {
      const std::string key = keyOf(numbers[step]);
      Account* const account = &accounts.emplace_back(key, 1);
      ASSERT_TRUE(map.insert(key, account));
      model.emplace(key, account);
      if (step % 20000 == 19999) {
        ASSERT_TRUE(map.verify()) << step;
        ASSERT_LE(bytesPerEntry(map), 12.0) << step;
      }
    }
    ASSERT_TRUE(map.indexEngaged());
    // Every key in order (the finger's case), and absent ones between.
    for (int i = 0; i < kCount; ++i) {
      ASSERT_EQ(map.find(keyOf(i)), model[keyOf(i)]);
      ASSERT_EQ(map.find(keyOf(i) + "x"), nullptr);
    }
    // Nine in ten removed in a random order: the greatest first.
    std::vector<int> gone = numbers;
    std::shuffle(gone.begin(), gone.end(), random);
    std::iter_swap(gone.begin(), std::find(gone.begin(), gone.end(), kCount - 1));
    for (std::size_t step = 0; step < gone.size() * 9 / 10; ++step) {
      const std::string key = keyOf(gone[step]);
      ASSERT_EQ(map.take(key), model[key]);
      model.erase(key);
      if (step % 20000 == 0) {
        ASSERT_TRUE(map.verify()) << step;
        if (map.size() >= 10000) {
          ASSERT_LE(bytesPerEntry(map), 12.0) << step;
        }
      }
    }
    ASSERT_TRUE(map.verify());
    ASSERT_EQ(map.size(), static_cast<std::int32_t>(model.size()));
    for (const auto& [key, account] : model) ASSERT_EQ(map.find(key), account);
    // A copy holds an index of its own; both then empty to nothing.
    Map copy(map);
    ASSERT_TRUE(copy.verify());
    ASSERT_TRUE(copy.indexEngaged());
    for (const auto& entry : model) {
      ASSERT_TRUE(map.remove(entry.first));
      ASSERT_TRUE(copy.remove(entry.first));
    }
    EXPECT_FALSE(map.indexEngaged());
    EXPECT_EQ(map.indexBytes(), 0U);
    EXPECT_TRUE(map.verify());
    EXPECT_TRUE(copy.verify());
  }
  EXPECT_EQ(liveBlocks, blocksBefore);
}

INSTANTIATE_TEST_SUITE_P(Orders, LargeIndexTest,
                         ::testing::Values("ascending", "descending", "zigzag", "blocks"));

// The same code over a small index (6 entries a leaf, 4 children a branch),
// engaged from the first entry: a few thousand keys make it many levels of
// branches deep, so that leaves and branches split at every place, the
// root grows, and removals empty leaves and branches again up to the root.
// After every step the map agrees with std::map and with the plain tree
// built from the rules, node for node, and verify() holds, index and all.
class SmallIndexTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SmallIndexTest, EveryLevelSplitsAndEmptiesInStepWithThePlainTree) {
  constexpr int kCount = 2000;
  std::mt19937 random(31);
  const std::vector<int> numbers = maptest::order(GetParam(), kCount, random, 100);
  std::deque<Account> accounts;
  BasicMapChecker<SmallIndexMap> checker;
  checker.setIndexDepthAllowance(-100);
  for (const int i : numbers) {
    const std::string key = keyOf(i);
    ASSERT_TRUE(checker.insert(key, &accounts.emplace_back(key, i))) << checker.failure();
  }
  ASSERT_TRUE(checker.map().indexEngaged());
  // Every key with the one found before it, as the finger sees lookups.
  for (int i = 0; i < kCount; ++i) ASSERT_NE(checker.find(keyOf(i)), nullptr);
  std::vector<int> gone = numbers;
  std::shuffle(gone.begin(), gone.end(), random);
  for (const int i : gone) ASSERT_TRUE(checker.remove(keyOf(i))) << checker.failure();
  EXPECT_TRUE(checker.ok()) << checker.failure();
  EXPECT_FALSE(checker.map().indexEngaged());
}

INSTANTIATE_TEST_SUITE_P(Orders, SmallIndexTest,
                         ::testing::Values("ascending", "descending", "zigzag", "random",
                                           "blocks"));

// The index's leaves keep room when it is built or compacted: names added
// in ascending order engage it, then as many again at random between them
// split few leaves, so that compaction comes back only a few times. Were
// built leaves full, every insertion after each compaction would split one,
// and compaction would come back about every 0.8% of the size (some 100
// times here).
TEST(IndexCompactionTest, RandomInsertionsBetweenSortedOnesCompactRarely) {
  constexpr int kCount = 20000;
  std::deque<Account> accounts;
  Map map;
  for (int i = 0; i < kCount; ++i) map.insert(keyOf(i), &accounts.emplace_back(keyOf(i), i));
  ASSERT_TRUE(map.indexEngaged());
  std::mt19937 random(29);
  const std::vector<int> between = maptest::order("random", kCount, random);
  // With insertions only, the bytes fall only where the index is compacted.
  int compactions = 0;
  std::size_t bytes = map.indexBytes();
  for (const int i : between) {
    const std::string key = keyOf(i) + "x";
    ASSERT_TRUE(map.insert(key, &accounts.emplace_back(key, i)));
    if (map.indexBytes() < bytes) ++compactions;
    bytes = map.indexBytes();
  }
  EXPECT_TRUE(map.verify());
  EXPECT_GE(compactions, 1) << "the index was never compacted";
  EXPECT_LE(compactions, 12) << "in " << kCount << " insertions";
  EXPECT_LE(bytesPerEntry(map), 12.0);
}

// Names added in descending order fill the index's leaves and branches as
// ascending ones do: a split before a node's first entry leaves the new
// entry alone on the left, the old node full. Were it halved, descending
// names would take about 10.5 bytes an entry against ascending's 8.9.
TEST(IndexBytesTest, DescendingNamesTakeAboutTheBytesOfAscendingOnes) {
  constexpr int kCount = 20000;
  std::deque<Account> accounts;
  double perEntry[2] = {};
  for (const bool ascending : {true, false}) {
    Map map;
    map.setIndexDepthAllowance(-100);
    for (int n = 0; n < kCount; ++n) {
      const int i = ascending ? n : kCount - 1 - n;
      map.insert(keyOf(i), &accounts.emplace_back(keyOf(i), i));
    }
    ASSERT_TRUE(map.verify());
    perEntry[ascending ? 0 : 1] = bytesPerEntry(map);
  }
  EXPECT_LE(perEntry[0], 9.5) << "ascending";
  EXPECT_LE(perEntry[1], perEntry[0] + 0.6) << "descending against ascending's " << perEntry[0];
}

// The insertion at which the index engages, pinned for each allowance and
// insertion order by the rule, with the plain tree (support/plain_tree.h)
// as the model of the depths: a new key whose leaf would lie at depth d
// (the root's is 1) in a map of n >= 1 entries engages the index exactly
// where d > 2 floor(log2 n) + allowance. (A map of no entries takes its
// first as the root.)
struct EngagementCase {
  // cppcheck-suppress unusedStructMember
  const char* order;
  // cppcheck-suppress unusedStructMember
  int allowance;
};

void PrintTo(const EngagementCase& c, std::ostream* out) {
  *out << c.order << ", allowance " << c.allowance;
}

class IndexEngagementSizeTest : public ::testing::TestWithParam<EngagementCase> {
 protected:
  // The keys in the order's sequence: the orders of maptest::order(), and
  // "chain", two ends and then a chain of ascending keys between them.
  static std::vector<std::string> sequence(const std::string& order, int count) {
    std::vector<std::string> keys;
    if (order == "chain") {
      keys = {"a", "~"};
      for (int i = 0; keys.size() < static_cast<std::size_t>(count); ++i) {
        keys.push_back("m" + keyOf(i));
      }
      return keys;
    }
    std::mt19937 random(31);
    const std::vector<int> numbers = maptest::order(order, count, random);
    std::transform(numbers.begin(), numbers.end(), std::back_inserter(keys), keyOf);
    return keys;
  }
};

TEST_P(IndexEngagementSizeTest, EngagesAtTheInsertionTheRuleGives) {
  constexpr int kCount = 1000;
  const EngagementCase& c = GetParam();
  const std::vector<std::string> keys = sequence(c.order, kCount);
  // The rule, on the plain tree.
  int expected = -1;
  {
    PlainTree plain;
    Account unused("unused", 0);
    for (std::size_t n = 0; n < keys.size() && expected < 0; ++n) {
      const int depth = plain.insert(keys[n], &unused);
      ASSERT_GT(depth, 0) << keys[n];
      const int log2 = n == 0 ? 0 : 31 - __builtin_clz(static_cast<unsigned>(n));
      if (n >= 1 && depth > 2 * log2 + c.allowance) expected = static_cast<int>(n);
    }
  }
  // The map, insertion by insertion.
  std::deque<Account> accounts;
  Map map;
  map.setIndexDepthAllowance(c.allowance);
  int engaged = -1;
  for (std::size_t n = 0; n < keys.size() && engaged < 0; ++n) {
    ASSERT_TRUE(map.insert(keys[n], &accounts.emplace_back(keys[n], 0)));
    if (map.indexEngaged()) engaged = static_cast<int>(n);
  }
  EXPECT_EQ(engaged, expected) << "the insertion (from 0) that engages the index; -1 for none";
  EXPECT_TRUE(map.verify());
}

// Orders whose deepest leaves lie beyond an end of the map, which the map
// places by the ends' depths alone.
const EngagementCase kBeyondAnEnd[] = {
    {"ascending", 0},  {"ascending", 1},  {"ascending", 2},  {"ascending", 3},   {"ascending", 5},
    {"ascending", 8},  {"ascending", 32}, {"descending", 0}, {"descending", 1},  {"descending", 2},
    {"descending", 3}, {"descending", 5}, {"descending", 8}, {"descending", 32},
};

// Orders whose deep leaves lie between the ends, placed by walks from the
// root: the engaging insertion is the rule's only where every insertion
// walk counts its depth.
const EngagementCase kBetweenTheEnds[] = {
    {"zigzag", 0}, {"zigzag", 1}, {"zigzag", 3}, {"zigzag", 8}, {"zigzag", 32},
    {"random", 0}, {"random", 1}, {"random", 3}, {"random", 8}, {"random", 32},
    {"chain", 0},  {"chain", 1},  {"chain", 3},  {"chain", 8},  {"chain", 32},
};

std::string engagementName(const ::testing::TestParamInfo<EngagementCase>& param) {
  return std::string(param.param.order) + "_" + std::to_string(param.param.allowance);
}

INSTANTIATE_TEST_SUITE_P(BeyondAnEnd, IndexEngagementSizeTest, ::testing::ValuesIn(kBeyondAnEnd),
                         engagementName);
INSTANTIATE_TEST_SUITE_P(BetweenTheEnds, IndexEngagementSizeTest,
                         ::testing::ValuesIn(kBetweenTheEnds), engagementName);

// A chain grown between the ends while some insertion walks are spent on
// something shallow, in every periodic pattern up to a period of 32 and at
// every phase: a second insertion of a name near the root, or a new
// name in a gap of a balanced subtree. However the walks are spent, the
// chain never grows more than a level past the bound (2 log2(size) +
// allowance) before the index engages, and the index does engage. A
// sample of the walks fixed in the code, however scattered, is dodged by
// some of these patterns.
TEST(IndexEngagementTest, AChainBetweenTheEndsEngagesWithinTheBoundHoweverWalksAreSpent) {
  constexpr int kAllowance = 4;
  constexpr int kBalanced = 127;  // the shallow subtree, 7 levels
  std::vector<std::string> dodged;
  int patterns = 0;
  for (const bool again : {true, false}) {
    for (int period = 2; period <= 32; ++period) {
      for (int phase = 0; phase < period; ++phase) {
        ++patterns;
        std::deque<Account> accounts;
        Map map;
        PlainTree plain;
        map.setIndexDepthAllowance(kAllowance);
        int deepest = 0;
        // Adds key to the map and the plain tree; whether the index is
        // engaged after it.
        const auto add = [&](const std::string& key) {
          Account* const account = &accounts.emplace_back(key, 0);
          const bool added = map.insert(key, account);
          const int depth = plain.insert(key, account);
          EXPECT_EQ(added, depth != 0) << key;
          deepest = std::max(deepest, depth);
          return map.indexEngaged();
        };
        // The ends, a pivot below them, and under its left link a balanced
        // subtree of the even-numbered "b" names.
        bool engaged = add("a");
        engaged = add("~") || engaged;
        engaged = add("l") || engaged;
        for (int size = kBalanced + 1; size > 1; size /= 2) {
          for (int at = size / 2; at <= kBalanced + 1; at += size) {
            engaged = add("b" + keyOf(2 * at)) || engaged;
          }
        }
        ASSERT_FALSE(engaged) << "the shallow part alone";
        int gap = 0;  // the odd-numbered "b" names, each in a gap of the subtree
        int chained = 0;
        bool overgrown = false;
        for (int walk = 0; walk < 200 && !engaged; ++walk) {
          if (walk % period == phase) {
            engaged = add(again ? std::string("l") : "b" + keyOf(2 * (gap++) + 1));
          } else {
            engaged = add("m" + keyOf(chained++));  // under the pivot's right link
          }
          const int log2 = 31 - __builtin_clz(static_cast<unsigned>(map.size()));
          if (!engaged && deepest > 2 * log2 + kAllowance + 1) overgrown = true;
        }
        if (overgrown || !engaged) {
          dodged.push_back(std::string(again ? "a name again" : "new names") + ", period " +
                           std::to_string(period) + ", phase " + std::to_string(phase) +
                           (engaged ? "" : ", never engaged"));
        }
        ASSERT_TRUE(map.verify());
      }
    }
  }
  std::string some;
  for (std::size_t i = 0; i < dodged.size() && i < 8; ++i) some += "\n  " + dodged[i];
  EXPECT_TRUE(dodged.empty()) << dodged.size() << " of " << patterns
                              << " patterns grew the chain past the bound unseen:" << some;
}

// Only some insertion walks measure their depth. An order whose every
// sixteenth key lands somewhere shallow, while the others lengthen a chain
// between the map's ends, must not dodge them: the index is engaged soon
// after the chain passes the bound (2 log2(300) + 32, about 48 levels).
TEST(IndexEngagementTest, AChainBetweenTheEndsEngagesTheIndexWhenEverySixteenthKeyLandsShallow) {
  std::mt19937 random(11);
  std::deque<Account> accounts;
  Map map;
  const auto add = [&](const std::string& key) { map.insert(key, &accounts.emplace_back(key, 0)); };
  add("a");
  add("~");  // the ends: every key below lies between them
  int chained = 0;
  while (map.size() < 300) {
    if (map.size() % 16 == 0) {
      add("b" + std::to_string(random()));  // a random subtree, shallow
    } else {
      add("m" + keyOf(chained++));  // the chain, one link longer
    }
  }
  EXPECT_TRUE(map.verify());
  EXPECT_TRUE(map.indexEngaged());
}

// A ledger that opens an account for each one it closes stays at one size.
// Where each new name lengthens a chain between the map's ends while the
// names closed are elsewhere, the chain must still engage the index, at
// whatever size the ledger stays: the walks that measure their depth are
// not picked by the size. Sixteen sizes in a row, so that no one-in-16
// pick of sizes can hold them all.
TEST(IndexEngagementTest, AChainGrowingAtAConstantSizeEngagesTheIndex) {
  for (int steady = 280; steady < 296; ++steady) {
    std::mt19937 random(static_cast<std::mt19937::result_type>(steady));
    std::deque<Account> accounts;
    Map map;
    const auto add = [&](const std::string& key) {
      map.insert(key, &accounts.emplace_back(key, 0));
    };
    add("a");
    add("~");                          // the ends: every key below lies between them
    std::vector<std::string> shallow;  // a random subtree
    while (map.size() < steady) {
      shallow.push_back("b" + std::to_string(random()));
      add(shallow.back());
    }
    std::shuffle(shallow.begin(), shallow.end(), random);
    for (int chained = 0; chained < 200 && !map.indexEngaged(); ++chained) {
      add("m" + keyOf(chained));  // the chain, one link longer
      ASSERT_TRUE(map.remove(shallow[static_cast<std::size_t>(chained)]));
      ASSERT_EQ(map.size(), steady);
    }
    EXPECT_TRUE(map.verify()) << steady << " accounts";
    EXPECT_TRUE(map.indexEngaged()) << steady << " accounts";
  }
}

// LinkIndex::verify() on an index of its own, built over a map's links
// (the map keeps none: its bound is never reached), answers false for each
// kind of damage that it checks, and true again once it is undone: a
// leaf's count, two entries out of order, a branch's separator and
// leftmost leaf, and a leaf's link back.
TEST(LinkIndexVerifyTest, EachKindOfDamageIsFound) {
  using Access = LinkIndexTestAccess;
  std::deque<Account> accounts;
  std::mt19937 random(25);
  const std::vector<int> numbers = maptest::order("random", 4000, random);
  Map map;
  for (const int i : numbers) map.insert(keyOf(i), &accounts.emplace_back(keyOf(i), i));
  ASSERT_FALSE(map.indexEngaged());
  // The links in key order, by a walk with a stack.
  Node* root = const_cast<Node*>(map.rootNode());
  std::vector<Node**> links;
  std::vector<Node**> pending;
  Node** link = &root;
  while (*link != nullptr || !pending.empty()) {
    for (; *link != nullptr; link = &(*link)->child[Node::kLeft]) pending.push_back(link);
    link = pending.back();
    pending.pop_back();
    links.push_back(link);
    link = &(*link)->child[Node::kRight];
  }
  MapIndex index(&root);
  index.build(links.size(), [&links](auto visit) {
    for (Node** const each : links) visit(each);
  });
  ASSERT_EQ(index.size(), links.size());
  ASSERT_TRUE(index.verify());
  // A key in the third leaf of the second lowest branch: below branches
  // that took a child after their first.
  const MapIndex::Cursor at = index.search(SearchKey(keyOf(MapIndex::kBuiltLeafSlots * 34 + 5)));
  ASSERT_TRUE(at.found());
  auto& leaf = *Access::leaf(at);
  const int slot = Access::slot(at);
  ASSERT_GE(slot, 1);
  auto& branch = *Access::branch(at, 1);
  const int child = Access::taken(at, 1);
  ASSERT_GE(child, 1);
  ASSERT_GE(Access::taken(at, 0), 1);

  --leaf.count;
  EXPECT_FALSE(index.verify()) << "a leaf's count";
  ++leaf.count;
  ASSERT_TRUE(index.verify());
  std::swap(leaf.entries[slot - 1], leaf.entries[slot]);
  EXPECT_FALSE(index.verify()) << "entries out of order";
  std::swap(leaf.entries[slot - 1], leaf.entries[slot]);
  ASSERT_TRUE(index.verify());
  const Node* const separator = std::exchange(branch.first[child], branch.first[child - 1]);
  EXPECT_FALSE(index.verify()) << "a separator";
  branch.first[child] = separator;
  ASSERT_TRUE(index.verify());
  auto* const low = std::exchange(branch.low[child], branch.low[child - 1]);
  EXPECT_FALSE(index.verify()) << "a leftmost leaf";
  branch.low[child] = low;
  ASSERT_TRUE(index.verify());
  auto* const prev = std::exchange(leaf.prev, nullptr);
  EXPECT_FALSE(index.verify()) << "a leaf's link back";
  leaf.prev = prev;
  ASSERT_TRUE(index.verify());
}

class IndexAllocationTest : public ::testing::Test {
 protected:
  // count keys in ascending order (every tenth held in a block), with the
  // index engaged from the first: its leaves are full but for the last.
  Map chain(int count, int allowance) {
    Map map;
    map.setIndexDepthAllowance(allowance);
    for (int i = 0; i < count; ++i) {
      const std::string key = keyOf(i) + (i % 10 == 0 ? std::string(30, '.') : "");
      map.insert(key, &accounts_.emplace_back(key, i));
    }
    return map;
  }
  Account extra_{"extra", 1};
  std::deque<Account> accounts_;
};

TEST_F(IndexAllocationTest, FailedInsertionsIntoAFullLeafLeaveTheMapAsItWas) {
  // 61 entries a leaf: 4,000 make a root of branches over full leaves, so
  // that a key in the middle splits a leaf and a key past the last splits
  // the last leaf once it is full.
  Map map = chain(4026, -100);
  ASSERT_TRUE(map.indexEngaged());
  for (const std::string& key :
       {keyOf(1500) + "a", keyOf(2500) + "a", keyOf(9000), keyOf(3) + std::string(40, 'x')}) {
    const std::string before = preOrder(map);
    const auto size = map.size();
    const std::size_t bytes = map.indexBytes();
    const int failures = failEachAllocationInTurn([&] { map.insert(key, &extra_); },
                                                  [&] {
                                                    EXPECT_EQ(preOrder(map), before);
                                                    EXPECT_EQ(map.size(), size);
                                                    EXPECT_EQ(map.indexBytes(), bytes);
                                                    EXPECT_TRUE(map.verify());
                                                  });
    EXPECT_GE(failures, 1) << key;
    EXPECT_EQ(map.find(key), &extra_);
    EXPECT_TRUE(map.verify());
  }
}

// Removals from an index whose leaves insertions in a random order left
// part full call for compaction once it holds too many bytes an entry;
// where the compacted copy cannot be allocated, the index stays as it was
// and keeps answering, and a later removal compacts it.
TEST_F(IndexAllocationTest, AFailedCompactionLeavesTheIndexAsItWas) {
  std::mt19937 random(27);
  const std::vector<int> numbers = maptest::order("random", 6000, random);
  Map map;
  map.setIndexDepthAllowance(-100);
  for (const int i : numbers) map.insert(keyOf(i), &accounts_.emplace_back(keyOf(i), i));
  ASSERT_TRUE(map.indexEngaged());
  const auto overdue = [&map] {
    return map.indexBytes() > static_cast<std::size_t>(map.size()) * 12 + 2048;
  };
  int failedCompactions = 0;
  std::size_t next = 0;
  for (; next < numbers.size() && failedCompactions < 3; ++next) {
    allocationsUntilFailure = 1;  // a removal allocates only to compact
    ASSERT_TRUE(map.remove(keyOf(numbers[next])));
    allocationsUntilFailure = 0;
    if (overdue()) ++failedCompactions;
    ASSERT_TRUE(map.indexEngaged());
    ASSERT_TRUE(map.verify()) << "after removing " << next + 1;
  }
  ASSERT_EQ(failedCompactions, 3) << "no removal called for compaction";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    ASSERT_EQ(map.contains(keyOf(numbers[i])), i >= next) << keyOf(numbers[i]);
  }
  ASSERT_TRUE(map.remove(keyOf(numbers[next])));
  EXPECT_FALSE(overdue()) << "compacted when it could allocate";
  EXPECT_TRUE(map.verify());
}

TEST_F(IndexAllocationTest, FailedEngagementLeavesTheMapAsItWas) {
  // A chain that the bound allows, then a bound that the next leaf passes:
  // that insertion builds the index first.
  Map map = chain(3000, 100000);
  ASSERT_FALSE(map.indexEngaged());
  map.setIndexDepthAllowance(0);
  const std::string before = preOrder(map);
  const int failures = failEachAllocationInTurn([&] { map.insert(keyOf(5000), &extra_); },
                                                [&] {
                                                  EXPECT_FALSE(map.indexEngaged());
                                                  EXPECT_EQ(preOrder(map), before);
                                                  EXPECT_TRUE(map.verify());
                                                });
  EXPECT_GE(failures, 2);  // the index's leaves and branches
  EXPECT_TRUE(map.indexEngaged());
  EXPECT_TRUE(map.verify());
}

TEST_F(IndexAllocationTest, FailedCopiesOfAnEngagedMapLeakNothing) {
  const Map source = chain(700, -100);
  ASSERT_TRUE(source.indexEngaged());
  const std::string shape = preOrder(source);
  std::optional<Map> copy;
  const int failures = failEachAllocationInTurn([&] { copy.emplace(source); },
                                                [&] { EXPECT_FALSE(copy.has_value()); });
  EXPECT_GE(failures, 12);  // nodes, keys, the index
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(preOrder(*copy), shape);
  EXPECT_TRUE(copy->indexEngaged());
  EXPECT_TRUE(copy->verify());
  Map target = chain(5, 32);
  const std::string targetShape = preOrder(target);
  failEachAllocationInTurn([&] { target = source; },
                           [&] {
                             EXPECT_EQ(preOrder(target), targetShape);
                             EXPECT_TRUE(target.verify());
                           });
  EXPECT_EQ(preOrder(target), shape);
  EXPECT_TRUE(target.verify());
}

}  // namespace

}  // namespace bank
