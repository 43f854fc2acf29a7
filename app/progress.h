// Progress: a line on standard error that shows a long run at work: the
// share of the command file read, the commands done and the commands a
// second. It is for a person watching a terminal while the output goes to
// a file, so it is on only when standard error is a terminal, standard
// output is not, and the command file is a regular file (whose size tells
// the share); otherwise it writes nothing at all.
//
// The line is first drawn once the run has lasted a quarter of a second,
// redrawn at most four times a second, and erased by finish() (or when the
// Progress ends), so that nothing of it is left on the screen; after the
// erase it writes nothing more. It fits the terminal's width less one (80
// columns taken where the terminal does not tell), so it never wraps:
// where it is too long, the rate is left out, then the commands done, then
// the words about the file, and where even the share does not fit nothing
// is drawn. Standard output is never touched.
//
// Refers to the input, which must outlive it; owns nothing.

#ifndef BANK_APP_PROGRESS_H_
#define BANK_APP_PROGRESS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/file_input.h"

namespace bank {

class Progress {
 public:
  // The mask of the command count that picks the ticks that look at the
  // clock: one in 4096 (the mask is a power of two, less one).
  static constexpr long kLookMask = 4095;

  // Off: tick() and finish() do nothing.
  Progress() = default;
  // On where the surroundings call for it (see above), for input.
  explicit Progress(const FileInput& input);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress() { finish(); }

  bool on() const { return input_ != nullptr; }

  // Called after each command, with the commands done so far.
  void tick(long commands) {
    if ((commands & kLookMask) == 0 && on()) look(commands);
  }
  // Erases the line, for good. Allocates nothing.
  void finish() noexcept;

 private:
  // Redraws the line if it is due. Out of the command loop's way.
  [[gnu::cold, gnu::noinline]] void look(long commands);
  // Draws line, at most columns long, over the one on screen.
  void draw(const std::string& line, std::size_t columns);

  const FileInput* input_ = nullptr;  // nullptr when off
  std::int64_t started_ = 0;          // monotonic nanoseconds
  std::int64_t nextDraw_ = 0;
  std::size_t drawn_ = 0;  // the length of the line on screen, 0 for none
};

}  // namespace bank

#endif  // BANK_APP_PROGRESS_H_
