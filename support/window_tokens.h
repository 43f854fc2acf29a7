// WindowTokens: characters, words and numbers read from a FileInput's
// window by the token grammar, as the command reader reads its operands:
// each token is scanned in place and, where it reaches the window's end
// while the input may go on, scanned again after a refill
// (FileInput::scanWhole, the protocol that the reader uses too). extractBoth()
// makes one such extraction and the same one with >> from a standard
// stream, for the tests and the fuzzer that hold the one to the other.
// bits(): a double's bit pattern, to compare values exactly (-0 and NaN
// included).

#ifndef BANK_SUPPORT_WINDOW_TOKENS_H_
#define BANK_SUPPORT_WINDOW_TOKENS_H_

#include <cstdint>
#include <cstring>
#include <istream>
#include <string>

#include "io/file_input.h"
#include "io/tokens.h"

namespace bank {

inline std::uint64_t bits(double value) {
  std::uint64_t result = 0;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

class WindowTokens {
 public:
  explicit WindowTokens(FileInput& input) : input_(input) {}

  // As >> into a char, a std::string and a double: false where >> fails.
  // A number that is no number is taken, and its value is what >> leaves.
  bool extractChar(char& c) {
    if (!skipSpaces()) return false;
    c = *input_.next();
    take(input_.next() + 1);
    return true;
  }
  bool extractWord(std::string& word) {
    if (!skipSpaces()) return false;
    const char* const end =
        scanWhole([](const char* first, const char* last) { return wordEnd(first, last); });
    word.assign(input_.next(), end);
    take(end);
    return true;
  }
  bool extractNumber(double& number) {
    if (!skipSpaces()) return false;
    NumberRead read{};
    scanWhole([&read](const char* first, const char* last) {
      read = readNumber(first, last);
      return read.end;
    });
    number = read.value;
    take(read.end);
    return read.valid;
  }

  // The bytes taken so far: where >> would have left the stream.
  std::size_t taken() const { return taken_; }
  long lineEnds() const { return lineEnds_; }

 private:
  bool skipSpaces() {
    for (;;) {
      const char* const stop = spacesEnd(input_.next(), input_.end(), lineEnds_);
      take(stop);
      if (stop != input_.end()) return true;
      if (!input_.refill()) return false;
    }
  }
  // The end of the token at the window's front, by scan(first, last),
  // read whole by the window's own refill-and-scan-again protocol.
  template <typename Scan>
  const char* scanWhole(Scan scan) {
    const char* end = nullptr;
    const auto whole = [&end, &scan](const char* first, const char* last, bool ended) {
      end = scan(first, last);
      return end != last || ended;
    };
    // After a failed read the input has ended: the token is as it is.
    if (input_.scanWhole(true, whole) == FileInput::Scanned::kCutByError) {
      end = scan(input_.next(), input_.end());
    }
    return end;
  }
  void take(const char* to) {
    taken_ += static_cast<std::size_t>(to - input_.next());
    input_.take(to);
  }

  FileInput& input_;
  std::size_t taken_ = 0;
  long lineEnds_ = 0;
};

struct BothExtracted {
  bool windowOk;    // what the window's extraction returned
  bool standardOk;  // what the stream converted to after >>
  bool sameValue;   // the two targets hold the same value afterwards
};

// Extracts a character (kind 0), a word (1) or a number (2) from the window
// and from standard with >>. The targets start out equal, so a failed
// extraction that leaves them as they were also agrees.
inline BothExtracted extractBoth(unsigned kind, WindowTokens& window, std::istream& standard) {
  switch (kind) {
    case 0: {
      char want = '?';
      char got = '?';
      const bool windowOk = window.extractChar(got);
      return {windowOk, static_cast<bool>(standard >> want), got == want};
    }
    case 1: {
      std::string want = "unchanged";
      std::string got = "unchanged";
      const bool windowOk = window.extractWord(got);
      const bool standardOk = static_cast<bool>(standard >> want);
      return {windowOk, standardOk, got == want};
    }
    default: {
      double want = 1.5;
      double got = 1.5;
      const bool windowOk = window.extractNumber(got);
      return {windowOk, static_cast<bool>(standard >> want), bits(got) == bits(want)};
    }
  }
}

}  // namespace bank

#endif  // BANK_SUPPORT_WINDOW_TOKENS_H_
