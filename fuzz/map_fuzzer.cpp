// Fuzz target: the map alone. The bytes decode to operations on three maps
// at once (insert, with the value given or made, take, find, contains,
// the lookups made side by side, copy construction, assignment,
// self-assignment, move, print), each map checked against a std::map model
// by support/map_checker.h: every result, the entries, the search-order
// invariant and the count after every step, and the accounts shared through
// copies. The maps start with their index engaged by every new leaf, by a
// bound of 2 log2(size), and by the usual bound; copies and assignments
// carry that over, and verify() checks each map, index and all, after
// every step.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "account/account.h"
#include "map/map.h"
#include "support/map_checker.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// A small key universe with shared prefixes, the empty key and high bytes.
std::string keyFor(std::uint8_t byte) {
  static const char* const kKeys[] = {"",     "a", "ab", "abc", "b", "ba", "c",  "\x80",
                                      "\xff", "A", "Ab", "B",   "m", "ma", "mb", "z"};
  std::string key = kKeys[byte % 16];
  if (byte >= 128) key += std::string(20, static_cast<char>('a' + byte % 7));  // heap-held key
  return key;
}

// Up to Map::kMaxFindTogether keys from one byte, for the lookups made
// side by side.
std::vector<std::string> batchFor(std::uint8_t byte) {
  std::vector<std::string> keys;
  const std::size_t count = byte % (Map::kMaxFindTogether + 1);
  for (std::size_t k = 0; k < count; ++k) {
    keys.push_back(keyFor(static_cast<std::uint8_t>(byte + 37 * k)));
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::deque<Account> accounts;
  MapChecker checkers[3];
  checkers[0].setIndexDepthAllowance(-100);
  checkers[1].setIndexDepthAllowance(0);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const unsigned op = data[i] % 10;
    const unsigned m = (data[i] / 10) % 3;
    const unsigned other = (data[i] / 30) % 3;
    const std::string key = keyFor(data[i + 1]);
    MapChecker& checker = checkers[m];
    switch (op) {
      case 0: checker.insert(key, &accounts.emplace_back(key, data[i + 1])); break;
      case 1:
        // An insertion whose value is made only for a key that is new.
        checker.insertWith(key, &accounts.emplace_back(key, data[i + 1]));
        break;
      case 2: checker.take(key); break;  // remove(), with the value it held
      case 3: {
        checker.find(key);
        checker.contains(key);
        const std::vector<std::string> batch = batchFor(data[i + 1]);
        const std::vector<std::string_view> views(batch.begin(), batch.end());
        std::vector<Account*> got(Map::kMaxFindTogether, nullptr);
        checker.findEach(views.data(), got.data(), views.size());
        break;
      }
      case 4: {
        MapChecker copy(checker);
        check(copy.ok());
        checkers[other] = copy;
        break;
      }
      case 5: checkers[other] = checker; break;
      case 6: {
        const MapChecker& self = checker;
        // cppcheck-suppress selfAssignment
        checker = self;
        break;
      }
      case 7: checkers[other].moveAndBack(); break;
      case 8: checker.print(); break;
      default:
        // A deposit through one map shows through every map sharing it.
        if (Account* account = checker.find(key)) {
          account->deposit(1);
          for (auto& each : checkers) {
            check((each.find(key) == account) == (each.expected(key) == account));
          }
        }
        break;
    }
    for (auto& each : checkers) check(each.ok() && each.check());
  }
  return 0;
}
