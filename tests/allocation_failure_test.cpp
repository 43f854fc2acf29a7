// Allocation failures, injected one allocation at a time: this binary
// replaces the global operator new (plain and aligned) with one that counts
// live blocks and can throw std::bad_alloc at the n-th allocation from now. An operation is run
// with n = 1, 2, 3 ... until it completes; after each failure nothing may
// have leaked and the maps involved must be exactly as they were.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <deque>
#include <new>
#include <optional>
#include <string>

#include "account/account.h"
#include "app/commands.h"
#include "app/ledger.h"
#include "io/line_writer.h"
#include "map/map.h"
#include "support/chunked_source.h"
#include "support/counted_allocations.h"
#include "tests/map_test_support.h"

namespace bank {

namespace {

using maptest::entries;
using maptest::keys;
using maptest::shape;

// A writer whose lines go nowhere; writing one allocates nothing.
class DiscardedLines {
 public:
  DiscardedLines() : descriptor_(open("/dev/null", O_WRONLY | O_CLOEXEC)), out_(descriptor_) {}
  DiscardedLines(const DiscardedLines&) = delete;
  DiscardedLines& operator=(const DiscardedLines&) = delete;
  ~DiscardedLines() { close(descriptor_); }
  LineWriter& out() { return out_; }

 private:
  int descriptor_;
  LineWriter out_;
};

class AllocationFailureTest : public ::testing::Test {
 protected:
  // Keys long enough that copying one allocates, mixed with short ones.
  Map build(std::initializer_list<const char*> inserted) {
    Map map;
    for (const char* key : inserted) map.insert(key, &accounts_.emplace_back(key, 1));
    return map;
  }
  std::deque<Account> accounts_;
};

TEST_F(AllocationFailureTest, FailedCopyConstructionLeaksNothing) {
  const Map source = build({"Kestrind with a key too long for its node", "Adro",
                            "Tolven with a key too long for its node", "Bea",
                            "Mira with a key too long for its node", "Zed"});
  const std::string sourceShape = shape(source);
  std::optional<Map> copy;
  const int failures = failEachAllocationInTurn([&] { copy.emplace(source); },
                                                [&] {
                                                  EXPECT_FALSE(copy.has_value());
                                                  EXPECT_EQ(shape(source), sourceShape);
                                                });
  EXPECT_GE(failures, 5);  // node storage, three long keys, the walk's stack
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(shape(*copy), sourceShape);
  EXPECT_EQ(entries(*copy), entries(source));
}

TEST_F(AllocationFailureTest, FailedAssignmentLeavesTheTargetAsItWas) {
  const Map source = build({"Kestrind with a key too long for its node", "Adro",
                            "Tolven with a key too long for its node", "Bea",
                            "Mira with a key too long for its node"});
  Map target = build({"Zed with a key too long for its node", "Yul"});
  const std::string targetShape = shape(target);
  const auto targetEntries = entries(target);
  const int failures = failEachAllocationInTurn([&] { target = source; },
                                                [&] {
                                                  EXPECT_EQ(shape(target), targetShape);
                                                  EXPECT_EQ(entries(target), targetEntries);
                                                  EXPECT_EQ(target.size(), 2);
                                                });
  EXPECT_GE(failures, 5);
  EXPECT_EQ(shape(target), shape(source));
  EXPECT_EQ(target.size(), source.size());
}

TEST_F(AllocationFailureTest, FailedInsertLeavesTheMapAsItWas) {
  Account extra("a key too long to be stored inline", 1);
  const std::string key = extra.getName();
  // An empty map allocates the node's storage and the key's copy; a map
  // with room for another node in hand, only the key's copy.
  const struct {
    std::initializer_list<const char*> keys;
    int allocations;
  } cases[] = {{{}, 2}, {{"Kestrind", "Adro"}, 1}};
  for (const auto& c : cases) {
    Map map = build(c.keys);
    const std::string before = shape(map);
    const auto size = map.size();
    const int failures = failEachAllocationInTurn([&] { map.insert(key, &extra); },
                                                  [&] {
                                                    EXPECT_EQ(shape(map), before);
                                                    EXPECT_EQ(map.size(), size);
                                                  });
    EXPECT_EQ(failures, c.allocations) << before;
    EXPECT_EQ(map.find(key), &extra);
  }
}

// An A command whose allocations fail one at a time leaves the ledger as
// it was and nothing behind; once it succeeds, the ledger holds the
// account. Its allocations: the key's copy and the account's name, and
// one more where the first slabs are full (31 entries fill them). A
// failure there may leave a slab of room to the ledger, for its next
// entry (kept); the ledger's end gives everything back.
TEST_F(AllocationFailureTest, FailedAddLeavesTheLedgerAsItWas) {
  const std::string name = "a_name_too_long_to_be_stored_inline";
  DiscardedLines discard;
  const auto add = [&discard](Ledger& ledger, std::string_view key, double balance) {
    Command command;
    command.letter = 'A';
    command.readable = true;
    command.name = key;
    command.number = balance;
    execute(command, ledger, discard.out());
  };
  const auto listing = [](const Ledger& ledger) {
    std::string text;
    LineWriter out(text);
    writeListing(ledger, out);
    return text;
  };
  const struct {
    int pooled;       // accounts added before, in the ledger's pool
    int allocations;  // that the A command then makes
    long kept;        // blocks that a failure leaves for later use
  } cases[] = {{12, 2, 0}, {31, 3, 1}};
  for (const auto& c : cases) {
    const long atStart = liveBlocks;
    {
      Ledger ledger;
      for (int i = 0; i < c.pooled; ++i) add(ledger, "a" + std::to_string(i), 1);
      ASSERT_EQ(ledger.size(), c.pooled);
      const std::string before = listing(ledger);
      const int failures = failEachAllocationInTurn([&] { add(ledger, name, 12.5); },
                                                    [&] {
                                                      EXPECT_EQ(listing(ledger), before);
                                                      EXPECT_EQ(ledger.size(), c.pooled);
                                                    },
                                                    c.kept);
      EXPECT_EQ(failures, c.allocations) << c.pooled << " accounts before";
      ASSERT_NE(ledger.find(name), nullptr);
      EXPECT_EQ(ledger.find(name)->getBalance(), 12.5);
    }
    EXPECT_EQ(liveBlocks, atStart) << c.pooled << " accounts before";
  }
}

// Keys too long to be held in their nodes, so that each takes a block of
// its own: a node released without its key leaves that block behind.
std::string longKey(const std::string& stem) { return stem + std::string(40, '.'); }

// Every map releases, when it ends or is assigned, each block it took: its
// keys and its slabs. The counter sees what a leak checker would.
TEST(MapReleaseTest, EveryWayAMapEndsReleasesAllItTook) {
  Account shared("shared", 1);  // the values matter not here
  const auto fill = [&shared](Map& map, std::initializer_list<const char*> stems) {
    for (const char* stem : stems) map.insert(longKey(stem), &shared);
  };
  const long before = liveBlocks;
  {
    // Move assignment into a map that holds entries of its own.
    Map target;
    fill(target, {"M", "D", "T"});
    Map source;
    fill(source, {"K", "A"});
    target = std::move(source);
    EXPECT_EQ(keys(target), (std::vector<std::string>{longKey("A"), longKey("K")}));
  }
  EXPECT_EQ(liveBlocks, before) << "after a move assignment";
  {
    // Left children with right subtrees, at several levels.
    Map map;
    fill(map, {"P", "H", "X", "D", "L", "J", "N", "B", "F", "K", "O", "T"});
    const Map copy(map);
    Map assigned;
    fill(assigned, {"Q", "E", "G"});
    assigned = copy;
  }
  EXPECT_EQ(liveBlocks, before) << "after releasing left children with right subtrees";
  {
    // More nodes than the first slabs hold, and removals in between.
    Map map;
    for (int i = 0; i < 10000; ++i) {
      map.insert(longKey(std::to_string(i * 7919 % 10000)), &shared);
      if (i % 3 == 0) map.remove(longKey(std::to_string(i * 7 % 10000)));
    }
    Map copy(map);
    copy = Map(map);
  }
  EXPECT_EQ(liveBlocks, before) << "after maps of many slabs";
  {
    // Removals of nodes with two children, whose predecessors' keys move
    // into them: a key in a block into a node whose key was in place, and
    // the other way round.
    Map map;
    for (const std::string& key : {std::string("M"), longKey("D"), std::string("T"),
                                   std::string("B"), longKey("F"), std::string("E")}) {
      map.insert(key, &shared);
    }
    ASSERT_EQ(shape(map), "M(" + longKey("D") + "(B," + longKey("F") + "(E,-)),T)");
    ASSERT_TRUE(map.remove("M"));  // takes F's key, in a block
    ASSERT_EQ(shape(map), longKey("F") + "(" + longKey("D") + "(B,E),T)");
    ASSERT_TRUE(map.remove(longKey("F")));  // takes E's key, in place
    ASSERT_EQ(shape(map), "E(" + longKey("D") + "(B,-),T)");
  }
  EXPECT_EQ(liveBlocks, before) << "after keys moved between nodes";
}

TEST(AccountReleaseTest, AddRemovePairsLeaveNoBlockBehind) {
  std::string commands;
  for (int i = 0; i < 300000; ++i) {
    const std::string name = "fresh" + std::to_string(i);
    commands += "A " + name + " 10\nR " + name + "\nA dup 1\n";
  }
  ChunkedSource source(commands);
  FileInput input(source.source());
  ASSERT_TRUE(input.refill());  // the window's buffer, taken before counting
  DiscardedLines discard;
  const long before = liveBlocks;
  {
    Ledger ledger;
    runCommands(input, ledger, discard.out());
    // Only the first "dup" stays: the first slab of the map's nodes, and
    // the first of the ledger's accounts.
    EXPECT_EQ(ledger.size(), 1);
    EXPECT_EQ(liveBlocks - before, 2);
  }
  EXPECT_EQ(liveBlocks, before);
}

}  // namespace

}  // namespace bank
