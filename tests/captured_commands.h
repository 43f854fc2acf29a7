// runCaptured(): the command loop run on a command file's text, handed to
// the reader in pieces (see ChunkedSource), with what it writes captured,
// for the tests and the fuzzer that check it.

#ifndef BANK_TESTS_CAPTURED_COMMANDS_H_
#define BANK_TESTS_CAPTURED_COMMANDS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/account_owner.h"
#include "app/command_reader.h"
#include "app/commands.h"
#include "app/line_writer.h"
#include "map/map.h"
#include "tests/chunked_source.h"
#include "textio/file_input.h"

// How the text reaches the reader, and how large a map must be for runs.
struct Reading {
  std::size_t chunk = 0;                        // bytes a read at the most; 0: as many as fit
  std::size_t capacity = FileInput::kCapacity;  // the window's first size
  std::int32_t findTogetherFrom = CommandReader::kFindTogetherFrom;
};

// Runs the commands of input against a fresh map; returns their output.
inline std::string runCaptured(FileInput& input, const Reading& reading = {}) {
  std::string captured;
  LineWriter out(captured);
  Map map;
  const AccountOwner accounts(map);
  runCommands(input, map, out, reading.findTogetherFrom);
  return captured;
}

inline std::string runCaptured(const std::string& text, const Reading& reading = {}) {
  ChunkedSource source(text, reading.chunk);
  FileInput input(source.source(), reading.capacity);
  return runCaptured(input, reading);
}

#endif  // BANK_TESTS_CAPTURED_COMMANDS_H_
