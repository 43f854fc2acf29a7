// Streams whose settings differ from the defaults: the account text form
// and the command lines must come out exactly as the stream's own
// operators would write them, whatever the program's faster paths do.

#include <gtest/gtest.h>

#include <iostream>
#include <locale>
#include <sstream>
#include <string>

#include "account/account.h"
#include "app/account_owner.h"
#include "app/commands.h"
#include "map/map.h"

namespace {

// A decimal comma and digit groups of three.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

const struct Setting {
  const char* name;
  void (*apply)(std::ostream& out);
} kSettings[] = {
    {"precision 2", [](std::ostream& out) { out.precision(2); }},
    {"fixed", [](std::ostream& out) { out.setf(std::ios_base::fixed, std::ios_base::floatfield); }},
    {"scientific, uppercase",
     [](std::ostream& out) { out.setf(std::ios_base::scientific | std::ios_base::uppercase); }},
    {"showpos", [](std::ostream& out) { out.setf(std::ios_base::showpos); }},
    {"showpoint", [](std::ostream& out) { out.setf(std::ios_base::showpoint); }},
    {"width 14, fill *",
     [](std::ostream& out) {
       out.width(14);
       out.fill('*');
     }},
    {"decimal comma, grouping",
     [](std::ostream& out) { out.imbue(std::locale(std::locale::classic(), new CommaPoint)); }},
};

TEST(StreamSettingsTest, AccountTextFormFollowsTheStream) {
  for (const Setting& setting : kSettings) {
    for (const double balance : {12.5, 1234567.0, 100.0, -0.25}) {
      std::ostringstream got;
      setting.apply(got);
      got << Account("Adro", balance);
      std::ostringstream want;
      setting.apply(want);
      want << "Adro"
           << "   " << balance << std::endl;
      EXPECT_EQ(got.str(), want.str()) << setting.name << ", balance " << balance;
    }
  }
}

// Runs commands with standard output captured, under the given setting.
std::string runCaptured(const std::string& commands, const Setting& setting) {
  std::ostringstream captured;
  std::ios saved(nullptr);
  saved.copyfmt(std::cout);
  std::streambuf* console = std::cout.rdbuf(captured.rdbuf());
  setting.apply(std::cout);
  {
    Map map;
    const AccountOwner accounts(map);
    std::istringstream input(commands);
    runCommands(input, map);
  }
  std::cout.copyfmt(saved);
  std::cout.rdbuf(console);
  return captured.str();
}

TEST(StreamSettingsTest, CommandLinesFollowTheStream) {
  const std::string commands =
      "W 5 nobody\nA Adro 1234.5\nA Adro 1\nD 0.25 Adro\nW 1e6 Adro\nR Adro\nR Adro\nO\nD x";
  for (const Setting& setting : kSettings) {
    std::ostringstream want;
    setting.apply(want);
    want << "nobody"
         << " withdrawal failed. The account does not exist" << std::endl;
    want << "Inserted "
         << "Adro"
         << " with balance of " << 1234.5 << ", the map has now " << 1 << " item(s)" << std::endl;
    want << "Adro"
         << " was not inserted because of duplicate key" << std::endl;
    want << "Adro"
         << " deposit of " << 0.25 << " successful" << std::endl;
    want << "Adro"
         << " withdrawal of " << 1e6 << " successful" << std::endl;
    want << "Adro"
         << " was removed, the map has now " << 0 << " item(s)" << std::endl;
    want << "Adro"
         << " does not exist in the map, nothing removed" << std::endl;
    want << "Bank Accounts: " << std::endl;
    want << "Command " << 'D' << " on line " << 9L << " not executed: missing or invalid operand"
         << std::endl;
    EXPECT_EQ(runCaptured(commands, setting), want.str()) << setting.name;
  }
}

}  // namespace
