// The map's keys (map/key.h): keyPrefix(), the first eight bytes of a key
// as one word, and compare(), the one comparison of a key searched for
// with a key held in a node, against their plain definitions; and maps
// whose keys meet every stage of the comparison, ordered as std::string.

#include "map/key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "account/account.h"
#include "map/map.h"
#include "tests/map_test_support.h"

namespace bank {

namespace {

using maptest::keys;

// keyPrefix() reads short keys in overlapping pieces: against the plain
// definition, for every length around eight and bytes of every value.
TEST(KeyPrefixTest, IsTheFirstEightBytesMostSignificantFirstZeroFilled) {
  std::mt19937 random(5);
  for (std::size_t size = 0; size <= 12; ++size) {
    for (int trial = 0; trial < 200; ++trial) {
      std::string key(size, '\0');
      std::generate(key.begin(), key.end(),
                    [&random] { return static_cast<char>(random() % 4 == 0 ? 0xff : random()); });
      std::uint64_t want = 0;
      for (std::size_t at = 0; at < 8; ++at) {
        want = want << 8U | (at < size ? static_cast<unsigned char>(key[at]) : 0U);
      }
      ASSERT_EQ(keyPrefix(key), want) << "size " << size << ", trial " << trial;
    }
  }
}

int sign(int order) { return order > 0 ? 1 : order < 0 ? -1 : 0; }

// The one key comparison, at the edges of each of its stages: keys that
// agree in their first 7, 8, 9, 15, 16, 17, 27, 28, 29, 39, 40 and 41
// bytes (around the two words, the bytes held in a node, and the words
// compared in place), then end or go on with bytes of every kind, in both
// orders, against std::string_view::compare; and in maps built in several
// orders, so that they meet at every depth.
TEST(KeyTest, KeyCompareOrdersAsStringViewCompareAtTheEdgesOfEveryStage) {
  std::deque<Account> accounts;
  const std::string tails[] = {"",
                               std::string(1, '\0'),
                               "\x01",
                               "a",
                               "\x7f",
                               "\x80",
                               "\xff",
                               "a\xff",
                               std::string("\xff") + "a",
                               "zzzzzzzzzzzzzzzzzzzz"};
  std::mt19937 random(7);
  for (const std::size_t agreed : {7U, 8U, 9U, 15U, 16U, 17U, 27U, 28U, 29U, 39U, 40U, 41U}) {
    std::string common(agreed, 'c');
    common[agreed / 2] = '\0';
    std::vector<std::string> candidates;
    std::transform(std::begin(tails), std::end(tails), std::back_inserter(candidates),
                   [&common](const std::string& tail) { return common + tail; });
    candidates.push_back(common.substr(0, agreed - 1));
    for (const std::string& a : candidates) {
      for (const std::string& b : candidates) {
        const NodeKey held(b, NodeKey::blockFor(b));
        ASSERT_EQ(sign(compare(SearchKey(a), held)), sign(std::string_view(a).compare(b)))
            << "agreeing in " << agreed << " bytes, sizes " << a.size() << " and " << b.size();
      }
    }
    std::vector<std::string> sorted = candidates;
    std::sort(sorted.begin(), sorted.end());
    for (int order = 0; order < 20; ++order) {
      std::shuffle(candidates.begin(), candidates.end(), random);
      Map map;
      for (const std::string& key : candidates) map.insert(key, &accounts.emplace_back(key, 0));
      ASSERT_EQ(keys(map), sorted) << agreed;
      for (const std::string& key : candidates) {
        ASSERT_EQ(map.find(key)->getName(), key) << agreed;  // cppcheck-suppress useStlAlgorithm
      }
    }
  }
}

}  // namespace

}  // namespace bank
