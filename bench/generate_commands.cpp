// Writes a large command file of one kind of ledger to standard output,
// the same for the same arguments.
//
// usage: generate_commands WORKLOAD COUNT [SEED]
//
// The workloads are listed in kUsage below, which the program prints when
// it is run without them.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = R"(usage: generate_commands WORKLOAD COUNT [SEED]
Writes a ledger to standard output, the same for the same arguments (SEED:
1 by default): about COUNT commands, or for export-ORDER and crafted-KIND
COUNT accounts. The workloads:

  random       over COUNT / 4 random names of 5 to 12 letters: a quarter A,
               the rest mostly D and W with decimal amounts, some R
  prefixed     as random, over account ids that share long prefixes
               (customer-000123456, ACCT-2026-000001: 16 to 40 bytes)
  listing      COUNT / 40 accounts, then 40 listings of them all
  absent       as random, but 80% of the D, W and R name no account
  long-amounts as random, with amounts of 16 to 20 significant digits
  scientific   as random, with amounts in exponent notation (1.5e3)
  large        as random, with amounts of 1e7 and more
  tiny         as random, with amounts under 1e-4
  churn        accounts added and removed again, a few hundred alive
  long-names   as random, over names of 1 to 10 KB
  ascending    COUNT / 2 A with names in ascending order, then a deposit
               to each, scattered (the tree's worst case: a chain)
  descending   the same with names in descending order
  zigzag       names alternately from both ends inwards
  export-ORDER a ledger exported from another system: COUNT accounts
               added in ORDER, a deposit to each in the same order, a
               withdrawal from each in a random order, a tenth removed
               and added again. ORDER: random, ascending, descending,
               zigzag (alternately from both ends), blocks (sorted
               blocks of 1,000, in a shuffled order)
  crafted-KIND a ledger written to keep the map's old depth check (one
               walk in 16, up to c7c9969) from seeing a deep chain: COUNT
               names added in ascending order between two others (a
               chain), each insertion walk that the check would look at
               spent first on something shallow, then a
               deposit to each chain name in a random order. KIND:
               duplicates (the walk spent on a duplicate A of the root's
               name), shallow (on a new name in a random, shallow subtree)
)";

using Random = std::mt19937_64;
using Amount = std::function<std::string(Random&)>;
using Namer = std::function<std::string(Random&, long)>;

std::string cents(Random& random) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(random() % 100000) / 100);
  return text;
}

std::string longMantissa(Random& random) {
  std::string text = std::to_string(random() % 100000);
  text += '.';
  const auto digits = 11 + random() % 5;  // 16 to 20 significant digits
  for (unsigned i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

std::string scientific(Random& random) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3e", static_cast<double>(random() % 100000) / 7);
  return text;
}

std::string large(Random& random) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", 1e7 + static_cast<double>(random() % 100000000000));
  return text;
}

std::string tiny(Random& random) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9f", static_cast<double>(random() % 99999) * 1e-9);
  return text;
}

std::string letters(Random& random, long /*index*/) {
  const auto length = 5 + random() % 8;
  std::string name(1, static_cast<char>('A' + random() % 26));
  while (name.size() < length) name += static_cast<char>('a' + random() % 26);
  return name;
}

// cppcheck-suppress constParameterCallback ; random() advances the engine
std::string accountId(Random& random, long /*index*/) {
  char text[64];
  switch (random() % 3) {
    case 0: std::snprintf(text, sizeof text, "customer-%09lu", random() % 1000000000); break;
    case 1: std::snprintf(text, sizeof text, "ACCT-2026-%06lu", random() % 1000000); break;
    default:
      std::snprintf(text, sizeof text, "eu-west.branch-0042.savings.%012lu",
                    random() % 1000000000000);
  }
  return text;
}

std::string longName(Random& random, long /*index*/) {
  std::string name(1024 + random() % (std::uint64_t{9} * 1024), 'x');
  for (std::size_t i = 0; i < name.size(); i += 97)
    name[i] = static_cast<char>('a' + random() % 26);
  return name;
}

