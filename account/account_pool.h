// AccountPool: the storage of a run's accounts. Each account is built in a
// slot of a SlabStore (memory/slab_store.h), so that the accounts of a
// large run lie close together, in huge pages where the system allows,
// and their release at the end is one pass over the slabs in memory order.
//
// Ownership: the pool owns its slabs and every account built in it until
// that account is destroyed; when the pool ends, it destroys the accounts
// still in it and gives the slabs back. It never destroys an account on
// its own before then. Maps only refer to the accounts.
//
// Failure: create() passes std::bad_alloc to its caller (from the copy of
// the name, or a new slab) and leaves the pool as it was. Allocation goes
// through ::operator new.
//
// Not copyable or movable: accounts are referred to where they are.

#ifndef BANK_ACCOUNT_ACCOUNT_POOL_H_
#define BANK_ACCOUNT_ACCOUNT_POOL_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "account/account.h"
#include "memory/slab_store.h"

namespace bank {

class AccountPool {
 public:
  AccountPool() = default;
  AccountPool(const AccountPool&) = delete;
  AccountPool& operator=(const AccountPool&) = delete;
  ~AccountPool();

  // A new account with a copy of name and balance.
  Account* create(std::string_view name, double balance);
  // Requires: account was built by this pool and is not yet destroyed.
  void destroy(Account* account) noexcept;

  // The storage, for tests and measurements.
  const SlabStore& slots() const { return slots_; }

 private:
  // A slot: one word that stays 0 while the account lives (the store keeps
  // its link there once the slot is given back), then the account.
  static constexpr std::size_t kAccountAt = sizeof(std::uintptr_t);
  static constexpr std::size_t kSlotSize = kAccountAt + sizeof(Account);
  static_assert(alignof(Account) <= kAccountAt, "the account is aligned in its slot");
  static_assert(kSlotSize % alignof(Account) == 0, "every slot's account is aligned");

  SlabStore slots_{kSlotSize, alignof(Account) > kAccountAt ? alignof(Account) : kAccountAt};
};

}  // namespace bank

#endif  // BANK_ACCOUNT_ACCOUNT_POOL_H_
