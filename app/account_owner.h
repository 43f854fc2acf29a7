// AccountOwner: releases, when it ends, every account that one map refers to.
//
// Maps never own their accounts; the program's accounts are owned by the
// map they were created for, through this guard. Declare it right after
// that map, so that the accounts are released just before the map's nodes.
// Copies of the map share the accounts and must end before the guard does.

#ifndef BANK_APP_ACCOUNT_OWNER_H_
#define BANK_APP_ACCOUNT_OWNER_H_

#include "account/account.h"
#include "map/map.h"

class AccountOwner {
 public:
  explicit AccountOwner(const Map& map) : map_(map) {}
  AccountOwner(const AccountOwner&) = delete;
  AccountOwner& operator=(const AccountOwner&) = delete;
  ~AccountOwner() {
    map_.forEach([](std::string_view, const Account* account) { delete account; });
  }

 private:
  const Map& map_;
};

#endif  // BANK_APP_ACCOUNT_OWNER_H_
