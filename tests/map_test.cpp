// Map (map/map.h): insertion, lookup one key at a time and together,
// removal, listing, copies, assignment and moves, the ends it follows, its
// nodes' storage, and random operations against std::map. The keys' own
// comparison is in key_test.cpp, deep trees in map_deep_test.cpp.

#include "map/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "account/account.h"
#include "support/map_checker.h"
#include "tests/map_test_support.h"

namespace bank {

namespace {

using maptest::entries;
using maptest::holdsInvariants;
using maptest::keys;
using maptest::shape;

// Owns the accounts a test's maps refer to.
class MapTest : public ::testing::Test {
 protected:
  Account* account(const std::string& name, double balance = 0) {
    return &accounts_.emplace_back(name, balance);
  }
  // A map of the given keys inserted in order, each with its own account.
  Map build(const std::vector<std::string>& inserted) {
    Map map;
    for (const auto& key : inserted) map.insert(key, account(key));
    return map;
  }
  static std::string listing(const Map& map) {
    std::ostringstream out;
    map.print(out);
    return out.str();
  }

 private:
  std::deque<Account> accounts_;
};

TEST_F(MapTest, EmptyMapHasNoEntries) {
  Map map;
  EXPECT_EQ(map.size(), 0);
  EXPECT_TRUE(map.isEmpty());
  EXPECT_FALSE(map.contains(""));
  EXPECT_EQ(map.find("Adro"), nullptr);
  EXPECT_FALSE(map.remove("Adro"));
  EXPECT_EQ(listing(map), "");
  EXPECT_EQ(map.rootNode(), nullptr);
}

TEST_F(MapTest, InsertAddsOnceAndKeepsTheFirstValue) {
  Map map;
  Account* first = account("Adro", 1);
  EXPECT_TRUE(map.insert("Adro", first));
  EXPECT_EQ(map.size(), 1);
  EXPECT_FALSE(map.isEmpty());
  EXPECT_EQ(shape(map), "Adro");

  EXPECT_FALSE(map.insert("Adro", account("Adro", 2)));
  EXPECT_EQ(map.size(), 1);
  EXPECT_EQ(map.find("Adro"), first);
  EXPECT_TRUE(map.contains("Adro"));
}

// insertWith() makes a value only for a key that is new, whichever end of
// the map or part of its walk finds the key present.
TEST_F(MapTest, InsertWithMakesTheValueOnlyForANewKey) {
  Map map = build({"Kestrind", "Adro", "Tolven", "Mira"});
  int made = 0;
  const auto make = [this, &made](const std::string& key) {
    return [this, &made, key] {
      ++made;
      return account(key);
    };
  };
  for (const char* present : {"Kestrind", "Adro", "Tolven", "Mira"}) {
    EXPECT_FALSE(map.insertWith(present, make(present))) << present;
  }
  EXPECT_EQ(made, 0);
  EXPECT_EQ(shape(map), "Kestrind(Adro,Tolven(Mira,-))");
  for (const char* fresh : {"Aa", "Zed", "Lark"}) {
    EXPECT_TRUE(map.insertWith(fresh, make(fresh))) << fresh;
  }
  EXPECT_EQ(made, 3);
  EXPECT_EQ(shape(map), "Kestrind(Adro(Aa,-),Tolven(Mira(Lark,-),Zed))");
  EXPECT_EQ(map.find("Lark")->getName(), "Lark");
  EXPECT_EQ(map.size(), 7);
}

TEST_F(MapTest, InsertLinksLeavesWithoutMovingNodes) {
  EXPECT_EQ(shape(build({"Kestrind", "Adro", "Tolven"})), "Kestrind(Adro,Tolven)");
  EXPECT_EQ(shape(build({"A", "B", "C", "D"})), "A(-,B(-,C(-,D)))");
  EXPECT_EQ(shape(build({"D", "C", "B", "A"})), "D(C(B(A,-),-),-)");
}

TEST_F(MapTest, KeysOrderByUnsignedBytesThenLength) {
  const std::string nul("a\0b", 3);
  const Map map = build({"adro", "Adro", "Tolven", "Adros", "", "\xff", "\x80", "9", nul, "a"});
  EXPECT_EQ(keys(map), (std::vector<std::string>{"", "9", "Adro", "Adros", "Tolven", "a", nul,
                                                 "adro", "\x80", "\xff"}));
  EXPECT_TRUE(map.contains(nul));
  EXPECT_FALSE(map.contains(std::string("a\0c", 3)));
  EXPECT_TRUE(map.contains(""));
}

// Keys that agree in their first eight bytes are told apart by the bytes
// after them, in every tree shape that their order of insertion makes.
TEST_F(MapTest, KeysSharingTheirFirstEightBytesOrderAndMatchByTheRest) {
  std::vector<std::string> present{
      "abcdefgh",   "abcdefgh1", "abcdefgh2", "abcdefgh10", std::string("abcdefgh\0", 9),
      "abcdefg\xff"};
  const std::vector<std::string> absent{"abcdefgh0",  "abcdefgh3",
                                        "abcdefgh11", "abcdefgh\x01",
                                        "abcdefg",    std::string("abcdefgh1\0", 10)};
  std::sort(present.begin(), present.end());
  const std::vector<std::string> sorted = present;
  do {
    Map map = build(present);
    ASSERT_EQ(keys(map), sorted);
    for (const std::string& key : present) EXPECT_EQ(map.find(key)->getName(), key);
    for (const std::string& key : absent) EXPECT_FALSE(map.contains(key)) << key;
    // Removed in the reverse of their order of insertion.
    std::vector<std::string> left = sorted;
    for (auto key = present.rbegin(); key != present.rend(); ++key) {
      for (const std::string& other : absent) EXPECT_FALSE(map.remove(other)) << other;
      ASSERT_TRUE(map.remove(*key));
      left.erase(std::find(left.begin(), left.end(), *key));
      ASSERT_EQ(keys(map), left);
    }
  } while (std::next_permutation(present.begin(), present.end()));
}

// Keys that share long beginnings, of every length around the eight-byte
// words that a compare reads in place and past them, against std::map.
TEST_F(MapTest, KeysWithLongCommonPrefixesOrderAsStdMap) {
  std::mt19937 random(11);
  for (const std::size_t shared : {8U, 12U, 15U, 16U, 17U, 24U, 39U, 40U, 41U, 48U, 100U}) {
    const std::string stem(shared, 'k');
    std::vector<std::string> universe;
    for (int i = 0; i < 60; ++i) {
      std::string key = stem.substr(0, shared - random() % 3);
      const auto extra = random() % 12;
      for (unsigned j = 0; j < extra; ++j) key += "\0k\x7f\x80\xff"[random() % 5];
      universe.push_back(key);
    }
    MapChecker checker;
    for (int step = 0; step < 400; ++step) {
      const std::string& key = universe[random() % universe.size()];
      if (random() % 3 == 0) {
        checker.remove(key);
      } else {
        checker.insert(key, account(key));
      }
      checker.find(universe[random() % universe.size()]);
      ASSERT_TRUE(checker.ok()) << shared << ": " << checker.failure();
    }
  }
}

// findEach() walks up to Map::kMaxFindTogether keys side by side:
// present and absent keys, the ends and keys beyond them, repeated keys,
// in batches of every size, answer as find() does.
TEST_F(MapTest, FindEachAnswersAsFindDoes) {
  std::mt19937 random(3);
  std::vector<std::string> universe{"", "a", "zzzz", "\xff\xff"};
  for (int i = 0; i < 300; ++i) universe.push_back("key" + std::to_string(random() % 1000));
  MapChecker checker(0);
  for (std::size_t i = 1; i + 1 < universe.size(); i += 2) {
    checker.insert(universe[i], account(universe[i]));
  }
  for (int trial = 0; trial < 2000; ++trial) {
    const std::size_t count = random() % (Map::kMaxFindTogether + 1);
    std::vector<std::string_view> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(universe[random() % universe.size()]);
    std::vector<Account*> values(Map::kMaxFindTogether, nullptr);
    checker.findEach(keys.data(), values.data(), count);
    ASSERT_TRUE(checker.ok()) << checker.failure();
  }
  ASSERT_TRUE(checker.check()) << checker.failure();
  const Map empty;
  const std::string_view key = "a";
  Account* value = account("x");
  empty.findEach(&key, &value, 1);
  EXPECT_EQ(value, nullptr);
}

// Finding together pays only in a map walked from its root and large: not
// in an empty or a smaller one, and not once the map finds its keys through
// its index, whatever its size. Below, the same with the size given (as the
// tests of the command loop give it).
TEST_F(MapTest, OnlyALargeMapWalkedFromItsRootFindsTogether) {
  constexpr std::int32_t kLarge = Map::kFindTogetherFrom;
  std::mt19937 random(9);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(kLarge));
  for (std::int32_t i = 0; i < kLarge; ++i) names.push_back("n" + std::to_string(i));
  std::shuffle(names.begin(), names.end(), random);
  Map walked;
  EXPECT_FALSE(walked.findsTogetherFaster());
  EXPECT_FALSE(walked.findsTogetherFaster(0)) << "an empty map";
  for (std::int32_t i = 0; i + 1 < kLarge; ++i)
    walked.insert(names[static_cast<std::size_t>(i)], account("n"));
  EXPECT_FALSE(walked.findsTogetherFaster()) << "one entry short";
  EXPECT_TRUE(walked.findsTogetherFaster(kLarge - 1));
  walked.insert(names.back(), account("n"));
  ASSERT_FALSE(walked.indexEngaged());
  EXPECT_TRUE(walked.findsTogetherFaster());
  Map indexed;
  indexed.setIndexDepthAllowance(-100);
  for (const std::string& name : names) indexed.insert(name, account(name));
  ASSERT_TRUE(indexed.indexEngaged());
  EXPECT_FALSE(indexed.findsTogetherFaster());
  EXPECT_FALSE(indexed.findsTogetherFaster(1));
}

// The sorted ledgers' shapes (chains of right links, of left links, and
// two chains joined at the root), with keys whose first eight or sixteen
// bytes are all alike, so that every step of a walk is decided by the
// keys' second word or by their rest: each operation answers as std::map
// does, and the shape is the chain the order makes.
TEST_F(MapTest, SortedKeysAgreeWithStdMap) {
  constexpr int kCount = 1500;
  const struct {
    const char* order;
    const char* stem;  // what every key begins with
  } cases[] = {
      {"ascending", "acct"},
      {"descending", "acct"},
      {"zigzag", "acct"},
      {"ascending", "branch-0042.sav."},
      {"descending", "branch-0042.sav."},
      {"zigzag", "branch-0042.sav."},
  };
  for (const auto& c : cases) {
    const std::string order = c.order;
    const auto keyOf = [&c](int i) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%08d", i);
      return std::string(c.stem) + digits;
    };
    // The n-th key inserted: i, kCount - 1 - i, or from each end in turn.
    const auto inserted = [&order](int n) {
      if (order == "ascending") return n;
      if (order == "descending") return kCount - 1 - n;
      return n % 2 == 0 ? n / 2 : kCount - 1 - n / 2;
    };
    MapChecker checker(0);
    for (int n = 0; n < kCount; ++n) {
      const std::string key = keyOf(inserted(n));
      checker.insert(key, account(key));
    }
    ASSERT_TRUE(checker.check()) << c.order << " " << c.stem << ": " << checker.failure();
    // Each order makes one path: no node has two children.
    int depth = 0;
    for (const Node* node = checker.map().rootNode(); node != nullptr; ++depth) {
      ASSERT_TRUE(node->left() == nullptr || node->right() == nullptr) << node->key.view();
      node = node->left() != nullptr ? node->left() : node->right();
    }
    EXPECT_EQ(depth, kCount) << c.order << " " << c.stem;
    // Every key present and between them, one at a time and in batches.
    std::vector<std::string> probes;
    for (int i = 0; i < kCount; ++i) {
      probes.push_back(keyOf(i));
      probes.push_back(keyOf(i) + "x");
    }
    probes.emplace_back(c.stem);
    for (const std::string& probe : probes) checker.find(probe);
    ASSERT_TRUE(checker.ok()) << checker.failure();
    for (std::size_t at = 0; at < probes.size(); at += Map::kMaxFindTogether) {
      const std::size_t count = std::min(Map::kMaxFindTogether, probes.size() - at);
      std::vector<std::string_view> batch(probes.begin() + static_cast<long>(at),
                                          probes.begin() + static_cast<long>(at + count));
      std::vector<Account*> values(count, nullptr);
      checker.findEach(batch.data(), values.data(), count);
    }
    ASSERT_TRUE(checker.ok()) << checker.failure();
    // A third removed, from inside the chains, and added again.
    for (int i = 1; i < kCount; i += 3) checker.remove(keyOf(i));
    ASSERT_TRUE(checker.check()) << checker.failure();
    EXPECT_TRUE(holdsInvariants(checker.map()));
    for (int i = 1; i < kCount; i += 3) checker.insert(keyOf(i), account(keyOf(i)));
    EXPECT_TRUE(checker.check()) << c.order << " " << c.stem << ": " << checker.failure();
    // Emptied, the least key first: the index goes with the last entry.
    EXPECT_TRUE(checker.map().indexEngaged());
    checker.clear();
    EXPECT_TRUE(checker.ok()) << checker.failure();
    EXPECT_FALSE(checker.map().indexEngaged());
  }
}

