// Streams whose settings differ from the defaults: the account text form,
// the map's listing and the lines of the handlers over streams come out
// exactly as the stream's own operators write them.

#include <gtest/gtest.h>

#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "account/account.h"
#include "app/ledger.h"
#include "app/stream_handlers.h"

namespace bank {

namespace {

// A decimal comma and digit groups of three.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds one byte of value 3, a group size, and the last size repeats for the digits
  // further left: 1234.5 comes out as 1.234,5.
  std::string do_grouping() const override { return "\3"; }
};

// Each apply changes one stream, and the tests run it on both the stream under test and the stream
// that builds the expected text. A new entry is picked up by both tests that loop over this table.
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
       // Width applies to the next formatted insertion only and then falls back to 0, while the
       // fill stays. So "Adro" gets ten asterisks before it and the balance after it gets none.
       out.width(14);
       out.fill('*');
     }},
    {"decimal comma, grouping",
     [](std::ostream& out) { out.imbue(std::locale(std::locale::classic(), new CommaPoint)); }},
};

TEST(StreamSettingsTest, AccountTextFormFollowsTheStream) {
  for (const Setting& setting : kSettings) {
    // At the default precision of 6, 1234567.0 switches to exponent form (1.23457e+06); 100.0
    // makes showpoint visible (100.000), and -0.25 carries its own sign.
    for (const double balance : {12.5, 1234567.0, 100.0, -0.25}) {
      std::ostringstream got;
      setting.apply(got);
      got << Account("Adro", balance);
      std::ostringstream want;
      setting.apply(want);
      // The name has to be an insertion of its own, since the first item inserted takes up the
      // width.
      want << "Adro"
           << "   " << balance << std::endl;
      EXPECT_EQ(got.str(), want.str()) << setting.name << ", balance " << balance;
    }
  }
}

// Runs the handlers over streams, one command each, with standard output
// captured under the given setting.
std::string runHandlers(const Setting& setting) {
  std::ostringstream captured;
  std::ios saved(nullptr);
  // copyfmt carries the flags, precision, width, fill and locale but not the stream buffer, which
  // is why the buffer is kept separately in console.
  saved.copyfmt(std::cout);
  std::streambuf* console = std::cout.rdbuf(captured.rdbuf());
  setting.apply(std::cout);
  {
    Ledger map;
    const auto operands = [](const char* text) { return std::istringstream(text); };
    // The map is still empty here. This is also the first line written after the setting is
    // applied, so it is the one that shows the padding.
    auto w = operands("5 nobody");
    withdrawFromAccount(w, map);
    for (const char* add : {"Adro 1234.5", "Adro 1", "Bea 2.5"}) {
      auto a = operands(add);
      addAccount(a, map);
    }
    auto d = operands("0.25 Adro");
    depositToAccount(d, map);
    // The balance is 1234.75 by now, and a withdrawal beyond it is still expected to succeed.
    auto w2 = operands("1e6 Adro");
    withdrawFromAccount(w2, map);
    for (int i = 0; i < 2; ++i) {
      auto r = operands("Adro");
      removeAccount(r, map);
    }
    listAccounts(map);
    // Operands that cannot be read: the handler executes nothing and
    // writes nothing.
    const struct {
      // These handlers take a Ledger& and the ones below a const Ledger&. The two pointer types do
      // not convert to each other, so each kind needs its own table.
      void (*handler)(std::istream& input, Ledger& map);
      const char* operands;
    } badChanges[] = {
        {addAccount, "Cai x"}, {addAccount, "Cai"}, {removeAccount, " "}, {removeAccount, ""}};
    for (const auto& bad : badChanges) {
      auto in = operands(bad.operands);
      bad.handler(in, map);
    }
    const struct {
      void (*handler)(std::istream& input, const Ledger& map);
      const char* operands;
    } badAmounts[] = {
        {depositToAccount, "x Adro"}, {withdrawFromAccount, "2.5"}, {withdrawFromAccount, "x Bea"}};
    for (const auto& bad : badAmounts) {
      auto in = operands(bad.operands);
      bad.handler(in, map);
    }
    // Lists the map once more without the heading, which shows that the unreadable operands added
    // no Cai and left Bea at 2.5.
    map.print(std::cout);
  }
  std::cout.copyfmt(saved);
  // The console's buffer must be back before captured is destroyed, or std::cout would point at a
  // dead buffer.
  std::cout.rdbuf(console);
  return captured.str();
}

