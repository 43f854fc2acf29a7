// bank: asks for a command file, runs its commands against one map of
// accounts, runs the copy demonstration, waits for one typed character and
// exits.
//
// Standard output carries the program's text alone, every line of it
// through one LineWriter. Standard error shows a long run's progress where
// a person watches it (see Progress), and each failure of the
// surroundings, one line each: a command file that cannot be opened (the run goes
// on with no command, and still exits 0), a command file whose read fails
// (the command phase ends there; exit 1), and standard output that cannot
// be written (the run goes on; exit 1). On the terminal that standard
// output writes to, a failure told while the prompt's line is still open
// starts on a line of its own.

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "app/commands.h"
#include "app/demonstration.h"
#include "app/ledger.h"
#include "app/progress.h"
#include "io/file_input.h"
#include "io/line_writer.h"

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
    const bool promptOpen = shared_ && out_.lineOpen() && !lineEndShown_;
    std::cerr << ((promptOpen ? "\nbank: " : "bank: ") + what + "\n") << std::flush;
    lineEndShown_ = true;  // standard output writes whole lines after its prompt
  }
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

}  // namespace

int main() {
  int status = 0;
  LineWriter& out = standardOutput();
  std::string filename;
  out.writeText("Enter filename: ");
  bool lineEnded = false;
  const bool named = readFilename(filename, lineEnded);
  Diagnostics diagnostics(
      out, lineEnded && sameTerminal(STDIN_FILENO, STDOUT_FILENO) && echoesLineEnds());

  // A file that cannot be opened, or none named, runs no command.
  FileInput inFile;
  const bool opened = named && inFile.open(filename);
  if (!named) {
    diagnostics.report("no command file name was given");
  } else if (!opened) {
    diagnostics.reportFailure("cannot open command file " + quoted(filename), inFile.error());
  }

  Ledger map;                 // the run's map and its accounts
  Progress progress(inFile);  // on standard error, for a long run watched
  runCommands(inFile, map, out, progress);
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