TEST_F(MapTest, PrintWritesOneLinePerEntryInKeyOrder) {
  Map map = build({"Kestrind", "Adro", "Tolven"});
  EXPECT_EQ(listing(map), "Adro = Adro   0\nKestrind = Kestrind   0\nTolven = Tolven   0\n");
  map.find("Adro")->deposit(25.5);
  EXPECT_EQ(listing(map), "Adro = Adro   25.5\nKestrind = Kestrind   0\nTolven = Tolven   0\n");
}

TEST_F(MapTest, RemovalSplicesNodesOrTakesThePredecessor) {
  const struct {
    std::vector<std::string> inserted;
    const char* removed;
    const char* shapeAfter;
  } cases[] = {
      {{"Kestrind", "Adro", "Tolven"}, "Adro", "Kestrind(-,Tolven)"},  // leaf
      {{"A"}, "A", "-"},                                               // only entry
      {{"A", "B", "C"}, "A", "B(-,C)"},                                // right child only
      {{"C", "B", "A"}, "C", "B(A,-)"},                                // left child only
      {{"K", "D", "T", "B", "F"}, "D", "K(B(-,F),T)"},                 // inner, two children
      {{"Kestrind", "Adro", "Tolven"}, "Kestrind", "Adro(-,Tolven)"},  // root, two children
      {{"M", "D", "T", "H", "F"}, "M", "H(D(-,F),T)"},  // predecessor has a left child
  };
  for (const auto& c : cases) {
    Map map = build(c.inserted);
    EXPECT_TRUE(map.remove(c.removed)) << c.removed;
    EXPECT_EQ(shape(map), c.shapeAfter) << c.removed;
    EXPECT_EQ(map.size(), static_cast<int>(c.inserted.size()) - 1);
    EXPECT_FALSE(map.contains(c.removed));
    EXPECT_TRUE(holdsInvariants(map));
  }
}

