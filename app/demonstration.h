// testBigThree: the fixed demonstration that closes every run. It builds a
// map of three accounts, copies it by copy construction and by assignment,
// and lists all three maps under headings: sixteen lines through out, the
// same in every run. It owns its maps and accounts and releases them all.

#ifndef BANK_APP_DEMONSTRATION_H_
#define BANK_APP_DEMONSTRATION_H_

#include "app/line_writer.h"

void testBigThree(LineWriter& out);

#endif  // BANK_APP_DEMONSTRATION_H_
