// extractBoth(): one extraction made twice, by the fast extractor and by
// the stream's own >>, for the tests and the fuzzer that hold the one to the
// other. bits(): a double's bit pattern, to compare values exactly (-0 and
// NaN included).

#ifndef BANK_TESTS_EXTRACT_BOTH_H_
#define BANK_TESTS_EXTRACT_BOTH_H_

#include <cstdint>
#include <cstring>
#include <istream>
#include <string>
#include <string_view>

#include "textio/extract.h"

inline std::uint64_t bits(double value) {
  std::uint64_t result = 0;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

struct BothExtracted {
  bool fastOk;      // what the fast reader returned
  bool standardOk;  // what the stream converted to after >>
  bool sameValue;   // the two targets hold the same value afterwards
};

// Extracts a character (kind 0), a word (1) or a number (2) with the fast
// extractor and from standard with >>. The targets start out equal, so a
// failed extraction that leaves them as they were also agrees.
inline BothExtracted extractBoth(unsigned kind, Extractor& fast, std::istream& standard) {
  switch (kind) {
    case 0: {
      char want = '?';
      char got = '?';
      const bool fastOk = fast.extractChar(got);
      return {fastOk, static_cast<bool>(standard >> want), got == want};
    }
    case 1: {
      std::string want = "unchanged";
      std::string_view got = "unchanged";
      const bool fastOk = fast.extractWord(got);
      const bool standardOk = static_cast<bool>(standard >> want);
      return {fastOk, standardOk, got == want};
    }
    default: {
      double want = 1.5;
      double got = 1.5;
      const bool fastOk = fast.extractNumber(got);
      return {fastOk, static_cast<bool>(standard >> want), bits(got) == bits(want)};
    }
  }
}

// The same, by an extractor that reads this one operand from fast.
inline BothExtracted extractBoth(unsigned kind, std::istream& fast, std::istream& standard) {
  Extractor extractor(fast);
  return extractBoth(kind, extractor, standard);
}

#endif  // BANK_TESTS_EXTRACT_BOTH_H_
