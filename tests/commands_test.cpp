// The command loop on command files read through buffers of every shape:
// which characters start a command, the line that a command not executed
// names, and a read that fails inside a command.

#include "app/commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/captured_commands.h"
#include "tests/chunked_buffer.h"

namespace {

std::string notExecuted(char command, long line) {
  return std::string("Command ") + command + " on line " + std::to_string(line) +
         " not executed: missing or invalid operand\n";
}

const char kAddedAdro[] = "Inserted Adro with balance of 1, the map has now 1 item(s)\n";

// Buffers that hand the text out whole, a character at a time, three at a
// time, and with no get area at all.
constexpr std::size_t kChunks[] = {1 << 20, 1, 3, 0};

TEST(CommandsTest, ACommandNotExecutedNamesTheLineOfItsLetter) {
  const struct {
    const char* label;
    std::string file;
    std::string output;
  } cases[] = {
      {"the file ends inside the command", "A Adro 1\nA Bea", kAddedAdro + notExecuted('A', 2)},
      {"CR LF line ends", "A Adro 1\r\n\r\nD\r\n5\r\n", kAddedAdro + notExecuted('D', 3)},
      {"operands on the lines after the letter", "\n\nA\nAdro\n\nx\n", notExecuted('A', 3)},
      {"a lone CR ends no line", "A Adro 1\rW 1\r", kAddedAdro + notExecuted('W', 1)},
      {"no line end after the last command", "A Adro 1\n\n\nR", kAddedAdro + notExecuted('R', 4)},
      {"skipped characters between lines", "x\ny\n\nxA Adro 1\n-W",
       kAddedAdro + notExecuted('W', 5)},
      {"a bad number", "A Adro 1\n\tD +-1 Adro", kAddedAdro + notExecuted('D', 2)},
      {"a long run of line ends", std::string(100000, '\n') + "O\nR",
       "Bank Accounts: \n" + notExecuted('R', 100002)},
  };
  for (const auto& c : cases) {
    for (const std::size_t chunk : kChunks) {
      ChunkedBuffer buffer(c.file, chunk);
      std::istream input(&buffer);
      EXPECT_EQ(runCaptured(input), c.output) << c.label << ", chunk " << chunk;
    }
  }
}

// A character that is no command letter is skipped by itself, even right
// before a letter or between a letter and its operands' whitespace.
TEST(CommandsTest, OnlyTheFiveLettersStartACommand) {
  const struct {
    std::string file;
    std::string output;
  } cases[] = {
      {"xA Adro 1", kAddedAdro},
      {"aAAdro 1", kAddedAdro},
      {"a Adro 1", "Inserted dro with balance of 1, the map has now 1 item(s)\n"},
      {"1A Adro 1\n#O", kAddedAdro + std::string("Bank Accounts: \nAdro = Adro   1\n")},
      {std::string("\x80\xff\0OO", 5), "Bank Accounts: \nBank Accounts: \n"},
  };
  for (const auto& c : cases) {
    std::istringstream input(c.file);
    EXPECT_EQ(runCaptured(input), c.output) << c.file;
  }
}

// Amounts that one exact multiplication cannot convert: a deposit and a
// withdrawal of the same value, written with 16 and with 17 digits, cancel.
TEST(CommandsTest, AmountsAreReadAsCorrectlyRoundedDoubles) {
  std::istringstream input("A a 0 D 949.9935341904599 a W 949.99353419045990 a O");
  EXPECT_EQ(runCaptured(input),
            "Inserted a with balance of 0, the map has now 1 item(s)\n"
            "a deposit of 949.994 successful\na withdrawal of 949.994 successful\n"
            "Bank Accounts: \na = a   0\n");
}

// A read that fails, as a file's does on an I/O error, ends the command
// phase; the command it cuts short is not executed, so a name cut short is
// never taken for another account's.
TEST(CommandsTest, ACommandCutShortByAFailingReadIsNotExecuted) {
  const std::string file = "A Adro 1\nA Adros 2\nR Adros\nO\n";
  const std::size_t cut = file.find("dros\nO");  // inside the removed name
  const std::string added =
      kAddedAdro + std::string("Inserted Adros with balance of 2, the map has now 2 item(s)\n");
  for (const std::size_t chunk : kChunks) {
    ChunkedBuffer buffer(file, chunk, cut);
    std::istream input(&buffer);
    EXPECT_EQ(runCaptured(input), added + notExecuted('R', 3)) << "chunk " << chunk;
    EXPECT_TRUE(input.bad());
  }
}

}  // namespace
