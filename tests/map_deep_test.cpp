// Trees as deep as they are large: sorted keys make chains of 40,000 links.
// Run with a small stack (ulimit -s 256): any walk that recursed over the
// depth would overflow it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "account/account.h"
#include "map/map.h"
#include "tests/map_test_support.h"

namespace bank {

namespace {

constexpr int kDepth = 40000;

std::string keyOf(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "k%06d", i);
  return text;
}

class DeepChainTest : public ::testing::TestWithParam<bool> {
 protected:
  // A chain of right links (ascending) or of left links (descending).
  Map buildChain() {
    Map map;
    for (int n = 0; n < kDepth; ++n) {
      const int i = GetParam() ? n : kDepth - 1 - n;
      map.insert(keyOf(i), &accounts_.emplace_back(keyOf(i), i));
    }
    return map;
  }

 private:
  std::deque<Account> accounts_;
};

TEST_P(DeepChainTest, ListsCopiesRemovesAndReleasesAnyDepth) {
  Map map = buildChain();
  ASSERT_EQ(map.size(), kDepth);
  const Node* leaf = map.rootNode();
  int depth = 1;
  while (const Node* next = GetParam() ? leaf->right() : leaf->left()) leaf = next, ++depth;
  EXPECT_EQ(depth, kDepth);

  std::ostringstream listing;
  map.print(listing);
  const std::string text = listing.str();
  EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), kDepth);
  EXPECT_EQ(text.substr(0, 21), "k000000 = k000000   0");

  Map copy(map);
  EXPECT_EQ(maptest::entries(copy), maptest::entries(map));
  Map assigned;
  assigned = copy;
  EXPECT_EQ(assigned.size(), kDepth);

  // Half removed, each from the top of the chain, which keeps this quick;
  // the walks at depth were made by the insertions.
  for (int n = 0; n < kDepth / 2; ++n) {
    ASSERT_TRUE(copy.remove(keyOf(GetParam() ? n : kDepth - 1 - n)));
  }
  EXPECT_EQ(copy.size(), kDepth / 2);
  EXPECT_TRUE(maptest::holdsInvariants(copy));
  EXPECT_EQ(map.size(), kDepth);
  EXPECT_TRUE(map.contains(keyOf(0)));
  EXPECT_EQ(Map::rightmostValue(map.rootNode())->getBalance(), kDepth - 1);
}

INSTANTIATE_TEST_SUITE_P(Chains, DeepChainTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "Ascending" : "Descending";
                         });

}  // namespace

}  // namespace bank
