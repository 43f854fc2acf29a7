// The slab storage of the map's nodes and of the accounts: slots taken,
// given back and visited; huge slabs for a large store, asked for through
// a replaceable advice, and what happens where the system refuses; and the
// map over it, large enough for huge slabs, against std::map, with every
// block it took given back. The account pool over it is in
// account_pool_test.cpp, the command loop over both in commands_test.cpp.

#include "memory/slab_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "account/account.h"
#include "map/map.h"
#include "support/map_checker.h"
#include "tests/huge_page_fixture.h"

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

}  // namespace
