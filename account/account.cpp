/*
 * Construction and streaming of accounts; the operator only supplies a writer and leaves the
 * layout to writeTextForm().
 */
#include "account/account.h"

#include <ostream>
#include <utility>

namespace bank {

Account::Account() : Account("anonymous", 0.0) {}

Account::Account(std::string name, double balance) : balance_(balance), name_(std::move(name)) {}

std::ostream& operator<<(std::ostream& out, const Account& account) {
  // The fold writes the parts left to right.
  account.writeTextForm([&out](const auto&... parts) { (out << ... << parts) << std::endl; });
  return out;
}

}  // namespace bank
