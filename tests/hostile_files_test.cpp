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

#include "fuzz/command_model.h"
#include "tests/program_run.h"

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
