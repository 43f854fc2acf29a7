// Number text as an output stream with its default settings writes it: the
// general notation with six significant digits ("%.6g": 100, 250.75,
// 12.3457, 1.5e+06, 2e-05, inf, -0), without the stream's locale machinery.

#ifndef BANK_IO_FORMAT_H_
#define BANK_IO_FORMAT_H_

#include <cstddef>

namespace bank {

// Enough for any double in this notation ("-1.79769e+308" and the like).
constexpr std::size_t kMaxNumberText = 32;

// Writes the text of value to out and returns its length.
// Requires: out has room for kMaxNumberText characters, which it may use
// past the text too.
std::size_t formatNumber(double value, char* out);

}  // namespace bank

#endif  // BANK_IO_FORMAT_H_
