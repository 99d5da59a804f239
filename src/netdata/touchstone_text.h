// Text-level pieces of the Touchstone reader: a buffered, bounds-checked byte cursor over an
// open file, the reader's line routine and its option-line splitter. All report failure
// through return values and texts; none throws for malformed input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quelmar {

// Sequential reading of a file descriptor's bytes. A read error is remembered (IoError()) and
// ends the data as if the file ended there.
class TouchstoneCursor {
public:
  explicit TouchstoneCursor(int fd) : fd_(fd) {}
  bool AtEnd();
  // Next byte without consuming it; only valid when !AtEnd().
  char Peek();
  char Get();
  bool IoError() const { return ioError_; }

private:
  bool Fill();
  int fd_;
  std::vector<char> buffer_ = std::vector<char>(1 << 16);
  std::size_t pos_ = 0;
  std::size_t size_ = 0;
  bool eof_ = false;
  bool ioError_ = false;
};

// Reads the characters up to the next CR or LF (or the end) and consumes that one terminator,
// so a CR LF pair yields an extra empty line.
void ReadTouchstoneDataLine(TouchstoneCursor& file, std::string& line);

// Splits the option line: after the "#", four blank-separated words (upper-cased) and the
// rest as the reference text. A word is taken only when a blank follows it. error is set to
// "Invalid Format" when the line runs out before the fourth word.
void ParseTouchstoneOptionLine(const std::string& line, std::string& unit, std::string& param,
                               std::string& format, std::string& rword, std::string& reference,
                               std::string& error);

} // namespace quelmar
