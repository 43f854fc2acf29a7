// LineWriter on real file descriptors: every line leaves in one write of
// its own, long ones too, and a write that fails keeps its errno and stops
// every write after it. And on a string, as the other tests use it.

#include "app/line_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A socket pair whose reads return one write each, however long.
class Packets {
 public:
  Packets() { socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_); }
  Packets(const Packets&) = delete;
  Packets& operator=(const Packets&) = delete;
  ~Packets() {
    close(ends_[0]);
    close(ends_[1]);
  }
  int writeEnd() const { return ends_[1]; }
  // The writes made so far, in order.
  std::vector<std::string> writes() const {
    std::vector<std::string> seen;
    std::string packet(1 << 16, '\0');
    for (ssize_t got = 0; (got = recv(ends_[0], packet.data(), packet.size(), MSG_DONTWAIT)) > 0;) {
      seen.emplace_back(packet.data(), static_cast<std::size_t>(got));
    }
    return seen;
  }

 private:
  int ends_[2] = {-1, -1};
};

TEST(LineWriterTest, EachLineLeavesInOneWriteOfItsOwn) {
  Packets packets;
  LineWriter out(packets.writeEnd());
  const std::string longName(10000, 'n');  // more than the writer's buffer holds
  out.writeText("Enter filename: ");
  out.writeLine("Inserted ", std::string_view("Adro"), " with balance of ", 125.5,
                ", the map has now ", std::int32_t{1}, " item(s)");
  out.writeLine(std::string_view(longName), " deposit of ", 1e-5, " successful");
  out.writeLine("Command ", 'D', " on line ", 12L, " not executed");
  out.writeLine("Bank Accounts: ");
  EXPECT_EQ(packets.writes(),
            (std::vector<std::string>{"Enter filename: ",
                                      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line
                                      "Inserted Adro with balance of 125.5, the map has now 1 "
                                      "item(s)\n",
                                      longName + " deposit of 1e-05 successful\n",
                                      "Command D on line 12 not executed\n", "Bank Accounts: \n"}));
  EXPECT_EQ(out.error(), 0);
}

TEST(LineWriterTest, AFailedWriteKeepsWhyAndStopsEveryWriteAfterIt) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    LineWriter out(full);
    out.writeLine("a line");
    EXPECT_EQ(out.error(), ENOSPC);
  }
  close(full);
  {
    LineWriter out(full);  // closed now
    out.writeLine("a line");
    EXPECT_EQ(out.error(), EBADF);
  }
  // A full non-blocking pipe refuses a line; once it has drained, it would
  // take the next one, which must not come: the output would have a gap.
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC), 0);
  const std::string filler(static_cast<std::size_t>(fcntl(pipeEnds[1], F_GETPIPE_SZ)), 'f');
  ASSERT_EQ(write(pipeEnds[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  LineWriter out(pipeEnds[1]);
  out.writeLine("refused");
  EXPECT_EQ(out.error(), EAGAIN);
  std::string drained(filler.size(), '\0');
  ASSERT_EQ(read(pipeEnds[0], drained.data(), drained.size()),
            static_cast<ssize_t>(drained.size()));
  out.writeLine("dropped");
  out.writeText("dropped too");
  char after = '\0';
  EXPECT_EQ(read(pipeEnds[0], &after, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(out.error(), EAGAIN);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(LineWriterTest, LinesToAStringAreTheSameText) {
  std::string text;
  LineWriter out(text);
  const std::string longName(5000, 'n');
  out.writeLine(std::string_view("Adro"), " = ", std::string_view("Adro"), "   ", -400.0);
  out.writeLine(std::string_view(longName), " was removed, the map has now ", std::int32_t{0},
                " item(s)");
  out.writeText("no line end");
  EXPECT_EQ(text, "Adro = Adro   -400\n" + longName + " was removed, the map has now 0 item(s)\n" +
                      "no line end");
}

}  // namespace
