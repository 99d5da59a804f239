// Number text as the Delphi run-time writes and reads it, in one place: the width-23 real of
// the project and solver files, the general/exponent/fixed formats of FloatToStrF, Pascal's
// Str with width and decimals, Val/StrToInt/StrToFloat parsing and Round (halves to even).
// Never locale-dependent: "." is always the decimal separator. Formatting never fails;
// parsing reports failure by a Val-style error position, a false return or EConvertError.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quelmar {

// The platform's conversion error (a text that is not a number where one is required).
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class FloatFormat { General, Exponent, Fixed };

// FloatToStrF. The value is first rounded to `precision` significant digits (1..18), halves
// away from zero on the decimal digits, as the Delphi run-time does.
// - General: trailing zeros dropped; fixed notation when the rounded value has at most
//   `precision` digits before the point and is at least 0.0001 in magnitude, else
//   mantissa "E" exponent with a "-" only for negative exponents and at least `digits`
//   (0..4) exponent digits: 1E-5, 0.0001, 1234.5, 1E15, 1.5E-12.
// - Exponent: `precision` digits in all (zeros kept), "E", the exponent's sign always, at
//   least `digits` (0..4) exponent digits: 1.235E+003.
// - Fixed: also rounded to `digits` (0..18) decimals and written with exactly that many;
//   a value with more than `precision` digits before the point falls back to General with
//   the same precision and no minimum exponent digits.
// A value that rounds to zero is written without a minus sign. Infinities and NaN give
// "INF", "-INF" and "NAN".
std::string FloatToStrF(double value, FloatFormat format, int precision, int digits);

// FloatToStr: the general format with 15 significant digits, i.e. the shortest decimal text
// of at most 15 significant digits ("0.1", "2.5", "1E-5", "10000000000").
std::string FloatToStr(double value);
inline std::string ShortestText(double value) {
  return FloatToStr(value);
}

// The fixed scientific real of width 23 used by every text file the program writes: sign
// place (blank or "-"), one digit, ".", 14 digits, "E", exponent sign, 4 exponent digits,
// 15 significant digits: " 1.00000000000000E-0003", "-2.50000000000000E+0010". Zero
// (either sign) is " 0.00000000000000E+0000". Infinities and NaN are "+Inf", "-Inf" and
// "Nan" right-aligned in the 23 columns. This is also Pascal's Str(x) and Write(x).
std::string RealText23(double value);

// The value of a text RealText23 gives a value that is no number ("+Inf", "-Inf", "Nan" after
// leading blanks, nothing after them): true with the infinity or NaN, false for any other text.
bool NonFiniteFromText(std::string_view text, double& value);

// Pascal Str(x:width:decimals): fixed notation with `decimals` (0..18) decimals, rounded
// halves away from zero, right-aligned in `width` (never cut). Str(1.0:10:6) = "  1.000000".
std::string StrFixed(double value, int width, int decimals);

// Decimal integer text without leading blanks or zeros ("-12").
std::string IntToStr(std::int64_t value);

// Val: leading blanks, an optional sign, then decimal digits or "$"/"0x" hexadecimal; nothing
// may follow. Returns 0 on success, else the 1-based position of the first offending
// character (text length + 1 when the text ends too early); `value` is 0 on failure.
// Values outside the 32-bit (or 64-bit) range fail; hexadecimal covers the unsigned range
// and wraps, as Delphi does ($FFFFFFFF is -1).
int Val(std::string_view text, std::int32_t& value);
int Val(std::string_view text, std::int64_t& value);

// Val for reals: leading blanks, optional sign, digits with an optional "." and fraction
// (at least one digit in all), an optional exponent "E"/"e" with optional sign and at least
// one digit; nothing may follow. Correctly rounded. An overflowing value fails (position =
// text length + 1); an underflowing one gives 0 or the nearest subnormal.
int Val(std::string_view text, double& value);

// TryStrToInt / StrToInt: Val; the thrown EConvertError says "'<text>' is not a valid
// integer value".
bool TryStrToInt(std::string_view text, std::int32_t& value);
std::int32_t StrToInt(std::string_view text);
bool TryStrToInt64(std::string_view text, std::int64_t& value);
std::int64_t StrToInt64(std::string_view text);

// TryStrToFloat / StrToFloat: Val for reals, also allowing trailing blanks; the thrown
// EConvertError says "'<text>' is not a valid floating point value".
bool TryStrToFloat(std::string_view text, double& value);
double StrToFloat(std::string_view text);

// Round: to the nearest integer, halves to the even neighbour (Round(2.5) = 2,
// Round(-0.5) = 0), computed with std::nearbyint under the default rounding mode. A value
// outside the 64-bit range or NaN throws std::overflow_error ("Invalid floating point
// operation"), where Delphi raises its invalid-operation error.
std::int64_t Round(double value);

// Qt's application object takes the user's locale for the C library (setlocale(LC_ALL, "")),
// which would give the C library's number conversions (the script engine's, some writers') a
// decimal comma. Called once the application exists: numbers go back to the C locale
// (LC_NUMERIC), the rest of the user's locale stays.
void KeepNumbersInTheCLocale();

} // namespace quelmar
