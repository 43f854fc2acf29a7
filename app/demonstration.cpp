#include "app/demonstration.h"

#include <iostream>

#include "account/account.h"
#include "app/account_owner.h"
#include "map/map.h"

void testBigThree() {
  std::cout << "TESTING BIG 3" << std::endl;
  std::cout << "Creating Map 1 with Kestrind, Adro, and Tolven..." << std::endl;
  Map map1;
  AccountOwner accounts(map1);  // ends after map3 and map2
  for (const char* name : {"Kestrind", "Adro", "Tolven"}) {
    map1.insertWith(name, [name, &accounts] { return accounts.pool().create(name, 0.0); });
  }
  std::cout << "Map 1 content: " << std::endl;
  map1.print(std::cout);

  std::cout << "Creating Map 2 copying the content of Map 1 using copy constructor..." << std::endl;
  const Map map2(map1);  // NOLINT(performance-unnecessary-copy-initialization): shown here
  std::cout << "Map 2 content: " << std::endl;
  map2.print(std::cout);

  std::cout << "Creating Map 3 copying the content of Map 1 using equal operator..." << std::endl;
  Map map3;
  map3 = map1;
  std::cout << "Map 3 content: " << std::endl;
  map3.print(std::cout);
}
