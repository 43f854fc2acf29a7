// Account (account/account.h): its construction, its two money operations
// (unchecked arithmetic), and its text form as the stream writes it.

#include "account/account.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

namespace bank {

namespace {

// Formats through operator<< into a fresh stream with default flags and precision, so expected
// strings must include the three-space separator and the final newline.
std::string textForm(const Account& account) {
  std::ostringstream out;
  out << account;
  return out.str();
}

TEST(AccountTest, DefaultAccountIsAnonymousWithZeroBalance) {
  const Account account;
  EXPECT_EQ(account.getName(), "anonymous");
  EXPECT_EQ(account.getBalance(), 0.0);
  // The text also tells 0 from -0, which compare equal as doubles.
  EXPECT_EQ(textForm(account), "anonymous   0\n");
}

TEST(AccountTest, MoneyOperationsAreUncheckedArithmetic) {
  Account account("Adro", 100);
  account.deposit(25.5);
  EXPECT_EQ(account.getBalance(), 125.5);
  EXPECT_EQ(textForm(account), "Adro   125.5\n");

  // Nothing stops a withdrawal at zero: 100 - 500 gives -400.
  Account overdrawn("Adro", 100);
  overdrawn.withdraw(500);
  EXPECT_EQ(textForm(overdrawn), "Adro   -400\n");

  // The sign of an amount is not checked either: depositing -30 takes 100 to 70, and withdrawing
  // -30 brings it back to 100.
  Account negatives("Adro", 100);
  negatives.deposit(-30);
  EXPECT_EQ(negatives.getBalance(), 70);
  negatives.withdraw(-30);
  EXPECT_EQ(negatives.getBalance(), 100);
  negatives.deposit(0);
  negatives.withdraw(0);
  EXPECT_EQ(negatives.getBalance(), 100);
}

TEST(AccountTest, BalanceKeepsFullPrecisionWhileTextRoundsToSixDigits) {
  const Account account("Adro", 12.345678);
  // Six significant digits, not six decimals: 12.345678 is written as 12.3457 while the stored
  // double is unchanged.
  EXPECT_EQ(account.getBalance(), 12.345678);
  EXPECT_EQ(textForm(account), "Adro   12.3457\n");

  Account sum("Adro", 0.2);
  sum.deposit(0.1);
  EXPECT_EQ(sum.getBalance(), 0.30000000000000004);  // the double sum, not rounded to cents
  EXPECT_EQ(textForm(sum), "Adro   0.3\n");
}

TEST(AccountTest, BalanceIsWrittenInDefaultGeneralNotation) {
  const double inf = std::numeric_limits<double>::infinity();
  // General notation at precision 6 uses an exponent when the decimal exponent, taken after
  // rounding, is below -4 or at least 6. So 0.0001 and 123456 stay plain, while 999999.5 rounds up
  // to 1000000 and becomes 1e+06.
  const struct {
    double balance;
    const char* text;
  } cases[] = {
      {0, "0"},
      {100, "100"},
      {125.5, "125.5"},
      {-400, "-400"},
      {0.0001, "0.0001"},
      {0.00002, "2e-05"},
      {1500000, "1.5e+06"},
      {123456, "123456"},
      {1234567, "1.23457e+06"},
      {999999.5, "1e+06"},
      {-0.0, "-0"},
      {1e100, "1e+100"},
      {1e-300, "1e-300"},
      {inf, "inf"},
      {-inf, "-inf"},
      {4.9e-324, "4.94066e-324"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textForm(Account("x", c.balance)), std::string("x   ") + c.text + "\n")
        << "balance " << c.balance;
  }
}

TEST(AccountTest, NameIsWrittenAsIsAndGetNameReturnsACopy) {
  EXPECT_EQ(textForm(Account("", 5)), "   5\n");
  // The explicit length is needed: without it the string would end at the leading zero byte and be
  // empty.
  const std::string bytes("\x00\xff\x80 n", 5);
  EXPECT_EQ(textForm(Account(bytes, 1)), bytes + "   1\n");

  const Account account("Adro", 1);
  // A copy, not a view of the record's own text.
  static_assert(std::is_same_v<decltype(account.getName()), std::string>);
  EXPECT_EQ(account.getName(), "Adro");
  EXPECT_EQ(textForm(account), "Adro   1\n");
}

TEST(AccountTest, TextFormFlushesAndChains) {
  std::ostringstream out;
  out << Account("Adro", 1) << Account("Tolven", 2);
  EXPECT_EQ(out.str(), "Adro   1\nTolven   2\n");

  // A stream buffer that discards text and counts flushes.
  struct Counting : std::streambuf {
    int syncs = 0;
    // With no put area set, every character arrives here; returning eof would signal a failed
    // write and put the stream in an error state.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    // Counts the flush, then returns 0, which reports success.
    int sync() override { return ++syncs, 0; }
  } counting;
  std::ostream stream(&counting);
  stream << Account("Adro", 1);
  // Exactly one flush for one account written.
  EXPECT_EQ(counting.syncs, 1);
}

}  // namespace

}  // namespace bank
