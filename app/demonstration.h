// testBigThree: the fixed demonstration that closes every run. It builds a
// map of three accounts, copies it by copy construction and by assignment,
// and lists all three maps under headings: sixteen lines on standard
// output, through the program's writer (standardOutput()), so that a write
// that fails there counts for the exit status as any other. It owns its
// maps and accounts and releases them all.

#ifndef BANK_APP_DEMONSTRATION_H_
#define BANK_APP_DEMONSTRATION_H_

namespace bank {

void testBigThree();

}  // namespace bank

#endif  // BANK_APP_DEMONSTRATION_H_
