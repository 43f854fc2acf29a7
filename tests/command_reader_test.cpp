// CommandReader alone: the commands as read (letter, line, operands, and
// whether they could be read), through windows and pieces of every size;
// and nextInWindow(), which reads only the text already read, leaves a
// command that the window's end cuts unread, and never refills, so the
// names read before it stay valid.

#include "app/command_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command.h"
#include "io/file_input.h"
#include "support/chunked_source.h"

namespace bank {

namespace {

// A command as text, to compare: "<letter>@<line> <name> <number>", with
// "unreadable" for one whose operands could not be read.
std::string describe(const Command& command) {
  std::string text = std::string(1, command.letter) + "@" + std::to_string(command.line);
  if (!command.readable) return text + " unreadable";
  if (command.letter != 'O') text += " " + std::string(command.name);
  if (command.letter != 'O' && command.letter != 'R') text += " " + std::to_string(command.number);
  return text;
}

std::vector<std::string> readAll(const std::string& text, std::size_t chunk, std::size_t capacity) {
  ChunkedSource source(text, chunk);
  FileInput input(source.source(), capacity);
  CommandReader reader(input);
  std::vector<std::string> read;
  Command command;
  while (reader.next(command)) read.push_back(describe(command));
  return read;
}

TEST(CommandReaderTest, ReadsEachCommandWholeInAnyWindow) {
  const struct {
    const char* text;
    std::vector<std::string> commands;
  } cases[] = {
      {"", {}},
      {" \n\t\r\n", {}},
      {"A Adro 100\nD 25.5 Adro\nW 40 Tolven\nR Adro\nO\n",
       {"A@1 Adro 100.000000", "D@2 Adro 25.500000", "W@3 Tolven 40.000000", "R@4 Adro", "O@5"}},
      {"AAdro 1 OO", {"A@1 Adro 1.000000", "O@1", "O@1"}},
      {"a Adro 1", {"A@1 dro 1.000000"}},
      {"xyz\n\nR\n\nname", {"R@3 name"}},
      {"D\r\n1\r\nn\r\nO", {"D@1 n 1.000000", "O@4"}},
      {"A Adro 1\nD bad Adro\nO\n", {"A@1 Adro 1.000000", "D@2 unreadable"}},
      {"A Adro", {"A@1 unreadable"}},
      {"\n\nW 5", {"W@3 unreadable"}},
      {"R", {"R@1 unreadable"}},
  };
  for (const auto& c : cases) {
    for (const std::size_t chunk : {0U, 1U, 2U, 5U}) {
      for (const std::size_t capacity : {std::size_t{1}, std::size_t{4}, FileInput::kCapacity}) {
        EXPECT_EQ(readAll(c.text, chunk, capacity), c.commands)
            << c.text << ", chunk " << chunk << ", window " << capacity;
      }
    }
  }
}

TEST(CommandReaderTest, NextInWindowReadsOnlyTheTextReadAndNeverRefills) {
  const std::string text = "D 1 first\nW 2 second\nO\nR cut";
  ChunkedSource source(text);
  FileInput input(source.source());
  CommandReader reader(input);
  Command first;
  ASSERT_TRUE(reader.next(first));  // the one read brings the whole text
  const auto bytes = input.bytesRead();
  ASSERT_EQ(bytes, text.size());
  std::vector<std::string> run;
  Command command;
  while (reader.nextInWindow(command)) run.push_back(describe(command));
  EXPECT_EQ(run, (std::vector<std::string>{"W@2 second 2.000000", "O@3"}));
  // cppcheck-suppress knownConditionTrueFalse ; unless nextInWindow() refilled
  EXPECT_EQ(input.bytesRead(), bytes) << "no refill";
  EXPECT_EQ(first.name, "first") << "the first command's name is still in place";
  EXPECT_FALSE(input.ended());
  // The input may go on after "cut": the command is left to next().
  ASSERT_TRUE(reader.next(command));
  EXPECT_EQ(describe(command), "R@4 cut");
  EXPECT_FALSE(reader.next(command));
  EXPECT_FALSE(reader.nextInWindow(command));
}

}  // namespace

}  // namespace bank
