/*
 * Checks once, at construction, that stream and console belong together, and delivers each
 * finished line to the stream's buffer.
 */
#include "app/line_output.h"

#include <locale>
#include <streambuf>

LineOutput::LineOutput(std::ostream& out, ConsoleOutput* console)
    : out_(out), console_(console), classicLocale_(out.getloc() == std::locale::classic()) {
  // Precondition: the console, if any, is the stream's buffer.
  assert(console == nullptr || out.rdbuf() == console);
}

// A short write skips the flush; either failure sets badbit, which stops later lines.
void LineOutput::handOver(const char* line, std::size_t length) const {
  std::streambuf& buffer = *out_.rdbuf();
  const auto size = static_cast<std::streamsize>(length);
  if (buffer.sputn(line, size) != size || buffer.pubsync() == -1) {
    out_.setstate(std::ios_base::badbit);
  }
}
