// testBigThree(): its sixteen lines on standard output, through the
// program's one writer of it (standardOutput()), so that a write that
// fails during the demonstration is kept for the exit status as any other.
// Standard output is pointed at a pipe, then at a full device, for the
// call.

#include "app/demonstration.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "io/line_writer.h"

namespace bank {

namespace {

// Calls testBigThree() with standard output on descriptor.
void demonstrateTo(int descriptor) {
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(descriptor, STDOUT_FILENO), STDOUT_FILENO);
  testBigThree();
  ASSERT_EQ(dup2(saved, STDOUT_FILENO), STDOUT_FILENO);
  close(saved);
}

TEST(DemonstrationTest, WritesThroughTheProgramsWriterWhichKeepsAFailure) {
  std::ifstream golden(DEMONSTRATION_OUT, std::ios::binary);
  const std::string want{std::istreambuf_iterator<char>(golden), std::istreambuf_iterator<char>()};
  ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), 16);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  demonstrateTo(ends[1]);
  close(ends[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  close(ends[0]);
  EXPECT_EQ(got, want);
  EXPECT_EQ(standardOutput().error(), 0);

  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  demonstrateTo(full);
  close(full);
  EXPECT_EQ(standardOutput().error(), ENOSPC) << "the failed write is the program's writer's";
}

}  // namespace

}  // namespace bank
