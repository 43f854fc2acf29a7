#include "app/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "io/line_writer.h"

namespace bank {

namespace {

constexpr std::int64_t kNanoseconds = 1000000000;
constexpr std::int64_t kFirstDraw = kNanoseconds / 4;
constexpr std::int64_t kBetweenDraws = kNanoseconds / 4;
// The width taken for a terminal that does not tell its own.
constexpr std::size_t kAssumedWidth = 80;

std::int64_t now() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count();
}

// Writes text to standard error; a failure there is not reported (it is
// where failures go).
void writeError(std::string_view text) { writeAll(STDERR_FILENO, text); }

// The columns that a line may take on standard error's terminal: its width
// less one, so that the cursor never reaches the last column and wraps.
std::size_t room() {
  winsize size{};
  const bool told = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  return (told ? std::size_t{size.ws_col} : kAssumedWidth) - 1;
}

// A number with no decimals, as the line shows it.
std::string whole(double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", number);
  return text;
}

// The progress line in at most room columns. Where the whole line is
// longer, its parts are left out in a fixed order, whole words at a time:
// the rate first, then the commands done, then the words about the file;
// where even the share alone does not fit, the line is empty.
std::string fitted(double share, long commands, double rate, std::size_t room) {
  const std::string percent = "bank: " + whole(share) + "%";
  const std::string read = percent + " of the command file read";
  const std::string done = read + ", " + std::to_string(commands) + " commands done";
  const std::string lines[] = {done + ", " + whole(rate) + " a second", done, read,
                               percent + " read"};
  const auto* const fits =
      std::find_if(std::begin(lines), std::end(lines),
                   [room](const std::string& line) { return line.size() <= room; });
  return fits != std::end(lines) ? *fits : std::string();
}

}  // namespace

Progress::Progress(const FileInput& input) {
  const bool watched = isatty(STDERR_FILENO) == 1 && isatty(STDOUT_FILENO) != 1;
  if (!watched || input.regularFileSize() < 0) return;
  input_ = &input;
  started_ = now();
  nextDraw_ = started_ + kFirstDraw;
}

void Progress::look(long commands) {
  const std::int64_t time = now();
  if (time < nextDraw_) return;
  nextDraw_ = time + kBetweenDraws;
  const auto size = static_cast<double>(input_->regularFileSize());
  const double share = size > 0 ? 100.0 * static_cast<double>(input_->bytesRead()) / size : 100.0;
  const double seconds = static_cast<double>(time - started_) / kNanoseconds;
  const double rate = seconds > 0 ? static_cast<double>(commands) / seconds : 0.0;
  const std::size_t columns = room();
  draw(fitted(std::min(share, 100.0), commands, rate, columns), columns);
}

void Progress::draw(const std::string& line, std::size_t columns) {
  if (line.empty() && drawn_ == 0) return;
  // Spaces over what is left of a longer line, as far as the terminal's
  // width, should it have become narrower since.
  const std::size_t left = std::min(drawn_, columns);
  std::string text = "\r" + line;
  if (line.size() < left) text.append(left - line.size(), ' ');
  if (line.empty()) text += '\r';
  writeError(text);
  drawn_ = line.size();
}

void Progress::finish() noexcept {
  input_ = nullptr;
  if (drawn_ == 0) return;
  // "\r", spaces over the line and "\r", built in a buffer of its own (the
  // erase allocates nothing, so that it can be made when memory has run
  // out): one write, or more on a terminal wider than 255 columns.
  char text[256];
  std::size_t used = 0;
  const auto put = [&text, &used](char c) {
    if (used == sizeof text) {
      writeError({text, used});
      used = 0;
    }
    text[used++] = c;
  };
  put('\r');
  for (std::size_t left = std::min(drawn_, room()); left > 0; --left) put(' ');
  put('\r');
  writeError({text, used});
  drawn_ = 0;
}

}  // namespace bank
