#include "account/account.h"

#include <ostream>
#include <utility>

#include "textio/format.h"

Account::Account() : Account("anonymous", 0.0) {}

Account::Account(std::string name, double balance) : balance_(balance), name_(std::move(name)) {}

std::ostream& operator<<(std::ostream& out, const Account& account) {
  if (!hasDefaultNumberFormat(out)) {
    return out << account.name_ << "   " << account.balance_ << std::endl;
  }
  // The same text, without the stream's number formatting machinery.
  char balance[kMaxNumberText];
  const std::size_t length = formatNumber(account.balance_, balance);
  out.write(account.name_.data(), static_cast<std::streamsize>(account.name_.size()));
  out.write("   ", 3);
  out.write(balance, static_cast<std::streamsize>(length));
  out.put('\n');
  return out.flush();
}
