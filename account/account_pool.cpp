#include "account/account_pool.h"

#include <cassert>
#include <new>
#include <string>
#include <utility>

namespace bank {

AccountPool::~AccountPool() {
  slots_.forEachTaken([](void* slot) {
    std::launder(reinterpret_cast<Account*>(static_cast<unsigned char*>(slot) + kAccountAt))
        ->~Account();
  });
}

Account* AccountPool::create(std::string_view name, double balance) {
  std::string copy(name);                                         // may fail: nothing is taken yet
  auto* const slot = static_cast<unsigned char*>(slots_.take());  // may fail: the copy goes
  new (slot) std::uintptr_t(0);                                   // fails no more
  return new (slot + kAccountAt) Account(std::move(copy), balance);
}

void AccountPool::destroy(Account* account) noexcept {
  // Precondition: a live account of this pool.
  assert(account != nullptr);
  account->~Account();
  slots_.give(reinterpret_cast<unsigned char*>(account) - kAccountAt);
}

}  // namespace bank
