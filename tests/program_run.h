// Runs the built program as a user would: a shell types the given text at
// its prompt, and its exit status, standard output and standard error are
// kept. Each test gets a fresh temporary folder, dir_, for its files.

#ifndef BANK_TESTS_PROGRAM_RUN_H_
#define BANK_TESTS_PROGRAM_RUN_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/temp_folder.h"

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The demonstration's sixteen lines, which close every run.
inline const std::string& demonstration() {
  static const std::string text = readFile(DEMONSTRATION_OUT);
  return text;
}

struct ProgramRun {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

class ProgramTest : public TempFolderTest {
 protected:
  // Runs `prefix BANK` with `typed` as its whole standard input, after the
  // shell command `setup`. Standard output goes to `output` (a file of the
  // folder unless told otherwise, e.g. ">/dev/full" or ">&-").
  ProgramRun runTyping(const std::string& typed, const std::string& setup = "true",
                       const std::string& prefix = "", const std::string& output = "") {
    writeFile(dir_ / "stdin", typed);
    const std::string out = output.empty() ? ">'" + (dir_ / "out").string() + "'" : output;
    const std::string command = setup + " && " + prefix + " '" + BANK_PROGRAM + "' <'" +
                                (dir_ / "stdin").string() + "' " + out + " 2>'" +
                                (dir_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    fs::path outFile = dir_ / "out";
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            fs::exists(outFile) ? readFile(outFile) : std::string(), readFile(dir_ / "err")};
  }

  // Checks a run on the named file against the expected command phase,
  // exit status 0 and an empty standard error.
  void expectRun(const std::string& filename, const std::string& wantedOutput,
                 const std::string& label, const std::string& setup = "true") {
    const ProgramRun run = runTyping(filename + "\n", setup);
    EXPECT_EQ(run.status, 0) << label;
    EXPECT_EQ(run.err, "") << label;
    const std::string want = "Enter filename: " + wantedOutput + demonstration();
    EXPECT_TRUE(run.out == want) << label << ": output differs (" << run.out.size()
                                 << " bytes, want " << want.size() << ")";
  }

  void expectCommandFile(const std::string& bytes, const std::string& wantedOutput,
                         const std::string& label, const std::string& setup = "true") {
    writeFile(dir_ / "commands", bytes);
    expectRun((dir_ / "commands").string(), wantedOutput, label, setup);
  }
};

#endif  // BANK_TESTS_PROGRAM_RUN_H_