TEST_F(MapTest, MovedEntryKeepsItsValue) {
  Map map = build({"Kestrind", "Adro", "Tolven"});
  Account* adro = map.find("Adro");
  ASSERT_TRUE(map.remove("Kestrind"));
  EXPECT_EQ(map.rootNode()->key.view(), "Adro");
  EXPECT_EQ(map.rootNode()->value, adro);
  EXPECT_EQ(map.find("Adro"), adro);
}

TEST_F(MapTest, RemovingAnAbsentKeyChangesNothing) {
  Map map = build({"Kestrind", "Adro", "Tolven"});
  EXPECT_FALSE(map.remove("Zed"));
  EXPECT_FALSE(map.remove("adro"));
  EXPECT_EQ(shape(map), "Kestrind(Adro,Tolven)");
  EXPECT_TRUE(map.remove("Tolven"));
  EXPECT_FALSE(map.remove("Tolven"));
  EXPECT_EQ(map.size(), 2);
  EXPECT_TRUE(map.insert("Tolven", account("Tolven")));
  EXPECT_EQ(map.size(), 3);
}

TEST_F(MapTest, RemovedEntrysAccountIsLeftUntouched) {
  Map map = build({"Adro"});
  Account* adro = map.find("Adro");
  adro->deposit(7);
  ASSERT_TRUE(map.remove("Adro"));
  EXPECT_EQ(adro->getBalance(), 7);
  EXPECT_EQ(adro->getName(), "Adro");
}

