/*
 * Reads Pascal-style text from memory or a file, and builds text in memory for writing. PeekAt is
 * the one place that loads bytes from the file; the token, text and line readers look at the data
 * through it, and ReadToken feeds the number readers, which hand its result to Val. They share
 * error_: the first failure stays there and turns later reads into no-ops until IOResult takes it.
 * The writer collects everything in text_ and reaches the disk only in SaveTo and AppendTo.
 */
#include "platform/pascal_text.h"

#include "platform/files.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quelmar {

namespace {

constexpr std::size_t kChunk = 1 << 16;

// The lower bound keeps -1, PeekAt's end mark, from counting as blank; without it the skipping
// loops in ReadToken and SeekEof would not stop at the end.
bool IsBlank(int c) {
  return c >= 0 && c <= ' ';
} // blanks, tabs, line ends, control bytes

bool SameAscii(std::string_view a, std::string_view b) {
  return SameFileName(a, b);
}

} // namespace

// ---- reader

PascalTextReader PascalTextReader::FromString(std::string text) {
  PascalTextReader r;
  r.buffer_ = std::move(text);
  return r;
}

PascalTextReader PascalTextReader::OpenFile(const std::string& path) {
  PascalTextReader r;
  // Only regular files: a FIFO or a device named as a file would block or never end.
  const int fd = OpenRegularFileForReading(path, r.error_);
  if (fd < 0) return r;
  r.file_ = ::fdopen(fd, "rb");
  if (!r.file_) {
    // A failed fdopen leaves the descriptor with us, so it is closed by hand; errno is read first
    // because close may change it.
    r.error_ = IOResultFromErrno(errno);
    ::close(fd);
  }
  return r;
}

PascalTextReader::PascalTextReader(PascalTextReader&& other) noexcept
    : buffer_(std::move(other.buffer_)), pos_(other.pos_), file_(std::exchange(other.file_, nullptr)),
      error_(other.error_) {}

PascalTextReader& PascalTextReader::operator=(PascalTextReader&& other) noexcept {
  // Without this test a self-assignment would close the file and then go on using it.
  if (this != &other) {
    if (file_) std::fclose(file_);
    buffer_ = std::move(other.buffer_);
    pos_ = other.pos_;
    file_ = std::exchange(other.file_, nullptr);
    error_ = other.error_;
  }
  return *this;
}

PascalTextReader::~PascalTextReader() {
  if (file_) std::fclose(file_);
}

PascalTextReader PascalTextReader::Copy() const {
  PascalTextReader r;
  if (file_) {
    r.error_ = IoCode::kReadError;
    return r;
  }
  r.buffer_ = buffer_;
  r.pos_ = pos_;
  r.error_ = error_;
  return r;
}

std::size_t PascalTextReader::LineNumber() const {
  if (file_) return 0;
  const auto read = buffer_.begin() + static_cast<std::ptrdiff_t>(pos_);
  // A line end read last belongs to the line it ends.
  const auto before = pos_ > 0 ? read - 1 : read;
  return static_cast<std::size_t>(std::count(buffer_.begin(), before, '\n')) + 1;
}

