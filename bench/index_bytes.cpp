// The bytes that the map's index takes an entry, on a command file: its A
// and R commands applied to a map (the other commands change no entry).
// Prints the bytes an entry at the end, the most seen after any 1,000
// commands in between over maps of 1,000 entries or more, the same over
// maps of 10,000 or more, and whether the index was engaged at the end.
//
// usage: index_bytes FILE

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "account/account.h"
#include "map/map.h"

namespace bank {

// The whole program; main() calls it.
int run(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  Account shared("shared", 0);
  Map map;
  std::string letter;
  std::string line;
  double most = 0;
  double mostLarge = 0;
  long commands = 0;
  const auto perEntry = [&map] {
    return static_cast<double>(map.indexBytes()) / static_cast<double>(map.size());
  };
  while (in >> letter) {
    std::getline(in, line);
    if (letter == "A" || letter == "R") {
      const std::size_t start = line.find_first_not_of(' ');
      const std::string name = line.substr(start, line.find(' ', start) - start);
      if (letter == "A") {
        map.insert(name, &shared);
      } else {
        map.remove(name);
      }
    }
    if (++commands % 1000 == 0 && map.size() >= 1000) {
      most = std::max(most, perEntry());
      if (map.size() >= 10000) mostLarge = std::max(mostLarge, perEntry());
    }
  }
  std::printf("%.2f %.2f %.2f %s\n", map.isEmpty() ? 0.0 : perEntry(), most, mostLarge,
              map.indexEngaged() ? "engaged" : "not-engaged");
  return 0;
}

}  // namespace bank

int main(int argc, char** argv) { return bank::run(argc, argv); }