TEST_F(MapTest, RightmostValueIsTheGreatestKeysValue) {
  const Map map = build({"Kestrind", "Adro", "Tolven"});
  EXPECT_EQ(Map::rightmostValue(map.rootNode()), map.find("Tolven"));
  EXPECT_EQ(Map::rightmostValue(map.rootNode()->left()), map.find("Adro"));
}

TEST_F(MapTest, CopyHasTheSourcesShapeAndSharesItsAccounts) {
  for (const auto& inserted :
       {std::vector<std::string>{"Kestrind", "Adro", "Tolven"},
        std::vector<std::string>{"Adro", "Kestrind", "Tolven"}, std::vector<std::string>{}}) {
    const Map source = build(inserted);
    const Map copy(source);  // NOLINT(performance-unnecessary-copy-initialization): under test
    EXPECT_EQ(shape(copy), shape(source));
    EXPECT_EQ(copy.size(), source.size());
    EXPECT_EQ(entries(copy), entries(source));  // same keys, same references
    if (!source.isEmpty()) {
      EXPECT_NE(copy.rootNode(), source.rootNode());
    }
  }
}

TEST_F(MapTest, CopyIsIndependentInStructure) {
  Map source = build({"Kestrind", "Adro", "Tolven"});
  Account* kestrind = source.find("Kestrind");
  {
    Map copy(source);
    copy.find("Adro")->deposit(25.5);
    EXPECT_EQ(listing(source), listing(copy));
    EXPECT_NE(listing(source).find("Adro = Adro   25.5"), std::string::npos);

    EXPECT_TRUE(copy.remove("Kestrind"));  // overwrites the copy's root only
    EXPECT_TRUE(copy.remove("Adro"));
    EXPECT_TRUE(copy.insert("Zed", account("Zed")));
    EXPECT_TRUE(source.insert("Bea", account("Bea")));
    EXPECT_EQ(shape(copy), "Tolven(-,Zed)");
  }
  // The copy is gone; the source is whole.
  EXPECT_EQ(shape(source), "Kestrind(Adro(-,Bea),Tolven)");
  EXPECT_EQ(source.rootNode()->value, kestrind);
  EXPECT_EQ(source.size(), 4);

  // Releasing the source first leaves a copy of it whole.
  auto first = std::make_unique<Map>(source);
  const Map copyOfCopy(*first);
  first.reset();
  EXPECT_EQ(shape(copyOfCopy), "Kestrind(Adro(-,Bea),Tolven)");
  EXPECT_EQ(copyOfCopy.find("Kestrind"), kestrind);
}

