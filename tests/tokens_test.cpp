// The token grammar (io/tokens.h) against the standard stream operators:
// numbers on tables of edge cases, at the edges of the exact conversion
// and cut by refills everywhere; words and characters read from a window
// whose refills cut them at every position (support/window_tokens.h).

#include "io/tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "io/file_input.h"
#include "support/chunked_source.h"
#include "support/window_tokens.h"

namespace bank {

namespace {

// How the text reaches the window: bytes a read at the most (0: as many
// as fit) and the window's first size.
struct Cut {
  std::size_t chunk;
  std::size_t capacity;
};

std::string cutName(const Cut& cut) {
  return "chunk " + std::to_string(cut.chunk) + ", window " + std::to_string(cut.capacity);
}

// Reads text with >> and from a window, with the extraction of kind(step)
// at each step (0 a character, 1 a word, 2 a number) until >> fails, and
// compares results, values (bit for bit) and positions; and at the end,
// the line feeds passed.
template <typename Kind>
void expectSameTokens(const std::string& text, const Cut& cut, Kind kind) {
  std::istringstream standard(text);
  ChunkedSource source(text, cut.chunk);
  FileInput input(source.source(), cut.capacity);
  WindowTokens window(input);
  for (unsigned step = 0; standard; ++step) {
    const BothExtracted extracted = extractBoth(kind(step), window, standard);
    ASSERT_EQ(extracted.windowOk, extracted.standardOk)
        << text.substr(0, 40) << ", " << cutName(cut) << ", step " << step;
    ASSERT_TRUE(extracted.sameValue)
        << text.substr(0, 40) << ", " << cutName(cut) << ", step " << step;
    if (standard) {  // where >> left the stream: its end once it has met it
      const std::streamoff at = standard.eof() ? static_cast<std::streamoff>(text.size())
                                               : std::streamoff{standard.tellg()};
      ASSERT_EQ(static_cast<std::streamoff>(window.taken()), at)
          << text.substr(0, 40) << ", " << cutName(cut) << ", step " << step;
    }
  }
  const std::size_t at = window.taken();
  EXPECT_EQ(window.lineEnds(), std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'))
      << text.substr(0, 40) << ", " << cutName(cut);
}

void expectSameNumbers(const std::string& text) {
  expectSameTokens(text, {0, FileInput::kCapacity}, [](unsigned) { return 2U; });
}

TEST(ReadNumberTest, MatchesTheStream) {
  const char* const cases[] = {
      "0",
      "-0",
      "+0",
      "00012.50",
      "1e22",
      "1e23",
      "123456789012345",
      "1234567890123456",
      // 15, 16 and 17 significant digits, where one multiplication or
      // division by an exact power of ten stops being exact.
      "999999999999999",
      "9999999999999999",
      "99999999999999999",
      "942667551665174.3",
      "9603846436529217e-4",
      "949.9935341904599",
      "949.99353419045990",
      "0.9999999999999999",
      // Powers of ten just past the exact ones, and far past them.
      "94865727734428e-23",
      "824513240697360e23",
      "588669333023221e-23",
      "1e220",
      "-1e-220",
      "12345e218",
      // Exponents whose digits run past the exact powers while the fraction
      // brings the sum back within them.
      "0.000000000000001e300",
      "123.456e250",
      "0.000000000000001",
      "9007199254740993",
      "4.35",
      "0.1",
      "1e-22",
      "1e-23",
      "123.456e-3",
      "5.",
      ".5",
      "-.5e+2",
      "1e",
      "1e+",
      "+",
      "-",
      ".",
      "e5",
      "1e999",
      "-1e999",
      "1e-400",
      "0x10",
      "1.2.3",
      "1e5e5",
      "1e5.5",
      "12abc",
      "99.99\n",
      " \t7",
  };
  for (const char* text : cases) expectSameNumbers(text);
  std::string many;
  for (int cents = 0; cents < 200000; cents += 3) {
    many += std::to_string(cents / 100) + "." + std::to_string(cents % 100) + " ";
  }
  expectSameNumbers(many);
}

// The same text cut by the window's end at every position, numbers and
// words in turn, against >> on a string stream.
void expectSameThroughEveryCut(const std::string& text) {
  for (std::size_t chunk = 1; chunk <= text.size() + 1; ++chunk) {
    for (unsigned first = 1; first <= 2; ++first) {  // a number first, or a word
      expectSameTokens(text, {chunk, FileInput::kCapacity},
                       [first](unsigned step) { return 2 - (step + first) % 2; });
    }
  }
  expectSameTokens(text, {0, 1}, [](unsigned step) { return 2 - step % 2; });
}

// At the edges of the exact conversion, on both sides, and cut by refills
// everywhere: mantissas of 15 to 25 digits near and past 2^53 and 2^64,
// exponents of 1 to 25 digits, and powers of ten at the ends of the table
// of exact ones.
TEST(ReadNumberTest, MatchesTheStreamAtTheEdgesOfTheExactConversion) {
  std::vector<std::string> cases;
  for (const char* mantissa :
       {"9007199254740991", "9007199254740992", "9007199254740993", "9007199254740994",
        "18446744073709551615", "18446744073709551616", "18446744073709551617", "999999999999999",
        "1000000000000000000000000", "1234567890123456789012345"}) {
    const std::string digits = mantissa;
    cases.push_back(digits);
    cases.push_back("-" + digits.substr(0, 4) + "." + digits.substr(4));
    cases.push_back("0." + digits);
    cases.push_back(digits + "e-3");
  }
  std::mt19937 random(16);
  for (std::size_t length = 15; length <= 25; ++length) {
    std::string digits;
    for (std::size_t i = 0; i < length; ++i) digits += static_cast<char>('1' + random() % 9);
    cases.push_back(digits);
    cases.push_back(digits.substr(0, length / 2) + "." + digits.substr(length / 2));
  }
  for (std::size_t length = 1; length <= 25; ++length) {
    const std::string zeros(length - 1, '0');
    cases.push_back("1.5e" + zeros + "7");
    cases.push_back("2e-" + zeros + "9");
    cases.push_back("3e+" + std::string(length, '9'));
  }
  // Exponents that wrap around 2^64 to small values.
  for (const char* exponent :
       {"18446744073709551621", "18446744073709551616", "36893488147419103237"}) {
    cases.push_back(std::string("1e") + exponent);
    cases.push_back(std::string("1e-") + exponent);
  }
  const char* const powers[] = {"1e22",
                                "1e-22",
                                "1e23",
                                "1e-23",
                                "12e21",
                                "12e-21",
                                "12e22",
                                "0.5e23",
                                "0.05e24",
                                "5e-22",
                                "5e-23",
                                "123.45e20",
                                "123.45e21",
                                "9007199254740992e22",
                                "9007199254740992e-22",
                                "9007199254740993e-22"};
  cases.insert(cases.end(), std::begin(powers), std::end(powers));
  for (const std::string& text : cases) {
    expectSameNumbers(text);
    expectSameThroughEveryCut(text + " next " + text + "\n");
  }
}

// Words and number texts that run past refills of every length, up to
// the end of the input; numbers with a sign that leave the exact
// conversion (a large exponent, a mantissa beyond 19 digits).
TEST(TokensTest, TokensCutByTheWindowAtEveryPosition) {
  for (const char* text :
       {"Adro 12.5 Tolven -0.25e+3", "x1 1e", "name 1.", "n +", "long_name_of_28_bytes_or_so 7",
        "a -1e400 b +1.5e-320 c", "d -123456789012345678901.5 e +98765432109876543210"}) {
    expectSameThroughEveryCut(text);
  }
}

// Names are scanned eight bytes at a time: a whitespace byte, or a control
// byte that belongs to the name, at every position of a block, and blocks
// that cross the window's end, end the name where >> ends it.
TEST(TokensTest, WordsEndAtTheirFirstWhitespaceWherever) {
  const char stops[] = {' ',    '\t',   '\n',   '\v',   '\f', '\r',   '\0',
                        '\x01', '\x08', '\x0e', '\x1f', '!',  '\x80', '\xff'};
  for (const std::size_t chunk : {0U, 5U, 64U, 4096U}) {
    for (std::size_t at = 0; at < 20; ++at) {
      for (const char stop : stops) {
        std::string text(24, 'w');
        text[at] = stop;
        text += " tail";
        expectSameTokens(text, {chunk, FileInput::kCapacity}, [](unsigned) { return 1U; });
      }
    }
  }
}

// Characters, words and numbers in every order through windows of every
// shape: a byte at a time up to seven, whole, and windows of one and two
// bytes that must grow for each longer token.
TEST(TokensTest, ReadThroughAnyWindowShape) {
  const std::string text =
      "A  Adro 100.25\nD 1e3 Adro\n\tW -0.5e-2 Tolven R x O\r\n"
      "A long_name_past_the_chunks 12345678901234567890\n\n D . n W 1e";
  for (const Cut& cut :
       {Cut{0, FileInput::kCapacity}, Cut{1, FileInput::kCapacity}, Cut{2, FileInput::kCapacity},
        Cut{3, FileInput::kCapacity}, Cut{7, FileInput::kCapacity}, Cut{0, 1}, Cut{3, 2}}) {
    for (unsigned shift = 0; shift < 3; ++shift) {
      expectSameTokens(text, cut, [shift](unsigned step) { return (step + shift) % 3; });
    }
  }
}

}  // namespace

}  // namespace bank
