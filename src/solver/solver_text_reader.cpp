/*
 * Reads numbers and lines from a stream one character at a time. ReadReal stops at the sticky
 * error, while ReadLine ignores it and still advances.
 */
#include "solver/solver_text_reader.h"

#include "platform/number_text.h"

namespace quelmar {

namespace {

bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

double SolverTextReader::ReadReal() {
  if (ioError_ != 0) return 0;
  int c = in_.peek();
  while (c != std::char_traits<char>::eof() && IsSeparator(c)) {
    in_.get();
    c = in_.peek();
  }
  if (c == std::char_traits<char>::eof()) {
    ioError_ = ReadBeyondEnd;
    return 0;
  }
  std::string token;
  // The separator after the token stays in the stream, so a following ReadLine ends this line and
  // not the next.
  while (c != std::char_traits<char>::eof() && !IsSeparator(c)) {
    token += static_cast<char>(in_.get());
    c = in_.peek();
  }
  double value = 0;
  if (Val(token, value) != 0) {
    ioError_ = InvalidNumericFormat;
    return 0;
  }
  return value;
}

std::string SolverTextReader::ReadLine() {
  std::string line;
  int c = in_.get();
  while (c != std::char_traits<char>::eof() && c != '\n') {
    line += static_cast<char>(c);
    c = in_.get();
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Reaching the end sets eofbit and failbit; both are cleared so later calls can test the stream
  // again, while badbit stays.
  in_.clear(in_.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
  return line;
}

bool SolverTextReader::Eof() const { return in_.peek() == std::char_traits<char>::eof(); }

}  // namespace quelmar

