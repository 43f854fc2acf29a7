// Writes a large command file to standard output.
//   generate_commands random COUNT NAMES SEED   COUNT well-formed commands over
//       NAMES random names: a quarter A, the rest mostly D and W with decimal
//       amounts, some R
//   generate_commands sorted COUNT              COUNT A commands, names ascending,
//                                               then a deposit to each, scattered

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

void randomCommands(long count, long nameCount, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<std::string> names(static_cast<std::size_t>(nameCount));
  for (auto& name : names) {
    const auto length = 5 + random() % 8;
    for (unsigned i = 0; i < length; ++i) name += static_cast<char>('a' + random() % 26);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  }
  for (long i = 0; i < count; ++i) {
    const std::string& name = names[random() % names.size()];
    const auto roll = random() % 100;
    const double amount = static_cast<double>(random() % 100000) / 100;
    if (roll < 25) {
      std::printf("A %s %.2f\n", name.c_str(), amount);
    } else if (roll < 60) {
      std::printf("D %.2f %s\n", amount, name.c_str());
    } else if (roll < 95) {
      std::printf("W %.2f %s\n", amount, name.c_str());
    } else {
      std::printf("R %s\n", name.c_str());
    }
  }
}

// The adds make a chain as long as the map; each deposit then walks down it
// to its account (7919 is prime: for a count that is not a multiple of it,
// i * 7919 % count visits every name once).
void sortedCommands(long count) {
  for (long i = 0; i < count; ++i) std::printf("A acct%08ld %ld\n", i, i % 1000);
  for (long i = 0; i < count; ++i) std::printf("D 1.5 acct%08ld\n", i * 7919 % count);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "random") == 0) {
    randomCommands(std::atol(argv[2]), std::atol(argv[3]),
                   static_cast<unsigned>(std::atol(argv[4])));
  } else if (argc == 3 && std::strcmp(argv[1], "sorted") == 0) {
    sortedCommands(std::atol(argv[2]));
  } else {
    std::fprintf(stderr, "usage: %s random COUNT NAMES SEED | sorted COUNT\n", argv[0]);
    return 2;
  }
  return 0;
}
