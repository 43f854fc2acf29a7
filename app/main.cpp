// bank: asks for a command file, runs its commands against one map of
// accounts, runs the copy demonstration, waits for one typed character and
// exits.
//
// Standard output carries the program's text alone, every line of it
// through one LineWriter. Standard error shows a long run's progress where
// a person watches it (see Progress), and each failure of the
// surroundings, one line each: a command file that cannot be opened (the run goes
// on with no command, and still exits 0), a command file whose read fails
// (the command phase ends there; exit 1), standard output that cannot be
// written (the run goes on; exit 1), and memory that runs out (the run ends
// there; exit 1, see tellOutOfMemory()). On the terminal that standard
// output writes to, a failure told while the prompt's line is still open
// starts on a line of its own.

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/demonstration.h"
#include "app/ledger.h"
#include "app/progress.h"
#include "io/file_input.h"
#include "io/line_writer.h"

namespace bank {

namespace {

// Whether the descriptors are both the same terminal.
bool sameTerminal(int one, int other) {
  struct stat first {};
  struct stat second {};
  return isatty(one) == 1 && isatty(other) == 1 && fstat(one, &first) == 0 &&
         fstat(other, &second) == 0 && first.st_rdev == second.st_rdev;
}

// Whether the terminal on standard input shows the line ends typed there.
bool echoesLineEnds() {
  termios settings{};
  return tcgetattr(STDIN_FILENO, &settings) == 0 && (settings.c_lflag & (ECHO | ECHONL)) != 0;
}

// Reads the command file's name from standard input: one
// whitespace-delimited token, leading whitespace skipped. False when the
// input ends first. lineEnded tells whether what was read for it ended a
// line: whitespace followed the name (a terminal hands over a whole line at
// a time, so the name came with the Enter that ended its line), or the
// input ended right after a line end. (A line that Ctrl-D hands over part
// way, with a second word after the name, is taken as ended too.)
bool readFilename(std::string& filename, bool& lineEnded) {
  int skipped = EOF;
  for (int next = std::cin.peek(); next != EOF && std::isspace(next) != 0; next = std::cin.peek()) {
    skipped = std::cin.get();
  }
  const bool named = static_cast<bool>(std::cin >> filename);
  lineEnded = named ? !std::cin.eof() : skipped == '\n';
  return named;
}

// The program's diagnostics on standard error, one line each: "bank:
// <what>". Where standard error is the terminal that standard output
// writes to, and standard output's prompt stands there with no line end
// shown after it (nothing ended it: no Enter typed at that terminal, no
// line written since), a diagnostic starts with a line end, written to
// standard error: standard output's bytes are the same either way.
//
// Refers to standard output's writer, which must outlive it.
class Diagnostics {
 public:
  // typedLineEnd: the terminal showed a line end typed after the prompt.
  Diagnostics(const LineWriter& out, bool typedLineEnd)
      : out_(out),
        shared_(sameTerminal(STDERR_FILENO, STDOUT_FILENO)),
        lineEndShown_(typedLineEnd) {}

  // Writes "bank: <what>" as one line.
  void report(const std::string& what) {
    std::cerr << ((startsWithLineEnd() ? "\nbank: " : "bank: ") + what + "\n") << std::flush;
    lineEndShown_ = true;  // standard output writes whole lines after its prompt
  }
  // Whether the next diagnostic starts with a line end of its own: the
  // prompt's line stands open on the terminal. Allocates nothing.
  bool startsWithLineEnd() const { return shared_ && out_.lineOpen() && !lineEndShown_; }
  // Writes "bank: <what>: <the reason for error>".
  void reportFailure(const std::string& what, int error) {
    report(what + ": " + std::strerror(error));
  }

 private:
  const LineWriter& out_;
  bool shared_;        // standard error is standard output's terminal
  bool lineEndShown_;  // a line end stands on the terminal after the prompt
};

std::string quoted(const std::string& filename) { return "'" + filename + "'"; }

// What the new-handler knows of the run: main sets each part as it makes
// it, and clears what ends before the handler may run again.
struct RunInHand {
  const Diagnostics* diagnostics = nullptr;
  Progress* progress = nullptr;
  const std::string* filename = nullptr;  // the command file's name, once it is open
};
RunInHand runInHand;

// The status of a run that ends where memory ran out: 1, as for the other
// failures of the surroundings that lose work (the message tells which).
constexpr int kOutOfMemoryStatus = 1;

// The new-handler: an allocation has failed, so the run ends here, with one
// line on standard error, "bank: out of memory at line N of command file
// 'NAME'" while a command is in hand (commandInHand), "bank: out of
// memory" otherwise, and status 1. Standard output is left as it is: its
// writer sends each line whole as it is made and holds nothing back, so
// what was written ends at a line end (or is the prompt). Nothing here
// allocates, and nothing is thrown: the handler ends the process itself.
// It is called for the forms of new that answer nullptr too, so the run
// ends at the first allocation the system refuses, whoever asked.
[[noreturn]] void tellOutOfMemory() {
  if (runInHand.progress != nullptr) runInHand.progress->finish();
  const Diagnostics unnamed(standardOutput(), false);
  const Diagnostics& diagnostics =
      runInHand.diagnostics != nullptr ? *runInHand.diagnostics : unnamed;
  writeAll(STDERR_FILENO,
           diagnostics.startsWithLineEnd() ? "\nbank: out of memory" : "bank: out of memory");
  const Command* const command = commandInHand;
  const long line = command != nullptr ? command->line : 0;
  if (line != 0 && runInHand.filename != nullptr) {
    char digits[24];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), line).ptr;
    writeAll(STDERR_FILENO, " at line ");
    writeAll(STDERR_FILENO, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    writeAll(STDERR_FILENO, " of command file '");
    writeAll(STDERR_FILENO, *runInHand.filename);
    writeAll(STDERR_FILENO, "'");
  }
  writeAll(STDERR_FILENO, "\n");
  std::_Exit(kOutOfMemoryStatus);
}

}  // namespace

// The whole run, as this file's opening comment tells it; main() calls it.
int run() {
  std::set_new_handler(tellOutOfMemory);
  int status = 0;
  LineWriter& out = standardOutput();
  std::string filename;
  out.writeText("Enter filename: ");
  bool lineEnded = false;
  const bool named = readFilename(filename, lineEnded);
  Diagnostics diagnostics(
      out, lineEnded && sameTerminal(STDIN_FILENO, STDOUT_FILENO) && echoesLineEnds());
  runInHand.diagnostics = &diagnostics;

  // A file that cannot be opened, or none named, runs no command.
  FileInput inFile;
  const bool opened = named && inFile.open(filename);
  if (!named) {
    diagnostics.report("no command file name was given");
  } else if (!opened) {
    diagnostics.reportFailure("cannot open command file " + quoted(filename), inFile.error());
  }

  if (opened) runInHand.filename = &filename;

  Ledger map;                 // the run's map and its accounts
  Progress progress(inFile);  // on standard error, for a long run watched
  runInHand.progress = &progress;
  runCommands(inFile, map, out, progress);
  runInHand.progress = nullptr;
  if (opened && inFile.error() != 0) {
    diagnostics.reportFailure("cannot read command file " + quoted(filename), inFile.error());
    status = 1;
  }

  testBigThree();

  char dummy = '\0';
  std::cin >> dummy;

  if (out.error() != 0) {
    diagnostics.reportFailure("cannot write to standard output", out.error());
    status = 1;
  }
  return status;
}

}  // namespace bank

int main() { return bank::run(); }
