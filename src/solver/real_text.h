// The fixed scientific number text of the solver's files: width 23, a blank or "-", one digit,
// ".", 14 digits, "E", the exponent's sign and four digits (" 1.00000000000000E-0003"). "." is the
// decimal point whatever the locale. Kept in one place so that all solver files agree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace quelmar {

inline std::string SolverRealText(double value) {
  char digits[64];
  // "%.14E" gives d.ddddddddddddddE+dd with at least two exponent digits.
  std::snprintf(digits, sizeof digits, "%.14E", value);
  const char* e = std::strchr(digits, 'E');
  if (e == nullptr) {  // inf or nan: keep printf's text, right-aligned to the width
    std::string text(digits);
    return text.size() < 23 ? std::string(23 - text.size(), ' ') + text : text;
  }
  std::string mantissa(static_cast<const char*>(digits), e);
  const char expSign = e[1];
  const int expValue = std::atoi(e + 2);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%04d", expSign, expValue);
  std::string text = (mantissa[0] == '-' ? "" : " ") + mantissa + exponent;
  return text;
}

}  // namespace quelmar
