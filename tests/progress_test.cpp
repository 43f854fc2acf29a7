// The progress line of a long run, end to end, with standard error on a
// pseudo-terminal: shown when standard output goes to a file and the
// command file is a regular file, never wider than the terminal, erased
// once before the demonstration (so the screen is clear while the program
// waits for its final character) and nothing written after, and never
// shown when standard output is the terminal too or the command file is a
// pipe. Standard output is the same in every case, and the count of
// commands done keeps up with the share read, also in a ledger large enough
// that names are found together; memory that runs out is told once the line
// is erased. And the line itself,
// drawn by a Progress in this process: its pace, measured by waits of the
// test's own, its share, how it is shortened to fit the terminal's width,
// and what it leaves on the screen.

#include "app/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "io/file_input.h"
#include "memory/slot_marks.h"
#include "support/command_model.h"
#include "tests/program_run.h"

namespace bank {

namespace {

using ProgressTest = ProgramTest;

// Sets the width that the terminal tells, 0 for none.
bool tellWidth(int terminal, unsigned short columns) {
  winsize size{};
  size.ws_row = columns == 0 ? 0 : 24;
  size.ws_col = columns;
  return ioctl(terminal, TIOCSWINSZ, &size) == 0;
}

// The program with standard error on a pseudo-terminal of the given width
// (0: it tells none), standard input a pipe that the test holds open, and
// standard output a file or the same terminal. Each read of the command
// file first waits pauseMilliseconds, so that the run lasts as long as the
// test needs on any machine.
class TerminalRun {
 public:
  // addressSpace: the most bytes of address space that the program may
  // hold, 0 for no limit.
  TerminalRun(const std::string& commandFile, const fs::path& out, bool outputToTerminal,
              unsigned short columns, int pauseMilliseconds, std::size_t addressSpace = 0) {
    const std::string settings[] = {"LD_PRELOAD=" + std::string(READ_FAULT_PRELOAD),
                                    "BANK_READ_FILE=" + commandFile,
                                    "BANK_READ_PAUSE_MS=" + std::to_string(pauseMilliseconds)};
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || grantpt(terminal_) != 0 || unlockpt(terminal_) != 0 ||
        !tellWidth(terminal_, columns) || pipe(input_) != 0) {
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
      for (const std::string& entry : settings) putenv(const_cast<char*>(entry.c_str()));
      const rlimit limit{addressSpace, addressSpace};
      if (addressSpace != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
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

  // Ends the run: standard input ends; returns the exit status. What
  // reached the terminal after screenUntil() is kept for rest().
  int finish() {
    if (child_ <= 0) return -1;
    close(input_[1]);
    int status = 0;
    waitpid(child_, &status, 0);
    for (pollfd ready{terminal_, POLLIN, 0}; poll(&ready, 1, 100) == 1;) {
      char piece[4096];
      const ssize_t got = read(terminal_, piece, sizeof piece);
      if (got <= 0) break;  // every copy of the terminal's side is closed
      rest_.append(piece, static_cast<std::size_t>(got));
    }
    close(terminal_);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& rest() const { return rest_; }

 private:
  int terminal_ = -1;
  int input_[2] = {-1, -1};
  pid_t child_ = -1;
  bool started_ = false;
  std::string rest_;
};

// The pieces of text between carriage returns.
std::vector<std::string> betweenReturns(const std::string& text) {
  std::vector<std::string> pieces;
  std::istringstream in(text);
  for (std::string piece; std::getline(in, piece, '\r');) pieces.push_back(piece);
  if (!text.empty() && text.back() == '\r') pieces.emplace_back();
  return pieces;
}

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Where the standard error of a run is a progress line's drawing and
// nothing else, what is wrong with it; empty when nothing is. Each draw
// returns the cursor to the line's start and writes the line, padded with
// spaces over a longer one drawn before; the erase writes spaces and
// returns the cursor again, once, at the very end. No piece of it is
// longer than room, so none wraps.
std::string progressFaults(const std::string& written, std::size_t room) {
  const std::vector<std::string> pieces = betweenReturns(written);
  if (pieces.size() < 4 || !pieces.front().empty() || !pieces.back().empty()) {
    return "not draws and an erase";
  }
  for (std::size_t i = 1; i + 2 < pieces.size(); ++i) {
    if (pieces[i].compare(0, 6, "bank: ") != 0) return "not a draw: '" + pieces[i] + "'";
  }
  if (!blank(pieces[pieces.size() - 2])) return "no erase at the end";
  const auto wide = std::find_if(pieces.begin(), pieces.end(),
                                 [room](const std::string& piece) { return piece.size() > room; });
  return wide != pieces.end() ? "wider than the terminal: '" + *wide + "'" : "";
}

TEST_F(ProgressTest, ALongRunShowsItsProgressOnATerminalAndErasesIt) {
  // Accounts, then many deposits, each a line of its own: some 1.7 MB, at
  // least seven reads of the command file (a pipe gives less at a time),
  // each after a pause of a twentieth of a second. So the run lasts well
  // past the quarter second before the first draw, however fast the
  // machine.
  constexpr int kPauseMilliseconds = 50;
  constexpr int kNames = 2000;
  const auto name = [](int i) {
    const std::string digits = std::to_string(i);
    return "n" + std::string(5 - digits.size(), '0') + digits;
  };
  std::string commands;
  for (int i = 0; i < kNames; ++i) commands += "A " + name(i) + " 1\n";
  for (int i = 0; i < 75 * kNames; ++i) commands += "D 2 " + name(i * 7919 % kNames) + "\n";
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
    unsigned short columns;  // 0: the terminal tells no width, 80 is taken
  } cases[] = {
      {"output to a file", file.string(), false, true, 0},
      {"output to a file, 40 columns", file.string(), false, true, 40},
      {"output to the terminal", file.string(), true, false, 0},
      {"a pipe as the command file", fifo.string(), false, false, 0},
  };
  for (const auto& c : cases) {
    const fs::path out = dir_ / "out";
    TerminalRun run(c.commandFile, out, c.outputToTerminal, c.columns, kPauseMilliseconds);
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
    const bool shown = screen.find("bank: ") != std::string::npos;
    EXPECT_EQ(shown, c.shown) << c.label << ": " << screen.substr(0, 200);
    EXPECT_EQ(run.finish(), 0) << c.label;
    if (!c.outputToTerminal) {
      // Up to its end, the program wrote its progress and nothing else.
      const std::string written = screen + run.rest();
      const std::size_t room = (c.columns == 0 ? 80 : c.columns) - 1;
      EXPECT_EQ(shown ? progressFaults(written, room) : written, "")
          << c.label << ": " << written.substr(0, 200) << " ... "
          << written.substr(written.size() > 200 ? written.size() - 200 : 0);
      EXPECT_TRUE(readFile(out) == want) << c.label << ": standard output differs";
    }
  }
}

// A run whose ledger grows past the size from which names are found
// together in runs (app/commands.h): every draw's count of commands done
// keeps up with the share of the file read (the commands not yet done are
// at most those of one window's text), and the count grows past 16,384,
// the size at which runs begin. Each read of the command file first waits
// a tenth of a second, so that draws come throughout the run on any
// machine.
TEST_F(ProgressTest, TheCountKeepsUpWithTheShareReadWhereNamesAreFoundTogether) {
  constexpr int kPauseMilliseconds = 100;
  constexpr int kNames = 20000;
  static_assert(kNames > Ledger::kFindTogetherFrom, "runs are found together");
  const auto name = [](int i) {
    const std::string digits = std::to_string(i);
    return "n" + std::string(5 - digits.size(), '0') + digits;
  };
  std::string commands;
  std::vector<std::size_t> ends;  // the end of each command's line in the file
  const auto add = [&commands, &ends](const std::string& line) {
    commands += line;
    ends.push_back(commands.size());
  };
  // Added in a random order, so that the map is walked and finds the names
  // of runs together once it is large.
  std::vector<int> order(kNames);
  for (int i = 0; i < kNames; ++i) order[static_cast<std::size_t>(i)] = i;
  std::mt19937 random(3);
  std::shuffle(order.begin(), order.end(), random);
  for (const int i : order) add("A " + name(i) + " 1\n");
  for (int i = 0; i < 10 * kNames; ++i) add("D 2 " + name(i * 7919 % kNames) + "\n");
  // The commands whose lines lie whole within the first bytes of the file.
  const auto within = [&ends](double bytes) {
    if (bytes <= 0) return 0L;
    return static_cast<long>(
        std::upper_bound(ends.begin(), ends.end(), static_cast<std::size_t>(bytes)) - ends.begin());
  };
  const fs::path file = dir_ / "commands";
  writeFile(file, commands);
  const std::string want = "Enter filename: " + modelCommandOutput(commands) + demonstration();
  const fs::path out = dir_ / "out";
  TerminalRun run(file.string(), out, false, 200, kPauseMilliseconds);
  ASSERT_TRUE(run.started());
  const std::string screen = run.screenUntil([&](const std::string&) {
    std::error_code unknown;
    return fs::file_size(out, unknown) >= want.size();
  });
  EXPECT_EQ(run.finish(), 0);
  EXPECT_TRUE(readFile(out) == want) << "standard output differs";
  const std::string written = screen + run.rest();
  ASSERT_EQ(progressFaults(written, 199), "") << written.substr(0, 300);
  const auto size = static_cast<double>(commands.size());
  const auto window = static_cast<double>(FileInput::kCapacity);
  long most = 0;
  int draws = 0;
  for (const std::string& piece : betweenReturns(written)) {
    int share = -1;
    long done = -1;
    if (std::sscanf(piece.c_str(), "bank: %d%% of the command file read, %ld commands done", &share,
                    &done) != 2) {
      continue;
    }
    ++draws;
    most = std::max(most, done);
    // The share is rounded to a whole percent of the bytes read.
    const long least = within((share - 0.5) / 100 * size - window) - 1;
    const long read = within((share + 0.5) / 100 * size);
    EXPECT_GE(done, least) << "behind the share read: " << piece;
    EXPECT_LE(done, read) << "ahead of the share read: " << piece;
  }
  EXPECT_GE(draws, 2) << written.substr(0, 300);
  EXPECT_GT(most, long{Ledger::kFindTogetherFrom} + 2 * (Progress::kLookMask + 1))
      << "the count stopped: " << written.substr(0, 300);
}

// Memory that runs out while the progress line is drawn: the line is
// erased first, so that the program's one line about it stands alone at
// the start of its line. The address space is limited to 16 MiB more than
// the program holds at its prompt, while it adds accounts a window at a
// time, a tenth of a second apart: it runs out past a second, after draws.
// (Not under AddressSanitizer, whose allocator does not call the program's
// handler.)
TEST_F(ProgressTest, MemoryThatRunsOutIsToldOnceTheLineIsErased) {
  if (slot_marks::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's allocator in this build";
  const std::size_t base = addressSpaceAtThePrompt();
  ASSERT_GT(base, 0U);
  std::string commands;
  for (int i = 0; i < 200000; ++i) {
    commands += "A account-with-a-longer-name-" + std::to_string(1000000 + i) + " 1\n";
  }
  const fs::path file = dir_ / "commands";
  writeFile(file, commands);
  const std::string told = "bank: out of memory at line ";
  TerminalRun run(file.string(), dir_ / "out", false, 200, 100, base + (std::size_t{16} << 20));
  ASSERT_TRUE(run.started());
  const std::string screen = run.screenUntil(
      [&told](const std::string& text) { return text.find(told) != std::string::npos; });
  EXPECT_EQ(run.finish(), 1);
  const std::string written = screen + run.rest();
  const std::size_t at = written.find(told);
  ASSERT_NE(at, std::string::npos) << written.substr(0, 300);
  EXPECT_EQ(progressFaults(written.substr(0, at), 199), "") << written.substr(0, at);
  const std::string line = written.substr(at);
  const std::string ending = " of command file '" + file.string() + "'\r\n";
  EXPECT_TRUE(line.size() > told.size() + ending.size() &&
              line.compare(line.size() - ending.size(), ending.size(), ending) == 0 &&
              line.find_first_not_of("0123456789", told.size()) == line.size() - ending.size())
      << line;
}

// This process's standard error on a pseudo-terminal and its standard
// output on the null device, while the object lives, so that a Progress
// made meanwhile is on. The terminal tells no width until told one.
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

  bool tellWidth(unsigned short columns) const { return bank::tellWidth(terminal_, columns); }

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

// A file of two windows' worth, opened for input, with one of them read: a
// progress line on it shows 50%.
void openHalfRead(const fs::path& file, FileInput& input) {
  writeFile(file, std::string(2 * FileInput::kCapacity, ' '));
  ASSERT_TRUE(input.open(file.string()));
  ASSERT_TRUE(input.refill());
  ASSERT_EQ(input.bytesRead(), FileInput::kCapacity);
}

constexpr long kLook = Progress::kLookMask + 1;  // commands that make a tick look at the clock

void quarterSecondAndMore() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// The progress line itself, in this process, with the commands done told
// to it directly: nothing at once, one draw after the first quarter
// second, the share read out of the file's size at its opening (at most
// all of it, where the file has grown since), a shorter line drawn over a
// longer one that leaves nothing of it, finish() leaving a blank line with
// the cursor at its start, and nothing written after that, when the
// Progress ends either.
TEST_F(ProgressTest, TheLineIsDrawnAtItsPaceAndLeavesNothingBehind) {
  const fs::path file = dir_ / "commands";
  FileInput input;
  openHalfRead(file, input);
  bool on = false;
  std::vector<std::string> writes;  // what reached the terminal at each step below
  {
    const TerminalStandardError terminal;
    {
      Progress progress(input);
      on = progress.on();
      progress.tick(kLook);
      progress.tick(kLook - 1);  // no look at the clock
      writes.push_back(terminal.written());
      quarterSecondAndMore();
      progress.tick(kLook * 1000);
      writes.push_back(terminal.written());
      // The file grows by half its size after it was opened: reading it
      // all reads more than the size the share is out of.
      std::ofstream(file, std::ios::binary | std::ios::app)
          << std::string(FileInput::kCapacity, ' ');
      for (input.take(input.end()); input.refill(); input.take(input.end())) {
      }
      quarterSecondAndMore();
      progress.tick(kLook);  // fewer commands, at a lower rate: a shorter line
      writes.push_back(terminal.written());
      progress.finish();
      writes.push_back(terminal.written());
      quarterSecondAndMore();
      progress.tick(kLook * 2);
    }
    writes.push_back(terminal.written());  // after the last tick and the end
  }
  ASSERT_TRUE(on) << "standard error is a terminal and standard output is not";
  ASSERT_EQ(writes.size(), 5U);
  EXPECT_EQ(input.bytesRead(), 3 * FileInput::kCapacity);
  EXPECT_EQ(writes[0], "") << "drawn at once";
  const std::string first = screenAfter(writes[1]).text;
  EXPECT_TRUE(startsWith(first, "bank: 50% of the command file read, 4096000 commands done, ") &&
              endsWith(first, " a second"))
      << first;
  const std::string second = screenAfter(writes[1] + writes[2]).text;
  EXPECT_TRUE(startsWith(second, "bank: 100% of the command file read, 4096 commands done, ") &&
              endsWith(withoutTrailingSpaces(second), " a second"))
      << second;
  EXPECT_LT(withoutTrailingSpaces(second).size(), first.size()) << "not a shorter line";
  const ScreenLine last = screenAfter(writes[1] + writes[2] + writes[3]);
  EXPECT_EQ(last.text.find_first_not_of(' '), std::string::npos)
      << "left on the screen: " << last.text;
  EXPECT_EQ(last.cursor, 0U) << "the cursor is left after the erased line";
  EXPECT_EQ(writes[4], "") << "written after the erase";
}

// No draw comes within a quarter second of the start, nor of the draw
// before, however often the clock is looked at: the test waits itself,
// most of a quarter second, between the looks. A wait that overshoots so
// far (a loaded machine) that a draw would be due is tried again.
TEST_F(ProgressTest, NoLineIsDrawnWithinAQuarterSecondOfTheStartOrOfTheLastDraw) {
  const fs::path file = dir_ / "commands";
  FileInput input;
  openHalfRead(file, input);
  using Clock = std::chrono::steady_clock;
  const auto mostOfAQuarter = std::chrono::milliseconds(150);
  const auto notYetDue = std::chrono::milliseconds(245);
  bool told = false;
  for (int attempt = 0; attempt < 5 && !told; ++attempt) {
    std::string early;  // what reached the terminal before a quarter second
    std::string drawn;  // after it
    std::string again;  // before a quarter second more
    Clock::duration sinceStart{};
    Clock::duration sinceDraw{};
    {
      const TerminalStandardError terminal;
      const Clock::time_point start = Clock::now();
      Progress progress(input);
      std::this_thread::sleep_for(mostOfAQuarter);
      progress.tick(kLook);
      sinceStart = Clock::now() - start;
      early = terminal.written();
      std::this_thread::sleep_until(start + std::chrono::milliseconds(300));
      const Clock::time_point beforeDraw = Clock::now();
      progress.tick(kLook * 2);
      drawn = terminal.written();
      std::this_thread::sleep_until(beforeDraw + mostOfAQuarter);
      progress.tick(kLook * 3);
      sinceDraw = Clock::now() - beforeDraw;
      again = terminal.written();
    }
    if (sinceStart >= notYetDue || sinceDraw >= notYetDue) continue;
    told = true;
    EXPECT_EQ(early, "") << "drawn before a quarter second";
    EXPECT_TRUE(startsWith(screenAfter(drawn).text, "bank: 50% of the command file read, 8192 "))
        << "not drawn after a quarter second: " << drawn;
    EXPECT_EQ(again, "") << "drawn again within a quarter second";
  }
  EXPECT_TRUE(told) << "every wait overshot a quarter second";
}

// The line on terminals of several widths, one after another, each draw a
// quarter second after the one before: at most the width less one (80
// columns taken where the terminal tells none), shortened whole parts at a
// time, the rate first, then the commands done, then the words about the
// file, and nothing where even the share does not fit; the spaces over a
// longer line drawn before, and the erase, stop at the width too.
TEST_F(ProgressTest, TheLineIsShortenedToFitTheTerminal) {
  const fs::path file = dir_ / "commands";
  FileInput input;
  openHalfRead(file, input);
  constexpr long kCommands = kLook * 2441407;  // 10000003072, so many a second too
  const std::string counts = "bank: 50% of the command file read, 10000003072 commands done";
  const struct {
    unsigned short columns;  // 0: none told
    std::string line;        // "..." for the whole line with its rate
  } widths[] = {
      {200, "..."},
      {40, "bank: 50% of the command file read"},
      {35, "bank: 50% of the command file read"},  // just fits
      {34, "bank: 50% read"},
      {0, counts},  // the whole line is longer than 79 columns
      {20, "bank: 50% read"},
      {15, "bank: 50% read"},  // just fits
      {14, ""},
      {12, ""},
  };
  std::vector<std::string> writes;  // at each width, then at finish()
  bool told = true;
  {
    // Standard output, where a failure is told, is the null device meanwhile.
    const TerminalStandardError terminal;
    Progress progress(input);
    for (const auto& width : widths) {
      told = terminal.tellWidth(width.columns) && told;
      quarterSecondAndMore();
      progress.tick(kCommands);
      writes.push_back(terminal.written());
    }
    progress.finish();
    writes.push_back(terminal.written());
    // A whole line drawn, and the terminal made narrower before the erase.
    Progress wide(input);
    told = terminal.tellWidth(200) && told;
    quarterSecondAndMore();
    wide.tick(kCommands);
    writes.push_back(terminal.written());
    told = terminal.tellWidth(40) && told;
    wide.finish();
    writes.push_back(terminal.written());
  }
  ASSERT_TRUE(told) << "the terminal's width could not be set";
  ASSERT_EQ(writes.size(), std::size(widths) + 3);
  std::string shown;  // the terminal's line, as far as its width: a narrower one cuts it
  for (std::size_t i = 0; i < std::size(widths); ++i) {
    const unsigned short columns = widths[i].columns;
    const std::size_t room = (columns == 0 ? 80 : columns) - 1;
    for (const std::string& piece : betweenReturns(writes[i])) {
      EXPECT_LE(piece.size(), room) << columns << " columns: '" << piece << "'";
    }
    const ScreenLine screen = screenAfter(shown.substr(0, room) + writes[i]);
    shown = withoutTrailingSpaces(screen.text);
    if (widths[i].line.empty()) {
      // Cleared, with the cursor at the start of the line, where whatever
      // comes next is written.
      EXPECT_EQ(screen.cursor, 0U) << columns << " columns";
    }
    if (widths[i].line == "...") {
      EXPECT_TRUE(startsWith(shown, counts + ", ") && endsWith(shown, " a second")) << shown;
    } else {
      EXPECT_EQ(shown, widths[i].line) << columns << " columns";
    }
  }
  EXPECT_EQ(writes[std::size(widths)], "") << "an erase where nothing is drawn";
  const std::string erase = writes.back();
  EXPECT_EQ(erase, "\r" + std::string(39, ' ') + "\r") << "not an erase as wide as 40 columns";
}

}  // namespace

}  // namespace bank
