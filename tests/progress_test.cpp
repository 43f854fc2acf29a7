// The progress line of a long run, end to end, with standard error on a
// pseudo-terminal: shown when standard output goes to a file and the
// command file is a regular file, erased before the demonstration (so the
// screen is clear while the program waits for its final character), and
// never shown when standard output is the terminal too or the command file
// is a pipe. Standard output is the same in every case. And the line
// itself, drawn by a Progress in this process: its pace, its share, and
// what it leaves on the screen.

#include "app/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "io/file_input.h"
#include "support/command_model.h"
#include "tests/program_run.h"

namespace {

using ProgressTest = ProgramTest;

// The program with standard error on a pseudo-terminal, standard input a
// pipe that the test holds open, and standard output a file or the same
// terminal.
class TerminalRun {
 public:
  TerminalRun(const std::string& commandFile, const fs::path& out, bool outputToTerminal) {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0 || pipe(input_) != 0) {
      return;
    }
    const std::string side = ptsname(terminal_);
    child_ = fork();
    if (child_ == 0) {
      const int screen = open(side.c_str(), O_RDWR);
      const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(input_[0], 0);
      dup2(outputToTerminal ? screen : file, 1);
      dup2(screen, 2);
      for (const int descriptor : {screen, file, terminal_, input_[0], input_[1]})
        close(descriptor);
      execl(BANK_PROGRAM, BANK_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input_[0]);
    const std::string typed = commandFile + "\n";
    started_ = write(input_[1], typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;
  ~TerminalRun() { finish(); }

  bool started() const { return child_ > 0 && started_; }

  // What reached the terminal until the program's work was done (done()
  // tells, from the text so far) and the terminal then stayed quiet for a
  // moment; or, should it never be done, until the terminal stayed quiet
  // for ten seconds. However slow the run (under the sanitizers, on a
  // loaded machine), a pause in its drawing does not end the screen early.
  template <typename Done>
  std::string screenUntil(Done done) const {
    std::string text;
    for (int quietPolls = 0;;) {  // of a tenth of a second each
      pollfd ready{terminal_, POLLIN, 0};
      if (poll(&ready, 1, 100) != 1) {
        ++quietPolls;
        if ((quietPolls >= 3 && done(text)) || quietPolls >= 100) return text;
        continue;
      }
      quietPolls = 0;
      char piece[4096];
      const ssize_t got = read(terminal_, piece, sizeof piece);
      if (got <= 0) return text;
      text.append(piece, static_cast<std::size_t>(got));
    }
  }
  // Whether the program is still running (waiting for its character).
  bool running() const { return child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0; }

  // Ends the run: standard input ends; returns the exit status.
  int finish() {
    if (child_ <= 0) return -1;
    close(input_[1]);
    int status = 0;
    waitpid(child_, &status, 0);
    close(terminal_);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int terminal_ = -1;
  int input_[2] = {-1, -1};
  pid_t child_ = -1;
  bool started_ = false;
};

// What a terminal shows on its last line: the text after the last carriage
// return or line feed, as the lines drawn over each other leave it.
std::string lastLine(const std::string& screen) {
  const std::size_t at = screen.find_last_of("\r\n");
  return at == std::string::npos ? screen : screen.substr(at + 1);
}

TEST_F(ProgressTest, ALongRunShowsItsProgressOnATerminalAndErasesIt) {
  // Names in ascending order make a chain, which lookups walk deep into;
  // then many deposits to its first name, each a write of its own line: a
  // run of a second or so, well past the quarter second before the first
  // draw on a fast machine too, whose looks at the clock come often
  // enough under the sanitizers as well.
  constexpr int kNames = 20000;
  const auto name = [](int i) {
    const std::string digits = std::to_string(i);
    return "n" + std::string(5 - digits.size(), '0') + digits;
  };
  std::string commands;
  for (int i = 0; i < kNames; ++i) commands += "A " + name(i) + " 1\n";
  for (int i = 0; i < kNames; ++i) commands += "D 2 " + name(i * 7919 % kNames) + "\n";
  for (int i = 0; i < 15 * kNames; ++i) commands += "D 1 " + name(0) + "\n";
  const fs::path file = dir_ / "commands";
  writeFile(file, commands);
  const std::string want = "Enter filename: " + modelCommandOutput(commands) + demonstration();
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const struct {
    const char* label;
    std::string commandFile;
    bool outputToTerminal;
    bool shown;
  } cases[] = {
      {"output to a file", file.string(), false, true},
      {"output to the terminal", file.string(), true, false},
      {"a pipe as the command file", fifo.string(), false, false},
  };
  for (const auto& c : cases) {
    const fs::path out = dir_ / "out";
    TerminalRun run(c.commandFile, out, c.outputToTerminal);
    ASSERT_TRUE(run.started()) << c.label;
    std::thread writer;
    if (c.commandFile == fifo.string()) {
      writer = std::thread([&fifo, &commands] { std::ofstream(fifo) << commands; });
    }
    // Done once all of standard output is written: the program then
    // waits for its character.
    const std::string screen = run.screenUntil([&](const std::string& text) {
      if (c.outputToTerminal) return text.find("Map 3 content: ") != std::string::npos;
      std::error_code unknown;
      return fs::file_size(out, unknown) >= want.size();
    });
    if (writer.joinable()) writer.join();
    EXPECT_TRUE(run.running()) << c.label << ": the program waits for its character";
    const bool shown = screen.find("% of the command file read, ") != std::string::npos;
    EXPECT_EQ(shown, c.shown) << c.label << ": " << screen.substr(0, 200);
    if (!c.outputToTerminal) {
      EXPECT_EQ(lastLine(screen).find_first_not_of(' '), std::string::npos)
          << c.label << ": left on the screen: " << lastLine(screen);
      EXPECT_EQ(shown ? "" : screen, "") << c.label << ": nothing else on standard error";
    }
    EXPECT_EQ(run.finish(), 0) << c.label;
    if (!c.outputToTerminal) {
      EXPECT_TRUE(readFile(out) == want) << c.label << ": standard output differs";
    }
  }
}

// This process's standard error on a pseudo-terminal and its standard
// output on the null device, while the object lives, so that a Progress
// made meanwhile is on.
class TerminalStandardError {
 public:
  TerminalStandardError() {
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0) return;
    const int screen = open(ptsname(terminal_), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(screen, &raw);
    cfmakeraw(&raw);  // the bytes reach the test as written
    tcsetattr(screen, TCSANOW, &raw);
    const int null = open("/dev/null", O_WRONLY);
    savedError_ = dup(STDERR_FILENO);
    savedOutput_ = dup(STDOUT_FILENO);
    dup2(screen, STDERR_FILENO);
    dup2(null, STDOUT_FILENO);
    close(screen);
    close(null);
  }
  TerminalStandardError(const TerminalStandardError&) = delete;
  TerminalStandardError& operator=(const TerminalStandardError&) = delete;
  ~TerminalStandardError() {
    if (savedError_ >= 0) dup2(savedError_, STDERR_FILENO);
    if (savedOutput_ >= 0) dup2(savedOutput_, STDOUT_FILENO);
    for (const int descriptor : {savedError_, savedOutput_, terminal_}) {
      if (descriptor >= 0) close(descriptor);
    }
  }

  // What reached the terminal since the last call.
  std::string written() const {
    std::string text;
    for (pollfd ready{terminal_, POLLIN, 0}; poll(&ready, 1, 50) == 1;) {
      char piece[4096];
      const ssize_t got = read(terminal_, piece, sizeof piece);
      if (got <= 0) break;
      text.append(piece, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int terminal_ = -1;
  int savedError_ = -1;
  int savedOutput_ = -1;
};

// The last line of a terminal shown text, and where its cursor stands: a
// carriage return moves to the line's start, a line feed starts a new line,
// any other byte is drawn over what stands at the cursor.
struct ScreenLine {
  std::string text;
  std::size_t cursor = 0;
};

ScreenLine screenAfter(const std::string& written) {
  ScreenLine line;
  for (const char c : written) {
    if (c == '\r' || c == '\n') {
      if (c == '\n') line.text.clear();
      line.cursor = 0;
      continue;
    }
    if (line.cursor < line.text.size()) {
      line.text[line.cursor] = c;
    } else {
      line.text += c;
    }
    ++line.cursor;
  }
  return line;
}

std::string withoutTrailingSpaces(const std::string& text) {
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The progress line itself, in this process, with the commands done told
// to it directly: nothing in the first quarter second, one draw, no second
// draw within a quarter second of it, the share read out of the file's size
// at its opening (at most all of it, where the file has grown since), a
// shorter line drawn over a longer one that leaves nothing of it, and
// finish() leaving a blank line with the cursor at its start.
TEST_F(ProgressTest, TheLineIsDrawnAtItsPaceAndLeavesNothingBehind) {
  const fs::path file = dir_ / "commands";
  writeFile(file, std::string(2 * FileInput::kCapacity, ' '));
  FileInput input;
  ASSERT_TRUE(input.open(file.string()));
  ASSERT_TRUE(input.refill());  // a window's worth: half the file
  ASSERT_EQ(input.bytesRead(), FileInput::kCapacity);

  constexpr long kLook = Progress::kLookMask + 1;  // commands that make a tick look at the clock
  const auto quarterSecondAndMore = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  bool on = false;
  std::vector<std::string> writes;  // what reached the terminal at each step below
  {
    const TerminalStandardError terminal;
    Progress progress(input);
    on = progress.on();
    progress.tick(kLook);
    progress.tick(kLook - 1);  // no look at the clock
    writes.push_back(terminal.written());
    quarterSecondAndMore();
    progress.tick(kLook * 1000);
    writes.push_back(terminal.written());
    progress.tick(kLook * 1001);
    writes.push_back(terminal.written());
    // The file grows by half its size after it was opened: reading it all
    // reads more than the size the share is out of.
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(FileInput::kCapacity, ' ');
    for (input.take(input.end()); input.refill(); input.take(input.end())) {
    }
    quarterSecondAndMore();
    progress.tick(kLook);  // fewer commands, at a lower rate: a shorter line
    writes.push_back(terminal.written());
    progress.finish();
    writes.push_back(terminal.written());
  }
  ASSERT_TRUE(on) << "standard error is a terminal and standard output is not";
  ASSERT_EQ(writes.size(), 5U);
  EXPECT_EQ(input.bytesRead(), 3 * FileInput::kCapacity);
  EXPECT_EQ(writes[0], "") << "drawn within the first quarter second";
  const std::string first = screenAfter(writes[1]).text;
  EXPECT_TRUE(startsWith(first, "bank: 50% of the command file read, 4096000 commands done, ") &&
              endsWith(first, " a second"))
      << first;
  EXPECT_EQ(writes[2], "") << "drawn again within a quarter second";
  const std::string second = screenAfter(writes[1] + writes[3]).text;
  EXPECT_TRUE(startsWith(second, "bank: 100% of the command file read, 4096 commands done, ") &&
              endsWith(withoutTrailingSpaces(second), " a second"))
      << second;
  EXPECT_LT(withoutTrailingSpaces(second).size(), first.size()) << "not a shorter line";
  const ScreenLine last = screenAfter(writes[1] + writes[3] + writes[4]);
  EXPECT_EQ(last.text.find_first_not_of(' '), std::string::npos)
      << "left on the screen: " << last.text;
  EXPECT_EQ(last.cursor, 0U) << "the cursor is left after the erased line";
}

}  // namespace
