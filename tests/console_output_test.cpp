// ConsoleOutput against a real file descriptor 1: text reaches the system
// only when std::cout is flushed, whole, and std::cout gets its own buffer
// back at the end.

#include "app/console_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Points file descriptor 1 at a fresh temporary file while it lives.
class StandardOutputToFile {
 public:
  StandardOutputToFile() {
    std::fflush(stdout);
    char path[] = "/tmp/console_output_test_XXXXXX";
    file_ = mkstemp(path);
    unlink(path);
    saved_ = dup(1);
    dup2(file_, 1);
  }
  StandardOutputToFile(const StandardOutputToFile&) = delete;
  StandardOutputToFile& operator=(const StandardOutputToFile&) = delete;
  ~StandardOutputToFile() {
    dup2(saved_, 1);
    close(saved_);
    close(file_);
  }

  std::string contents() const {
    std::string text;
    char chunk[4096];
    for (off_t offset = 0;;) {
      const ssize_t got = pread(file_, chunk, sizeof chunk, offset);
      if (got <= 0) return text;
      text.append(chunk, static_cast<std::size_t>(got));
      offset += got;
    }
  }

 private:
  int file_ = -1;
  int saved_ = -1;
};

TEST(ConsoleOutputTest, TextReachesTheSystemAtEachFlushAndAtTheEnd) {
  std::streambuf* const original = std::cout.rdbuf();
  const std::string longLine(10000, 'x');  // more than the buffer holds
  std::vector<std::string> seen;
  std::streambuf* during = nullptr;
  {
    const StandardOutputToFile redirect;
    {
      const ConsoleOutput console;
      during = std::cout.rdbuf();
      std::cout << "Enter filename: ";
      seen.push_back(redirect.contents());
      std::cout.flush();
      seen.push_back(redirect.contents());
      std::cout << "one line " << 12.5 << std::endl;
      seen.push_back(redirect.contents());
      std::cout << longLine << std::endl;
      seen.push_back(redirect.contents());
      std::cout << "unflushed";
      seen.push_back(redirect.contents());
    }
    seen.push_back(redirect.contents());
  }
  const std::string first = "Enter filename: one line 12.5\n" + longLine + "\n";
  const std::vector<std::string> want = {
      "", "Enter filename: ", "Enter filename: one line 12.5\n", first, first, first + "unflushed"};
  EXPECT_EQ(seen, want);
  EXPECT_NE(during, original);
  EXPECT_EQ(std::cout.rdbuf(), original);
}

// A write that fails (a closed descriptor, a full disk) marks std::cout
// bad and keeps the reason of the first failure.
TEST(ConsoleOutputTest, AFailedWriteMarksTheStreamBadAndKeepsWhy) {
  const struct {
    const char* label;
    const char* device;  // nullptr: descriptor 1 closed
    int error;
  } cases[] = {{"a closed descriptor", nullptr, EBADF}, {"a full disk", "/dev/full", ENOSPC}};
  for (const auto& c : cases) {
    bool bad = false;
    int error = 0;
    {
      const StandardOutputToFile redirect;
      const int saved = dup(1);
      if (c.device != nullptr) {
        const int device = open(c.device, O_WRONLY);
        dup2(device, 1);
        close(device);
      } else {
        close(1);
      }
      {
        const ConsoleOutput console;
        std::cout << "lost" << std::endl;
        bad = std::cout.bad();
        std::cout.clear();
        std::cout << std::string(10000, 'x') << std::endl;  // past the buffer: another error
        error = console.error();
      }
      std::cout.clear();
      dup2(saved, 1);
      close(saved);
    }
    EXPECT_TRUE(bad) << c.label;
    EXPECT_EQ(error, c.error) << c.label;
  }
}

}  // namespace
