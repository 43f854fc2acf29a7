// Fuzz target: the map alone. The bytes decode to operations on three maps
// at once (insert, with the value given or made, remove, find, contains,
// the lookups made side by side, copy construction, assignment,
// self-assignment, move, print), each map checked against a std::map model:
// every result, the entries, the search-order invariant and the count after
// every step, and the accounts shared through copies. The maps start with
// their index engaged by every new leaf, by a bound of 2 log2(size), and
// by the usual bound; copies and assignments carry that over, and
// verify() checks each map, index and all, after every step.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/account.h"
#include "map/map.h"

namespace {

using Model = std::map<std::string, Account*>;

void check(bool condition) {
  if (!condition) std::abort();
}

// Entries in order, the search order and the count agree with the model.
void checkAgainst(const Map& map, const Model& model) {
  auto expected = model.begin();
  const std::string* previous = nullptr;
  map.forEach([&](std::string_view key, const Account* value) {
    check(expected != model.end() && key == expected->first && value == expected->second);
    check(previous == nullptr || *previous < expected->first);
    previous = &expected->first;
    ++expected;
  });
  check(expected == model.end());
  check(map.size() == static_cast<std::int32_t>(model.size()));
  check(map.isEmpty() == model.empty());
  check(map.verify());
}

std::string listing(const Model& model) {
  std::ostringstream out;
  for (const auto& [key, account] : model) out << key << " = " << *account;
  return out.str();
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
// side by side, with the values the model holds for them.
struct Batch {
  std::vector<std::string> keys;
  std::vector<std::string_view> views;
  std::vector<Account*> want;
};

Batch batchFor(std::uint8_t byte, const Model& model) {
  Batch batch;
  const std::size_t count = byte % (Map::kMaxFindTogether + 1);
  for (std::size_t k = 0; k < count; ++k) {
    batch.keys.push_back(keyFor(static_cast<std::uint8_t>(byte + 37 * k)));
  }
  for (const std::string& key : batch.keys) {
    batch.views.emplace_back(key);
    const auto it = model.find(key);
    batch.want.push_back(it == model.end() ? nullptr : it->second);
  }
  return batch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::deque<Account> accounts;
  Map maps[3];
  Model models[3];
  maps[0].setIndexDepthAllowance(-100);
  maps[1].setIndexDepthAllowance(0);
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const unsigned op = data[i] % 10;
    const unsigned m = (data[i] / 10) % 3;
    const unsigned other = (data[i] / 30) % 3;
    const std::string key = keyFor(data[i + 1]);
    Map& map = maps[m];
    Model& model = models[m];
    switch (op) {
      case 0: {
        Account* account = &accounts.emplace_back(key, data[i + 1]);
        check(map.insert(key, account) == model.emplace(key, account).second);
        break;
      }
      case 1: {
        // An insertion whose value is made only for a key that is new.
        bool made = false;
        Account* account = &accounts.emplace_back(key, data[i + 1]);
        const bool inserted = map.insertWith(key, [account, &made] {
          made = true;
          return account;
        });
        check(inserted == model.emplace(key, account).second);
        check(made == inserted);
        break;
      }
      case 2: check(map.remove(key) == (model.erase(key) == 1)); break;
      case 3: {
        const auto it = model.find(key);
        check(map.find(key) == (it == model.end() ? nullptr : it->second));
        check(map.contains(key) == (it != model.end()));
        const Batch batch = batchFor(data[i + 1], model);
        std::vector<Account*> got(Map::kMaxFindTogether, nullptr);
        map.findEach(batch.views.data(), got.data(), batch.views.size());
        for (std::size_t k = 0; k < batch.want.size(); ++k) check(got[k] == batch.want[k]);
        break;
      }
      case 4: {
        const Map copy(map);
        checkAgainst(copy, model);
        maps[other] = copy;
        models[other] = model;
        break;
      }
      case 5:
        maps[other] = map;
        models[other] = model;
        break;
      case 6: {
        const Map& self = map;
        // cppcheck-suppress selfAssignment
        map = self;
        break;
      }
      case 7: {
        Map moved(std::move(maps[other]));
        check(maps[other].isEmpty());
        maps[other] = std::move(moved);
        break;
      }
      case 8: {
        std::ostringstream out;
        map.print(out);
        check(out.str() == listing(model));
        break;
      }
      default:
        // A deposit through one map shows through every map sharing it.
        if (Account* account = map.find(key)) {
          account->deposit(1);
          for (int j = 0; j < 3; ++j) {
            const auto it = models[j].find(key);
            check((maps[j].find(key) == account) ==
                  (it != models[j].end() && it->second == account));
          }
        }
        break;
    }
    for (int j = 0; j < 3; ++j) checkAgainst(maps[j], models[j]);
  }
  return 0;
}
