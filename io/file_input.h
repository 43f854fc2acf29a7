// FileInput: the command file's bytes, read front to back, seen through one
// window: the text that has been read and not yet taken.
//
// Its reader scans the window in place, takes what it has used, and calls
// refill() when a token reaches the window's end (scanWhole() does both). A refill keeps the text
// not yet taken at the front of the window and reads more behind it, so a
// token that began before the refill is whole after it; the window grows
// when that text fills it, so every token is contiguous however long. A
// refill moves the text: pointers into the window are stale after it.
//
// A file that cannot be opened, or whose read fails, keeps the reason for
// error(); nothing is thrown. After a failed read the input has ended.
//
// The bytes come from the file's descriptor through read(2), or from
// another source given at construction (a test's, which may cut the text
// anywhere). Owns its descriptor, which it closes when it ends, and its
// window. Opening takes no lock: other processes may read and write the
// file meanwhile. Regular files, pipes and devices read alike; a directory
// fails to open. A refill waits for input only when the window holds
// nothing after the text kept, as read(2) does.

#ifndef BANK_IO_FILE_INPUT_H_
#define BANK_IO_FILE_INPUT_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bank {

class FileInput {
 public:
  // Where bytes come from: read(context, into, most) puts up to most bytes
  // at into and returns how many (0 at the end of the input), or -1 with
  // errno set when the read fails.
  struct Source {
    ssize_t (*read)(void* context, char* into, std::size_t most);
    void* context;
  };

  static constexpr std::size_t kCapacity = std::size_t{256} * 1024;

  // An input with no file yet: it is at its end until open() succeeds.
  FileInput();
  // An input that reads from source, which must outlive it.
  // Requires: source.read != nullptr.
  explicit FileInput(Source source, std::size_t capacity = kCapacity);
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  ~FileInput();

  // Opens path for reading. False, with error() set, when it cannot be
  // opened or is a directory.
  // Requires: made by FileInput(), and no file opened yet.
  bool open(const std::string& path);

  // The window: text read and not yet taken.
  const char* next() const { return next_; }
  const char* end() const { return end_; }

  // Takes the window's text up to to.
  // Requires: next() <= to <= end().
  void take(const char* to);

  // Reads more text after the window's. False when none came: the input
  // has ended, or its read failed (error() tells). Either way the text may
  // have moved.
  bool refill();

  // How scanWhole() ended.
  enum class Scanned : unsigned char {
    kWhole,       // the scan's text is whole
    kCut,         // it reaches the window's end, and no refill was allowed
    kCutByError,  // a read failed before it was whole (error() tells)
  };
  // The refill-and-scan-again protocol of every reader of the window.
  // scan(first, last, ended) reads text in place from first, the window's
  // front, and returns true when what it read is whole: it stopped short
  // of last, the window's end, or ended says that the input has ended.
  // While it is not, the window is refilled (if mayRefill), which keeps
  // the text from next() on but moves it, and scanned again.
  template <typename Scan>
  Scanned scanWhole(bool mayRefill, Scan scan) {
    for (;;) {
      if (scan(next_, end_, ended_)) return Scanned::kWhole;
      if (!mayRefill) return Scanned::kCut;
      if (!refill() && error_ != 0) return Scanned::kCutByError;
    }
  }

  // The bytes read so far, and the file's size when it is a regular file
  // (-1 otherwise: a pipe, a device, another source).
  std::uint64_t bytesRead() const { return bytesRead_; }
  long long regularFileSize() const { return regularFileSize_; }

  // Whether the input has ended: no refill will bring more text.
  bool ended() const { return ended_; }
  // The errno of the failed open or read, or 0 while none failed.
  int error() const { return error_; }

 private:
  static ssize_t readDescriptor(void* context, char* into, std::size_t most);
  // Makes room behind the window's text: moves it to the front of the
  // buffer, or into a buffer twice as large when it fills this one.
  // Returns where the room starts.
  char* makeRoom();

  Source source_;
  int descriptor_ = -1;
  int error_ = 0;
  bool ended_;
  long long regularFileSize_ = -1;
  std::uint64_t bytesRead_ = 0;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // allocated at the first refill
  const char* next_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace bank

#endif  // BANK_IO_FILE_INPUT_H_
