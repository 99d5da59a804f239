#include "platform/number_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace quelmar {

namespace {

// A decimal value 0.d1d2d3... x 10^exponent, as the Delphi run-time holds it between the
// binary value and its text. `digits` has no trailing zeros; empty means zero.
struct Decimal {
  bool negative = false;
  int exponent = 0;
  std::string digits;
};

constexpr int kMaxDigits = 18;

void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0')
    d.digits.pop_back();
  if (d.digits.empty()) {
    d.exponent = 0;
    d.negative = false; // a value that rounds to zero carries no minus sign
  }
}

// 18 significant digits of the exact binary value (to_chars rounds correctly); the later
// rounding to fewer digits works on these, halves away from zero, so 0.125 at two digits is
// 0.13 whatever the binary tie rules would say.
Decimal ToDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  value = std::fabs(value);
  if (value == 0.0) {
    d.negative = false;
    return d;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, kMaxDigits - 1);
  // buf = "d.ddddddddddddddddde[+-]x...", never localised
  std::string_view s(buf, res.ptr - buf);
  auto ePos = s.find('e');
  d.digits.push_back(s[0]);
  d.digits.append(s.substr(2, ePos - 2));
  int exp10 = 0;
  std::string_view e = s.substr(ePos + 1);
  if (e.front() == '+') e.remove_prefix(1);
  std::from_chars(e.data(), e.data() + e.size(), exp10);
  d.exponent = exp10 + 1;
  StripTrailingZeros(d);
  return d;
}

// Keeps the first `keep` digits (keep may be <= 0: the value is below the last kept place),
// rounding halves away from zero.
void KeepDigits(Decimal& d, int keep) {
  if (d.digits.empty() || keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    StripTrailingZeros(d);
    return;
  }
  bool roundUp = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (roundUp) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9')
      d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1'); // 99.95 -> 100.0: one more integer digit
      ++d.exponent;
    }
  }
  StripTrailingZeros(d);
}

std::string ExponentText(int exponent, bool alwaysSign, int minDigits) {
  std::string s = "E";
  if (exponent < 0) {
    s += '-';
  } else if (alwaysSign) {
    s += '+';
  }
  std::string num = std::to_string(std::abs(exponent));
  if (static_cast<int>(num.size()) < minDigits) s.append(minDigits - num.size(), '0');
  return s + num;
}

std::string SpecialText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string GeneralText(const Decimal& d, int precision, int minExpDigits) {
  if (d.digits.empty()) return "0";
  std::string s = d.negative ? "-" : "";
  int n = static_cast<int>(d.digits.size());
  if (d.exponent > precision || d.exponent < -3) {
    s += d.digits[0];
    if (n > 1) s += "." + d.digits.substr(1);
    return s + ExponentText(d.exponent - 1, false, minExpDigits);
  }
  if (d.exponent <= 0) return s + "0." + std::string(-d.exponent, '0') + d.digits;
  if (n <= d.exponent) return s + d.digits + std::string(d.exponent - n, '0');
  return s + d.digits.substr(0, d.exponent) + "." + d.digits.substr(d.exponent);
}

std::string ExponentFormText(const Decimal& d, int precision, int minExpDigits) {
  std::string mant = d.digits;
  mant.resize(precision, '0');
  std::string s = d.negative ? "-" : "";
  s += mant[0];
  if (precision > 1) s += "." + mant.substr(1);
  int exponent = d.digits.empty() ? 0 : d.exponent - 1;
  return s + ExponentText(exponent, true, minExpDigits);
}

// Fixed notation of an already rounded decimal with exactly `decimals` decimals.
std::string FixedText(const Decimal& d, int decimals) {
  std::string s = d.negative ? "-" : "";
  int n = static_cast<int>(d.digits.size());
  if (d.exponent <= 0) {
    s += '0';
  } else {
    s += d.digits.substr(0, std::min(n, d.exponent));
    if (n < d.exponent) s.append(d.exponent - n, '0');
  }
  if (decimals > 0) {
    s += '.';
    for (int k = 0; k < decimals; ++k) {
      int index = d.exponent + k; // digit position of 10^-(k+1)
      s += (index >= 0 && index < n) ? d.digits[index] : '0';
    }
  }
  return s;
}

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Position after leading blanks.
std::size_t SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  return i;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Shared integer Val: `maxPositive` bounds decimal values (one more for negatives), `hexMax`
// bounds hexadecimal ones before they wrap into the signed type.
int ValInteger(std::string_view text, std::uint64_t maxPositive, std::uint64_t hexMax, std::int64_t& out) {
  out = 0;
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return static_cast<int>(text.size()) + 1;
  std::uint64_t acc = 0;
  std::uint64_t limit = hex ? hexMax : maxPositive + (negative ? 1 : 0);
  int base = hex ? 16 : 10;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return static_cast<int>(i) + 1;
    if (acc > (limit - digit) / base) return static_cast<int>(i) + 1;
    acc = acc * base + digit;
  }
  if (hex) {
    // Wraps like the Delphi run-time: $FFFFFFFF read into a 32-bit integer is -1.
    std::uint64_t bits = negative ? 0ull - acc : acc;
    out = hexMax == 0xFFFFFFFFull ? static_cast<std::int32_t>(static_cast<std::uint32_t>(bits))
                                  : static_cast<std::int64_t>(bits);
  } else {
    out = negative ? static_cast<std::int64_t>(0ull - acc) : static_cast<std::int64_t>(acc);
  }
  return 0;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

} // namespace

