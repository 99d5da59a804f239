/*
 * Reads a descriptor through a refillable buffer and breaks the text into lines and option-line
 * words. Peek, Get and AtEnd all go through Fill, which reads again only when the buffer is used
 * up, so pos_ < size_ holds whenever Fill returns true. The end of the data is sticky: once eof_
 * is set, nothing more is read.
 */
#include "netdata/touchstone_text.h"

#include <cerrno>

#include <unistd.h>

namespace quelmar {

bool TouchstoneCursor::Fill() {
  if (pos_ < size_) return true;
  if (eof_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    // A signal that interrupts read() before data arrives is no error; without the retry it would
    // end the data early.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) ioError_ = true;
      eof_ = true;
      return false;
    }
    pos_ = 0;
    size_ = static_cast<std::size_t>(got);
    return true;
  }
}

bool TouchstoneCursor::AtEnd() {
  return !Fill();
}

char TouchstoneCursor::Peek() {
  return Fill() ? buffer_[pos_] : '\0';
}

char TouchstoneCursor::Get() {
  return Fill() ? buffer_[pos_++] : '\0';
}

void ReadTouchstoneDataLine(TouchstoneCursor& file, std::string& line) {
  line.clear();
  while (!file.AtEnd()) {
    const char c = file.Get();
    if (c == '\r' || c == '\n') return;
    line.push_back(c);
  }
}

// Example: "# GHz S RI R 50" gives GHZ, S, RI, R and the reference " 50", whose leading blank
// stays. error is written only on failure and keeps its earlier text otherwise.
void ParseTouchstoneOptionLine(const std::string& line, std::string& unit, std::string& param,
                               std::string& format, std::string& rword, std::string& reference,
                               std::string& error) {
  std::string rest = line.empty() ? std::string() : line.substr(1);
  std::string* words[4] = {&unit, &param, &format, &rword};
  for (std::string* word : words)
    word->clear();
  reference.clear();
  for (std::string* word : words) {
    std::size_t start = 0;
    while (start < rest.size() && rest[start] == ' ')
      ++start;
    rest.erase(0, start);
    // Only a blank ends a word: the last item of a line without a trailing blank stays in
    // rest and becomes the reference text.
    const std::size_t blank = rest.find(' ');
    if (blank != std::string::npos) {
      *word = rest.substr(0, blank);
      for (char& c : *word)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      rest.erase(0, blank);
    }
    if (rest.empty()) {
      error = "Invalid Format";
      return;
    }
  }
  reference = rest;
}

} // namespace quelmar
