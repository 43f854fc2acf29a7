// The command loop on command files read through buffers of every shape:
// which characters start a command, the line that a command not executed
// names, and a read that fails inside a command.

#include "app/commands.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/command_reader.h"
#include "fuzz/command_model.h"
#include "tests/captured_commands.h"
#include "tests/chunked_buffer.h"

namespace {

std::string notExecuted(char command, long line) {
  return std::string("Command ") + command + " on line " + std::to_string(line) +
         " not executed: missing or invalid operand\n";
}

const char kAddedAdro[] = "Inserted Adro with balance of 1, the map has now 1 item(s)\n";

// Buffers that hand the text out whole, a character at a time, three and
// seven at a time, and with no get area at all.
constexpr std::size_t kChunks[] = {1 << 20, 1, 3, 7, 0};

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

// An A command's name stays whole while its balance is read on past the
// text read so far, which the next piece of the file replaces.
TEST(CommandsTest, ANameOutlivesTheTextItWasReadFrom) {
  const std::string name(300, 'n');  // longer than the copy kept in place
  for (const std::string& file :
       {std::string("A Adro 12.5\nA Bea 7\nO"), "A " + name + " 3\nR " + name}) {
    for (const std::size_t chunk :
         {std::size_t{5}, std::size_t{7}, std::size_t{8}, name.size() + 2, name.size() + 3}) {
      ChunkedBuffer buffer(file, chunk);
      std::istream input(&buffer);
      EXPECT_EQ(runCaptured(input), modelCommandOutput(file))
          << file.substr(0, 20) << ", chunk " << chunk;
    }
  }
}

// In a map large enough that runs of D and W commands are read ahead and
// their accounts found together: runs cut by every other kind of command,
// by commands whose operands cannot be read, and by the end of the file;
// runs longer than one batch; commands of one run on the same account; and
// D and W commands on names that the next command adds or removes. Each
// file is read through buffers of every shape, so that runs also meet the
// end of the text read so far everywhere.
TEST(CommandsTest, RunsInALargeMapAnswerAsCommandsOneByOne) {
  constexpr int kAccounts = CommandReader::kFindTogetherFrom + 16;
  std::string accounts;
  for (int i = 0; i < kAccounts; ++i) accounts += "A n" + std::to_string(i) + " 1\n";
  std::string longRun;
  for (int i = 0; i < 21; ++i)
    longRun += (i % 3 == 0 ? "W 0.5 n" : "D 2 n") + std::to_string(i * 37) + "\n";
  const struct {
    const char* label;
    std::string commands;
  } cases[] = {
      {"cut by R, O, A, a skipped byte",
       "D 1 n1\nW 2 n2\nR n3\nD 3 n3\nW 4 n4\nO\nD 5 n5\nA zz 1\nD 6 zz\nx\nW 7 n6\nD 8 n7\n"},
      {"an A whose balance is no number", "D 1 n1\nW 2 n2\nA n9 bad\nD 3 n3\n"},
      {"a D whose amount is no number", "D 1 n1\nD bad n2\nW 3 n3\n"},
      {"a W whose amount is too large", "W 1 n1 W 1e999 n2 D 3 n3\n"},
      {"a W whose name is missing", "D 1 n1\nW 2 n2\nW 3"},
      {"a run at the end, with a line end", "O\nD 1 n1\nW 2 nobody\nD 3 n3\n"},
      {"a run at the end, without one", "O\nD 1 n1\nW 2 nobody\nD 3 n3"},
      {"runs longer than one batch", longRun + "O\n" + longRun},
      {"one account, many times", "D 1 n1\nD 2 n1\nW 0.5 n1\nD 4 n1\nW 1 n1\nR n1\nO"},
      {"names that the next command adds", "D 1 new\nW 1 new\nA new 5\nD 2 new\nW 3 new\n"},
      {"names that the next command removes", "D 1 n8\nW 2 n8\nR n8\nW 1 n8\nD 1 n8\n"},
  };
  for (const auto& c : cases) {
    const std::string file = accounts + c.commands;
    const std::string want = modelCommandOutput(file);
    for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{7},
                                    std::size_t{64}, std::size_t{4096}, std::size_t{0}}) {
      ChunkedBuffer buffer(file, chunk);
      std::istream input(&buffer);
      const std::string got = runCaptured(input);
      EXPECT_TRUE(got == want) << c.label << ", chunk " << chunk << ": "
                               << got.substr(got.size() > 300 ? got.size() - 300 : 0);
    }
  }
  // What the model says there, spelt out.
  const std::string added =
      modelCommandOutput(accounts + cases[9].commands).substr(modelCommandOutput(accounts).size());
  EXPECT_EQ(added,
            "new deposit failed. The account does not exist\n"
            "new withdrawal failed. The account does not exist\n"
            "Inserted new with balance of 5, the map has now " +
                std::to_string(kAccounts + 1) +
                " item(s)\nnew deposit of 2 successful\nnew withdrawal of 3 successful\n");
}

}  // namespace
