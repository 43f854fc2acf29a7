// The program when its surroundings fail, end to end: a command file that
// cannot be opened or whose read fails part way, standard output that
// cannot be written or that closes, memory that runs out. Each failure is
// told on standard error in one line, with its own reason, and only a
// failure that loses work ends in a status other than 0. On a terminal, a
// failure told while the prompt's line is open starts on a line of its
// own, and a second failure of the same run follows it with no empty line.
// Also: output reaches the system one write per line, as it comes, with the
// command file a pipe.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/commands.h"
#include "memory/slot_marks.h"
#include "support/command_model.h"
#include "tests/program_run.h"

namespace bank {

namespace {

using SurroundingsTest = ProgramTest;

std::string cannotOpen(const std::string& name, const std::string& reason) {
  return "bank: cannot open command file '" + name + "': " + reason + "\n";
}

// Also a run whose standard input ends before it names a file.
TEST_F(SurroundingsTest, ACommandFileThatCannotBeOpenedRunsNoCommandAndSaysWhy) {
  writeFile(dir_ / "locked", "A Adro 1\n");
  fs::permissions(dir_ / "locked", fs::perms::none);
  // Root reads any file through its capabilities: the run drops them all
  // (it stays root, so it still reaches every folder it could).
  const std::string asUser = geteuid() == 0 ? "setpriv --bounding-set=-all" : "";
  const std::string missing = (dir_ / "absent").string();
  const struct {
    const char* label;
    std::string typed;
    std::string prefix;
    std::string err;
  } cases[] = {
      {"no such file", missing + "\n", "", cannotOpen(missing, "No such file or directory")},
      {"a directory", dir_.string() + "\n", "", cannotOpen(dir_.string(), "Is a directory")},
      {"no read permission", (dir_ / "locked").string() + "\n", asUser,
       cannotOpen((dir_ / "locked").string(), "Permission denied")},
      {"input ends before a name", "\n \t\n", "", "bank: no command file name was given\n"},
      {"no input at all", "", "", "bank: no command file name was given\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = runTyping(c.typed, "true", c.prefix);
    EXPECT_EQ(run.status, 0) << c.label;
    EXPECT_EQ(run.err, c.err) << c.label;
    EXPECT_EQ(run.out, "Enter filename: " + demonstration()) << c.label;
  }
}

TEST_F(SurroundingsTest, TheNullDeviceIsAnEmptyCommandFile) {
  expectRun("/dev/null", "", "the null device");
}

TEST_F(SurroundingsTest, StandardOutputThatCannotBeWrittenEndsInStatusOne) {
  writeFile(dir_ / "commands", "A Adro 1\nO\nD 5 Adro\n");
  const struct {
    const char* label;
    const char* output;
    const char* reason;
  } cases[] = {
      {"a full disk", ">/dev/full", "No space left on device"},
      {"a closed descriptor", ">&-", "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = runTyping((dir_ / "commands").string() + "\n", "true", "", c.output);
    EXPECT_EQ(run.status, 1) << c.label;
    EXPECT_EQ(run.err, std::string("bank: cannot write to standard output: ") + c.reason + "\n")
        << c.label;
  }
}

TEST_F(SurroundingsTest, AClosedPipeEndsTheRunByItsSignal) {
  std::string commands;
  for (int i = 0; i < 20000; ++i) commands += "A name" + std::to_string(i) + " 1\n";
  writeFile(dir_ / "commands", commands);
  writeFile(dir_ / "stdin", (dir_ / "commands").string() + "\n");
  const std::string dir = dir_.string();
  const std::string command = "{ '" + std::string(BANK_PROGRAM) + "' <'" + dir + "/stdin' 2>'" +
                              dir + "/err'; echo $? >'" + dir +
                              "/status'; } | head -c 10 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile(dir_ / "status"), std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(readFile(dir_ / "err"), "");
}

// Standard output a non-blocking pipe that is full when the program first
// writes to it, and that the test then empties, so that later writes would
// go through: nothing that the program writes after its first failed write
// reaches the pipe (the output has no gap in it), standard error says why,
// and the run ends in status 1.
TEST_F(SurroundingsTest, NothingIsWrittenAfterAFailedWrite) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  writeFile(dir_ / "stdin", fifo.string() + "\n");
  int output[2] = {-1, -1};
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(fcntl(output[1], F_SETFL, O_NONBLOCK), 0);
  std::size_t filled = 0;
  for (const char byte = 'f'; write(output[1], &byte, 1) == 1;) ++filled;
  ASSERT_EQ(errno, EAGAIN);

  const pid_t child = fork();
  if (child == 0) {
    const int input = open((dir_ / "stdin").c_str(), O_RDONLY);
    const int errors = open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(input, 0);
    dup2(output[1], 1);
    dup2(errors, 2);
    execl(BANK_PROGRAM, BANK_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(output[1]);
  // The program opens the command file once its prompt's write has failed.
  const int commands = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(commands, 0);
  std::string drained;
  char piece[4096];
  while (drained.size() < filled) {
    const ssize_t got = read(output[0], piece, sizeof piece);
    ASSERT_GT(got, 0);
    drained.append(piece, static_cast<std::size_t>(got));
  }
  const std::string lines = "A Adro 1\nD 2 Adro\nO\n";
  EXPECT_EQ(write(commands, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(commands);
  int status = 0;
  waitpid(child, &status, 0);
  std::string after;
  for (ssize_t got = 0; (got = read(output[0], piece, sizeof piece)) > 0;) {
    after.append(piece, static_cast<std::size_t>(got));
  }
  close(output[0]);
  EXPECT_EQ(drained, std::string(filled, 'f'));
  EXPECT_EQ(after, "");
  EXPECT_EQ(readFile(dir_ / "err"),
            "bank: cannot write to standard output: Resource temporarily unavailable\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

// A read that fails, at the first read or part way through the command
// file: the commands read whole before it run, the one it cuts short does
// not, the demonstration follows, and the run ends in status 1 with the
// read's own reason.
TEST_F(SurroundingsTest, AReadErrorEndsTheCommandPhaseAndSaysWhy) {
  const std::size_t cut = 4096;
  std::string commands;
  for (int i = 0; commands.size() < cut - 30; ++i) {  // lines of at most 22 bytes
    commands += "A account" + std::to_string(i) + " " + std::to_string(i) + "\n";
  }
  // The cut falls inside this command's name, which must not be taken for
  // a whole one.
  const std::size_t lastWhole = commands.size();
  commands += "R " + std::string(60, 'n') + "\n";
  while (commands.size() < 3 * cut) commands += "A late 1\n";
  const long cutLine =
      std::count(commands.begin(), commands.begin() + static_cast<long>(lastWhole), '\n') + 1;
  const fs::path file = dir_ / "commands";
  writeFile(file, commands);
  const std::string partWay = modelCommandOutput(commands.substr(0, lastWhole)) +
                              "Command R on line " + std::to_string(cutLine) +
                              " not executed: missing or invalid operand\n";
  const struct {
    std::size_t after;  // bytes read before the failure
    int error;
    const char* reason;
    std::string output;
  } cases[] = {
      {0, EIO, "Input/output error", ""},
      {0, EACCES, "Permission denied", ""},
      {cut, EIO, "Input/output error", partWay},
      {cut, ENOMEM, "Cannot allocate memory", partWay},
  };
  for (const auto& c : cases) {
    const std::string inject = "LD_PRELOAD='" + std::string(READ_FAULT_PRELOAD) +
                               "' BANK_READ_FILE='" + file.string() +
                               "' BANK_READ_FAIL_AFTER=" + std::to_string(c.after) +
                               " BANK_READ_FAIL_ERRNO=" + std::to_string(c.error);
    const ProgramRun run = runTyping(file.string() + "\n", "true", inject);
    EXPECT_EQ(run.status, 1) << c.reason;
    EXPECT_EQ(run.err,
              "bank: cannot read command file '" + file.string() + "': " + c.reason + "\n");
    const std::string want = "Enter filename: " + c.output + demonstration();
    EXPECT_TRUE(run.out == want) << c.reason << ", after " << c.after << ": "
                                 << run.out.substr(0, 300);
  }
}

// The command file's read fails, and then so does a write of standard
// output: the write of the line that tells of the command the failure cut
// short, past the most that the output file may hold. Each failure is told
// with its own reason, the read's not taken over by the write's.
TEST_F(SurroundingsTest, AReadErrorKeepsItsReasonWhenALaterWriteFails) {
  const fs::path file = dir_ / "commands";
  writeFile(file, "A Adro 1\nR " + std::string(60, 'n') + "\n");
  const std::string before =
      "Enter filename: Inserted Adro with balance of 1, the map has now 1 item(s)\n";
  // The read fails inside the name; the output may grow to what came
  // before, so that the next write fails (as EFBIG, SIGXFSZ ignored).
  // Standard error is a pipe, which that limit leaves alone.
  const std::string dir = dir_.string();
  writeFile(dir_ / "stdin", file.string() + "\n");
  const std::string command =
      "(trap '' XFSZ; LD_PRELOAD='" + std::string(READ_FAULT_PRELOAD) + "' BANK_READ_FILE='" +
      file.string() + "' BANK_READ_FAIL_AFTER=20 BANK_READ_FAIL_ERRNO=" + std::to_string(EACCES) +
      " prlimit --fsize=" + std::to_string(before.size()) + " '" + BANK_PROGRAM + "' <'" + dir +
      "/stdin' 2>&1 >'" + dir + "/out'; echo $? >'" + dir + "/status') | cat >'" + dir + "/err'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile(dir_ / "status"), "1\n");
  EXPECT_EQ(readFile(dir_ / "out"), before);
  EXPECT_EQ(readFile(dir_ / "err"), "bank: cannot read command file '" + file.string() +
                                        "': Permission denied\nbank: cannot write to standard "
                                        "output: File too large\n");
}

// Memory that runs out: the address space limited to a little more than
// the program holds at its prompt, while it adds 200,000 accounts. With
// room for no window of the command file, the run ends before its first
// command; with more, at a command's line, before the size from which
// names are found together and past it. Either way one line on standard
// error tells it, in the program's form and no other text, standard output
// is what the commands before that line wrote, whole, and the status is 1.
// (AddressSanitizer's allocator reports and aborts instead of calling the
// program's handler, and its shadow memory needs more than any such limit:
// not under it.)
TEST_F(SurroundingsTest, MemoryThatRunsOutEndsTheRunWithOneLine) {
  if (slot_marks::kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's allocator in this build";
  const std::size_t base = addressSpaceAtThePrompt();
  ASSERT_GT(base, 0U) << "no VmSize for the program";
  constexpr int kAccounts = 200000;
  std::vector<std::string> lines;
  lines.reserve(kAccounts);
  for (int i = 0; i < kAccounts; ++i) {
    lines.push_back("A account-with-a-longer-name-" + std::to_string(1000000 + i) + " 1\n");
  }
  // In a random order, so that the map is walked and, once it is large,
  // finds the names of runs together.
  std::mt19937 random(5);
  std::shuffle(lines.begin(), lines.end(), random);
  std::string commands;
  for (const std::string& line : lines) commands += line;
  const fs::path file = dir_ / "commands";
  writeFile(file, commands);
  const std::string atLine = "bank: out of memory at line ";
  const struct {
    const char* label;
    std::size_t more;  // bytes of address space past the prompt's
    long fewest;       // the line where it runs out, at least and at most
    long most;         // (0: no command was in hand)
  } cases[] = {
      {"no room for the window", std::size_t{64} << 10, 0, 0},
      {"before names are found together", std::size_t{1} << 20, 1, Ledger::kFindTogetherFrom},
      {"names found together", std::size_t{16} << 20, Ledger::kFindTogetherFrom + 1, kAccounts},
  };
  for (const auto& c : cases) {
    const ProgramRun run =
        runTyping(file.string() + "\n", "true", "prlimit --as=" + std::to_string(base + c.more));
    EXPECT_EQ(run.status, 1) << c.label << ": " << run.err;
    long line = 0;
    if (c.most == 0) {
      EXPECT_EQ(run.err, "bank: out of memory\n") << c.label;
    } else if (run.err.compare(0, atLine.size(), atLine) == 0) {
      line = std::atol(run.err.c_str() + atLine.size());
      EXPECT_EQ(run.err,
                atLine + std::to_string(line) + " of command file '" + file.string() + "'\n")
          << c.label;
    } else {
      ADD_FAILURE() << c.label << ": " << run.err;
      continue;
    }
    EXPECT_TRUE(c.most == 0 || (line >= c.fewest && line <= c.most)) << c.label << ": " << line;
    EXPECT_EQ(run.err.find("terminate"), std::string::npos) << c.label;
    std::string before;  // the commands before the line
    for (long i = 0; i + 1 < line; ++i) before += lines[static_cast<std::size_t>(i)];
    EXPECT_TRUE(run.out == "Enter filename: " + modelCommandOutput(before))
        << c.label << ": standard output is not what the commands before line " << line
        << " wrote: ..." << run.out.substr(run.out.size() > 200 ? run.out.size() - 200 : 0);
  }
}

// A run with a pseudo-terminal for those of its standard streams that the
// case puts there; the others are a pipe (standard input, which the test
// writes and closes) or files of the folder.
struct TerminalSetting {
  bool inputTyped;              // standard input is the terminal, else a pipe
  bool outputShown;             // standard output is the terminal, else the file out
  bool errorShown;              // standard error is the terminal, else the file err
  bool echoed = true;           // the terminal shows what is typed
  bool lineEndsEchoed = false;  // where it does not, it shows the line ends typed
};

struct ScreenedRun {
  std::string screen;  // what the terminal showed, line ends as it shows them
  std::string out;     // standard output, where it went to a file
  std::string err;     // standard error, where it went to a file
};

// Text as a terminal shows it: each line end as a carriage return and a
// line feed.
std::string onTerminal(const std::string& text) {
  std::string shown;
  for (const char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

// Reads what the terminal shows into screen until it holds until (or, with
// until empty, until it is closed), or nothing came for five seconds.
void readScreen(int terminal, std::string& screen, const std::string& until) {
  while (until.empty() || screen.find(until) == std::string::npos) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) return;
    char piece[4096];
    const ssize_t got = read(terminal, piece, sizeof piece);
    if (got <= 0) return;  // every copy of the terminal's side is closed
    screen.append(piece, static_cast<std::size_t>(got));
  }
}

// Runs the program, with settings (NAME=value) added to its environment.
// Input typed at the terminal is typed once the prompt shows, as a person
// would; ending it takes a Ctrl-D of its own.
ScreenedRun runOnTerminal(const fs::path& dir, const TerminalSetting& setting,
                          const std::string& input, const std::vector<std::string>& settings) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  int pipeIn[2] = {-1, -1};
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0 || pipe(pipeIn) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return {};
  }
  if (!setting.echoed) {
    termios modes{};
    if (tcgetattr(terminal, &modes) == 0) {
      modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
      if (setting.lineEndsEchoed) modes.c_lflag |= ECHONL;
      tcsetattr(terminal, TCSANOW, &modes);
    }
  }
  const std::string side = ptsname(terminal);
  const fs::path out = dir / "out";
  const fs::path err = dir / "err";
  const pid_t child = fork();
  if (child == 0) {
    const int screen = open(side.c_str(), O_RDWR);
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(setting.inputTyped ? screen : pipeIn[0], 0);
    dup2(setting.outputShown ? screen : outFile, 1);
    dup2(setting.errorShown ? screen : errFile, 2);
    for (const int descriptor : {screen, outFile, errFile, terminal, pipeIn[0], pipeIn[1]}) {
      close(descriptor);
    }
    for (const std::string& entry : settings) putenv(const_cast<char*>(entry.c_str()));
    execl(BANK_PROGRAM, BANK_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeIn[0]);
  ScreenedRun run;
  if (setting.inputTyped) {
    readScreen(terminal, run.screen, "Enter filename: ");
    EXPECT_EQ(write(terminal, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  } else {
    EXPECT_EQ(write(pipeIn[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  }
  close(pipeIn[1]);
  readScreen(terminal, run.screen, "");
  // The terminal closes as the program exits: it has ended, or soon will.
  int waits = 0;
  for (; waitpid(child, nullptr, WNOHANG) == 0 && waits < 500; ++waits) usleep(10000);
  if (waits == 500) {
    ADD_FAILURE() << "the run did not end: " << run.screen;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  close(terminal);
  if (!setting.outputShown) run.out = readFile(out);
  if (!setting.errorShown) run.err = readFile(err);
  return run;
}

// Where the prompt's line is still open on the terminal that standard
// output and standard error share (nothing typed there ended it: Ctrl-D at
// the prompt, or after a name or spaces; the name came through a pipe; no
// line was written since), the failure starts on a line of its own; where
// a line end stands after it (Enter typed, an outcome's line written), or
// the prompt went elsewhere, nothing is added. Standard output's bytes are
// the same in every case.
TEST_F(SurroundingsTest, AFailureToldOnTheTerminalStartsOnALineOfItsOwn) {
  const std::string absent = (dir_ / "absent").string();
  const fs::path file = dir_ / "commands";
  writeFile(file, "A Adro 1\nA Tolven 2\n");
  const std::string noName = "bank: no command file name was given\n";
  const std::string cannotRead =
      "bank: cannot read command file '" + file.string() + "': Input/output error\n";
  const std::string added = "Inserted Adro with balance of 1, the map has now 1 item(s)\n";
  const std::string failFirstRead = "BANK_READ_FAIL_AFTER=0";
  const std::string failLaterRead = "BANK_READ_FAIL_AFTER=9";  // after A Adro 1 and its line end
  const std::string prompt = "Enter filename: ";
  const TerminalSetting typed{true, true, true};
  const TerminalSetting piped{false, true, true};
  const TerminalSetting typedUnseen{true, true, true, false};
  const TerminalSetting lineEndsSeen{true, true, true, false, true};
  const struct {
    const char* label;
    TerminalSetting setting;
    std::string input;        // typed or piped; Ctrl-D ends a typed one
    std::string readFailure;  // BANK_READ_FAIL_AFTER=N on the command file, or none
    std::string screen;       // the terminal, before the demonstration where it is there
    std::string out;          // standard output, where it is a file
    std::string err;          // standard error, where it is a file
  } cases[] = {
      {"Ctrl-D at the prompt", typed, "\x04", "", prompt + "\n" + noName, "", ""},
      {"Enter, then Ctrl-D", typed, "\n\x04", "", prompt + "\n" + noName, "", ""},
      {"spaces, then Ctrl-D", typed, "  \x04\x04", "", prompt + "  \n" + noName, "", ""},
      {"a name and Enter", typed, absent + "\n\x04", "",
       prompt + absent + "\n" + cannotOpen(absent, "No such file or directory"), "", ""},
      {"a name and Enter, not echoed", typedUnseen, absent + "\n\x04", "",
       prompt + "\n" + cannotOpen(absent, "No such file or directory"), "", ""},
      {"a name and Enter, only the line end echoed", lineEndsSeen, absent + "\n\x04", "",
       prompt + "\n" + cannotOpen(absent, "No such file or directory"), "", ""},
      {"a name and Ctrl-D", typed, absent + "\x04\x04", "",
       prompt + absent + "\n" + cannotOpen(absent, "No such file or directory"), "", ""},
      {"a name piped", piped, absent + "\n", "",
       prompt + "\n" + cannotOpen(absent, "No such file or directory"), "", ""},
      {"a name piped, output to a file",
       {false, false, true},
       absent + "\n",
       "",
       cannotOpen(absent, "No such file or directory"),
       prompt,
       ""},
      {"a name piped, errors to a file",
       {false, true, false},
       absent + "\n",
       "",
       prompt,
       "",
       cannotOpen(absent, "No such file or directory")},
      {"no line before the read fails", piped, file.string() + "\n", failFirstRead,
       prompt + "\n" + cannotRead, "", ""},
      {"a line before the read fails", piped, file.string() + "\n", failLaterRead,
       prompt + added + cannotRead, "", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> settings;
    if (!c.readFailure.empty()) {
      settings = {"LD_PRELOAD=" + std::string(READ_FAULT_PRELOAD),
                  "BANK_READ_FILE=" + file.string(), c.readFailure};
    }
    const ScreenedRun run = runOnTerminal(dir_, c.setting, c.input, settings);
    const std::string demonstrated = c.setting.outputShown ? onTerminal(demonstration()) : "";
    EXPECT_EQ(run.screen, onTerminal(c.screen) + demonstrated) << c.label;
    EXPECT_EQ(run.out, c.setting.outputShown ? "" : c.out + demonstration()) << c.label;
    EXPECT_EQ(run.err, c.err) << c.label;
  }
}

// Two failures in one run, on the terminal that standard output and error
// share: standard output fails (BANK_WRITE_FAIL_AFTER: after the prompt, or
// after the prompt and a line) once a name given, a file that cannot be
// opened or read, has been told. Each failure starts its own line exactly
// once: where the prompt's line is open, the first starts with a line end
// and the second follows it directly, with no empty line between.
TEST_F(SurroundingsTest, TwoFailuresToldOnTheTerminalEachStartOneLine) {
  const std::string absent = (dir_ / "absent").string();
  const fs::path file = dir_ / "commands";
  writeFile(file, "A Adro 1\nA Tolven 2\n");
  const std::string prompt = "Enter filename: ";
  const std::string added = "Inserted Adro with balance of 1, the map has now 1 item(s)\n";
  const std::string noName = "bank: no command file name was given\n";
  const std::string cannotRead =
      "bank: cannot read command file '" + file.string() + "': Input/output error\n";
  const std::string cannotWrite = "bank: cannot write to standard output: Input/output error\n";
  const TerminalSetting typed{true, true, true};
  const TerminalSetting piped{false, true, true};
  const struct {
    const char* label;
    TerminalSetting setting;
    std::string input;
    std::string readFailAfter;   // bytes of the command file read before a read fails, or none
    std::size_t writeFailAfter;  // bytes of standard output written before a write fails
    std::string screen;
  } cases[] = {
      {"Ctrl-D at the prompt", typed, "\x04", "", prompt.size(),
       prompt + "\n" + noName + cannotWrite},
      {"a name piped that cannot be opened", piped, absent + "\n", "", prompt.size(),
       prompt + "\n" + cannotOpen(absent, "No such file or directory") + cannotWrite},
      {"a name piped whose first read fails", piped, file.string() + "\n", "0", prompt.size(),
       prompt + "\n" + cannotRead + cannotWrite},
      {"a line, then the read fails", piped, file.string() + "\n", "9",
       prompt.size() + added.size(), prompt + added + cannotRead + cannotWrite},
  };
  for (const auto& c : cases) {
    std::vector<std::string> settings = {
        "LD_PRELOAD=" + std::string(READ_FAULT_PRELOAD) + ":" + std::string(WRITE_FAULT_PRELOAD),
        "BANK_WRITE_FAIL_AFTER=" + std::to_string(c.writeFailAfter)};
    if (!c.readFailAfter.empty()) {
      settings.push_back("BANK_READ_FILE=" + file.string());
      settings.push_back("BANK_READ_FAIL_AFTER=" + c.readFailAfter);
    }
    const ScreenedRun run = runOnTerminal(dir_, c.setting, c.input, settings);
    EXPECT_EQ(run.screen, onTerminal(c.screen)) << c.label;
  }
}

// Two terminals. Standard output on the first, standard error on the
// second: the prompt's open line is on the first, so a failure told on the
// second starts with no line end of its own. Standard output and error on
// the first, the name typed with Enter on the second: that line end shows
// on the second, so the prompt's line on the first is still open.
TEST_F(SurroundingsTest, AFailureAfterThePromptOnTwoTerminalsStartsWhereItsLineIsOpen) {
  const std::string absent = (dir_ / "absent").string();
  const std::string failure = cannotOpen(absent, "No such file or directory");
  for (const bool typedOnSecond : {false, true}) {
    SCOPED_TRACE(typedOnSecond ? "typed on the second terminal" : "errors on the second terminal");
    int terminals[2] = {-1, -1};
    for (int& terminal : terminals) {
      terminal = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_TRUE(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
    }
    int input[2] = {-1, -1};
    ASSERT_EQ(pipe(input), 0);
    const std::string firstSide = ptsname(terminals[0]);
    const std::string secondSide = ptsname(terminals[1]);
    const pid_t child = fork();
    if (child == 0) {
      const int first = open(firstSide.c_str(), O_RDWR);
      const int second = open(secondSide.c_str(), O_RDWR);
      dup2(typedOnSecond ? second : input[0], 0);
      dup2(first, 1);
      dup2(typedOnSecond ? first : second, 2);
      for (const int descriptor : {first, second, terminals[0], terminals[1], input[0], input[1]}) {
        close(descriptor);
      }
      execl(BANK_PROGRAM, BANK_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    const std::string typed = absent + (typedOnSecond ? "\n\x04" : "\n");
    const int typedAt = typedOnSecond ? terminals[1] : input[1];
    EXPECT_EQ(write(typedAt, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(input[1]);
    // Both screens, until each is closed or nothing came for five seconds.
    std::string screens[2];
    for (bool open[2] = {true, true}; open[0] || open[1];) {
      pollfd ready[2] = {{terminals[0], POLLIN, 0}, {terminals[1], POLLIN, 0}};
      if (poll(ready, 2, 5000) < 1) break;
      for (int i = 0; i < 2; ++i) {
        if (!open[i] || ready[i].revents == 0) continue;
        char piece[4096];
        const ssize_t got = read(terminals[i], piece, sizeof piece);
        if (got <= 0) {
          open[i] = false;
        } else {
          screens[i].append(piece, static_cast<std::size_t>(got));
        }
      }
    }
    int status = -1;
    waitpid(child, &status, 0);
    for (const int terminal : terminals) close(terminal);
    if (typedOnSecond) {
      EXPECT_EQ(screens[0], onTerminal("Enter filename: \n" + failure + demonstration()));
    } else {
      EXPECT_EQ(screens[0], onTerminal("Enter filename: " + demonstration()));
      EXPECT_EQ(screens[1], onTerminal(failure));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// The program with its command file a FIFO that the test writes a piece at
// a time, and its standard output a pipe in packet mode, where each read
// returns what one write wrote: so each read below must be one whole line.
class LiveRun {
 public:
  explicit LiveRun(const fs::path& dir) : fifo_(dir / "fifo") {
    if (mkfifo(fifo_.c_str(), 0600) != 0 || pipe(input_) != 0 || pipe2(output_, O_DIRECT) != 0) {
      return;
    }
    child_ = fork();
    if (child_ == 0) {
      dup2(input_[0], 0);
      dup2(output_[1], 1);
      for (const int descriptor : {input_[0], input_[1], output_[0], output_[1]}) close(descriptor);
      execl(BANK_PROGRAM, BANK_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input_[0]);
    close(output_[1]);
    type(fifo_.string() + "\n");
  }
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;
  ~LiveRun() { finish(); }

  bool started() const { return child_ > 0; }

  // Opens the FIFO; the program opens it at the same moment.
  void openCommandFile() { commands_ = open(fifo_.c_str(), O_WRONLY); }
  void sendCommands(const std::string& text) const {
    EXPECT_EQ(write(commands_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeCommandFile() {
    close(commands_);
    commands_ = -1;
  }
  void type(const std::string& text) const {
    EXPECT_EQ(write(input_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // What the next write of the program wrote; empty when none came in
  // five seconds or the output ended.
  std::string nextWrite() const {
    pollfd ready{output_[0], POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) return "";
    char packet[8192];
    const ssize_t got = read(output_[0], packet, sizeof packet);
    return got > 0 ? std::string(packet, static_cast<std::size_t>(got)) : "";
  }
  // What the next writes wrote, until count bytes came, or no more did.
  std::string nextBytes(std::size_t count) const {
    std::string text;
    for (std::string packet; text.size() < count && !(packet = nextWrite()).empty();) {
      text += packet;
    }
    return text;
  }
  // Whether the program wrote nothing more within a short while.
  bool quiet() const {
    pollfd ready{output_[0], POLLIN, 0};
    return poll(&ready, 1, 100) == 0;
  }

  // Ends the run: standard input ends, and the program's status is returned.
  int finish() {
    if (child_ <= 0) return -1;
    if (commands_ >= 0) closeCommandFile();
    close(input_[1]);
    int status = 0;
    waitpid(child_, &status, 0);
    close(output_[0]);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  fs::path fifo_;
  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  int commands_ = -1;
  pid_t child_ = -1;
};

TEST_F(SurroundingsTest, EachLineArrivesInOneWriteAsItsCommandRuns) {
  LiveRun run(dir_);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.nextWrite(), "Enter filename: ");
  run.openCommandFile();
  // Each piece of the command file, and the writes that it must cause.
  const struct {
    std::string commands;
    std::vector<std::string> lines;
  } steps[] = {
      {"A Adro 100\n", {"Inserted Adro with balance of 100, the map has now 1 item(s)\n"}},
      {"D 25.5 Ad", {}},  // a command cut between two pieces waits for the rest
      {"ro\r\nW 1e6 Tolven\r\n",
       {"Adro deposit of 25.5 successful\n",
        "Tolven withdrawal failed. The account does not exist\n"}},
      {"A Tolven 2\nO\n",
       {"Inserted Tolven with balance of 2, the map has now 2 item(s)\n", "Bank Accounts: \n",
        "Adro = Adro   125.5\n", "Tolven = Tolven   2\n"}},
      {"R\n\n", {}},
      {"Adro\nW\n", {"Adro was removed, the map has now 1 item(s)\n"}},
  };
  for (const auto& step : steps) {
    run.sendCommands(step.commands);
    for (const std::string& line : step.lines) EXPECT_EQ(run.nextWrite(), line) << step.commands;
    EXPECT_TRUE(run.quiet()) << "more output after " << step.commands;
  }
  // A bad operand ends the command phase at once, the file still open.
  run.sendCommands("\nx");
  EXPECT_EQ(run.nextWrite(), "Command W on line 9 not executed: missing or invalid operand\n");
  std::string rest;
  for (std::string packet; !(packet = run.nextWrite()).empty();) {
    EXPECT_EQ(packet.find('\n'), packet.size() - 1) << "not one line: " << packet;
    rest += packet;
    if (rest.size() == demonstration().size()) break;
  }
  EXPECT_EQ(rest, demonstration());
  EXPECT_EQ(run.finish(), 0);
}

// A line longer than the writer's buffer is written whole as soon as its
// command has run, before the program reads on.
TEST_F(SurroundingsTest, ALongLineIsOutBeforeTheProgramReadsOn) {
  LiveRun run(dir_);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.nextWrite(), "Enter filename: ");
  run.openCommandFile();
  const std::string name(10000, 'n');
  run.sendCommands("A " + name + " 1\n");
  const std::string want = "Inserted " + name + " with balance of 1, the map has now 1 item(s)\n";
  EXPECT_EQ(run.nextBytes(want.size()), want);  // the pipe's packets are smaller than the line
  EXPECT_TRUE(run.quiet());
  run.closeCommandFile();
  EXPECT_EQ(run.nextBytes(demonstration().size()), demonstration());
  EXPECT_EQ(run.finish(), 0);
}

// In a map large enough that D and W commands are held to be found
// together, their lines still come out before the program waits for more
// of the command file.
TEST_F(SurroundingsTest, HeldCommandsAreWrittenBeforeTheProgramWaits) {
  LiveRun run(dir_);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.nextWrite(), "Enter filename: ");
  run.openCommandFile();
  constexpr int kAccounts = 20000;
  for (int i = 0; i < kAccounts; i += 1000) {
    std::string adds;
    for (int j = i; j < i + 1000; ++j) adds += "A n" + std::to_string(j) + " 1\n";
    run.sendCommands(adds);
    for (int j = i; j < i + 1000; ++j) {
      ASSERT_EQ(run.nextWrite(), "Inserted n" + std::to_string(j) +
                                     " with balance of 1, the map has now " +
                                     std::to_string(j + 1) + " item(s)\n");
    }
  }
  run.sendCommands("D 2 n5\nW 3 n77\nD 4 none\n");
  EXPECT_EQ(run.nextWrite(), "n5 deposit of 2 successful\n");
  EXPECT_EQ(run.nextWrite(), "n77 withdrawal of 3 successful\n");
  EXPECT_EQ(run.nextWrite(), "none deposit failed. The account does not exist\n");
  EXPECT_TRUE(run.quiet());
  run.sendCommands("D 5 n5");  // cut short: nothing until the rest comes
  EXPECT_TRUE(run.quiet());
  run.sendCommands("\nR n5\n");
  EXPECT_EQ(run.nextWrite(), "n5 deposit of 5 successful\n");
  EXPECT_EQ(run.nextWrite(), "n5 was removed, the map has now 19999 item(s)\n");
  run.closeCommandFile();
  EXPECT_EQ(run.nextBytes(demonstration().size()), demonstration());
  EXPECT_EQ(run.finish(), 0);
}

}  // namespace

}  // namespace bank
