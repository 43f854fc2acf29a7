// FileInput: an input stream over one file, read front to back with
// read(2), that keeps the reason of a failed open or read.
//
// As an std::ifstream: a file that cannot be opened leaves the stream
// failed; a read error makes it bad (and the extraction under way fails),
// so that no operand cut short by the error is taken for a whole one. Unlike
// it, error() tells why, and nothing is thrown.
//
// Owns its descriptor and its buffer; closes the file when it ends. Opening
// takes no lock: other processes may read and write the file meanwhile.
// Regular files, pipes and devices read alike; a directory fails to open.

#ifndef BANK_TEXTIO_FILE_INPUT_H_
#define BANK_TEXTIO_FILE_INPUT_H_

#include <istream>
#include <memory>
#include <streambuf>
#include <string>

class FileInput : public std::istream {
 public:
  FileInput();
  FileInput(const FileInput&) = delete;
  FileInput& operator=(const FileInput&) = delete;
  ~FileInput() override;

  // Opens path for reading. False, with the stream failed and error() set,
  // when it cannot be opened or is a directory.
  // Requires: no file was opened yet.
  bool open(const std::string& path);

  // The errno of the failed open or read, or 0 while none failed.
  int error() const { return buffer_.error; }

 private:
  // Reads the file a piece at a time; a read error sets the stream's
  // badbit and ends the input.
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::istream& stream) : stream_(stream) {}
    int descriptor = -1;
    int error = 0;

   protected:
    int_type underflow() override;

   private:
    static constexpr std::size_t kCapacity = std::size_t{64} * 1024;
    std::istream& stream_;
    std::unique_ptr<char[]> text_;
  };

  Buffer buffer_;
};

#endif  // BANK_TEXTIO_FILE_INPUT_H_