std::string FloatToStrF(double value, FloatFormat format, int precision, int digits) {
  if (!std::isfinite(value)) return SpecialText(value);
  precision = std::clamp(precision, 1, kMaxDigits);
  Decimal d = ToDecimal(value);
  switch (format) {
  case FloatFormat::General:
    KeepDigits(d, precision);
    return GeneralText(d, precision, std::clamp(digits, 0, 4));
  case FloatFormat::Exponent:
    KeepDigits(d, precision);
    return ExponentFormText(d, precision, std::clamp(digits, 0, 4));
  case FloatFormat::Fixed: {
    digits = std::clamp(digits, 0, 18);
    Decimal r = d;
    KeepDigits(r, std::min(precision, r.exponent + digits));
    if (r.exponent > precision) {
      KeepDigits(d, precision);
      return GeneralText(d, precision, 0);
    }
    return FixedText(r, digits);
  }
  }
  return {};
}

std::string FloatToStr(double value) {
  return FloatToStrF(value, FloatFormat::General, 15, 0);
}

namespace {

// The text of a value that is no number ("Nan", "+Inf", "-Inf"); empty for a finite value.
std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "Nan";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "+Inf";
  return {};
}

// Right-aligns s in a field of the given width; a longer text stays whole.
void PadLeft(std::string& s, std::size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
}

} // namespace

std::string RealText23(double value) {
  constexpr std::size_t kWidth = 23;
  std::string s = NonFiniteText(value);
  if (s.empty()) {
    Decimal d = ToDecimal(value);
    Decimal rounded = d;
    KeepDigits(rounded, 15);
    // The largest doubles round up past the largest double (1.79769313486232E+0308 overflows on
    // reading): those are cut to 15 digits instead, so that every written real reads back.
    if (rounded.exponent == 309 && rounded.digits > "179769313486231") {
      d.digits.resize(15);
      StripTrailingZeros(d);
    } else {
      d = rounded;
    }
    bool negative = d.negative;
    d.negative = false;
    s = (negative ? "-" : " ") + ExponentFormText(d, 15, 4);
  }
  PadLeft(s, kWidth);
  return s;
}

bool NonFiniteFromText(std::string_view text, double& value) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  if (text == "+Inf" || text == "-Inf") {
    value = text.front() == '-' ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
    return true;
  }
  if (text == "Nan") {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}

std::string StrFixed(double value, int width, int decimals) {
  std::string s = NonFiniteText(value);
  if (s.empty()) {
    decimals = std::clamp(decimals, 0, 18);
    Decimal d = ToDecimal(value);
    KeepDigits(d, d.exponent + decimals);
    s = FixedText(d, decimals);
  }
  if (width > 0) PadLeft(s, static_cast<std::size_t>(width));
  return s;
}

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

int Val(std::string_view text, std::int32_t& value) {
  std::int64_t v = 0;
  int code = ValInteger(text, std::numeric_limits<std::int32_t>::max(), 0xFFFFFFFFull, v);
  value = static_cast<std::int32_t>(v);
  return code;
}

int Val(std::string_view text, std::int64_t& value) {
  return ValInteger(text, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::uint64_t>::max(),
                    value);
}

int Val(std::string_view text, double& value) {
  value = 0;
  const int end = static_cast<int>(text.size()) + 1;
  std::size_t i = SkipBlanks(text);
  std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissaDigits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return i < text.size() ? static_cast<int>(i) + 1 : end;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
      ++i, ++expDigits;
    if (expDigits == 0) return i < text.size() ? static_cast<int>(i) + 1 : end;
  }
  if (i < text.size()) return static_cast<int>(i) + 1;
  // The grammar is checked; strtod in the C locale converts with correct rounding.
  std::string number(text.substr(start));
  errno = 0;
  double v = strtod_l(number.c_str(), nullptr, CLocale());
  if (errno == ERANGE && std::isinf(v)) return end;
  value = v;
  return 0;
}

bool TryStrToInt(std::string_view text, std::int32_t& value) {
  return Val(text, value) == 0;
}

std::int32_t StrToInt(std::string_view text) {
  std::int32_t v = 0;
  if (!TryStrToInt(text, v)) throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

bool TryStrToInt64(std::string_view text, std::int64_t& value) {
  return Val(text, value) == 0;
}

std::int64_t StrToInt64(std::string_view text) {
  std::int64_t v = 0;
  if (!TryStrToInt64(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

bool TryStrToFloat(std::string_view text, double& value) {
  return Val(TrimTrailingBlanks(text), value) == 0;
}

double StrToFloat(std::string_view text) {
  double v = 0;
  if (!TryStrToFloat(text, v))
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

std::int64_t Round(double value) {
  double r = std::nearbyint(value);
  // 2^63 is exactly representable; every finite double below it in magnitude converts.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
    throw std::overflow_error("Invalid floating point operation");
  return static_cast<std::int64_t>(r);
}

void KeepNumbersInTheCLocale() {
  std::setlocale(LC_NUMERIC, "C");
}

} // namespace quelmar
