// Micro benchmarks of Map against std::map<std::string, Account*> on the
// same random keys: insert, find, remove, copy and listing, and the heap
// memory each holds per entry (as malloc reports it).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <new>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "account/account.h"
#include "map/map.h"
#include "support/replaced_operator_new.h"

namespace {

// Raised by allocateHook() and lowered by releaseHook(), so the difference of two readings is the
// memory allocated between them and still held. It counts what malloc reserved, which can exceed
// what was asked for. It is a plain variable: the sum holds only while one thread allocates.
std::size_t heapBytes = 0;  // usable bytes of the live blocks

}  // namespace

void* allocateHook(std::size_t size, std::size_t alignment) {
  void* block = allocateBlock(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  heapBytes += malloc_usable_size(block);
  return block;
}

// The size is read before the block is freed, since the pointer may not be used afterwards. A null
// block counts as 0 bytes and leaves the total unchanged.
void releaseHook(void* block) noexcept {
  heapBytes -= malloc_usable_size(block);
  std::free(block);
}

namespace bank {

namespace {

using StdMap = std::map<std::string, Account*>;

// The operations both containers are measured on.
bool insertInto(Map& map, const std::string& key, Account* value) { return map.insert(key, value); }
// False for a key already present, whose old value stays.
bool insertInto(StdMap& map, const std::string& key, Account* value) {
  return map.emplace(key, value).second;
}
Account* findIn(const Map& map, const std::string& key) { return map.find(key); }
Account* findIn(const StdMap& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}
bool removeFrom(Map& map, const std::string& key) { return map.remove(key); }
bool removeFrom(StdMap& map, const std::string& key) { return map.erase(key) == 1; }
void list(const Map& map, std::ostream& out) { map.print(out); }
void list(const StdMap& map, std::ostream& out) {
  for (const auto& [key, account] : map) out << key << " = " << *account;
}

// Random names like the command files': 5 to 12 letters.
const std::vector<std::string>& randomKeys() {
  // Built once, on the first call, from a fixed seed: both containers get the same keys in the
  // same order on every run. Nothing filters out repeats, so a map may end up with fewer entries
  // than there are keys.
  static const std::vector<std::string> keys = [] {
    std::mt19937_64 random(42);
    std::vector<std::string> result(100000);
    for (auto& key : result) {
      const auto length = 5 + random() % 8;
      for (unsigned i = 0; i < length; ++i) key += static_cast<char>('a' + random() % 26);
    }
    return result;
  }();
  return keys;
}

// Every entry points to this one account, so the heap figure has no accounts in it.
Account sharedAccount("account", 1);

template <typename Container>
Container filled() {
  Container map;
  for (const auto& key : randomKeys()) insertInto(map, key, &sharedAccount);
  return map;
}

template <typename Container>
void insert(benchmark::State& state) {
  for (auto _ : state) {
    Container map;
    for (const auto& key : randomKeys()) insertInto(map, key, &sharedAccount);
    benchmark::DoNotOptimize(map);
    state.PauseTiming();
    // Empties the map while the clock is stopped. The destructor at the end of the iteration,
    // which runs with the clock on, then finds no entries to free.
    map = Container();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(randomKeys().size()));
  // The keys must exist before this reading, or their own memory would be counted as the map's;
  // the loop above has already built them. The map must still be alive at the second reading. For
  // example, 6,400,000 bytes held for 100,000 keys are reported as 64.
  const std::size_t before = heapBytes;
  const auto map = filled<Container>();
  // filled() changed heapBytes.
  // cppcheck-suppress duplicateExpression
  const std::size_t held = heapBytes - before;
  state.counters["heap_bytes_per_entry"] =
      static_cast<double>(held) / static_cast<double>(randomKeys().size());
}

template <typename Container>
void find(benchmark::State& state) {
  const auto map = filled<Container>();
  std::vector<std::string> order = randomKeys();
  // Searching in insertion order could follow the nodes as they lie in memory and flatter the
  // caches. The fixed seed gives both containers the same order.
  std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
  for (auto _ : state) {
    for (const auto& key : order) benchmark::DoNotOptimize(findIn(map, key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(order.size()));
}

template <typename Container>
void remove(benchmark::State& state) {
  std::vector<std::string> order = randomKeys();
  std::shuffle(order.begin(), order.end(), std::mt19937_64(9));
  for (auto _ : state) {
    state.PauseTiming();
    // The timed loop empties the map, so each iteration needs a new one, filled with the clock
    // stopped.
    auto map = filled<Container>();
    state.ResumeTiming();
    for (const auto& key : order) benchmark::DoNotOptimize(removeFrom(map, key));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(order.size()));
}

template <typename Container>
void copy(benchmark::State& state) {
  const auto map = filled<Container>();
  for (auto _ : state) {
    // The duplicate dies at the end of the iteration with the clock running, so the time covers
    // freeing the copy as well as making it.
    Container duplicate(map);
    benchmark::DoNotOptimize(duplicate);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(randomKeys().size()));
}

// Discards what is written, so that listing measures the walk and format.
class NullBuffer : public std::streambuf {
  // With no buffer set, characters end up here. Returning anything but eof reports success; eof
  // would set the stream's badbit, and later output would be skipped instead of formatted.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

template <typename Container>
void listing(benchmark::State& state) {
  const auto map = filled<Container>();
  NullBuffer discard;
  std::ostream out(&discard);
  for (auto _ : state) list(map, out);
  state.SetItemsProcessed(state.iterations() * static_cast<long>(randomKeys().size()));
}

// A map far larger than the caches (2,097,152 random keys, 128 MiB of
// nodes), searched in batches of state.range(0) keys with findEach(): the
// batch size that the command reader's look-ahead uses is chosen here.
const std::vector<std::string>& manyKeys() {
  static const std::vector<std::string> keys = [] {
    std::mt19937_64 random(43);
    std::vector<std::string> result(std::size_t{1} << 21);
    for (auto& key : result) {
      const auto length = 5 + random() % 8;
      for (unsigned i = 0; i < length; ++i) key += static_cast<char>('a' + random() % 26);
    }
    return result;
  }();
  return keys;
}

void findTogether(benchmark::State& state) {
  // Static, because the function is entered again for each batch size: the large map is filled
  // once, outside the timed loop.
  static const Map map = [] {
    Map filledMap;
    for (const auto& key : manyKeys()) filledMap.insert(key, &sharedAccount);
    return filledMap;
  }();
  const auto batch = static_cast<std::size_t>(state.range(0));
  // Views make the shuffle move only pointers and lengths. They stay valid because the strings in
  // manyKeys() live until the program ends.
  std::vector<std::string_view> order(manyKeys().begin(), manyKeys().end());
  std::shuffle(order.begin(), order.end(), std::mt19937_64(11));
  Account* found[Map::kMaxFindTogether] = {};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark's loop
    // Only whole batches are searched, and batch must be from 1 to Map::kMaxFindTogether, the room
    // in found. The key count is a power of two, so each size registered below divides it: batches
    // of 32 make 65,536 calls with no key left over, which keeps the item count exact.
    for (std::size_t at = 0; at + batch <= order.size(); at += batch) {
      map.findEach(&order[at], found, batch);
      benchmark::DoNotOptimize(found);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(order.size()));
}

// One iteration searches all the keys whatever the batch size, so the times compare directly; 1 is
// the case without any grouping.
BENCHMARK(findTogether)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(8)->Arg(16)->Arg(32);

BENCHMARK_TEMPLATE(insert, Map)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(insert, StdMap)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(find, Map)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(find, StdMap)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(remove, Map)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(remove, StdMap)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(copy, Map)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(copy, StdMap)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(listing, Map)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(listing, StdMap)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace bank

BENCHMARK_MAIN();
