/*
 * Lists one map and two copies of it; the accounts are made once, in a local pool, and all three
 * maps refer to those same objects.
 */
#include "app/demonstration.h"

#include "account/account_pool.h"
#include "app/commands.h"
#include "io/line_writer.h"
#include "map/map.h"

namespace bank {

void testBigThree() {
  LineWriter& out = standardOutput();
  out.writeLine("TESTING BIG 3");
  out.writeLine("Creating Map 1 with Kestrind, Adro, and Tolven...");
  AccountPool accounts;  // ends after the maps, which refer to its accounts
  Map map1;
  for (const char* name : {"Kestrind", "Adro", "Tolven"}) {
    map1.insertWith(name, [name, &accounts] { return accounts.create(name, 0.0); });
  }
  out.writeLine("Map 1 content: ");
  // Key order, not insertion order: Adro, Kestrind, Tolven.
  writeListing(map1, out);

  out.writeLine("Creating Map 2 copying the content of Map 1 using copy constructor...");
  const Map map2(map1);  // NOLINT(performance-unnecessary-copy-initialization): shown here
  out.writeLine("Map 2 content: ");
  writeListing(map2, out);

  out.writeLine("Creating Map 3 copying the content of Map 1 using equal operator...");
  // Built empty first, so that the next line runs the assignment operator; "Map map3 = map1" would
  // copy-construct again.
  Map map3;
  map3 = map1;
  out.writeLine("Map 3 content: ");
  writeListing(map3, out);
}

}  // namespace bank
