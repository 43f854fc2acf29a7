// FileInput on real files: a file read whole through many refills, a FIFO,
// files that cannot be opened, and a read that fails.

#include "textio/file_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/temp_folder.h"
#include "textio/extract.h"

namespace {

namespace fs = std::filesystem;

using FileInputTest = TempFolderTest;

std::string readAll(std::istream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(FileInputTest, ReadsAFileWholeThroughManyRefills) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "A name" + std::to_string(i) + " 1\r\n";
  std::ofstream(dir_ / "commands", std::ios::binary) << text;
  FileInput in;
  ASSERT_TRUE(in.open((dir_ / "commands").string()));
  EXPECT_EQ(readAll(in), text);
  EXPECT_EQ(in.error(), 0);
  EXPECT_FALSE(in.bad());
}

TEST_F(FileInputTest, ReadsAFifoAsItIsWritten) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] { std::ofstream(fifo) << "A Adro 1\nR Adro"; });
  FileInput in;
  ASSERT_TRUE(in.open(fifo.string()));
  writer.join();
  std::string word;
  double number = 0;
  char letter = 0;
  ASSERT_TRUE(extractChar(in, letter) && extractWord(in, word) && extractNumber(in, number));
  EXPECT_EQ(word, "Adro");
  ASSERT_TRUE(extractChar(in, letter) && extractWord(in, word));
  EXPECT_EQ(letter, 'R');
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(lineNumber(in), 2);
  EXPECT_EQ(in.error(), 0);
}

TEST_F(FileInputTest, AFileThatCannotBeOpenedFailsTheStreamAndSaysWhy) {
  const struct {
    const char* label;
    std::string path;
    int error;
  } cases[] = {
      {"no such file", (dir_ / "absent").string(), ENOENT},
      {"a directory", dir_.string(), EISDIR},
      {"the empty name", "", ENOENT},
  };
  for (const auto& c : cases) {
    FileInput in;
    EXPECT_FALSE(in.open(c.path)) << c.label;
    EXPECT_EQ(in.error(), c.error) << c.label;
    EXPECT_TRUE(in.fail()) << c.label;
    char letter = 0;
    EXPECT_FALSE(extractChar(in, letter)) << c.label;
  }
}

// Reading a process's memory at address 0, never mapped, fails with EIO:
// a real read error of an opened file.
TEST_F(FileInputTest, AReadErrorMakesTheStreamBadAndKeepsWhy) {
  FileInput in;
  ASSERT_TRUE(in.open("/proc/self/mem"));
  char letter = 0;
  EXPECT_FALSE(extractChar(in, letter));
  EXPECT_TRUE(in.bad());
  EXPECT_EQ(in.error(), EIO);
}

}  // namespace
