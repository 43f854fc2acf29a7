// Fuzz target: the map alone. The bytes decode to operations on three maps
// at once (insert, with the value given or made, take, find, contains,
// the lookups made side by side, runs of insertions and of removals,
// copy construction, assignment, self-assignment, move, print), each map
// checked by support/map_checker.h against a std::map model and a plain
// tree built from the rules: every result at once, and the entries, the
// count, verify() (index and all) and the tree node for node after every
// operation on a small map, at intervals on a large one, and at the end;
// the accounts shared through copies. The maps start with their index
// engaged by every new leaf, by a bound of 2 log2(size), and by the usual
// bound; copies and assignments carry that over.
//
// Keys come from two bytes: tens of thousands of them, in families that
// share long beginnings (some longer than a node holds in place), with
// the empty key, zero and high bytes, and keys that begin others. Runs of
// up to 253 keys of a family (ascending, descending, or scattered) grow a
// map to thousands of entries in a few bytes, so that its index's leaves and
// branches split, its root grows, and removals empty them again.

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

namespace bank {

namespace {

// The map under test: the map's own code over a small index (6 entries a
// leaf, 4 children a branch), so that a few hundred keys make it many
// levels deep and every kind of split and emptying is reached quickly.
using FuzzedMap = SmallIndexMap;
using Checker = BasicMapChecker<FuzzedMap>;

void check(bool condition) {
  if (!condition) std::abort();
}

std::string digits(unsigned number, int width) {
  std::string text(static_cast<std::size_t>(width), '0');
  for (int at = width - 1; at >= 0 && number != 0; --at, number /= 10) {
    text[static_cast<std::size_t>(at)] = static_cast<char>('0' + number % 10);
  }
  return text;
}

// The old small universe: shared prefixes, the empty key and high bytes,
// and keys held outside their node.
std::string smallKey(unsigned byte) {
  static const char* const kKeys[] = {"",     "a", "ab", "abc", "b", "ba", "c",  "\x80",
                                      "\xff", "A", "Ab", "B",   "m", "ma", "mb", "z"};
  std::string key = kKeys[byte % 16];
  if (byte >= 128) key += std::string(20, static_cast<char>('a' + byte % 7));
  return key;
}

// One of 65,536 keys: eight families of 8,192, numbered so that
// consecutive ids within a family are consecutive keys.
std::string keyFor(unsigned id) {
  const unsigned n = id & 0x1FFFU;
  switch ((id >> 13U) & 7U) {
    case 0: return smallKey(n & 0xFFU) + (n >= 256 ? digits(n, 4) : "");
    case 1: return "acct" + digits(n, 6);                          // in place, short
    case 2: return "branch-0042.sav." + digits(n, 5);              // the first 16 bytes alike
    case 3: return "customer-account-number-000-" + digits(n, 4);  // 32 bytes, held outside
    case 4: return std::string(40, 'k') + digits(n, 4);            // past 40 bytes alike
    case 5: {
      // Binary: zero and high bytes, a big-endian number.
      std::string key("\x00\xff", 2);
      key += static_cast<char>(n >> 8U);
      key += static_cast<char>(n & 0xFFU);
      return key;
    }
    case 6: return std::string(n % 48, 'p') + digits(n / 48, 3);  // keys that begin others
    default: return "m" + digits(n, 4) + std::string(n % 3 == 0 ? 30 : 0, '.');
  }
}

// Up to FuzzedMap::kMaxFindTogether keys from one id, for the lookups made
// side by side: neighbours of the id, and some far.
std::vector<std::string> batchFor(unsigned id, unsigned byte) {
  std::vector<std::string> keys;
  const std::size_t count = byte % (FuzzedMap::kMaxFindTogether + 1);
  for (std::size_t k = 0; k < count; ++k) {
    keys.push_back(keyFor((id + (k % 2 == 0 ? k : 977 * k)) & 0xFFFFU));
  }
  return keys;
}

// A run: count keys of id's family from id on, by stride: ascending,
// descending, or scattered over the family.
struct Run {
  unsigned count;
  int stride;
};
Run runFor(std::uint8_t byte) {
  static const int kStrides[] = {1, -1, 2531, -1237};
  return {1U + 4U * (byte & 0x3FU), kStrides[byte >> 6U]};
}
unsigned nthOfRun(unsigned id, const Run& run, unsigned k) {
  return (id & 0xE000U) | ((id + static_cast<unsigned>(run.stride) * k) & 0x1FFFU);
}
// Runs add no keys to a map of this many: a small index of five or more
// levels of branches, and a chain that the plain tree, which walks it from
// its root for every key, still walks quickly.
constexpr std::int32_t kMostFromRuns = 800;

// print() is compared with the model's listing in maps of up to this many.
constexpr std::int32_t kMostListed = 500;

// A full check (verify(), the entries against the model, the tree against
// the plain tree) takes time in proportion to the map's size: it is made
// after every operation on a map of up to kChecksEvery entries, and on a
// larger one once operations of as many steps as it has entries over
// kChecksEvery have passed (a run counts kChecksEvery), so that checks
// cost about what the operations do. Every result is compared at once.
constexpr int kChecksEvery = 64;
void checkWhenDue(Checker& checker, int& unchecked, int weight) {
  check(checker.ok());
  unchecked += weight;
  if (static_cast<std::int64_t>(unchecked) * kChecksEvery < checker.map().size()) return;
  check(checker.check());
  unchecked = 0;
}

}  // namespace

// Each operation: a byte for what and on which maps, two for the key, and
// for runs and batches one more. libFuzzer's entry point, at the end,
// calls it.
int fuzzOne(const std::uint8_t* data, std::size_t size) {
  std::deque<Account> accounts;
  // Checked after each operation by the loop below, not after each step.
  Checker checkers[3] = {Checker(0), Checker(0), Checker(0)};
  checkers[0].setIndexDepthAllowance(-100);
  checkers[1].setIndexDepthAllowance(0);
  int unchecked[3] = {};
  for (std::size_t i = 0; i + 2 < size;) {
    const unsigned op = data[i] % 12;
    const unsigned m = (data[i] / 12) % 3;
    const unsigned other = (data[i] / 36) % 3;
    const unsigned id = static_cast<unsigned>(data[i + 1]) << 8U | data[i + 2];
    const std::uint8_t extra = i + 3 < size ? data[i + 3] : 0;
    i += op == 3 || op == 10 || op == 11 ? 4 : 3;
    const std::string key = keyFor(id);
    Checker& checker = checkers[m];
    switch (op) {
      case 0: checker.insert(key, &accounts.emplace_back(key, id & 0xFFU)); break;
      case 1:
        // An insertion whose value is made only for a key that is new.
        checker.insertWith(key, &accounts.emplace_back(key, id & 0xFFU));
        break;
      case 2: checker.take(key); break;  // remove(), with the value it held
      case 3: {
        checker.find(key);
        checker.contains(key);
        const std::vector<std::string> batch = batchFor(id, extra);
        const std::vector<std::string_view> views(batch.begin(), batch.end());
        std::vector<Account*> got(FuzzedMap::kMaxFindTogether, nullptr);
        checker.findEach(views.data(), got.data(), views.size());
        break;
      }
      case 4: {
        Checker copy(checker);
        check(copy.ok() && copy.check());
        checkers[other] = copy;
        break;
      }
      case 5: checkers[other] = checker; break;
      case 6: {
        const Checker& self = checker;
        // cppcheck-suppress selfAssignment
        checker = self;
        break;
      }
      case 7: checkers[other].moveAndBack(); break;
      case 8:
        // A listing of a large map tells no more than check()'s walk of
        // its entries, and costs most of an input's time.
        if (checker.map().size() <= kMostListed) checker.print();
        break;
      case 10: {
        const Run run = runFor(extra);
        for (unsigned k = 0; k < run.count && checker.map().size() < kMostFromRuns; ++k) {
          const std::string next = keyFor(nthOfRun(id, run, k));
          checker.insert(next, &accounts.emplace_back(next, k));
        }
        break;
      }
      case 11: {
        const Run run = runFor(extra);
        for (unsigned k = 0; k < run.count; ++k) checker.remove(keyFor(nthOfRun(id, run, k)));
        break;
      }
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
    // The maps that the operation changed or read: every result at once,
    // the rest when due.
    const int weight = op == 10 || op == 11 ? kChecksEvery : 1;
    checkWhenDue(checkers[m], unchecked[m], weight);
    if (other != m) checkWhenDue(checkers[other], unchecked[other], weight);
  }
  for (auto& each : checkers) check(each.ok() && each.check());
  return 0;
}

}  // namespace bank

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return bank::fuzzOne(data, size);
}
