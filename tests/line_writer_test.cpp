// LineWriter on real file descriptors: every line leaves in one write of
// its own, long ones too, and a write that fails keeps its errno and stops
// every write after it; a write that a signal interrupts goes on; whether
// the prompt's line is still open, after texts of every ending. And on a
// string, as the other tests use it, with lines of every length about the
// buffer's size.

#include "io/line_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace bank {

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

// Whether the text written last left its line open, as the terminal that
// shows it is left: open after the prompt, closed by a line, and unchanged
// by empty text and by text that a failed write kept from it.
TEST(LineWriterTest, ThePromptLeavesItsLineOpenUntilALineIsWritten) {
  const Packets packets;
  LineWriter out(packets.writeEnd());
  EXPECT_FALSE(out.lineOpen()) << "nothing written";
  out.writeText("Enter filename: ");
  EXPECT_TRUE(out.lineOpen()) << "after the prompt";
  out.writeLine("Bank Accounts: ");
  EXPECT_FALSE(out.lineOpen()) << "after a line";
  out.writeText("more: ");
  EXPECT_TRUE(out.lineOpen()) << "after text with no line end";
  out.writeText("");
  EXPECT_TRUE(out.lineOpen()) << "empty text leaves the line as it was";
  out.writeLine("");
  out.writeText("");
  EXPECT_FALSE(out.lineOpen()) << "empty text after a line end";

  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  LineWriter refused(full);
  refused.writeText("Enter filename: ");
  EXPECT_FALSE(refused.lineOpen()) << "a prompt that did not reach the terminal";
  close(full);
}

// The line is open after any text that does not end in a line end,
// whatever its last character, and closed after one that does; empty text
// leaves it as the text before left it.
TEST(LineWriterTest, TheLineIsOpenAfterAnyTextThatDoesNotEndInALineEnd) {
  const struct {
    const char* before;  // written first, "" for nothing
    const char* text;
    bool open;
  } cases[] = {
      {"", "Enter filename: ", true},  // a space
      {"", "Enter filename", true},    // a letter
      {"", "Total:", true},            // a sign
      {"", "7", true},                 // a digit
      {"", "tab\t", true},             // other whitespace
      {"", "two\nlines", true},        // a line end before the last character
      {"", "a line\n", false},
      {"", "\n", false},
      {"", "", false},                 // nothing written at all
      {"Enter filename: ", "", true},  // empty text after an open line
      {"a line\n", "", false},         // and after a closed one
      {"Enter filename: ", "\n", false},
      {"a line\n", "more", true},
  };
  for (const auto& c : cases) {
    const Packets packets;
    LineWriter out(packets.writeEnd());
    out.writeText(c.before);
    out.writeText(c.text);
    EXPECT_EQ(out.lineOpen(), c.open) << "'" << c.before << "' then '" << c.text << "'";
    std::string text;
    LineWriter toString(text);
    toString.writeText(c.before);
    toString.writeText(c.text);
    EXPECT_EQ(toString.lineOpen(), c.open)
        << "to a string: '" << c.before << "' then '" << c.text << "'";
  }
}

// A signal that interrupts a write: before it has written anything (the
// write fails with EINTR, and is made again), and part way through a line
// longer than the pipe holds (the write returns short, and the rest
// follows). The line arrives whole, and no failure is kept.
TEST(LineWriterTest, AnInterruptedWriteGoesOnWithTheRest) {
  struct sigaction interrupt {};
  interrupt.sa_handler = [](int) {};
  sigemptyset(&interrupt.sa_mask);
  interrupt.sa_flags = 0;  // no SA_RESTART: a blocked write returns
  struct sigaction saved {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &saved), 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  const std::string filler(static_cast<std::size_t>(fcntl(pipeEnds[1], F_GETPIPE_SZ)), 'f');
  ASSERT_EQ(write(pipeEnds[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  const std::string line(3 * filler.size(), 'l');
  const pthread_t writer = pthread_self();
  std::string received;
  std::thread reader([&] {
    const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    char piece[4096];
    pause();
    pthread_kill(writer, SIGUSR1);  // the pipe is full: nothing written yet
    pause();
    const ssize_t room = read(pipeEnds[0], piece, sizeof piece);  // a part of the line goes in
    if (room > 0) received.append(piece, static_cast<std::size_t>(room));
    pause();
    pthread_kill(writer, SIGUSR1);  // part way through the line
    for (ssize_t got = 0; (got = read(pipeEnds[0], piece, sizeof piece)) > 0;) {
      received.append(piece, static_cast<std::size_t>(got));
    }
  });
  LineWriter out(pipeEnds[1]);
  out.writeLine(std::string_view(line));
  const int error = out.error();
  close(pipeEnds[1]);  // the reader meets the end
  reader.join();
  close(pipeEnds[0]);
  sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(received == filler + line + "\n") << received.size() << " bytes received";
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

// Lines whose parts take exactly as much room as they say, of every length
// about the buffer's first size and the sizes it grows to, line end
// included.
TEST(LineWriterTest, LinesOfEveryLengthAboutTheBuffersSize) {
  for (const std::size_t size : {std::size_t{4096}, std::size_t{8192}, std::size_t{16384}}) {
    std::string text;
    LineWriter out(text);
    std::string want;
    for (std::size_t length = size - 20; length <= size + 4; ++length) {
      const std::string name(length - std::string(" = ").size() - 1, 'n');
      out.writeLine(std::string_view(name), " = ");
      want += name + " = \n";
    }
    EXPECT_TRUE(text == want) << "about " << size;
  }
}

}  // namespace

}  // namespace bank
