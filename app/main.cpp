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
// be written (the run goes on; exit 1).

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

// Writes "bank: <what>" to standard error, as one line.
void report(const std::string& what) { std::cerr << ("bank: " + what + "\n") << std::flush; }

// Writes "bank: <what>: <the reason for error>".
void reportFailure(const std::string& what, int error) {
  report(what + ": " + std::strerror(error));
}

std::string quoted(const std::string& filename) { return "'" + filename + "'"; }

}  // namespace

int main() {
  int status = 0;
  LineWriter& out = standardOutput();
  std::string filename;
  out.writeText("Enter filename: ");
  const bool named = static_cast<bool>(std::cin >> filename);

  // A file that cannot be opened, or none named, runs no command.
  FileInput inFile;
  const bool opened = named && inFile.open(filename);
  if (!named) {
    report("no command file name was given");
  } else if (!opened) {
    reportFailure("cannot open command file " + quoted(filename), inFile.error());
  }

  Ledger map;                 // the run's map and its accounts
  Progress progress(inFile);  // on standard error, for a long run watched
  runCommands(inFile, map, out, progress);
  if (opened && inFile.error() != 0) {
    reportFailure("cannot read command file " + quoted(filename), inFile.error());
    status = 1;
  }

  testBigThree();

  char dummy = '\0';
  std::cin >> dummy;

  if (out.error() != 0) {
    reportFailure("cannot write to standard output", out.error());
    status = 1;
  }
  return status;
}
