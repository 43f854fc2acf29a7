// Account: one bank account, a holder's name and a balance.
//
// A plain value record. Whoever creates an account owns it; maps only refer
// to accounts and never copy or release them. The name is fixed at
// construction. The balance changes only through deposit() and withdraw(),
// each one double-precision operation: nothing is validated or rounded, so
// amounts may be negative and a balance may fall below zero without limit.
//
// The text form is one line: the name, three spaces, the balance written with
// the stream's own number format, and a line end that flushes the stream,
// all by the stream's own operators.

#ifndef BANK_ACCOUNT_ACCOUNT_H_
#define BANK_ACCOUNT_ACCOUNT_H_

#include <iosfwd>
#include <string>
#include <string_view>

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

 private:
  friend std::ostream& operator<<(std::ostream& out, const Account& account);

  double balance_;
  std::string name_;
};

// Writes "<name>   <balance>", a line end, and flushes.
std::ostream& operator<<(std::ostream& out, const Account& account);

#endif  // BANK_ACCOUNT_ACCOUNT_H_
