// FileInput: the window over the command file, on real files (a file read
// whole through many refills, a FIFO, files that cannot be opened, a read
// that fails) and on a source that cuts the text anywhere (what a refill
// keeps, and a window that grows).

#include "io/file_input.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/chunked_source.h"
#include "tests/temp_folder.h"

namespace bank {

namespace {

namespace fs = std::filesystem;

using FileInputTest = TempFolderTest;

// Everything the input gives, taken a window at a time.
std::string readAll(FileInput& in) {
  std::string text;
  while (in.refill()) {
    text.append(in.next(), in.end());
    in.take(in.end());
  }
  return text;
}

TEST_F(FileInputTest, ReadsAFileWholeThroughManyRefills) {
  std::string text;
  for (int i = 0; text.size() < 3 * FileInput::kCapacity; ++i) {
    text += "A name" + std::to_string(i) + " 1\r\n";
  }
  std::ofstream(dir_ / "commands", std::ios::binary) << text;
  FileInput in;
  ASSERT_TRUE(in.open((dir_ / "commands").string()));
  EXPECT_EQ(in.regularFileSize(), static_cast<long long>(text.size()));
  EXPECT_EQ(readAll(in), text);
  EXPECT_EQ(in.bytesRead(), text.size());
  EXPECT_EQ(in.error(), 0);
  EXPECT_TRUE(in.ended());
  EXPECT_FALSE(in.refill());
}

TEST_F(FileInputTest, ReadsAFifoAsItIsWritten) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] { std::ofstream(fifo) << "A Adro 1\nR Adro"; });
  FileInput in;
  ASSERT_TRUE(in.open(fifo.string()));
  writer.join();
  EXPECT_EQ(readAll(in), "A Adro 1\nR Adro");
  EXPECT_EQ(in.bytesRead(), 15U);
  EXPECT_EQ(in.regularFileSize(), -1) << "a FIFO has no size";
  EXPECT_EQ(in.error(), 0);
}

TEST_F(FileInputTest, AFileThatCannotBeOpenedHasEndedAndSaysWhy) {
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
    EXPECT_TRUE(in.ended()) << c.label;
    EXPECT_FALSE(in.refill()) << c.label;
    EXPECT_EQ(in.next(), in.end()) << c.label;
  }
}

// Reading a process's memory at address 0, never mapped, fails with EIO:
// a real read error of an opened file.
TEST_F(FileInputTest, AReadErrorEndsTheInputAndKeepsWhy) {
  FileInput in;
  ASSERT_TRUE(in.open("/proc/self/mem"));
  EXPECT_FALSE(in.ended());
  EXPECT_FALSE(in.refill());
  EXPECT_TRUE(in.ended());
  EXPECT_EQ(in.error(), EIO);
}

// A refill keeps the text not yet taken at the window's front and reads on
// behind it; text that fills the window makes it grow, and a read that
// fails keeps its own errno. The bytes read are counted as they come.
TEST(FileInputWindowTest, ARefillKeepsWhatWasNotTaken) {
  const std::string text = "0123456789abcdefghij";
  ChunkedSource source(text, 3, 15, ENOSPC);
  FileInput in(source.source(), 4);
  EXPECT_EQ(in.regularFileSize(), -1) << "a source has no size";
  ASSERT_TRUE(in.refill());
  EXPECT_EQ(std::string(in.next(), in.end()), "012");
  EXPECT_EQ(in.bytesRead(), 3U);
  in.take(in.next() + 1);
  const struct {
    const char* window;  // after the refill
    std::uint64_t read;  // bytes read by then
    const char* why;
  } steps[] = {
      {"1234", 5, "the text kept moves to the front, and the room behind it is filled"},
      {"1234567", 8, "the window is full of text kept: it grows to eight"},
      {"12345678", 9, "the room left is filled"},
      {"123456789ab", 12, "full again: it grows to sixteen"},
      {"123456789abcde", 15, "the last bytes before the failure"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(in.refill()) << step.why;
    EXPECT_EQ(std::string(in.next(), in.end()), step.window) << step.why;
    EXPECT_EQ(in.bytesRead(), step.read) << step.why;
  }
  in.take(in.end());
  EXPECT_FALSE(in.refill());
  EXPECT_EQ(in.bytesRead(), 15U);
  EXPECT_EQ(in.error(), ENOSPC);
  EXPECT_TRUE(in.ended());
  EXPECT_FALSE(in.refill());
  EXPECT_EQ(source.reads(), 7);  // none after the failure
}

// A read that a signal interrupts before it brings anything (EINTR) is no
// failure: it is made again, and the text comes.
TEST(FileInputWindowTest, AnInterruptedReadIsMadeAgain) {
  struct Interrupted {
    int interruptions = 2;
    bool given = false;
  } state;
  const FileInput::Source source{[](void* context, char* into, std::size_t most) -> ssize_t {
                                   auto& self = *static_cast<Interrupted*>(context);
                                   if (self.interruptions > 0) {
                                     --self.interruptions;
                                     errno = EINTR;
                                     return -1;
                                   }
                                   const std::string text = "A Adro 1\n";
                                   if (self.given || most < text.size()) return 0;
                                   self.given = true;
                                   text.copy(into, text.size());
                                   return static_cast<ssize_t>(text.size());
                                 },
                                 &state};
  FileInput in(source);
  ASSERT_TRUE(in.refill());
  EXPECT_EQ(std::string(in.next(), in.end()), "A Adro 1\n");
  EXPECT_EQ(in.error(), 0);
  EXPECT_FALSE(in.ended());
  in.take(in.end());
  EXPECT_FALSE(in.refill());
  EXPECT_EQ(in.error(), 0);
  EXPECT_TRUE(in.ended());
}

}  // namespace

}  // namespace bank