// COUNT commands over COUNT / 4 names; absentPercent of D, W and R go to
// names that were never added.
void ledger(long count, Random& random, const Namer& namer, const Amount& amount,
            unsigned absentPercent = 0) {
  std::vector<std::string> names(static_cast<std::size_t>(std::max(1L, count / 4)));
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = namer(random, static_cast<long>(i));
  for (long i = 0; i < count; ++i) {
    const std::string& name = names[random() % names.size()];
    const auto roll = random() % 100;
    const bool absent = random() % 100 < absentPercent;
    const std::string target = absent ? namer(random, -1) + "-closed" : name;
    if (roll < 25) {
      std::printf("A %s %s\n", name.c_str(), amount(random).c_str());
    } else if (roll < 60) {
      std::printf("D %s %s\n", amount(random).c_str(), target.c_str());
    } else if (roll < 95) {
      std::printf("W %s %s\n", amount(random).c_str(), target.c_str());
    } else {
      std::printf("R %s\n", target.c_str());
    }
  }
}

void listing(long count, Random& random) {
  const long accounts = std::max(1L, count / 40);
  for (long i = 0; i < accounts; ++i) {
    std::printf("A %s %s\n", letters(random, i).c_str(), cents(random).c_str());
  }
  for (int i = 0; i < 40; ++i) std::printf("O\n");
}

void churn(long count, Random& random) {
  std::vector<std::string> alive;
  for (long i = 0; i < count; ++i) {
    if (alive.size() < 300 || random() % 2 == 0) {
      alive.push_back(letters(random, i) + std::to_string(i));
      std::printf("A %s %s\n", alive.back().c_str(), cents(random).c_str());
    } else {
      const std::size_t at = random() % alive.size();
      std::printf("R %s\n", alive[at].c_str());
      alive[at] = alive.back();
      alive.pop_back();
    }
  }
}

// The adds make a chain (or two, for zigzag); each deposit then walks down
// it to its account (7919 is prime: for a count that is not a multiple of
// it, i * 7919 % count visits every name once).
void sorted(long count, const char* order) {
  const long accounts = std::max(1L, count / 2);
  std::vector<long> ids(static_cast<std::size_t>(accounts));
  for (long i = 0; i < accounts; ++i) {
    if (std::strcmp(order, "ascending") == 0) {
      ids[static_cast<std::size_t>(i)] = i;
    } else if (std::strcmp(order, "descending") == 0) {
      ids[static_cast<std::size_t>(i)] = accounts - 1 - i;
    } else {
      ids[static_cast<std::size_t>(i)] = i % 2 == 0 ? i / 2 : accounts - 1 - i / 2;
    }
  }
  for (const long id : ids) std::printf("A acct%08ld %ld\n", id, id % 1000);
  for (long i = 0; i < accounts; ++i) std::printf("D 1.5 acct%08ld\n", i * 7919 % accounts);
}

// The export-ORDER ledgers: ids 0 to accounts - 1 in the given order.
bool exported(long accounts, const std::string& order, Random& random) {
  std::vector<long> ids(static_cast<std::size_t>(std::max(1L, accounts)));
  const long n = static_cast<long>(ids.size());
  for (long i = 0; i < n; ++i) ids[static_cast<std::size_t>(i)] = i;
  if (order == "random") {
    std::shuffle(ids.begin(), ids.end(), random);
  } else if (order == "descending") {
    std::reverse(ids.begin(), ids.end());
  } else if (order == "zigzag") {
    for (long i = 0; i < n; ++i)
      ids[static_cast<std::size_t>(i)] = i % 2 == 0 ? i / 2 : n - 1 - i / 2;
  } else if (order == "blocks") {
    std::vector<long> starts;
    for (long i = 0; i < n; i += 1000) starts.push_back(i);
    std::shuffle(starts.begin(), starts.end(), random);
    ids.clear();
    for (const long start : starts) {
      for (long i = start; i < std::min(n, start + 1000); ++i) ids.push_back(i);
    }
  } else if (order != "ascending") {
    return false;
  }
  for (const long id : ids) std::printf("A acct%08ld %ld\n", id, id % 1000);
  for (const long id : ids) std::printf("D 1.5 acct%08ld\n", id);
  std::vector<long> scattered = ids;
  std::shuffle(scattered.begin(), scattered.end(), random);
  for (const long id : scattered) std::printf("W 2.25 acct%08ld\n", id);
  for (long i = 0; i < n / 10; ++i)
    std::printf("R acct%08ld\n", scattered[static_cast<std::size_t>(i)]);
  for (long i = 0; i < n / 10; ++i) {
    std::printf("A acct%08ld 5\n", scattered[static_cast<std::size_t>(i)]);
  }
  return true;
}