TEST_F(MapTest, AssignmentReplacesTheTargetsEntries) {
  const Map source = build({"Kestrind", "Adro", "Tolven"});
  Map target = build({"Zed"});
  Account* zed = target.find("Zed");
  target = source;
  EXPECT_EQ(shape(target), "Kestrind(Adro,Tolven)");
  EXPECT_EQ(target.size(), 3);
  EXPECT_EQ(entries(target), entries(source));
  EXPECT_EQ(zed->getName(), "Zed");  // no account is released

  target = Map();
  EXPECT_EQ(target.size(), 0);
  EXPECT_EQ(listing(target), "");
}

TEST_F(MapTest, SelfAndChainedAssignment) {
  Map map = build({"Kestrind", "Adro", "Tolven"});
  const Node* root = map.rootNode();
  Map& self = map;
  EXPECT_EQ(&(map = self), &map);
  EXPECT_EQ(map.rootNode(), root);
  EXPECT_EQ(shape(map), "Kestrind(Adro,Tolven)");

  Map first = build({"x"});
  Map second = build({"y", "z"});
  // cppcheck-suppress redundantInitialization ; assignments over full maps are the test
  first = second = map;
  EXPECT_EQ(shape(first), shape(map));
  EXPECT_EQ(shape(second), shape(map));
  EXPECT_EQ(first.size(), 3);
  EXPECT_EQ(second.size(), 3);
}

