// Hostile command files, end to end: the built program is run on each file,
// its name typed at the prompt, and must exit 0, write nothing on standard
// error and write exactly the expected standard output.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "support/command_model.h"
#include "tests/program_run.h"

namespace bank {

namespace {

using HostileFilesTest = ProgramTest;

std::string inserted(const std::string& name, const std::string& balance, int count) {
  return "Inserted " + name + " with balance of " + balance + ", the map has now " +
         std::to_string(count) + " item(s)\n";
}

const char kNotExecutedA[] = "Command A on line 1 not executed: missing or invalid operand\n";

TEST_F(HostileFilesTest, UnusualBytesInNames) {
  const std::string nul("a\0b", 3);
  const std::string lone(1, '\0');
  std::string high;
  for (int byte = 128; byte < 256; ++byte) high += static_cast<char>(byte);
  const std::string huge(1 << 20, 'x');
  const std::string longName(5000, 'n');
  const struct {
    const char* label;
    std::string file;
    std::string output;
  } cases[] = {
      {"NUL bytes", "A " + nul + " 1\nA " + lone + " 2\nO\n",
       inserted(nul, "1", 1) + inserted(lone, "2", 2) + "Bank Accounts: \n" + lone + " = " + lone +
           "   2\n" + nul + " = " + nul + "   1\n"},
      {"bytes 128 to 255", "A " + high + " 3\nD 1 " + high + "\nO",
       inserted(high, "3", 1) + high + " deposit of 1 successful\nBank Accounts: \n" + high +
           " = " + high + "   4\n"},
      {"1 MiB name", "A " + huge + " 5\nR " + huge + "\n",
       inserted(huge, "5", 1) + huge + " was removed, the map has now 0 item(s)\n"},
      // Lines longer than the output buffer, with shorter text before them.
      {"5,000-byte name",
       "A " + longName + " 5\nA " + longName + " 6\nO\nD 1 " + longName + "\nW 2 " + longName +
           "\nR " + longName + "\nD 3 " + longName,
       inserted(longName, "5", 1) + longName + " was not inserted because of duplicate key\n" +
           "Bank Accounts: \n" + longName + " = " + longName + "   5\n" + longName +
           " deposit of 1 successful\n" + longName + " withdrawal of 2 successful\n" + longName +
           " was removed, the map has now 0 item(s)\n" + longName +
           " deposit failed. The account does not exist\n"},
      {"CR LF and lone CR", "A Adro 1\r\nD 2 Adro\rW\r3\rAdro\rO\r",
       inserted("Adro", "1", 1) + "Adro deposit of 2 successful\nAdro withdrawal of 3 successful\n"
                                  "Bank Accounts: \nAdro = Adro   0\n"},
      {"vertical tab and form feed", "\vA\vAdro\f7\f\vO",
       inserted("Adro", "7", 1) + "Bank Accounts: \nAdro = Adro   7\n"},
  };
  for (const auto& c : cases) expectCommandFile(c.file, c.output, c.label);
}

TEST_F(HostileFilesTest, NumbersAtTheEdges) {
  const struct {
    std::string file;
    std::string output;
  } cases[] = {
      {"A a 1e999 O", kNotExecutedA},
      {"A a 1" + std::string(400, '0') + "e O", kNotExecutedA},  // too large, then a bare e
      {"A a 1" + std::string(400, '0') + "e-400 O",
       inserted("a", "1", 1) + "Bank Accounts: \na = a   1\n"},
      {"A a -1e999 O", kNotExecutedA},
      {"A a 1e-400 O", inserted("a", "0", 1) + "Bank Accounts: \na = a   0\n"},
      {"A a -0 O", inserted("a", "-0", 1) + "Bank Accounts: \na = a   -0\n"},
      {"A a . O", kNotExecutedA},
      {"A a + O", kNotExecutedA},
      {"A a 1e O", kNotExecutedA},
      {"A a 1e+ O", kNotExecutedA},
      {"A a 0x10 O", inserted("a", "0", 1) + "Bank Accounts: \na = a   0\n"},
      {"A a 4.9e-324 O",
       inserted("a", "4.94066e-324", 1) + "Bank Accounts: \na = a   4.94066e-324\n"},
      {"A a 1.7976931348623157e308 O",
       inserted("a", "1.79769e+308", 1) + "Bank Accounts: \na = a   1.79769e+308\n"},
      {"A a inf O", kNotExecutedA},
      {"A a nan O", kNotExecutedA},
      {"A a 1e308 D 1e308 a O",
       inserted("a", "1e+308", 1) +
           "a deposit of 1e+308 successful\nBank Accounts: \na = a   inf\n"},
      {"A a -1e308 W 1e308 a O",
       inserted("a", "-1e+308", 1) +
           "a withdrawal of 1e+308 successful\nBank Accounts: \na = a   -inf\n"},
  };
  for (const auto& c : cases) expectCommandFile(c.file, c.output, c.file);
}

// Random bytes, and random commands with random operands: the expected
// output comes from the independent model.
TEST_F(HostileFilesTest, RandomBytesMatchTheModel) {
  std::mt19937 random(20261222);
  std::string bytes(std::size_t{64} * 1024, '\0');
  std::generate(bytes.begin(), bytes.end(), [&random] { return static_cast<char>(random()); });
  expectCommandFile(bytes, modelCommandOutput(bytes), "uniform random bytes");

  // Random bytes in the shape of commands, so that the run goes deep: any
  // byte in names and between commands, numbers of any form, whitespace of
  // every kind.
  const auto anyByte = [&random] { return static_cast<char>(random()); };
  const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto token = [&](std::size_t length) {
    std::string text;
    while (text.size() < length) {
      const char c = anyByte();
      if (!isSpace(c)) text += c;
    }
    return text;
  };
  const auto number = [&random] {
    std::string text = random() % 4 == 0 ? "-" : "";
    text += std::to_string(random() % 100000);
    if (random() % 2 == 0) text += "." + std::to_string(random() % 1000);
    if (random() % 5 == 0) text += "e" + std::to_string(static_cast<int>(random() % 40) - 20);
    return text;
  };
  const char* const spaces[] = {" ", "\n", "\r\n", "\t", "\v", "\f", "  \n "};
  const auto space = [&] { return std::string(spaces[random() % 7]); };
  std::string shaped;
  std::vector<std::string> names;
  for (int i = 0; i < 20000; ++i) {
    if (names.empty() || random() % 3 == 0) names.push_back(token(1 + random() % 12));
    const std::string& name = names[random() % names.size()];
    const char letter = random() % 500 == 0 ? 'O' : "ADWRA"[random() % 5];  // few long listings
    shaped += letter;
    if (letter == 'A') shaped += space() + name + space() + number();
    if (letter == 'D' || letter == 'W') shaped += space() + number() + space() + name;
    if (letter == 'R') shaped += space() + name;
    shaped += space();
    // A byte that is no letter and no whitespace is skipped by itself.
    const char skipped = anyByte();
    if (std::string("ADWRO").find(skipped) == std::string::npos && !isSpace(skipped)) {
      shaped += skipped;
    }
    shaped += space();
  }
  shaped += "W 1x";
  const std::string expected = modelCommandOutput(shaped);
  EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 20000);
  expectCommandFile(shaped, expected, "random bytes in the shape of commands");
}

TEST_F(HostileFilesTest, RandomCommandsMatchTheModel) {
  std::mt19937 random(20261223);
  // Well-formed commands in random layout, over few names so that most
  // commands hit, with a bad operand only at the very end.
  const char* const names[] = {"Adro", "adro", "Adros", "\x80\xff", "T", "Tolven"};
  const char* const numbers[] = {"1", "-2.5", "0.1", "1e300", "-0", "7e-5", "+3", "1234567"};
  const char* const spaces[] = {" ", "\n", "\r\n", "\t", "  \v", "\f"};
  std::string commands;
  for (int i = 0; i < 20000; ++i) {
    const char letter = "ADWROxA"[random() % 7];
    commands += letter;
    const std::string name = names[random() % 6];
    const std::string number = numbers[random() % 8];
    const std::string space = spaces[random() % 6];
    if (letter == 'A') commands += space + name + space + number;
    if (letter == 'D' || letter == 'W') commands += space + number + space + name;
    if (letter == 'R') commands += space + name;
    commands += spaces[random() % 6];
  }
  commands += "D 12x Adro A Late 1";
  const std::string output = modelCommandOutput(commands);
  EXPECT_GT(std::count(output.begin(), output.end(), '\n'), 20000);
  expectCommandFile(commands, output, "random commands");
}

// A map large enough that D and W commands are held and their accounts
// found together: runs of them broken by every other kind of command, by
// lookups of absent names and names beyond either end, and by a bad
// operand at the very end, against the model.
TEST_F(HostileFilesTest, LargeMapCommandsMatchTheModel) {
  std::mt19937 random(20261224);
  const auto name = [](unsigned i) { return "acct" + std::to_string(i * 7919U % 40000U); };
  std::string commands;
  for (unsigned i = 0; i < 20000; ++i) commands += "A " + name(i) + " " + std::to_string(i) + "\n";
  commands += "O\n";
  for (int i = 0; i < 30000; ++i) {
    const auto pick = random() % 100;
    const std::string target = pick < 3   ? "aaa"
                               : pick < 6 ? "zzz"
                                          : name(static_cast<unsigned>(random() % 24000));
    if (pick < 80) {
      commands += (random() % 2 == 0 ? "D " : "W ") + std::to_string(random() % 1000) + ".5 " +
                  target + (random() % 5 == 0 ? "\r\n" : "\n");
    } else if (pick < 88) {
      commands += "A " + target + " 1\n";
    } else if (pick < 96) {
      commands += "R " + target + "\n";
    } else if (i % 10000 == 0) {
      commands += "O\n";
    } else {
      commands += "x\n";
    }
  }
  commands += "D 1 acct0\nW 2 acct7919\nD oops acct0\nD 3 acct0\n";
  const std::string output = modelCommandOutput(commands);
  EXPECT_GT(std::count(output.begin(), output.end(), '\n'), 65000);
  expectCommandFile(commands, output, "commands on a large map");
}

// Sorted names build a chain as deep as the map; the program must list and
// release it on a 256 KiB stack.
TEST_F(HostileFilesTest, SortedFileOnASmallStack) {
  std::string commands;
  std::string output;
  std::string listing = "Bank Accounts: \n";
  for (int i = 0; i < 40000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "k%06d", i);
    commands += std::string("A ") + name + " " + std::to_string(i) + "\n";
    output += inserted(name, std::to_string(i), i + 1);
    listing += std::string(name) + " = " + name + "   " + std::to_string(i) + "\n";
  }
  expectCommandFile(commands + "O\n", output + listing, "40,000 sorted names", "ulimit -s 256");
}

}  // namespace

}  // namespace bank