TEST(StreamSettingsTest, HandlerLinesFollowTheStream) {
  for (const Setting& setting : kSettings) {
    std::ostringstream want;
    setting.apply(want);
    want << "nobody"
         << " withdrawal failed. The account does not exist" << std::endl;
    // The count is an int, so showpos writes it as +1; an unsigned count would get no sign.
    want << "Inserted "
         << "Adro"
         << " with balance of " << 1234.5 << ", the map has now " << 2 - 1 << " item(s)"
         << std::endl;
    want << "Adro"
         << " was not inserted because of duplicate key" << std::endl;
    want << "Inserted "
         << "Bea"
         << " with balance of " << 2.5 << ", the map has now " << 2 << " item(s)" << std::endl;
    want << "Adro"
         << " deposit of " << 0.25 << " successful" << std::endl;
    want << "Adro"
         << " withdrawal of " << 1e6 << " successful" << std::endl;
    want << "Adro"
         << " was removed, the map has now " << 1 << " item(s)" << std::endl;
    want << "Adro"
         << " does not exist in the map, nothing removed" << std::endl;
    want << "Bank Accounts: " << std::endl;
    // One listing comes from listAccounts, under its heading, and one from the direct print.
    for (int listing = 0; listing < 2; ++listing) {
      want << "Bea"
           << " = "
           << "Bea"
           << "   " << 2.5 << std::endl;
    }
    EXPECT_EQ(runHandlers(setting), want.str()) << setting.name;
  }
}

// A stream buffer that keeps its text, and the text as it stood at each
// flush.
class Flushes : public std::stringbuf {
 public:
  const std::vector<std::string>& seen() const { return seen_; }

 protected:
  // std::endl flushes the stream, which ends up here. Nothing drains the buffer, so each entry
  // holds the whole text so far; returning -1 instead would set badbit on the stream.
  int sync() override {
    seen_.push_back(str());
    return 0;
  }

 private:
  std::vector<std::string> seen_;
};

// Each line of a handler is flushed as it is written, as with std::endl.
TEST(StreamSettingsTest, EachHandlerLineIsFlushed) {
  Flushes flushes;
  std::streambuf* console = std::cout.rdbuf(&flushes);
  {
    Ledger map;
    std::istringstream add("Adro 1");
    addAccount(add, map);
    std::istringstream deposit("2 Adro");
    depositToAccount(deposit, map);
    std::istringstream withdrawal("1 nobody");
    withdrawFromAccount(withdrawal, map);
    listAccounts(map);
    std::istringstream removal("Adro");
    removeAccount(removal, map);
  }
  std::cout.rdbuf(console);
  const char* const lines[] = {"Inserted Adro with balance of 1, the map has now 1 item(s)\n",
                               "Adro deposit of 2 successful\n",
                               "nobody withdrawal failed. The account does not exist\n",
                               "Bank Accounts: \n",
                               "Adro = Adro   3\n",
                               "Adro was removed, the map has now 0 item(s)\n"};
  std::vector<std::string> want;
  std::string text;
  for (const char* line : lines) {
    text += line;
    want.push_back(text);  // all the lines so far
  }
  // Comparing whole snapshots catches a missing flush, an extra one, and two lines sharing one.
  EXPECT_EQ(flushes.seen(), want);
}

}  // namespace

}  // namespace bank
