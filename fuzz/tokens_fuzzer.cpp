// Fuzz target: the token grammar and the number writer against the
// standard stream operators. The bytes are read by both, with the same
// sequence of char, word and number extractions chosen by the first byte,
// the grammar's side from a window that refills in pieces of a size the
// first byte also chooses: every result, value (bit for bit) and position
// must agree. The first eight bytes, taken as a double and as amounts
// derived from them, must also be written identically.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "account/account.h"
#include "io/file_input.h"
#include "io/format.h"
#include "support/chunked_source.h"
#include "support/window_tokens.h"

namespace bank {

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The high bits of the selector choose the pieces the text comes in: 1 to
// 4 bytes, or as many as fit; and the window: 1 to 8 bytes to begin with
// (it grows for longer tokens), or the program's.
void checkReading(const std::string& text, unsigned selector) {
  const unsigned layout = selector >> 3;
  std::istringstream standard(text);
  ChunkedSource source(text, layout % 5);
  FileInput input(source.source(), layout / 5 % 3 == 0 ? FileInput::kCapacity : layout % 8 + 1);
  WindowTokens window(input);
  for (int step = 0; step < 64 && standard; ++step, selector = selector * 5 + 1) {
    const BothExtracted extracted = extractBoth(selector % 3, window, standard);
    check(extracted.windowOk == extracted.standardOk);
    check(extracted.sameValue);
    if (standard && !standard.eof()) {
      check(static_cast<std::streamoff>(window.taken()) == standard.tellg());
    }
  }
}

void checkWriting(double value) {
  std::ostringstream standard;
  standard << value;
  char text[kMaxNumberText];
  check(standard.str() == std::string(text, formatNumber(value, text)));

  std::ostringstream line;
  line << Account("name", value);
  check(line.str() == "name   " + standard.str() + "\n");
}

}  // namespace

// One input; libFuzzer's entry point, at the end, calls it.
int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  checkReading(text, data[0]);
  if (size >= 1 + sizeof(double)) {
    double value = 0;
    std::memcpy(&value, data + 1, sizeof value);
    checkWriting(value);
    // Also values in the range written in fixed notation, where the direct
    // formatting applies: amounts in cents, and ratios of small integers.
    std::int32_t whole = 0;
    std::uint16_t divisor = 0;
    std::memcpy(&whole, data + 1, sizeof whole);
    std::memcpy(&divisor, data + 5, sizeof divisor);
    checkWriting(whole / 100.0);
    checkWriting(static_cast<double>(whole % 10000000) / (divisor | 1U));
  }
  return 0;
}

}  // namespace bank

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return bank::fuzzOne(data, size);
}
