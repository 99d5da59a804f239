// Reading of the solver's text files the way their numbers were always read: a number skips
// blanks, tabs and line ends before it and ends at the next blank or line end; Readln drops the
// rest of the line. The first malformed number or read past the end sets a sticky I/O error
// (IoError() != 0), after which reads deliver 0. Lines may end in LF or CR LF.
#pragma once

#include <istream>
#include <string>

namespace quelmar {

class SolverTextReader {
 public:
  explicit SolverTextReader(std::istream& in) : in_(in) {}

  // Reads one real; "." is the decimal point. A bare integer is a valid real.
  double ReadReal();
  // Reads the rest of the line (without its end) and moves to the next line.
  std::string ReadLine();
  void Readln() { ReadLine(); }
  bool Eof() const;
  int IoError() const { return ioError_; }
  void ClearIoError() { ioError_ = 0; }

  // Pascal's code for a malformed number.
  static constexpr int InvalidNumericFormat = 106;
  // Pascal's code for reading past the end of the file.
  static constexpr int ReadBeyondEnd = 100;

 private:
  std::istream& in_;
  int ioError_ = 0;
};

}  // namespace quelmar

