#include "solver/solver_text_reader.h"

#include <charconv>

namespace quelmar {

namespace {

bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ParsePascalReal(const std::string& text, double& value) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  // Only decimal digits, one point and an exponent: no hexadecimal, inf or nan spellings.
  std::size_t digits = 0;
  std::size_t k = pos;
  while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k, ++digits;
  if (k < text.size() && text[k] == '.') {
    ++k;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < text.size() && (text[k] == 'E' || text[k] == 'e')) {
    ++k;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
    std::size_t expDigits = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (k != text.size()) return false;
  double parsed = 0;
  const char* first = text.data() + pos;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
  if (ptr != last) return false;
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as 0 (the IEEE default); overflow is not a number of these files.
    const std::size_t e = text.find_first_of("Ee");
    if (e == std::string::npos || e + 1 >= text.size() || text[e + 1] != '-') return false;
    parsed = 0;
  } else if (ec != std::errc()) {
    return false;
  }
  value = negative ? -parsed : parsed;
  return true;
}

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
  while (c != std::char_traits<char>::eof() && !IsSeparator(c)) {
    token += static_cast<char>(in_.get());
    c = in_.peek();
  }
  double value = 0;
  if (!ParsePascalReal(token, value)) {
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
  in_.clear(in_.rdstate() & ~std::ios::failbit & ~std::ios::eofbit);
  return line;
}

bool SolverTextReader::Eof() const { return in_.peek() == std::char_traits<char>::eof(); }

}  // namespace quelmar
