#include "app/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

#include "io/line_writer.h"

namespace {

constexpr std::int64_t kNanoseconds = 1000000000;
constexpr std::int64_t kFirstDraw = kNanoseconds / 4;
constexpr std::int64_t kBetweenDraws = kNanoseconds / 4;

std::int64_t now() {
  const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count();
}

// Writes text to standard error; a failure there is not reported (it is
// where failures go).
void writeError(std::string_view text) { writeAll(STDERR_FILENO, text); }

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
  char line[256];
  std::snprintf(line, sizeof line,
                "bank: %.0f%% of the command file read, %ld commands done, %.0f a second",
                share > 100.0 ? 100.0 : share, commands,
                seconds > 0 ? static_cast<double>(commands) / seconds : 0.0);
  draw(line);
}

void Progress::draw(const std::string& line) {
  std::string text = "\r" + line;
  if (line.size() < drawn_) text.append(drawn_ - line.size(), ' ');  // over the longer one
  writeError(text);
  drawn_ = line.size();
}

void Progress::finish() {
  input_ = nullptr;
  if (drawn_ == 0) return;
  writeError("\r" + std::string(drawn_, ' ') + "\r");
  drawn_ = 0;
}
