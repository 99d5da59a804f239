// Text files as Pascal's Read/Readln and Write/Writeln handle them, for the project,
// preferences and history files and the text exports. Bytes pass through unchanged (texts
// are 8-bit, no encoding conversion). Reading accepts CR LF or LF line ends; writing ends
// lines with CR LF. Failures set a sticky I/O result code (IoCode in files.h): once set, every
// further read is a harmless no-op returning 0 or "" until IOResult() takes the code, so a
// reader may check once per record or block. Nothing here throws.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace quelmar {

// Whether a text can be one line of a line-based file and read back as it was: it holds no CR,
// LF or NUL. A name or text that does not is refused by whatever would write it on a line.
bool FitsOnOneLine(std::string_view text);
// The text with CR, LF and NUL shown as "\r", "\n" and "\0", for the message that refuses it.
std::string ShowLineBreaks(std::string_view text);

class PascalTextReader {
public:
  // A reader over text held in memory.
  static PascalTextReader FromString(std::string text);
  // A reader over a file; when the file cannot be opened the reader is at its end and
  // IOResult() gives the open error.
  static PascalTextReader OpenFile(const std::string& path);

  PascalTextReader(PascalTextReader&& other) noexcept;
  PascalTextReader& operator=(PascalTextReader&& other) noexcept;
  PascalTextReader(const PascalTextReader&) = delete;
  PascalTextReader& operator=(const PascalTextReader&) = delete;
  ~PascalTextReader();

  // Read(f, x) for numbers: skips blanks, tabs and line ends, then takes the characters up
  // to the next blank, control character or line end. At the end of the file the result is 0
  // and no error. A token that is not a number sets kInvalidFormat. ReadReal also takes the
  // "+Inf", "-Inf" and "Nan" the writer produces for non-finite values.
  double ReadReal();
  std::int32_t ReadInteger();
  std::int64_t ReadInt64();

  // Read(f, s): the rest of the current line, without its line end (which stays unread).
  // A `maxLength` reads as a string[maxLength] does: the characters beyond stay unread.
  std::string ReadText(std::size_t maxLength = std::string::npos);
  // Readln(f): drops the rest of the line and its line end.
  void Readln();
  // Readln(f, s).
  std::string ReadLine();

  bool Eof(); // no more characters (true while an error is pending)
  // SeekEof: skips blanks and line ends, then Eof.
  bool SeekEof();

  // Takes the pending I/O result code (0 when none) and clears it.
  int IOResult();
  // A second reader over the same text held in memory, at the same place and with the same pending
  // code, so that a part can be read twice. A reader over a file cannot be copied: the copy is at
  // its end with kReadError pending.
  PascalTextReader Copy() const;
  // The number (from 1) of the line that holds the last byte read, for a message that names the
  // line; 0 for a reader over a file.
  std::size_t LineNumber() const;
  // The pending code without clearing it.
  int Error() const { return error_; }

  // Longest line or number token accepted; longer ones set kReadError (hostile input).
  static constexpr std::size_t kMaxLine = std::size_t{64} << 20;
  static constexpr std::size_t kMaxToken = 4096;

private:
  PascalTextReader() = default;
  int Peek() { return PeekAt(0); } // next byte or -1 at the end
  int PeekAt(std::size_t ahead);   // refills from the file as needed
  bool AtLineEnd();
  std::string ReadToken();
  template <class Integer> Integer ReadWhole(); // ReadInteger and ReadInt64 for one width

  std::string buffer_;
  std::size_t pos_ = 0;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

// Builds text in memory; the caller saves it with SaveFileAtomically or AppendToFile, so a
// failed write never leaves a half-written file behind.
class PascalTextWriter {
public:
  PascalTextWriter& Write(std::string_view text);     // bytes as they are
  PascalTextWriter& WriteInteger(std::int64_t value); // "-12"
  PascalTextWriter& WriteReal(double value);          // width 23: " 1.00000000000000E-0003"
  PascalTextWriter& WriteBoolean(bool value);         // "1" or "0"
  PascalTextWriter& Writeln();                        // CR LF
  PascalTextWriter& Writeln(std::string_view text) { return Write(text).Writeln(); }

  const std::string& Text() const { return text_; }
  std::string Take() { return std::move(text_); }

  // Rewrite: replaces the file atomically with the text. Append: adds the text at its end.
  // Each returns 0 or an I/O result code.
  int SaveTo(const std::string& path) const;
  int AppendTo(const std::string& path) const;

private:
  std::string text_;
};

} // namespace quelmar
