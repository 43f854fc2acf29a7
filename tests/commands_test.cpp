// The command loop (runCommands, execute) on command files handed to the
// reader in pieces of every size, through windows of several sizes: which
// characters start a command, the line that a command not executed names,
// a read that fails, names and numbers cut by the window's end, runs found
// together, and the loop at the size of huge slabs, huge pages given and
// refused, with every block given back (counted by a replaced operator
// new).

#include "app/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/ledger.h"
#include "io/line_writer.h"
#include "support/captured_commands.h"
#include "support/chunked_source.h"
#include "support/command_model.h"
#include "tests/huge_page_fixture.h"

namespace bank {

namespace {

std::string notExecuted(char command, long line) {
  return std::string("Command ") + command + " on line " + std::to_string(line) +
         " not executed: missing or invalid operand\n";
}

const char kAddedAdro[] = "Inserted Adro with balance of 1, the map has now 1 item(s)\n";

// The text handed out whole, a byte at a time, three and seven at a time,
// and through windows of one byte and of five, which must grow for every
// longer token.
const Reading kShapes[] = {{0}, {1}, {3}, {7}, {0, 1}, {0, 5}, {2, 3}};

std::string shapeName(const Reading& shape) {
  return "chunk " + std::to_string(shape.chunk) + ", window " + std::to_string(shape.capacity);
}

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
    for (const Reading& shape : kShapes) {
      EXPECT_EQ(runCaptured(c.file, shape), c.output) << c.label << ", " << shapeName(shape);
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
  for (const auto& c : cases) EXPECT_EQ(runCaptured(c.file), c.output) << c.file;
}

// Amounts that one exact multiplication cannot convert: a deposit and a
// withdrawal of the same value, written with 16 and with 17 digits, cancel.
TEST(CommandsTest, AmountsAreReadAsCorrectlyRoundedDoubles) {
  EXPECT_EQ(runCaptured("A a 0 D 949.9935341904599 a W 949.99353419045990 a O"),
            "Inserted a with balance of 0, the map has now 1 item(s)\n"
            "a deposit of 949.994 successful\na withdrawal of 949.994 successful\n"
            "Bank Accounts: \na = a   0\n");
}

// A read that fails, as a file's does on an I/O error, ends the command
// phase: the commands read whole before it have run, the one it cuts short
// is not executed (so a name cut short is never taken for another
// account's), and the input keeps the read's own errno.
TEST(CommandsTest, ACommandCutShortByAFailingReadIsNotExecuted) {
  const std::string file = "A Adro 1\nA Adros 2\nR Adros\nO\n";
  const std::string added =
      kAddedAdro + std::string("Inserted Adros with balance of 2, the map has now 2 item(s)\n");
  const struct {
    const char* label;
    std::size_t failAt;
    int error;
    std::string output;
  } cases[] = {
      {"the first read", 0, EIO, ""},
      {"the first read, another errno", 0, EISDIR, ""},
      {"inside a name", file.find("dros\nO"), EIO, added + notExecuted('R', 3)},
      {"inside a name, another errno", file.find("dros\nO"), ENOMEM, added + notExecuted('R', 3)},
      {"inside a number", file.find(" 2\n") + 1, EACCES, kAddedAdro + notExecuted('A', 2)},
      {"between commands", file.find("O\n"), EINVAL,
       added + "Adros was removed, the map has now "
               "1 item(s)\n"},
  };
  for (const auto& c : cases) {
    for (const Reading& shape : kShapes) {
      ChunkedSource source(file, shape.chunk, c.failAt, c.error);
      FileInput input(source.source(), shape.capacity);
      EXPECT_EQ(runCaptured(input, shape), c.output) << c.label << ", " << shapeName(shape);
      EXPECT_EQ(input.error(), c.error) << c.label;
      EXPECT_TRUE(input.ended()) << c.label;
    }
  }
}

// The same in a map past the size from which runs are found together (a
// small one here): a command that a failing read cuts short starts no
// run, and its text, still in the window, is never read again as a
// command of its own once the input has ended (which would execute a D on
// the name cut short). The cut falls in the first command read after a
// refill, and in a command that a run would take from the window.
TEST(CommandsTest, ACommandCutShortByAFailingReadStartsNoRun) {
  const std::string file = "A Adro 1\nA Adros 2\nD 1 Adro\nD 2 Adros\nO\n";
  const std::string want = kAddedAdro +
                           std::string(
                               "Inserted Adros with balance of 2, the map has now 2 item(s)\n"
                               "Adro deposit of 1 successful\n") +
                           notExecuted('D', 4);
  for (const std::int32_t findTogetherFrom : {1, 2}) {
    for (const Reading& shape : kShapes) {
      ChunkedSource source(file, shape.chunk, file.find("dros\nO"), EIO);
      FileInput input(source.source(), shape.capacity);
      Reading reading = shape;
      reading.findTogetherFrom = findTogetherFrom;
      EXPECT_EQ(runCaptured(input, reading), want)
          << shapeName(shape) << ", runs from " << findTogetherFrom;
      EXPECT_EQ(input.error(), EIO);
    }
  }
}

// The account's text form has one definition: the listing that the loop
// writes (writeListing, through a LineWriter) is Map::print's text on a
// stream with its default settings, line for line, for names and balances
// of every kind, in a map and in a ledger.
TEST(CommandsTest, TheListingIsTheMapsOwnPrint) {
  const struct {
    const char* name;
    double balance;
  } entries[] = {{"Adro", 125.5}, {"Tolven", -400}, {"", 0.0},    {"\xff\x01", 1e-7},
                 {"n", 1234567},  {"m", -0.0},      {"k", 1e300}, {"z", 2.5e-300}};
  Ledger ledger;
  for (const auto& entry : entries) {
    ASSERT_TRUE(ledger.add(entry.name, entry.balance));  // cppcheck-suppress useStlAlgorithm
  }
  std::ostringstream printed;
  ledger.print(printed);
  std::string listed;
  LineWriter out(listed);
  writeListing(ledger, out);
  EXPECT_EQ(listed, printed.str());
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 8);
}

// A command whose text the window's end cuts, where it grows or moves, is
// read whole: names about the length of the reader's old copy and of the
// window, each in an A whose balance lies past the cut and in a D and an
// R after it; numbers with a sign that leave the exact conversion; and an
// A whose balance does not convert, which ends the phase.
TEST(CommandsTest, TokensCutByTheWindowAreReadWhole) {
  constexpr std::size_t kWindow = 64;
  std::vector<std::string> files;
  for (const std::size_t length :
       {std::size_t{255}, std::size_t{256}, std::size_t{257}, kWindow - 1, kWindow, kWindow + 1}) {
    const std::string name(length, 'n');
    files.emplace_back("A " + name + " 3\nD -1.5e-2 " + name + "\nR " + name + "\nO");
  }
  files.emplace_back("A a 0 D -123456789012345678901234.5 a W +1e-300 a W -7e+400 a O");
  files.emplace_back("A a 0 D +9007199254740993e-22 a W -0.000000000000001e300 a O");
  files.emplace_back("A Adro 12.5\nA Bea abc O\nD 1 Adro");
  files.emplace_back("A Adro 12.5\nA Bea 1e999\nO");
  for (const std::string& file : files) {
    const std::string want = modelCommandOutput(file);
    for (std::size_t chunk = 1; chunk <= 70; ++chunk) {
      EXPECT_EQ(runCaptured(file, {chunk, kWindow}), want)
          << file.substr(0, 20) << ", chunk " << chunk;
    }
    EXPECT_EQ(runCaptured(file, {0, 1}), want) << file.substr(0, 20) << ", a window of one";
  }
}

// In a map large enough that runs of D and W commands are read ahead and
// their accounts found together: runs cut by every other kind of command,
// by commands whose operands cannot be read, and by the end of the file;
// runs longer than one batch; commands of one run on the same account; and
// D and W commands on names that the next command adds or removes; the
// line feeds between the operands of commands in a run, counted for the
// line that a command not executed names after them. Each
// file is read in pieces of every size, so that runs also meet the end of
// the text read so far everywhere; once past the program's own size for
// runs, and many more times past a small one.
TEST(CommandsTest, RunsInALargeMapAnswerAsCommandsOneByOne) {
  constexpr int kAccounts = 800;
  // Added in a random order: the map is walked from its root, where runs
  // are found together (an indexed map finds names one by one).
  std::mt19937 random(17);
  const auto shuffled = [&random](int count) {
    std::vector<int> numbers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) numbers[static_cast<std::size_t>(i)] = i;
    std::shuffle(numbers.begin(), numbers.end(), random);
    return numbers;
  };
  std::string accounts;
  for (const int i : shuffled(kAccounts)) accounts += "A n" + std::to_string(i) + " 1\n";
  std::string longRun;
  const char* const kinds[] = {"W 0.5 ", "D 2 ", "R ", "D 1 ", "A ", "W 3 "};
  for (std::size_t i = 0; i < 2 * Ledger::kMaxFindTogether + 5; ++i) {
    const std::string name = "n" + std::to_string(i % 5 * 37);  // names again in one run
    longRun += kinds[i % 6] + name + (i % 6 == 4 ? " 2\n" : "\n");
  }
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
      {"a name removed, added again and removed again",
       "R n9\nA n9 7\nD 1 n9\nR n9\nW 1 n9\nA n9 3\nW 2 n9\nA n9 1\nO\nD 1 n9\n"},
      {"a name added beyond either end", "A zzz 1\nD 1 zzz\nA \x01 2\nW 1 \x01\nR zzz\nD 1 zzz\n"},
      {"operands on lines of their own, then a line named",
       "D\n1\nn1\nW\r\n2\r\n\nn2\nR\nn3\nA\nn4\n5\nD 1\nn5\nA n9 bad\n"},
  };
  std::string large;
  for (const int i : shuffled(Ledger::kFindTogetherFrom))
    large += "A m" + std::to_string(i) + " 1\n";
  for (const auto& c : cases) {
    const std::string file = accounts + c.commands;
    const std::string want = modelCommandOutput(file);
    for (std::size_t chunk = 1; chunk <= 40; ++chunk) {
      for (const std::int32_t findTogetherFrom : {1, 8, kAccounts}) {
        const std::string got = runCaptured(file, {chunk, 16, findTogetherFrom});
        EXPECT_TRUE(got == want) << c.label << ", chunk " << chunk << ", runs from "
                                 << findTogetherFrom << ": "
                                 << got.substr(got.size() > 300 ? got.size() - 300 : 0);
      }
    }
    const std::string largeFile = large + file;
    EXPECT_TRUE(runCaptured(largeFile) == modelCommandOutput(largeFile)) << c.label;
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

// The whole command loop on a ledger whose map and accounts pass the size
// of huge slabs, huge pages given and refused: the output is the model's
// (support/command_model.h) both times, and every block is given back.
TEST_F(HugePageTest, TheCommandsRunAsBeforeWhetherOrNotHugePagesAreGiven) {
  std::mt19937 random(9);
  std::string commands;
  const auto name = [&random] { return "n" + std::to_string(random() % 300000); };
  for (int i = 0; i < 400000; ++i) {
    switch (random() % 10) {
      case 0: commands += "R " + name() + "\n"; break;
      case 1:
      case 2: commands += "D 1.5 " + name() + "\n"; break;
      case 3: commands += "W 2 " + name() + "\n"; break;
      default: commands += "A " + name() + " " + std::to_string(i % 1000) + "\n"; break;
    }
  }
  commands += "O\n";
  const std::string expected = modelCommandOutput(commands);
  for (const bool given : {true, false}) {
    accept = given;
    requests.clear();
    const long before = liveBlocks;
    EXPECT_EQ(runCaptured(commands), expected) << (given ? "given" : "refused");
    EXPECT_EQ(liveBlocks, before) << (given ? "huge pages given" : "huge pages refused");
    // Two stores, the nodes' and the accounts': refused, each asks once.
    if (given) {
      EXPECT_GE(requests.size(), 2U);
    } else {
      EXPECT_EQ(requests.size(), 2U);
    }
  }
}

}  // namespace

}  // namespace bank
