// Runs the built program as a user would: a shell types the given text at
// its prompt, and its exit status, standard output and standard error are
// kept. Each test gets a fresh temporary folder, dir_, for its files. And
// the address space that the program holds at its prompt, for tests that
// limit it.

#ifndef BANK_TESTS_PROGRAM_RUN_H_
#define BANK_TESTS_PROGRAM_RUN_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/temp_folder.h"

namespace bank {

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

// The address space that the program holds while it waits at its prompt,
// in bytes (VmSize), or 0 where it cannot be told.
inline std::size_t addressSpaceAtThePrompt() {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (pipe(input) != 0 || pipe(output) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    const int null = open("/dev/null", O_WRONLY);  // it tells that no name was given
    dup2(null, 2);
    close(null);
    for (const int descriptor : {input[0], input[1], output[0], output[1]}) close(descriptor);
    execl(BANK_PROGRAM, BANK_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  std::string prompt(16, '\0');  // "Enter filename: "
  const bool prompted = read(output[0], prompt.data(), prompt.size()) == 16;
  std::size_t kilobytes = 0;
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  for (std::string field; prompted && status >> field;) {
    if (field == "VmSize:") status >> kilobytes;
  }
  close(input[1]);
  close(output[0]);
  waitpid(child, nullptr, 0);
  return kilobytes * 1024;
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

}  // namespace bank

#endif  // BANK_TESTS_PROGRAM_RUN_H_
