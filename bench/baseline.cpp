// The straightforward version, for comparison only: the same console
// behaviour as bank, written with std::map and plain iostream operators
// (>> for letters, names and numbers, << for every field, std::endl),
// but for one line: a command not executed is named by its letter alone,
// without bank's "on line N", as >> counts no lines. The benchmarks'
// command files hold no such command.

#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

using Accounts = std::map<std::string, std::unique_ptr<double>>;

void notExecuted(char command) {
  std::cout << "Command " << command << " not executed: missing or invalid operand" << std::endl;
}

void add(std::istream& in, Accounts& accounts) {
  std::string name;
  double balance = 0;
  // The failed read leaves the stream in a failed state, so the loop in main() ends after this
  // message.
  if (!(in >> name >> balance)) return notExecuted('A');
  // emplace() leaves an existing entry alone, so a duplicate name keeps its old balance.
  if (!accounts.emplace(name, std::make_unique<double>(balance)).second) {
    std::cout << name << " was not inserted because of duplicate key" << std::endl;
    return;
  }
  // The default precision of six significant digits applies: 1234567 shows as 1.23457e+06.
  std::cout << "Inserted " << name << " with balance of " << balance << ", the map has now "
            << accounts.size() << " item(s)" << std::endl;
}

// Serves both D and W, whose operands have the amount first, as in "D 1.5 Adro".
void change(std::istream& in, Accounts& accounts, bool deposit) {
  double amount = 0;
  std::string name;
  if (!(in >> amount >> name)) return notExecuted(deposit ? 'D' : 'W');
  // find() is used because operator[] would insert a missing name with a null balance, which
  // size() would count and list() would dereference.
  const auto it = accounts.find(name);
  if (it == accounts.end()) {
    std::cout << name << (deposit ? " deposit" : " withdrawal")
              << " failed. The account does not exist" << std::endl;
    return;
  }
  *it->second = deposit ? *it->second + amount : *it->second - amount;
  std::cout << name << (deposit ? " deposit of " : " withdrawal of ") << amount << " successful"
            << std::endl;
}

void remove(std::istream& in, Accounts& accounts) {
  std::string name;
  if (!(in >> name)) return notExecuted('R');
  // Erasing by key returns 0 or 1, and destroying the entry frees its balance.
  if (accounts.erase(name) == 0) {
    std::cout << name << " does not exist in the map, nothing removed" << std::endl;
    return;
  }
  std::cout << name << " was removed, the map has now " << accounts.size() << " item(s)"
            << std::endl;
}

void list(const Accounts& accounts) {
  std::cout << "Bank Accounts: " << std::endl;
  for (const auto& [name, balance] : accounts) {
    std::cout << name << " = " << name << "   " << *balance << std::endl;
  }
}

void demonstration() {
  std::cout << "TESTING BIG 3" << std::endl;
  std::cout << "Creating Map 1 with Kestrind, Adro, and Tolven..." << std::endl;
  // Plain double values make this map copyable, which Accounts, holding unique_ptr, is not.
  // Printing follows key order: Adro, Kestrind, Tolven.
  std::map<std::string, double> map1{{"Kestrind", 0}, {"Adro", 0}, {"Tolven", 0}};
  const auto print = [](const std::map<std::string, double>& map) {
    for (const auto& [name, balance] : map) {
      std::cout << name << " = " << name << "   " << balance << std::endl;
    }
  };
  std::cout << "Map 1 content: " << std::endl;
  print(map1);
  std::cout << "Creating Map 2 copying the content of Map 1 using copy constructor..." << std::endl;
  const auto map2 = map1;  // NOLINT(performance-unnecessary-copy-initialization): shown here
  std::cout << "Map 2 content: " << std::endl;
  print(map2);
  std::cout << "Creating Map 3 copying the content of Map 1 using equal operator..." << std::endl;
  // Declared apart from the next line so that = is copy assignment; joined in one declaration, it
  // would be the copy constructor again.
  std::map<std::string, double> map3;
  map3 = map1;
  std::cout << "Map 3 content: " << std::endl;
  print(map3);
}

}  // namespace

int main() {
  std::string filename;
  std::cout << "Enter filename: ";
  std::cin >> filename;
  // If the file does not open, the first read in the loop fails, so no command runs but the
  // demonstration still does.
  std::ifstream in(filename);
  Accounts accounts;
  char command = 0;
  // Reads one character past any whitespace. An unknown letter is passed over alone, so what
  // follows it is read as further commands.
  while (in >> command) {
    switch (command) {
      case 'A': add(in, accounts); break;
      case 'D': change(in, accounts, true); break;
      case 'W': change(in, accounts, false); break;
      case 'R': remove(in, accounts); break;
      case 'O': list(accounts); break;
      default: break;
    }
  }
  demonstration();
  char dummy = 0;
  // Waits for a character that is not whitespace, or for the end of input.
  std::cin >> dummy;
  return 0;
}
