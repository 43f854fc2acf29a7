// Ledger: the run's accounts. One map from names to accounts and the pool
// that holds the accounts it refers to, together as members: each account
// is made in the pool when add() puts its name in the map, and released
// when remove() takes the name out, or when the ledger ends.
//
// Ownership: the ledger owns its map and every account in it. The map is
// never handed out, so no copy of it can refer to the accounts: an account
// whose name is removed has no other holder and is released at once. The
// one reference that can outlive its entry is an Account* that find() or
// findEach() returned; it must not be used after remove() of its name
// (the command loop looks a name up again after an A or R of that name).
//
// Failure: add() passes std::bad_alloc on, leaving the ledger as it was.
// Nothing here is static: ledgers are independent of each other.

#ifndef BANK_APP_LEDGER_H_
#define BANK_APP_LEDGER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "account/account.h"
#include "account/account_pool.h"
#include "map/map.h"

namespace bank {

class Ledger {
 public:
  static constexpr std::size_t kMaxFindTogether = Map::kMaxFindTogether;
  static constexpr std::int32_t kFindTogetherFrom = Map::kFindTogetherFrom;

  Ledger() = default;
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;
  // Then the accounts are released (one pass over the pool's slabs) and
  // after them the map's nodes.
  ~Ledger() = default;

  // Adds an account of that name and balance; false, making nothing, when
  // the name is present already.
  bool add(std::string_view name, double balance) {
    return map_.insertWith(name, [this, name, balance] { return accounts_.create(name, balance); });
  }
  // Removes the name's entry and releases its account; false when absent.
  bool remove(std::string_view name) {
    Account* const account = map_.take(name);
    if (account == nullptr) return false;
    // Every account here was made by add() under its own name.
    assert(account->viewName() == name);
    accounts_.destroy(account);
    return true;
  }

  // The account of that name, or nullptr.
  Account* find(std::string_view name) const { return map_.find(name); }
  // accounts[i] = find(names[i]) for each of count names, their walks
  // overlapped (Map::findEach).
  // Requires: count <= kMaxFindTogether.
  void findEach(const std::string_view* names, Account** accounts, std::size_t count) const {
    map_.findEach(names, accounts, count);
  }
  // Whether findEach() is faster than find() name by name (the map's rule,
  // Map::findsTogetherFaster(); from, for tests, the size from which a
  // walked map counts as large).
  bool findsTogetherFaster(std::int32_t from = kFindTogetherFrom) const {
    return map_.findsTogetherFaster(from);
  }

  std::int32_t size() const { return map_.size(); }
  // visit(name, account) for each entry, in ascending name order.
  template <typename Visit>
  void forEach(Visit visit) const {
    map_.forEach(visit);
  }
  // The map's own listing: "<name> = <account's text form>" per entry.
  void print(std::ostream& out) const { map_.print(out); }

 private:
  Map map_;
  AccountPool accounts_;  // ends before map_
};

}  // namespace bank

#endif  // BANK_APP_LEDGER_H_
