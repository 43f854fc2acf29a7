// The Ledger: the run's map with the accounts it refers to. What it owns
// and when it lets go (its adds, removes and end, counted in blocks by a
// replaced operator new), the first account kept for a name, its lookups
// one at a time and together, its listing order, and ledgers that share
// nothing.

#include "app/ledger.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/counted_allocations.h"

namespace bank {

namespace {

// Names too long to be held inline, so that each account's name, and each
// key, is a block of its own.
std::string longName(const std::string& stem) { return stem + std::string(40, '.'); }

// An add makes one account, and a duplicate none; a remove releases the
// account's name and the key at once; the ledger's end releases the rest.
TEST(LedgerTest, RemoveReleasesTheAccountAndTheEndReleasesAll) {
  const std::string first = longName("first");
  const std::string second = longName("second");
  const long before = liveBlocks;
  {
    Ledger ledger;
    ASSERT_TRUE(ledger.add(first, 1));
    const long withOne = liveBlocks;
    ASSERT_TRUE(ledger.add(second, 2));
    const long withTwo = liveBlocks;
    EXPECT_EQ(withTwo - withOne, 2) << "the key and the account's name";
    EXPECT_FALSE(ledger.add(second, 3));
    EXPECT_EQ(liveBlocks, withTwo) << "a duplicate makes no account";
    EXPECT_EQ(ledger.find(second)->getBalance(), 2) << "the first account stays";
    EXPECT_TRUE(ledger.remove(second));
    EXPECT_EQ(liveBlocks, withOne) << "the removed account is released";
    EXPECT_FALSE(ledger.remove(second));
    EXPECT_EQ(ledger.find(second), nullptr);
    EXPECT_EQ(ledger.size(), 1);
    ASSERT_TRUE(ledger.add(second, 4));
    EXPECT_EQ(ledger.find(second)->getBalance(), 4) << "a new account for a name removed";
  }
  EXPECT_EQ(liveBlocks, before);
}

// Two ledgers hold accounts of their own under the same names: nothing is
// shared between them, or static.
TEST(LedgerTest, LedgersShareNothing) {
  Ledger one;
  Ledger other;
  ASSERT_TRUE(one.add("Adro", 1));
  ASSERT_TRUE(other.add("Adro", 2));
  ASSERT_NE(one.find("Adro"), other.find("Adro"));
  one.find("Adro")->deposit(10);
  EXPECT_TRUE(one.remove("Adro"));
  ASSERT_NE(other.find("Adro"), nullptr);
  EXPECT_EQ(other.find("Adro")->getBalance(), 2);
  EXPECT_EQ(other.size(), 1);
  EXPECT_EQ(one.size(), 0);
}

// findEach() answers as find() does for present and absent names, names
// twice and the empty name; forEach() visits in name order, each account
// under its own name.
TEST(LedgerTest, FindsTogetherAsAloneAndListsInNameOrder) {
  Ledger ledger;
  const char* const added[] = {"Kestrind", "Adro", "Tolven", "", "Adros", "\xff"};
  double balance = 0;
  for (const char* name : added) {
    ASSERT_TRUE(ledger.add(name, ++balance));  // cppcheck-suppress useStlAlgorithm
  }
  std::vector<std::string_view> names = {"Adro", "nobody", "", "Tolven", "Adro", "Adr", "\xff"};
  while (names.size() < Ledger::kMaxFindTogether)
    names.emplace_back(names.size() % 2 != 0 ? "Adros" : "x");
  std::vector<Account*> found(names.size());
  for (std::size_t count = 0; count <= names.size(); ++count) {
    ledger.findEach(names.data(), found.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(found[i], ledger.find(names[i])) << names[i] << " of " << count;
    }
  }
  std::vector<std::string> order;
  ledger.forEach([&order](std::string_view key, const Account* account) {
    EXPECT_EQ(account->viewName(), key);
    order.emplace_back(key);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"", "Adro", "Adros", "Kestrind", "Tolven", "\xff"}));
}

}  // namespace

}  // namespace bank
