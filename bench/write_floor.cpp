// The floor under any program with the same output: reads a file and
// writes it to standard output one line per write(2), and does nothing
// else. Timed beside bank and the baseline, on their output, it shows how
// much of their time the flush of every line costs by itself.
// usage: write_floor FILE

#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_floor FILE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
    for (std::size_t next = start; next < end;) {
      const ssize_t written = ::write(1, text.data() + next, end - next);
      if (written <= 0) return 1;
      next += static_cast<std::size_t>(written);
    }
    start = end;
  }
  return 0;
}