// Makes `ahead` + 1 bytes visible when the file has them; returns the byte at pos_ + ahead.
int PascalTextReader::PeekAt(std::size_t ahead) {
  // Read bytes are dropped before each refill, so memory holds the unread rest plus one chunk.
  // With 65536 bytes buffered, pos_ at 65535 and ahead 1, the last byte moves to the front and up
  // to 65536 more follow it. A short read just loops again; a read of 0 bytes closes the file,
  // which ends the loop.
  while (file_ && buffer_.size() - pos_ <= ahead) {
    buffer_.erase(0, pos_);
    pos_ = 0;
    std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    std::size_t n = std::fread(buffer_.data() + old, 1, kChunk, file_);
    buffer_.resize(old + n);
    if (n == 0) {
      if (std::ferror(file_) && error_ == 0) error_ = IoCode::kReadError;
      std::fclose(file_);
      file_ = nullptr;
    }
  }
  if (pos_ + ahead >= buffer_.size()) return -1;
  // The cast keeps byte 255 apart from the end mark -1 where char is signed.
  return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

bool PascalTextReader::AtLineEnd() {
  int c = Peek();
  // A lone CR is ordinary text; only CR directly before LF ends a line, hence the second byte of
  // lookahead.
  return c == -1 || c == '\n' || (c == '\r' && PeekAt(1) == '\n');
}

std::string PascalTextReader::ReadToken() {
  std::string token;
  if (error_ != 0) return token;
  while (IsBlank(Peek()))
    ++pos_;
  for (int c = Peek(); c != -1 && !IsBlank(c); c = Peek()) {
    if (token.size() >= kMaxToken) {
      error_ = IoCode::kInvalidFormat;
      return {};
    }
    token += static_cast<char>(c);
    ++pos_;
  }
  return token;
}

double PascalTextReader::ReadReal() {
  std::string token = ReadToken();
  // An empty token means the end of the data, which is no error; Val would reject it.
  if (token.empty() || error_ != 0) return 0;
  // Non-finite values as the writer spells them (and as FloatToStr does), so that every
  // file this program writes reads back.
  if (SameAscii(token, "+Inf") || SameAscii(token, "Inf")) return std::numeric_limits<double>::infinity();
  if (SameAscii(token, "-Inf")) return -std::numeric_limits<double>::infinity();
  if (SameAscii(token, "Nan")) return std::numeric_limits<double>::quiet_NaN();
  double v = 0;
  if (Val(token, v) != 0) {
    error_ = IoCode::kInvalidFormat;
    return 0;
  }
  return v;
}

template <class Integer> Integer PascalTextReader::ReadWhole() {
  std::string token = ReadToken();
  if (token.empty() || error_ != 0) return 0;
  Integer v = 0;
  // The type of v picks the Val overload and so the range: 3000000000 is a format error for
  // ReadInteger but a value for ReadInt64.
  if (Val(token, v) != 0) {
    error_ = IoCode::kInvalidFormat;
    return 0;
  }
  return v;
}

std::int32_t PascalTextReader::ReadInteger() {
  return ReadWhole<std::int32_t>();
}

std::int64_t PascalTextReader::ReadInt64() {
  return ReadWhole<std::int64_t>();
}

std::string PascalTextReader::ReadText(std::size_t maxLength) {
  std::string text;
  if (error_ != 0) return text;
  while (text.size() < maxLength && !AtLineEnd()) {
    if (text.size() >= kMaxLine) { // no genuine line is this long
      error_ = IoCode::kReadError;
      return {};
    }
    // AtLineEnd has just made this byte visible, so the index is valid.
    text += buffer_[pos_++];
  }
  return text;
}

void PascalTextReader::Readln() {
  if (error_ != 0) return;
  for (int c = Peek(); c != -1; c = Peek()) {
    ++pos_;
    if (c == '\n') return;
  }
}

std::string PascalTextReader::ReadLine() {
  std::string text = ReadText();
  Readln();
  return text;
}

bool PascalTextReader::Eof() {
  // A pending error counts as the end, so a loop that runs until Eof stops after a failure.
  return error_ != 0 || Peek() == -1;
}

bool PascalTextReader::SeekEof() {
  if (error_ != 0) return true;
  while (IsBlank(Peek()))
    ++pos_;
  return Eof();
}

int PascalTextReader::IOResult() {
  return std::exchange(error_, 0);
}

// ---- writer

bool FitsOnOneLine(std::string_view text) {
  // The explicit length 3 is needed because a plain literal would end at its NUL.
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string ShowLineBreaks(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else if (c == '\0')
      shown += "\\0";
    else
      shown += c;
  }
  return shown;
}

PascalTextWriter& PascalTextWriter::Write(std::string_view text) {
  text_.append(text);
  return *this;
}

PascalTextWriter& PascalTextWriter::WriteInteger(std::int64_t value) {
  // No separator is added: writing 12 and then 5 gives "125", which reads back as one number.
  return Write(IntToStr(value));
}

PascalTextWriter& PascalTextWriter::WriteReal(double value) {
  return Write(RealText23(value));
}

PascalTextWriter& PascalTextWriter::WriteBoolean(bool value) {
  return Write(value ? "1" : "0");
}

PascalTextWriter& PascalTextWriter::Writeln() {
  return Write("\r\n");
}

int PascalTextWriter::SaveTo(const std::string& path) const {
  return SaveFileAtomically(path, text_);
}

int PascalTextWriter::AppendTo(const std::string& path) const {
  return AppendToFile(path, text_);
}

} // namespace quelmar
