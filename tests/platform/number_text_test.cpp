#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quelmar {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
  const char* expected;
  std::string text;
};

TEST(NumberText, FormatsMatchTheDelphiRunTime) {
  const FormatCase cases[] = {
      // Width-23 real: sign place, 15 significant digits, four exponent digits.
      {" 1.00000000000000E-0003", RealText23(1e-3)},
      {" 0.00000000000000E+0000", RealText23(0.0)},
      {" 0.00000000000000E+0000", RealText23(-0.0)},
      {"-2.50000000000000E+0010", RealText23(-2.5e10)},
      {" 2.50000000000000E+0001", RealText23(25)},
      {" 1.00000000000000E-0001", RealText23(0.1)},
      {" 1.23456789012346E+0000", RealText23(1.234567890123456)}, // 16th digit 6 rounds up
      {" 1.23456789012345E+0000", RealText23(1.234567890123454)},
      // 999999.9999999999 carries through all fifteen nines into the exponent.
      {" 1.00000000000000E+0006", RealText23(999999.9999999999)},
      {" 1.79769313486231E+0308", RealText23(std::numeric_limits<double>::max())}, // cut, not rounded up
      {" 4.94065645841247E-0324", RealText23(std::numeric_limits<double>::denorm_min())},
      {"-1.00000000000000E-0300", RealText23(-1e-300)},
      {"                   +Inf", RealText23(kInf)},
      {"                   -Inf", RealText23(-kInf)},
      {"                    Nan", RealText23(kNan)},
      // FloatToStr: general format, 15 digits; scientific below 0.0001 and above 15 integer digits.
      {"1E-5", FloatToStr(1e-5)},
      {"0.0001", FloatToStr(1e-4)},
      {"0.1", FloatToStr(0.1)},
      {"0.3", FloatToStr(0.1 + 0.2)}, // 0.30000000000000004 rounds at 15 digits
      {"1234.5", FloatToStr(1234.5)},
      {"10000000000", FloatToStr(1e10)},
      {"123456789012345", FloatToStr(123456789012345.0)},
      {"1E15", FloatToStr(1e15)},
      {"0.333333333333333", FloatToStr(1.0 / 3)},
      {"0.666666666666667", FloatToStr(2.0 / 3)},
      {"-2.5", FloatToStr(-2.5)},
      {"1.5E-12", FloatToStr(1.5e-12)},
      {"-1.25E200", FloatToStr(-1.25e200)},
      {"0", FloatToStr(-0.0)},
      {"INF", FloatToStr(kInf)},
      {"-INF", FloatToStr(-kInf)},
      {"NAN", FloatToStr(kNan)},
      // General with fewer digits and a minimum exponent width.
      {"0.01", FloatToStrF(1e-2, FloatFormat::General, 8, 0)},
      {"3", FloatToStrF(3, FloatFormat::General, 8, 0)},
      {"1.2345679", FloatToStrF(1.23456789, FloatFormat::General, 8, 0)},
      {"99999999", FloatToStrF(99999999, FloatFormat::General, 8, 0)},
      {"1E8", FloatToStrF(99999999.5, FloatFormat::General, 8, 0)}, // rounding adds a digit
      {"1.5E-012", FloatToStrF(1.5e-12, FloatFormat::General, 8, 3)},
      {"1.235E-0007", FloatToStrF(1.23456e-7, FloatFormat::General, 4, 5)}, // at most 4 exponent digits
      {"0.13", FloatToStrF(0.125, FloatFormat::General, 2, 0)},             // exact tie: away from zero
      {"0.2", FloatToStrF(0.2, FloatFormat::General, 2, 0)},
      {"10", FloatToStrF(10, FloatFormat::General, 2, 0)},
      // Exponent format keeps its zeros and always signs the exponent.
      {"1.235E+003", FloatToStrF(1234.5, FloatFormat::Exponent, 4, 3)},
      {"-5.000E-01", FloatToStrF(-0.5, FloatFormat::Exponent, 4, 2)},
      {"0.000E+00", FloatToStrF(0, FloatFormat::Exponent, 4, 2)},
      // Fixed: precision and decimals both round; too many integer digits fall back to general.
      {"12.500", FloatToStrF(12.5, FloatFormat::Fixed, 7, 3)},
      {"1234567.000", FloatToStrF(1234567.25, FloatFormat::Fixed, 7, 3)},
      {"1.234568E7", FloatToStrF(12345678, FloatFormat::Fixed, 7, 3)},
      {"1.23457", FloatToStrF(1.23456789, FloatFormat::Fixed, 8, 5)},
      {"0.00", FloatToStrF(-0.0001, FloatFormat::Fixed, 8, 2)},
      {"0.001", FloatToStrF(0.0005, FloatFormat::Fixed, 8, 3)},
      {"3", FloatToStrF(2.5, FloatFormat::Fixed, 3, 0)},
      {"-90", FloatToStrF(-90, FloatFormat::Fixed, 3, 0)},
      // Pascal Str(x:w:d).
      {"  1.000000", StrFixed(1.0, 10, 6)},
      {"100000000000000000000.00", StrFixed(1e20, 0, 2)},
      {"-0.50", StrFixed(-0.5, 3, 2)},
      {"-12", IntToStr(-12)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.text, c.expected);
}

struct IntCase {
  const char* text;
  int code; // Val's error position, 0 = success
  std::int32_t value;
};

TEST(NumberText, IntegerParsingFollowsVal) {
  const IntCase cases[] = {
      {"12", 0, 12},         {"  12", 0, 12},
      {"-7", 0, -7},         {"+7", 0, 7},
      {"12 ", 3, 0},         {"", 1, 0},
      {"1.5", 2, 0},         {"abc", 1, 0},
      {"-", 2, 0},           {"2147483647", 0, 2147483647},
      {"2147483648", 10, 0}, {"-2147483648", 0, -2147483647 - 1},
      {"$FF", 0, 255},       {"0x10", 0, 16},
      {"$FFFFFFFF", 0, -1},  {"$1FFFFFFFF", 10, 0},
      {"\t1", 1, 0},
  };
  for (const auto& c : cases) {
    std::int32_t v = 99;
    EXPECT_EQ(Val(c.text, v), c.code) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  std::int64_t big = 0;
  EXPECT_EQ(Val("-9223372036854775808", big), 0);
  EXPECT_EQ(big, std::numeric_limits<std::int64_t>::min());
  EXPECT_NE(Val("9223372036854775808", big), 0);
  EXPECT_EQ(StrToInt(" 42"), 42);
  try {
    StrToInt("4x");
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'4x' is not a valid integer value");
  }
}

struct RealCase {
  const char* text;
  int code;
  double value;
};

TEST(NumberText, RealParsingFollowsVal) {
  const RealCase cases[] = {
      {"1e-2", 0, 0.01},
      {" 1.00000000000000E-0003", 0, 1e-3},
      {"-2.50000000000000E+0010", 0, -2.5e10},
      {"0.001", 0, 0.001},
      {".5", 0, 0.5},
      {"5.", 0, 5},
      {"+3", 0, 3},
      {"1,5", 2, 0}, // "." only, whatever the locale
      {"1e", 3, 0},
      {"1e+", 4, 0},
      {".", 2, 0},
      {"", 1, 0},
      {"1e999", 6, 0},  // overflow fails
      {"1e-400", 0, 0}, // underflow is zero
      {"4.9406564584124654e-324", 0, std::numeric_limits<double>::denorm_min()},
      {"inf", 1, 0},
      {"nan", 1, 0},
      {"0x10", 2, 0},
      {"2.5 ", 4, 0},
  };
  for (const auto& c : cases) {
    double v = 99;
    EXPECT_EQ(Val(c.text, v), c.code) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  EXPECT_EQ(StrToFloat(" 2.5  "), 2.5); // StrToFloat also allows trailing blanks
  EXPECT_THROW(StrToFloat("2,5"), EConvertError);
  // Text written by the file writer reads back to the value at 15 digits.
  double back = 0;
  EXPECT_EQ(Val(RealText23(0.1), back), 0);
  EXPECT_EQ(back, 0.1);
  // Every finite value reads back, the largest ones too (rounding them up would overflow).
  constexpr double kMax = std::numeric_limits<double>::max();
  for (double v : {kMax, -kMax, 1.797693134862315e308, 1.7976931348623149e308, 1.79769313486231e308}) {
    SCOPED_TRACE(v);
    ASSERT_EQ(Val(RealText23(v), back), 0) << RealText23(v);
    EXPECT_NEAR(back / v, 1.0, 1e-14);
  }
}

TEST(NumberText, RoundTakesHalvesToEven) {
  const std::pair<double, std::int64_t> cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {0.49999999999999994, 0},
      {-2.6, -3},
      {1e15 + 0.5, 1000000000000000},
  };
  for (auto [x, r] : cases)
    EXPECT_EQ(Round(x), r) << x;
  EXPECT_THROW(Round(1e300), std::overflow_error);
  EXPECT_THROW(Round(kNan), std::overflow_error);
}

} // namespace
} // namespace quelmar