TEST_F(MapTest, MovesLeaveTheSourceEmptyAndUsable) {
  Map source = build({"Kestrind", "Adro", "Tolven"});
  const Node* root = source.rootNode();
  Map moved(std::move(source));
  EXPECT_EQ(moved.rootNode(), root);
  EXPECT_EQ(moved.size(), 3);
  EXPECT_TRUE(source.isEmpty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(source.rootNode(), nullptr);
  EXPECT_TRUE(source.insert("Adro", account("Adro")));

  Map target = build({"Zed", "Bea"});
  // cppcheck-suppress redundantInitialization ; a move over a full map is the test
  target = std::move(moved);
  EXPECT_EQ(shape(target), "Kestrind(Adro,Tolven)");
  EXPECT_TRUE(moved.isEmpty());  // NOLINT(bugprone-use-after-move)
  Map& self = target;
  target = std::move(self);
  EXPECT_EQ(shape(target), "Kestrind(Adro,Tolven)");
  static_assert(std::is_nothrow_move_constructible_v<Map>);
  static_assert(std::is_nothrow_move_assignable_v<Map>);
}

// A map that a move took the entries of, by construction or by
// assignment, with its index engaged or walked, serves as a new map:
// lookups, removals and batches find nothing, verify() holds, insertions
// build it up again (its index too, where its bound calls for it), and it
// copies, empties and is moved from once more; the map that took its
// entries is left as it was.
TEST_F(MapTest, AMovedFromMapServesAgainAsANewMap) {
  constexpr int kCount = 300;
  std::mt19937 random(5);
  const std::vector<int> numbers = maptest::order("random", kCount, random);
  const auto keyOf = [](int i) { return "key" + std::to_string(i); };
  for (const bool byAssignment : {false, true}) {
    for (const int allowance : {32, -100}) {
      SCOPED_TRACE(std::string(byAssignment ? "move assignment" : "move construction") +
                   (allowance < 0 ? ", with the index" : ", walked"));
      Map source;
      source.setIndexDepthAllowance(allowance);
      for (const int i : numbers) ASSERT_TRUE(source.insert(keyOf(i), account(keyOf(i))));
      ASSERT_EQ(source.indexEngaged(), allowance < 0);
      const std::vector<std::pair<std::string, Account*>> before = entries(source);
      std::optional<Map> target;
      if (byAssignment) {
        target.emplace(build({"Zed", "Bea"}));
        *target = std::move(source);
      } else {
        target.emplace(std::move(source));
      }
      // NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move): under test
      EXPECT_TRUE(source.isEmpty());
      EXPECT_EQ(source.size(), 0);
      EXPECT_EQ(source.rootNode(), nullptr);
      EXPECT_FALSE(source.indexEngaged());
      EXPECT_TRUE(source.verify());
      EXPECT_EQ(listing(source), "");
      for (const int i : {numbers.front(), numbers.back(), 0, kCount - 1, kCount}) {
        EXPECT_EQ(source.find(keyOf(i)), nullptr) << keyOf(i);
        EXPECT_FALSE(source.contains(keyOf(i))) << keyOf(i);
        EXPECT_EQ(source.take(keyOf(i)), nullptr) << keyOf(i);
      }
      std::string batch[4] = {keyOf(0), keyOf(1), keyOf(kCount - 1), "x"};
      std::string_view views[4] = {batch[0], batch[1], batch[2], batch[3]};
      Account* values[4] = {account("a"), account("b"), account("c"), account("d")};
      source.findEach(views, values, 4);
      for (const Account* value : values) EXPECT_EQ(value, nullptr);
      // Built up again, in the same order, with accounts of its own.
      for (const int i : numbers) ASSERT_TRUE(source.insert(keyOf(i), account(keyOf(i))));
      EXPECT_EQ(source.size(), kCount);
      EXPECT_EQ(source.indexEngaged(), allowance < 0);
      EXPECT_TRUE(source.verify());
      EXPECT_EQ(keys(source), keys(*target));
      for (const int i : numbers) {
        ASSERT_NE(source.find(keyOf(i)), nullptr);
        EXPECT_NE(source.find(keyOf(i)), target->find(keyOf(i))) << "shared an entry";
      }
      const Map copy(source);
      EXPECT_EQ(preOrder(copy), preOrder(source));
      EXPECT_TRUE(copy.verify());
      for (int i = 0; i < kCount; i += 2) ASSERT_TRUE(source.remove(keyOf(i))) << keyOf(i);
      EXPECT_TRUE(source.verify());
      EXPECT_EQ(source.size(), kCount / 2);
      EXPECT_EQ(copy.size(), kCount);
      Map again(std::move(source));
      EXPECT_EQ(again.size(), kCount / 2);
      EXPECT_TRUE(source.isEmpty());
      EXPECT_TRUE(source.verify());
      EXPECT_TRUE(source.insert("Adro", account("Adro")));
      EXPECT_EQ(keys(source), std::vector<std::string>{"Adro"});
      // NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
      EXPECT_EQ(entries(*target), before);
      EXPECT_TRUE(target->verify());
    }
  }
}

// A copy, a copy assignment and a move take the source's depth allowance
// with its entries: from the same tree and the same next keys, each
// engages its index at the very insertion that the source does. The
// source, with an allowance of 2, holds seven keys in a balanced tree, not
// yet engaged; a chain added past its greatest key engages it at its sixth
// link, where the default allowance would take some forty.
TEST_F(MapTest, CopiesAndMovesTakeTheSourcesDepthAllowance) {
  const auto balanced = [this] {
    Map map;
    map.setIndexDepthAllowance(2);
    for (const char* key : {"h", "d", "l", "b", "f", "j", "n"}) map.insert(key, account(key));
    return map;
  };
  // The insertion of the chain after which map's index is engaged, or -1.
  const auto engagesAt = [this](Map& map) {
    for (int link = 0; link < 100; ++link) {
      const std::string key = "p" + std::to_string(1000 + link);
      map.insert(key, account(key));
      if (map.indexEngaged()) return link;
    }
    return -1;
  };
  Map reference = balanced();
  ASSERT_FALSE(reference.indexEngaged());
  const int expected = engagesAt(reference);
  ASSERT_EQ(expected, 5);
  const struct {
    const char* how;
    Map (*make)(const Map& source);
  } ways[] = {
      {"copy", [](const Map& source) { return Map(source); }},
      {"copy assignment",
       [](const Map& source) {
         Map target;
         target.setIndexDepthAllowance(32);
         target = source;
         return target;
       }},
      {"move construction",
       [](const Map& source) {
         Map copy(source);
         Map moved(std::move(copy));
         return moved;
       }},
      {"move assignment",
       [](const Map& source) {
         Map copy(source);
         Map target;
         target.setIndexDepthAllowance(32);
         target = std::move(copy);
         return target;
       }},
  };
  for (const auto& way : ways) {
    const Map source = balanced();
    Map twin = way.make(source);
    ASSERT_FALSE(twin.indexEngaged()) << way.how;
    EXPECT_EQ(engagesAt(twin), expected) << way.how;
    EXPECT_TRUE(twin.verify()) << way.how;
  }
}

// The least and the greatest key are followed through every change: keys
// beyond them go straight to their place, the ends themselves are found,
// and removals, copies and moves hand the ends on.
TEST_F(MapTest, EndsFollowEveryChange) {
  Map map = build({"m", "c", "x"});
  ASSERT_TRUE(map.remove("m"));  // the least, c, moves into the root
  EXPECT_EQ(shape(map), "c(-,x)");
  EXPECT_TRUE(map.insert("a", account("a")));
  EXPECT_TRUE(map.insert("z", account("z")));
  EXPECT_EQ(shape(map), "c(a,x(-,z))");
  EXPECT_FALSE(map.insert("a", account("a")));
  EXPECT_FALSE(map.insert("z", account("z")));
  EXPECT_EQ(map.find("a")->getName(), "a");
  EXPECT_EQ(map.find("z")->getName(), "z");
  EXPECT_EQ(map.find("0"), nullptr);
  EXPECT_EQ(map.find("zz"), nullptr);

  ASSERT_TRUE(map.remove("z"));
  ASSERT_TRUE(map.remove("a"));
  EXPECT_TRUE(map.insert("y", account("y")));
  EXPECT_TRUE(map.insert("b", account("b")));
  EXPECT_EQ(shape(map), "c(b,x(-,y))");

  for (const char* key : {"y", "b", "c", "x"}) {
    EXPECT_TRUE(map.remove(key)) << key;
  }
  EXPECT_EQ(map.find("x"), nullptr);
  EXPECT_TRUE(map.insert("k", account("k")));
  Map copy(map);
  EXPECT_TRUE(copy.insert("l", account("l")));
  Map moved(std::move(copy));
  EXPECT_TRUE(moved.insert("j", account("j")));
  EXPECT_EQ(shape(moved), "k(j,l)");
  EXPECT_EQ(moved.find("l")->getName(), "l");
  map = moved;
  EXPECT_TRUE(map.insert("m", account("m")));
  EXPECT_EQ(shape(map), "k(j,l(-,m))");
}

// Each node has a cache line to itself, in its map's own storage: removed
// nodes' room is used again, and a copy builds in storage of its own.
TEST_F(MapTest, NodesSitOnCacheLinesOfTheirOwn) {
  Map map;
  for (int i = 0; i < 300; ++i) map.insert("key" + std::to_string(i * 7919 % 300), account("k"));
  for (int i = 0; i < 300; i += 2) map.remove("key" + std::to_string(i));
  for (int i = 0; i < 150; ++i) map.insert("again" + std::to_string(i), account("a"));
  const Map copy(map);
  const Map* const maps[] = {&map, &copy};
  for (const Map* each : maps) {
    std::vector<const Node*> pending = {each->rootNode()};
    std::set<std::uintptr_t> lines;
    while (!pending.empty()) {
      const Node* node = pending.back();
      pending.pop_back();
      if (node == nullptr) continue;
      const auto address = reinterpret_cast<std::uintptr_t>(node);
      EXPECT_EQ(address % 64, 0U);
      lines.insert(address / 64);
      pending.push_back(node->left());
      pending.push_back(node->right());
    }
    EXPECT_EQ(lines.size(), 300U);
  }
}

// Random operations on three maps at once, each checked against std::map
// by a MapChecker: results, entries, verify() and count after every step,
// trees node for node through copies and assignments, and shared accounts
// through copies.
TEST_F(MapTest, AgreesWithStdMapOnRandomOperations) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    // Few keys, with shared prefixes and the empty key, so that hits,
    // duplicates and removals of inner nodes are common.
    std::vector<std::string> universe{""};
    for (int i = 0; i < 40; ++i) {
      std::string key;
      const auto length = std::uniform_int_distribution<int>(1, 4)(random);
      for (int j = 0; j < length; ++j) key += "ab\xf0"[random() % 3];
      universe.push_back(key);
    }
    MapChecker checkers[3];
    for (int step = 0; step < 3000; ++step) {
      const auto m = random() % 3;
      const std::string& key = universe[random() % universe.size()];
      MapChecker& checker = checkers[m];
      switch (random() % 10) {
        case 0:
        case 1:
        case 2: checker.insert(key, account(key)); break;
        case 3: checker.remove(key); break;
        case 4: checker.take(key); break;  // the value the entry held, or nullptr
        case 5:
          checker.find(key);
          checker.contains(key);
          break;
        case 6: checkers[random() % 3] = checker; break;
        case 7: {
          MapChecker copy(checker);
          ASSERT_TRUE(copy.ok()) << copy.failure();
          checker = std::move(copy);
          break;
        }
        case 8: {
          const MapChecker& self = checker;
          // cppcheck-suppress selfAssignment
          checker = self;
          break;
        }
        default:
          if (Account* shared = checker.map().find(key)) {
            shared->deposit(1);  // seen through every map that holds it
            for (const MapChecker& each : checkers) {
              if (each.expected(key) == shared) {
                EXPECT_EQ(each.map().find(key)->getBalance(), shared->getBalance());
              }
            }
          }
          break;
      }
      for (const MapChecker& each : checkers) {
        ASSERT_TRUE(each.ok()) << "seed " << seed << " step " << step << ": " << each.failure();
      }
    }
  }
}

}  // namespace

}  // namespace bank
