// The powers of ten that a double holds exactly, 10^0 to 10^22, and
// scaling by one of them: one multiplication or division, so the result
// is the exact product or quotient rounded once. Both the number reader
// and the number writer rely on that single rounding.

#ifndef BANK_IO_POWERS_OF_TEN_H_
#define BANK_IO_POWERS_OF_TEN_H_

#include <cassert>

namespace bank {

constexpr int kMaxExactPower = 22;

inline constexpr double kExactPowersOfTen[kMaxExactPower + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// value * 10^power, rounded once.
// Requires: -kMaxExactPower <= power <= kMaxExactPower.
inline double scaleByPowerOfTen(double value, int power) {
  assert(power >= -kMaxExactPower && power <= kMaxExactPower);
  return power >= 0 ? value * kExactPowersOfTen[power] : value / kExactPowersOfTen[-power];
}

}  // namespace bank

#endif  // BANK_IO_POWERS_OF_TEN_H_
