// Fuzz target: the fast text input and output against the standard stream
// operators. The bytes are read by both, with the same sequence of char,
// word and number extractions chosen by the first byte, the fast side
// through buffers of several shapes: every result, value (bit for bit),
// stream state and stream position must agree. The first
// eight bytes, taken as a double and as amounts derived from them, must
// also be written identically.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "account/account.h"
#include "tests/chunked_buffer.h"
#include "tests/extract_both.h"
#include "textio/extract.h"
#include "textio/format.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::streamoff position(std::istream& in) {
  return in.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
}

// The high bits of the selector choose how the fast side's buffer hands out
// the text: 0 (no get area) to 4 characters at a time, or all at once as a
// string stream does. The extractions are made once by an extractor each,
// checking the position after each one, and once by one extractor for all
// of them, as the command loop makes them, checking the position when it
// ends.
void checkReading(const std::string& text, unsigned selector, bool oneExtractor) {
  const unsigned layout = selector >> 4;
  std::istringstream standard(text);
  ChunkedBuffer chunks(text, layout % 5);
  std::istringstream whole(text);
  std::streambuf* buffer = layout >= 10 ? static_cast<std::streambuf*>(whole.rdbuf()) : &chunks;
  std::istream fast(buffer);
  std::optional<Extractor> extractor;
  if (oneExtractor) extractor.emplace(fast);
  for (int step = 0; step < 64; ++step, selector = selector * 5 + 1) {
    const BothExtracted extracted = extractor ? extractBoth(selector % 3, *extractor, standard)
                                              : extractBoth(selector % 3, fast, standard);
    check(extracted.fastOk == extracted.standardOk);
    check(extracted.sameValue);
    check(standard.rdstate() == fast.rdstate());
    if (!extractor) check(position(standard) == position(fast));
    if (!standard) break;
  }
  extractor.reset();
  check(position(standard) == position(fast));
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  checkReading(text, data[0], false);
  checkReading(text, data[0], true);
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
