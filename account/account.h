// Account: one bank account, a holder's name and a balance.
//
// A plain value record. Whoever creates an account owns it; maps only refer
// to accounts and never copy or release them. The name is fixed at
// construction. The balance changes only through deposit() and withdraw(),
// each one double-precision operation: nothing is validated or rounded, so
// amounts may be negative and a balance may fall below zero without limit.
//
// The text form is one line: the name, three spaces and the balance.
// writeTextForm() is its one definition: the stream operator writes it with
// the stream's own operators and number format, and a line end that
// flushes; the program's listing writes the same parts as one line of its
// own.

#ifndef BANK_ACCOUNT_ACCOUNT_H_
#define BANK_ACCOUNT_ACCOUNT_H_

#include <iosfwd>
#include <string>
#include <string_view>

namespace bank {

class Account {
 public:
  // An account named "anonymous" with balance 0.
  Account();
  Account(std::string name, double balance);

  void deposit(double amount) { balance_ += amount; }
  void withdraw(double amount) { balance_ -= amount; }

  double getBalance() const { return balance_; }
  // A copy: changing it leaves the account unchanged.
  std::string getName() const { return name_; }
  // The name itself, valid while the account lives.
  std::string_view viewName() const { return name_; }

  // Hands the text form's parts, in order, to write(parts...), which adds
  // the line end: the name, the three spaces, the balance.
  template <typename Write>
  void writeTextForm(Write write) const {
    write(std::string_view(name_), "   ", balance_);
  }

 private:
  double balance_;
  std::string name_;
};

// Writes "<name>   <balance>", a line end, and flushes.
std::ostream& operator<<(std::ostream& out, const Account& account);

}  // namespace bank

#endif  // BANK_ACCOUNT_ACCOUNT_H_
