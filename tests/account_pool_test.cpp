// AccountPool: accounts built in slab slots, destroyed one by one and all
// at the pool's end, past the size of huge slabs, huge pages given and
// refused; every block given back (counted by a replaced operator new).

#include "account/account_pool.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "account/account.h"
#include "memory/slab_store.h"
#include "tests/huge_page_fixture.h"

namespace bank {

namespace {

// The account pool past the size of huge slabs, huge pages given or
// refused: accounts keep their names and balances, destroyed ones' slots
// are used again, and the pool's end destroys the rest, names in blocks
// of their own included.
TEST_F(HugePageTest, AnAccountPoolPastHugeSlabsReleasesEveryAccount) {
  for (const bool given : {true, false}) {
    accept = given;
    const long before = liveBlocks;
    {
      AccountPool pool;
      std::vector<Account*> accounts;
      for (int i = 0; i < 120000; ++i) {
        const std::string name =
            (i % 2 == 0 ? "a name longer than a string holds, " : "n") + std::to_string(i);
        accounts.push_back(pool.create(name, i));
      }
      EXPECT_GE(pool.slots().slabBytes(), SlabStore::kHugeFrom + kHuge);
      EXPECT_EQ(pool.slots().hugePagesRefused(), !given);
      for (std::size_t i = 0; i < accounts.size(); i += 5) pool.destroy(accounts[i]);
      Account* again = pool.create("again", 7);
      EXPECT_EQ(again, accounts[(accounts.size() - 1) / 5 * 5]) << "the last slot given back";
      for (std::size_t i = 1; i < accounts.size(); i += 5) {
        ASSERT_EQ(accounts[i]->getBalance(), static_cast<double>(i));
        ASSERT_EQ(accounts[i]->getName().back(), std::to_string(i).back());
      }
    }
    EXPECT_EQ(liveBlocks, before) << (given ? "huge pages given" : "huge pages refused");
  }
}

}  // namespace

}  // namespace bank
