// formatNumber() (io/format.h), the number text of every line, against
// the standard stream's default notation: tables of rounding edges,
// sweeps of ordinary values, and every magnitude and notation.

#include "io/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace bank {

namespace {

// Each call makes a new stream, so the default precision of six significant digits holds and no
// format state carries over from an earlier value.
std::string streamText(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The buffer is not cleared, and what formatNumber() returns bounds the string, so the text needs
// no terminating NUL. The buffer must hold the longest default notation, such as -4.94066e-324
// with its 13 characters.
std::string fastText(double value) {
  char text[kMaxNumberText];
  return {text, formatNumber(value, text)};
}

TEST(FormatNumberTest, MatchesTheStreamAtRoundingEdges) {
  // At six digits an exact tie goes to the even digit: 123456.5 gives 123456 but 123457.5 gives
  // 123458. Rounding can also change the notation: 999999.4 stays 999999, while 999999.5 becomes
  // 1e+06.
  const double cases[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          9.99999,
                          9.999995,
                          9.9999949,
                          9.9999951,
                          99999.95,
                          999999.4,
                          999999.5,
                          999999.6,
                          1000000.0,
                          123456.5,
                          123457.5,
                          1.0000005,
                          1.0000015,
                          0.99999,
                          0.999995,
                          0.0001,
                          0.00009999,
                          1e-5,
                          12.345678,
                          0.1 + 0.2,
                          0.1234567,
                          0.5,
                          0.9999994,
                          0.99999951,
                          100000.0,
                          100000.4,
                          100000.5,
                          654321.5,
                          999999.49,
                          1.5e6,
                          1e15,
                          1e300,
                          5e-324,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (const double value : cases) {
    // Comparing texts, not numbers, lets NaN match itself and tells 0 from -0.
    EXPECT_EQ(fastText(value), streamText(value)) << value;
    EXPECT_EQ(fastText(-value), streamText(-value)) << -value;
  }
}

TEST(FormatNumberTest, MatchesTheStreamOnSweeps) {
  // The step of 7 shares no factor with 100, so every pair of final cents digits comes up. From
  // 10000.01 on, two decimals are more than six digits and must be rounded.
  for (int cents = 0; cents < 2000000; cents += 7) {
    const double value = cents / 100.0;
    ASSERT_EQ(fastText(value), streamText(value)) << cents;
  }
  std::mt19937_64 random(5);
  // The range passes one million on both sides, so fixed and exponent notation both occur often.
  std::uniform_real_distribution<double> wide(-2e6, 2e6);
  std::uniform_real_distribution<double> belowOne(-1, 1);
  for (int i = 0; i < 200000; ++i) {
    const double value = wide(random);
    ASSERT_EQ(fastText(value), streamText(value)) << value;
    const double small = belowOne(random);
    ASSERT_EQ(fastText(small), streamText(small)) << small;
  }
}

// Every notation and magnitude: fixed below 1 and from 1 up, exponent
// notation for tiny and large values, at the powers of ten where the
// notation or the exponent's digits change and at the rounding ties there.
TEST(FormatNumberTest, MatchesTheStreamAtEveryMagnitude) {
  // The range runs past both ends of double: 1e-330 underflows to zero and 1e310 overflows to
  // infinity.
  for (int power = -330; power <= 310; ++power) {
    const double ten = std::pow(10.0, power);
    // The neighbours on either side of each power catch a decimal exponent estimated one too high
    // or too low. At power 5, the factor 9.999995 gives about 999999.5, where rounding carries
    // into a seventh digit.
    for (const double value :
         {ten, std::nextafter(ten, 0.0), std::nextafter(ten, 1e308), ten * 9.999995,
          ten * 9.9999949, ten * 1.000005, ten * 1.234565, ten * 5.5, ten * 123456.5}) {
      ASSERT_EQ(fastText(value), streamText(value)) << power << " " << value;
      ASSERT_EQ(fastText(-value), streamText(-value)) << power << " " << -value;
    }
  }
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> exponent(-40, 40);
  std::uniform_real_distribution<double> mantissa(1, 10);
  for (int i = 0; i < 300000; ++i) {
    // Drawing the exponent separately gives each magnitude from -40 to 39 an equal share; one
    // uniform range would yield almost only its largest magnitudes.
    const double value = mantissa(random) * std::pow(10.0, std::floor(exponent(random)));
    ASSERT_EQ(fastText(value), streamText(value)) << value;
  }
}

}  // namespace

}  // namespace bank
