// AccountOwner: the accounts that one map refers to, made and released in
// a pool of the owner's own (AccountPool), all released when it ends.
//
// Maps never own their accounts; the program's accounts are owned by the
// owner of the map they were created for. The commands find that owner
// with poolOf(map), and make and release the map's accounts there. Declare
// the owner right after its map, so that the accounts are released (one
// pass over the pool's slabs) just before the map's nodes. Copies of the
// map share the accounts and must end before the owner does.
//
// The live owners form a list, newest first, that poolOf() searches: one
// thread only, and an owner ends before the owners made before it.

#ifndef BANK_APP_ACCOUNT_OWNER_H_
#define BANK_APP_ACCOUNT_OWNER_H_

#include <cassert>
#include <cstdlib>

#include "account/account_pool.h"
#include "map/map.h"

class AccountOwner {
 public:
  explicit AccountOwner(const Map& map) : map_(map), older_(newest_) { newest_ = this; }
  AccountOwner(const AccountOwner&) = delete;
  AccountOwner& operator=(const AccountOwner&) = delete;
  // Then pool_ ends, and with it every account made in it.
  ~AccountOwner() {
    // Precondition: owners end newest first.
    assert(newest_ == this);
    newest_ = older_;
  }

  AccountPool& pool() { return pool_; }

  // The pool of map's owner.
  // Requires: an owner of map is alive.
  static AccountPool& poolOf(const Map& map) {
    for (AccountOwner* owner = newest_; owner != nullptr; owner = owner->older_) {
      if (&owner->map_ == &map) return owner->pool_;
    }
    // Precondition: an owner of map is alive.
    assert(false && "a map with no owner");
    std::abort();
  }

 private:
  AccountPool pool_;
  const Map& map_;
  AccountOwner* const older_;  // the owner made before this one, or nullptr
  static inline AccountOwner* newest_ = nullptr;
};

#endif  // BANK_APP_ACCOUNT_OWNER_H_
