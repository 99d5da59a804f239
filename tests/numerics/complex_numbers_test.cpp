/*
 * Checks the complex routines, which write their result through a reference argument, against
 * values worked out by hand or by std::complex. The square root, logarithm and arc cosine are
 * pinned first at points that reveal which branch is taken. The other routines are then compared
 * at fixed points, and finally the output is aliased with the inputs.
 */
#include <cmath>
#include <complex>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "complex_test_matrix.h"
#include "numerics/complex.h"

namespace quelmar {
namespace {

constexpr double Pi = 3.141592653589793;

// The bound is absolute, inclusive and applied to each part separately, so a tol of 0 demands
// equal values.
void ExpectNear(Complesso got, std::complex<double> want, double tol, const std::string& what) {
  EXPECT_NEAR(got.Re, want.real(), tol) << what;
  EXPECT_NEAR(got.Im, want.imag(), tol) << what;
}

TEST(ComplexBranches, SquareRootKeepsReMinusImNonNegativeSide) {
  Complesso y;
  // Just left of the negative imaginary axis: minus the principal root.
  CSQRT({-1, -1e-3}, y);
  EXPECT_LT(y.Re, 0);
  EXPECT_NEAR(y.Re, -0.0005, 1e-9);
  EXPECT_NEAR(y.Im, 1, 1e-6);

  CSQRT({-1, 0}, y);
  // The exact comparison pins the polar route: the angle Pi is halved before the cosine, so a root
  // with a clean 0 here would fail.
  EXPECT_EQ(y.Re, std::cos(Pi / 2)); // about 6e-17, not exactly 0
  EXPECT_EQ(y.Im, 1);

  // Angle -Pi/2 halves to -Pi/4 with modulus 2; Re + Im is then 0, the very edge of the allowed
  // side.
  CSQRT({0, -4}, y);
  ExpectNear(y, {std::sqrt(2.0), -std::sqrt(2.0)}, 1e-15, "sqrt(-4j)");

  CSQRT({0, 0}, y);
  EXPECT_EQ(y, ComplexZero);

  // Over the whole plane: y*y = x and the root lies on the Re + Im >= 0 side.
  for (double a = -3.0; a < 3.2; a += 0.1) {
    const Complesso x{2 * std::cos(a), 2 * std::sin(a)};
    CSQRT(x, y);
    // On that edge the sum may round to just below 0, hence the small negative bound.
    EXPECT_GE(y.Re + y.Im, -1e-15) << a;
    Complesso sq;
    CMULT(y, y, sq);
    ExpectNear(sq, {x.Re, x.Im}, 1e-14, "square of root");
  }
}

TEST(ComplexBranches, LogarithmCutIsTheNegativeImaginaryAxis) {
  Complesso y;
  // The principal angle is -3 Pi / 4; past the cut it is raised by 2 Pi to 5 Pi / 4.
  CLN({-1, -1}, y);
  ExpectNear(y, {std::log(std::sqrt(2.0)), 5 * Pi / 4}, 1e-15, "ln(-1-j)");
  // A point on the cut itself takes the low end, -Pi/2, not 3 Pi / 2.
  CLN({0, -1}, y);
  ExpectNear(y, {0, -Pi / 2}, 0, "ln(-j)");
  CLN({-1, 0}, y);
  ExpectNear(y, {0, Pi}, 1e-15, "ln(-1)");

  // Both +1.317j and -1.317j have cosine 2, so this fixes the sign.
  CACOS({2, 0}, y);
  ExpectNear(y, {0, -std::log(2 + std::sqrt(3.0))}, 1e-15, "acos 2");
  CACOS({0, 0}, y);
  ExpectNear(y, {Pi / 2, 0}, 1e-15, "acos 0");
}

// In the first quadrant the program's branches agree with the principal ones, so the
// library's complex functions check each formula's signs and terms.
TEST(ComplexRoutines, AgreeWithStdComplexInTheFirstQuadrant) {
  const Complesso a{0.3, 0.7};
  const Complesso b{-1.25, 0.5};
  const std::complex<double> za(a.Re, a.Im), zb(b.Re, b.Im);
  Complesso r;
  // The comma completes the call before r is read, which lets one r serve every check.
  CSUM(a, b, r), ExpectNear(r, za + zb, 1e-15, "CSUM");
  CSUB(a, b, r), ExpectNear(r, za - zb, 1e-15, "CSUB");
  CMULT(a, b, r), ExpectNear(r, za * zb, 1e-15, "CMULT");
  CDIV(a, b, r), ExpectNear(r, za / zb, 1e-15, "CDIV");
  CRMULT(a, 3, r), ExpectNear(r, za * 3.0, 1e-15, "CRMULT");
  CRDIV(a, 4, r), ExpectNear(r, za / 4.0, 1e-15, "CRDIV");
  // The real factor stands for 3j: (1 + 2j) * 3j = -6 + 3j.
  CIMULT({1, 2}, 3, r), ExpectNear(r, {-6, 3}, 0, "CIMULT");
  CONIUGATO(a, r), ExpectNear(r, std::conj(za), 0, "CONIUGATO");
  EXPECT_EQ(MODULO({3, 4}), 5);

  const struct {
    const char* name;
    void (*ours)(Complesso, Complesso&);
    std::function<std::complex<double>(std::complex<double>)> ref;
  } fns[] = {
      {"CSIN", CSIN, [](auto z) { return std::sin(z); }},
      {"CCOS", CCOS, [](auto z) { return std::cos(z); }},
      {"CEXP", CEXP, [](auto z) { return std::exp(z); }},
      {"CTAN", CTAN, [](auto z) { return std::tan(z); }},
      {"CTANH", CTANH, [](auto z) { return std::tanh(z); }},
      {"CATANH", CATANH, [](auto z) { return std::atanh(z); }},
      {"CSINH", CSINH, [](auto z) { return std::sinh(z); }},
      {"CCOSH", CCOSH, [](auto z) { return std::cosh(z); }},
      {"CSQRT", CSQRT, [](auto z) { return std::sqrt(z); }},
      {"CLN", CLN, [](auto z) { return std::log(z); }},
      {"CACOS", CACOS, [](auto z) { return std::acos(z); }},
  };
  for (const auto& f : fns) {
    f.ours(a, r);
    ExpectNear(r, f.ref(za), 1e-14, f.name);
  }

  double m = 0, p = 0;
  // The angle follows the logarithm's branch, and INVpr must lead back to the starting point.
  INVrp({-1, -1}, m, p);
  EXPECT_NEAR(m, std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(p, 5 * Pi / 4, 1e-15);
  INVpr(m, p, r);
  ExpectNear(r, {-1, -1}, 1e-15, "INVpr");
}

TEST(ComplexRoutines, OutputMayBeAnInput) {
  Complesso z{1, 2};
  // Storing Re = -3 before computing Im from the old parts would give -12 instead of 4.
  CMULT(z, z, z);
  EXPECT_EQ(z, (Complesso{-3, 4}));
  CDIV(z, z, z);
  EXPECT_EQ(z, ComplexOne);
  z = {0, -4};
  CSQRT(z, z);
  ExpectNear(z, {std::sqrt(2.0), -std::sqrt(2.0)}, 1e-15, "in-place CSQRT");
}

} // namespace
} // namespace quelmar