// The crafted-KIND ledgers. They are written against the map's depth
// check as it was up to c7c9969, whose counter they simulate exactly: the
// map numbered its insertion walks from the root, 1, 2, 3 and so on, and
// checked the depth of walk w only where the top four bits of
// w * 0x9E3779B9 (mod 2^32) were zero. The map now checks every walk, so
// no choice of walks to spend is left to dodge it. A walk is made by every A
// whose name lies strictly between the map's least and greatest names,
// duplicates included; an A beyond an end, or an A of an end's own name,
// makes none, nor does the first A into the empty map. Against today's
// check they are an order like any other, which must cost what random
// names cost.
class WalkCounter {
 public:
  // Whether the next insertion walk would have its depth checked.
  // cppcheck-suppress knownConditionTrueFalse ; it follows walk(), which cppcheck misses
  bool nextIsChecked() const { return ((walks_ + 1) * 0x9E3779B9U) >> 28U == 0; }
  void walk() { ++walks_; }

 private:
  std::uint32_t walks_ = 0;
};

std::string chainName(long i) {
  char text[32];
  std::snprintf(text, sizeof text, "n%08ld", i);
  return text;
}

// "b" and ten random letters: between a and m, so under a's right link,
// in a subtree whose random order keeps it shallow.
std::string shallowName(Random& random) {
  std::string name = "b";
  for (int i = 0; i < 10; ++i) name += static_cast<char>('a' + random() % 26);
  return name;
}

// The root m and the ends a and z, then the chain n00000000, n00000001 and
// so on under z's left link, each name's walk going down the whole chain.
// Before each walk that would be checked, one that is not deep: for
// duplicates, A m (the root: the walk ends at once), for shallow a new
// name under a. Then a deposit to each chain name, in a random order, each
// walking the chain to its name.
bool crafted(long accounts, const std::string& kind, Random& random) {
  if (kind != "duplicates" && kind != "shallow") return false;
  std::printf("A m 1\nA a 1\nA z 1\n");
  WalkCounter counter;
  std::vector<std::string> shallow;
  for (long i = 0; i < accounts; ++i) {
    // cppcheck-suppress knownConditionTrueFalse ; false for the first walk only
    while (counter.nextIsChecked()) {
      if (kind == "duplicates") {
        std::printf("A m 1\n");
      } else {
        shallow.push_back(shallowName(random));
        std::printf("A %s 1\n", shallow.back().c_str());
      }
      counter.walk();
    }
    std::printf("A %s %ld\n", chainName(i).c_str(), i % 1000);
    counter.walk();
  }
  std::vector<long> order(static_cast<std::size_t>(std::max(0L, accounts)));
  for (long i = 0; i < accounts; ++i) order[static_cast<std::size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (const long i : order) std::printf("D 1.5 %s\n", chainName(i).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string workload = argv[1];
  const long count = std::atol(argv[2]);
  Random random(argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1);
  if (workload == "random") {
    ledger(count, random, letters, cents);
  } else if (workload == "prefixed") {
    ledger(count, random, accountId, cents);
  } else if (workload == "listing") {
    listing(count, random);
  } else if (workload == "absent") {
    ledger(count, random, letters, cents, 80);
  } else if (workload == "long-amounts") {
    ledger(count, random, letters, longMantissa);
  } else if (workload == "scientific") {
    ledger(count, random, letters, scientific);
  } else if (workload == "large") {
    ledger(count, random, letters, large);
  } else if (workload == "tiny") {
    ledger(count, random, letters, tiny);
  } else if (workload == "churn") {
    churn(count, random);
  } else if (workload == "long-names") {
    ledger(count, random, longName, cents);
  } else if (workload == "ascending" || workload == "descending" || workload == "zigzag") {
    sorted(count, workload.c_str());
  } else if ((workload.rfind("export-", 0) == 0 && exported(count, workload.substr(7), random)) ||
             (workload.rfind("crafted-", 0) == 0 && crafted(count, workload.substr(8), random))) {
  } else {
    std::fprintf(stderr, "%s: no workload %s (without arguments it lists them)\n", argv[0],
                 workload.c_str());
    return 2;
  }
  return 0;
}
