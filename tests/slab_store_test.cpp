// The slab storage of the map's nodes and of the accounts: slots taken,
// given back and visited; huge slabs for a large store, asked for through
// a replaceable advice, and what happens where the system refuses (also
// after a release of the slabs); and the map over it, large enough for huge
// slabs, against std::map, with every block it took given back. Under
// AddressSanitizer: slots given back and never handed out are off-limits,
// and a read of a released node or account is reported. The account pool
// over it is in account_pool_test.cpp, the command loop over both in
// commands_test.cpp.

#include "memory/slab_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "account/account.h"
#include "app/ledger.h"
#include "map/map.h"
#include "map/node_pool.h"
#include "memory/slot_marks.h"
#include "support/map_checker.h"
#include "tests/huge_page_fixture.h"

namespace bank {

namespace {

// Takes slots of store until it holds at least bytes in slabs, writing each.
std::vector<void*> fill(SlabStore& store, std::size_t slotSize, std::size_t bytes) {
  std::vector<void*> taken;
  while (store.slabBytes() < bytes) {
    auto* slot = static_cast<unsigned char*>(store.take());
    std::fill(slot, slot + slotSize, static_cast<unsigned char>(0));
    taken.push_back(slot);
  }
  return taken;
}

TEST_F(HugePageTest, SlotsAreTakenGivenBackAndVisitedInMemoryOrder) {
  const long before = liveBlocks;
  {
    SlabStore store(48, 8);
    std::vector<void*> taken = fill(store, 48, 300000);
    std::set<void*> model(taken.begin(), taken.end());
    ASSERT_EQ(model.size(), taken.size()) << "each slot once";
    for (std::size_t i = 0; i < taken.size(); i += 3) {
      store.give(taken[i]);
      model.erase(taken[i]);
    }
    // A slot given back is the next one taken, last given first.
    void* again = store.take();
    EXPECT_EQ(again, taken[(taken.size() - 1) / 3 * 3]);
    std::fill_n(static_cast<unsigned char*>(again), 48, static_cast<unsigned char>(0));
    model.insert(again);
    std::vector<void*> visited;
    store.forEachTaken([&visited](void* slot) { visited.push_back(slot); });
    EXPECT_EQ(std::set<void*>(visited.begin(), visited.end()), model);
    EXPECT_EQ(visited.size(), model.size());
    // Within each slab, ascending addresses.
    std::size_t descents = 0;
    for (std::size_t i = 1; i < visited.size(); ++i)
      descents += static_cast<std::size_t>(visited[i] < visited[i - 1]);
    EXPECT_LT(descents, 12U) << "one per slab at most";
    EXPECT_TRUE(requests.empty()) << "a small store never asks for huge pages";
    for (void* slot : model) store.give(slot);
  }
  EXPECT_EQ(liveBlocks, before);
}

// From 4 MiB held, slabs of 2 MiB at 2 MiB, each offered to the advice;
// below, the slabs grow from 32 slots to 256 KiB as they always did.
TEST_F(HugePageTest, ALargeStoreAsksForHugePages) {
  const long before = liveBlocks;
  {
    SlabStore store(64, 64);
    fill(store, 64, SlabStore::kHugeFrom);
    EXPECT_TRUE(requests.empty());
    ASSERT_FALSE(bigBlocks.empty());
    EXPECT_EQ(bigBlocks.back(), (std::pair<std::size_t, std::size_t>{256 << 10, 64}));
    fill(store, 64, SlabStore::kHugeFrom + 2 * kHuge);
    ASSERT_EQ(requests.size(), 2U);
    for (const Request& request : requests) {
      EXPECT_EQ(request.address % kHuge, 0U);
      EXPECT_EQ(request.bytes, kHuge);
    }
    EXPECT_EQ(bigBlocks.back(), (std::pair<std::size_t, std::size_t>{kHuge, kHuge}));
    EXPECT_FALSE(store.hugePagesRefused());
  }
  EXPECT_EQ(liveBlocks, before);
}

// Refused: the slab serves, and the store goes back to 256 KiB slabs.
TEST_F(HugePageTest, RefusedHugePagesLeaveOrdinarySlabs) {
  accept = false;
  const long before = liveBlocks;
  {
    SlabStore store(64, 64);
    std::vector<void*> taken = fill(store, 64, SlabStore::kHugeFrom + kHuge);
    EXPECT_TRUE(store.hugePagesRefused());
    EXPECT_EQ(bigBlocks.back(), (std::pair<std::size_t, std::size_t>{kHuge, kHuge}));
    const std::vector<void*> more = fill(store, 64, store.slabBytes() + 1);
    taken.insert(taken.end(), more.begin(), more.end());
    EXPECT_EQ(requests.size(), 1U) << "asked once, then no more";
    EXPECT_EQ(bigBlocks.back(), (std::pair<std::size_t, std::size_t>{256 << 10, 64}));
    std::size_t visited = 0;
    store.forEachTaken([&visited](void*) { ++visited; });
    EXPECT_EQ(visited, taken.size());
    for (void* slot : taken) store.give(slot);
  }
  EXPECT_EQ(liveBlocks, before);
}

// A refusal holds for the slabs that the store has: once it has given them
// all back, a store that grows large again asks again, and is given.
TEST_F(HugePageTest, ARefusalIsForgottenWhenTheSlabsAreReleased) {
  const long before = liveBlocks;
  {
    SlabStore store(64, 64);
    accept = false;
    std::vector<void*> taken = fill(store, 64, SlabStore::kHugeFrom + kHuge);
    ASSERT_TRUE(store.hugePagesRefused());
    for (void* slot : taken) store.give(slot);
    store.releaseSlabs();
    EXPECT_FALSE(store.hugePagesRefused()) << "just released";
    EXPECT_EQ(store.slabBytes(), 0U);
    accept = true;
    requests.clear();
    taken = fill(store, 64, SlabStore::kHugeFrom + 2 * kHuge);
    EXPECT_EQ(requests.size(), 2U) << "asked again for each huge slab";
    EXPECT_FALSE(store.hugePagesRefused());
    EXPECT_EQ(bigBlocks.back(), (std::pair<std::size_t, std::size_t>{kHuge, kHuge}));
    for (void* slot : taken) store.give(slot);
  }
  EXPECT_EQ(liveBlocks, before);
}

// A map past the size of huge slabs, with the advice accepted and refused:
// random operations agree with std::map, listing and find and findEach
// included, and the map's end gives back every block (its slabs and its
// keys' blocks, here one per key).
TEST_F(HugePageTest, ALargeMapAgreesWithStdMapWhetherOrNotHugePagesAreGiven) {
  for (const bool given : {true, false}) {
    accept = given;
    requests.clear();
    const long before = liveBlocks;
    {
      Account shared("shared", 1);
      MapChecker checker(0);
      std::mt19937 random(given ? 5 : 6);
      const auto keyOf = [&random] {
        return "a key too long for its node, " + std::to_string(random() % 200000);
      };
      for (int i = 0; i < 200000; ++i) {
        const std::string key = keyOf();
        if (i % 4 == 3) {
          checker.remove(key);
        } else {
          checker.insert(key, &shared);
        }
      }
      ASSERT_TRUE(checker.check()) << checker.failure();
      EXPECT_GT(checker.map().size(), 70000) << "past the size of huge slabs";
      if (given) {
        EXPECT_GE(requests.size(), 1U);
      } else {
        EXPECT_EQ(requests.size(), 1U) << "asked once, then no more";
      }
      for (int i = 0; i < 2000; ++i) {
        std::string_view keys[Map::kMaxFindTogether];
        std::string held[Map::kMaxFindTogether];
        Account* values[Map::kMaxFindTogether];
        for (std::size_t k = 0; k < Map::kMaxFindTogether; ++k) keys[k] = held[k] = keyOf();
        checker.findEach(keys, values, Map::kMaxFindTogether);
      }
      ASSERT_TRUE(checker.check()) << checker.failure();
    }
    EXPECT_EQ(liveBlocks, before) << (given ? "huge pages given" : "huge pages refused");
  }
}

// How AddressSanitizer takes the bytes [memory, memory + bytes): "open",
// "off-limits" (every byte poisoned) or "partly off-limits".
std::string marksOf(const void* memory, std::size_t bytes) {
#if defined(BANK_SLOT_MARKS_ASAN)
  const auto* const first = static_cast<const unsigned char*>(memory);
  std::size_t poisoned = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    poisoned += static_cast<std::size_t>(__asan_address_is_poisoned(first + i) != 0);
  }
  if (poisoned == 0) return "open";
  return poisoned == bytes ? "off-limits" : "partly off-limits";
#else
  static_cast<void>(memory);
  static_cast<void>(bytes);
  return "not told without AddressSanitizer";
#endif
}

// Under AddressSanitizer, each slot as the store hands it out and takes it
// back: never handed out, off-limits; taken, open whole (from a new slab,
// and again after it was given back); given back, off-limits whole, also
// after the store's pass over the taken slots has read every first word.
TEST(SlabStoreMarksTest, SlotsGivenBackAreOffLimitsAndSlotsTakenAreOpen) {
  if (!slot_marks::kAddressSanitizer) GTEST_SKIP() << "no AddressSanitizer in this build";
  constexpr std::size_t kSlot = 48;
  SlabStore store(kSlot, 8);
  unsigned char* slots[3];
  std::generate(std::begin(slots), std::end(slots),
                [&store] { return static_cast<unsigned char*>(store.take()); });
  const auto marks = [](const unsigned char* slot) { return marksOf(slot, kSlot); };
  EXPECT_EQ(marks(slots[2] + kSlot), "off-limits") << "a slot not handed out yet";
  EXPECT_EQ(marks(slots[0]), "open");
  store.give(slots[1]);
  EXPECT_EQ(marks(slots[1]), "off-limits") << "given back";
  EXPECT_EQ(marks(slots[0]) + " " + marks(slots[2]), "open open") << "its neighbours";
  EXPECT_EQ(store.take(), slots[1]);
  EXPECT_EQ(marks(slots[1]), "open") << "taken again";
  std::fill_n(slots[1], kSlot, static_cast<unsigned char>(0));
  store.give(slots[0]);
  store.give(slots[2]);
  std::vector<void*> visited;
  store.forEachTaken([&visited](void* slot) { visited.push_back(slot); });
  EXPECT_EQ(visited, std::vector<void*>{slots[1]});
  EXPECT_EQ(marks(slots[0]) + " " + marks(slots[2]), "off-limits off-limits")
      << "after the pass over the taken slots";
  store.give(slots[1]);
}

// A use of a slot after its release, as a caller that kept a pointer would
// make it: a node's slot destroyed by its pool, at its first and its last
// byte; an account that Ledger::find() gave, read after the ledger removed
// its name. AddressSanitizer reports each where it happens.
void readReleasedNode(std::size_t at) {
  NodePool pool;
  Node* const node = pool.create("Adro", nullptr);
  pool.destroy(node);
  const volatile unsigned char* const bytes = reinterpret_cast<unsigned char*>(node);
  std::printf("%d\n", bytes[at]);
}

void readReleasedAccount() {
  Ledger ledger;
  ledger.add("Adro", 100);
  ledger.add("Tolven", 250);
  const Account* const account = ledger.find("Adro");
  ledger.remove("Adro");
  std::printf("%f\n", account->getBalance());
}

TEST(SlabStoreMarksDeathTest, AReadOfAReleasedNodeOrAccountIsReported) {
  if (!slot_marks::kAddressSanitizer) GTEST_SKIP() << "no AddressSanitizer in this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(readReleasedNode(0), "use-after-poison");
  EXPECT_DEATH(readReleasedNode(NodePool::kSlotSize - 1), "use-after-poison");
  EXPECT_DEATH(readReleasedAccount(), "use-after-poison");
}

}  // namespace

}  // namespace bank
