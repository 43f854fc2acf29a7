#include "textio/format.h"

#include <cassert>
#include <charconv>
#include <locale>
#include <system_error>

std::size_t formatNumber(double value, char* out) {
  // to_chars with an explicit precision is defined as printf's %.6g.
  const std::to_chars_result result =
      std::to_chars(out, out + kMaxNumberText, value, std::chars_format::general, 6);
  assert(result.ec == std::errc());
  return static_cast<std::size_t>(result.ptr - out);
}

bool hasDefaultNumberFormat(const std::ios_base& stream) {
  return (stream.flags() & ~std::ios_base::skipws) == std::ios_base::dec &&
         stream.precision() == 6 && stream.width() == 0 &&
         stream.getloc() == std::locale::classic();
}
