#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "design/rational_fit.h"
#include "numerics/real_eigen.h"
#include "platform/message_log.h"

namespace quelmar {
namespace {

using cplx = std::complex<double>;
using Response = std::function<cplx(cplx)>; // of s = j f, f in GHz

// One owned n x n matrix per frequency with the raw views the fit takes.
struct MatrixList {
  std::vector<OwnedComplexMatrix> owned;
  std::vector<PComplexMatrix> views;
  MatrixList(int count, int n) {
    for (int q = 0; q < count; ++q) {
      owned.emplace_back(n, n);
      views.push_back(owned.back().Get());
    }
  }
};

MatrixList Sample(const std::vector<double>& f, int n, const std::function<cplx(int, int, cplx)>& element) {
  MatrixList list(static_cast<int>(f.size()), n);
  for (std::size_t q = 0; q < f.size(); ++q)
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        const cplx v = element(i, k, cplx(0, f[q]));
        list.views[q][i][k] = {v.real(), v.imag()};
      }
  return list;
}

std::vector<double> Grid(double from, double to, int count) {
  std::vector<double> f(count);
  for (int q = 0; q < count; ++q)
    f[q] = from + (to - from) * q / (count - 1);
  return f;
}

double WorstRelativeError(const MatrixList& got, const MatrixList& want, int n) {
  double worst = 0, scale = 0;
  for (std::size_t q = 0; q < got.views.size(); ++q)
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        const Complesso g = got.views[q][i][k], w = want.views[q][i][k];
        worst = std::max(worst, std::abs(cplx(g.Re - w.Re, g.Im - w.Im)));
        scale = std::max(scale, std::abs(cplx(w.Re, w.Im)));
      }
  return worst / scale;
}

// Coefficients of the fitted numerator or denominator as a polynomial in s' = jX = s / Fo.
// With derivative set, the derivative of that polynomial.
cplx PolyInS(const TVector& even, const TVector& odd, cplx s, bool derivative = false) {
  cplx sum = 0;
  const std::size_t len = std::max(even.size(), odd.size());
  for (std::size_t d = derivative ? 1 : 0; d < len; ++d) {
    const double sign = ((d / 2) % 2 == 0) ? 1.0 : -1.0;
    const double coef = sign * (d % 2 == 0 ? even[d] : odd[d]);
    sum += derivative ? coef * double(d) * std::pow(s, int(d) - 1) : coef * std::pow(s, int(d));
  }
  return sum;
}

// Three damped resonances: six poles, real coefficients, numerator degree 5, H(0) != 0: a fit
// through six samples is unique and must reproduce it exactly.
const std::vector<cplx> kPoles = {{-0.3, 6}, {-0.3, -6}, {-0.5, 8}, {-0.5, -8}, {-0.2, 10}, {-0.2, -10}};
const std::vector<cplx> kResidues = {{1, 0.5}, {1, -0.5}, {-0.4, 2}, {-0.4, -2}, {0.7, 0.1}, {0.7, -0.1}};

cplx PoleResidue(cplx s) {
  cplx h = 0;
  for (std::size_t m = 0; m < kPoles.size(); ++m)
    h += kResidues[m] / (s - kPoles[m]);
  return h;
}

class RationalFitTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { FmEvents.Memo1.Lines.Clear(); }
  TRationalFit fit;
};

TEST_P(RationalFitTest, RecoversPolesResiduesAndValuesOfAKnownFunction) {
  fit.cbNoSVD = GetParam();
  const auto fIn = Grid(4, 12, 6);
  const auto fOut = Grid(4, 12, 201);
  const auto element = [](int, int, cplx s) { return PoleResidue(s); };
  MatrixList in = Sample(fIn, 1, element), want = Sample(fOut, 1, element), got(201, 1);
  ASSERT_EQ(fit.CreateInterpolatedDataSET(in.views, fIn, 1, false, fOut, false, false, got.views), FitOk);
  EXPECT_DOUBLE_EQ(fit.Fo, 8.0);
  EXPECT_LT(WorstRelativeError(got, want, 1), 1e-8);

  // Poles: roots of the denominator in s' = s / Fo; residues P(p) / Q'(p) scaled back.
  TVector q(7);
  for (int d = 0; d <= 6; ++d)
    q[d] = ((d / 2) % 2 == 0 ? 1.0 : -1.0) * (d % 2 == 0 ? fit.b[d] : fit.bi[d]);
  TVector re(7), im(7);
  PolynomialRoots(q, 6, re, im);
  for (std::size_t m = 0; m < kPoles.size(); ++m) {
    int best = 1;
    for (int r = 2; r <= 6; ++r)
      if (std::abs(cplx(re[r], im[r]) * fit.Fo - kPoles[m]) <
          std::abs(cplx(re[best], im[best]) * fit.Fo - kPoles[m]))
        best = r;
    const cplx p = cplx(re[best], im[best]);
    EXPECT_LT(std::abs(p * fit.Fo - kPoles[m]), 1e-8 * std::abs(kPoles[m])) << m;
    const cplx residue = fit.Fo * PolyInS(fit.a, fit.ai, p) / PolyInS(fit.b, fit.bi, p, true);
    EXPECT_LT(std::abs(residue - kResidues[m]), 1e-6 * std::abs(kResidues[m])) << m;
  }
}

INSTANTIATE_TEST_SUITE_P(BothSolvers, RationalFitTest, ::testing::Bool());

// A series trap between two ports: R + sL in series with a parallel L2 C2 tank resonant at
// 8 (s = jf). Each element is (1 + s^2 L2 C2) / ((R + sL)(1 + s^2 L2 C2) + s L2) up to sign:
// degree 2 over 3, fixed by three samples. Y is singular (no shunt path), so it has no Z.
cplx TrapAdmittance(cplx s, double f0) {
  const double R = 0.5, L = 0.3, L2 = 1.0, C2 = 1.0 / (f0 * f0);
  const cplx tank = s * L2 / (1.0 + s * s * L2 * C2);
  return 1.0 / (R + s * L + tank);
}

cplx Trap(int i, int k, cplx s) {
  const cplx y = TrapAdmittance(s, 8);
  return i == k ? y : -y;
}

TEST_F(RationalFitTest, ReciprocalResonatorYIsReproducedAndItsNotchFound) {
  const std::vector<double> fIn = {5, 9.5, 11};
  const auto fOut = Grid(6, 10, 401); // step 0.01: the notch at 8 is grid point 200
  MatrixList in = Sample(fIn, 2, Trap), want = Sample(fOut, 2, Trap), got(401, 2);
  ASSERT_EQ(fit.CreateInterpolatedDataSET(in.views, fIn, 2, true, fOut, false, false, got.views), FitOk);
  EXPECT_LT(WorstRelativeError(got, want, 2), 1e-8);
  const TLocalExtrema e = FindLocalExtrema(got.views, 1, 0);
  ASSERT_EQ(e.minIndices.size(), 1u);
  EXPECT_EQ(e.minIndices[0], 200);
  EXPECT_TRUE(FmEvents.Memo1.Lines.All().empty()); // a passive trap: no caution

  // The same Y fitted from Z: the inversion fails and is reported, the outputs untouched.
  MatrixList untouched(401, 2);
  EXPECT_EQ(fit.CreateInterpolatedDataSET(in.views, fIn, 2, true, fOut, false, true, untouched.views),
            FitSolveFailed);
  EXPECT_EQ(untouched.views[0][0][0], ComplexZero);
}

TEST_F(RationalFitTest, ZBasedFitReturnsY) {
  // Z elements of the trap's form, the diagonal resonant out of band: Y = Z^-1 is regular.
  const auto z = [](int i, int k, cplx s) {
    return i == k ? TrapAdmittance(s, 14) : 0.1 * TrapAdmittance(s, 8);
  };
  const auto y = [&](int i, int k, cplx s) {
    const cplx a = z(0, 0, s), bb = z(0, 1, s), det = a * a - bb * bb;
    return (i == k ? a : -bb) / det;
  };
  const std::vector<double> fIn = {5, 9.5, 11};
  const auto fOut = Grid(5, 11, 61);
  MatrixList in = Sample(fIn, 2, y), want = Sample(fOut, 2, y), got(61, 2);
  ASSERT_EQ(fit.CreateInterpolatedDataSET(in.views, fIn, 2, false, fOut, false, true, got.views), FitOk);
  EXPECT_LT(WorstRelativeError(got, want, 2), 1e-8);
}

TEST_F(RationalFitTest, OnePointFitAndPassivityCaution) {
  // -1 / (1 + s): negative conductance, so every target frequency draws the caution.
  const auto element = [](int, int, cplx s) { return -1.0 / (1.0 + s); };
  const std::vector<double> fIn = {2}, fOut = {0.5, 3};
  MatrixList in = Sample(fIn, 1, element), want = Sample(fOut, 1, element), got(2, 1);
  ASSERT_EQ(fit.CreateInterpolatedDataSET(in.views, fIn, 1, true, fOut, false, false, got.views), FitOk);
  EXPECT_EQ(fit.b.size(), 2u);
  EXPECT_LT(WorstRelativeError(got, want, 1), 1e-12);
  const std::vector<std::string> cautions = {
      "Caution: either interpolation or EM solution are not reliable at 0.5 GHz",
      "Caution: either interpolation or EM solution are not reliable at 3 GHz"};
  EXPECT_EQ(FmEvents.Memo1.Lines.All(), cautions);
}

TEST_F(RationalFitTest, InputSizeChecks) {
  MatrixList none(0, 1);
  EXPECT_EQ(
      fit.CreateInterpolatedDataSET(none.views, {}, 1, false, {1.0}, false, false, MatrixList(1, 1).views),
      FitNoData);

  int asked = 0;
  fit.ConfirmLargeInput = [&] {
    ++asked;
    return false;
  };
  const auto element = [](int, int, cplx s) { return 1.0 / (1.0 + s); };
  for (const int count : {50, 100}) {
    FmEvents.Memo1.Lines.Clear();
    const auto fIn = Grid(1, 2, count);
    MatrixList in = Sample(fIn, 1, element), out(1, 1);
    const int code = fit.CreateInterpolatedDataSET(in.views, fIn, 1, false, {1.5}, false, false, out.views);
    ASSERT_GE(FmEvents.Memo1.Lines.Count(), 1) << count;
    EXPECT_EQ(FmEvents.Memo1.Lines[0],
              "Caution! interpolation is made over a large set of input points; interpolation might be poor");
    EXPECT_EQ(asked, count == 100 ? 1 : 0);
    if (count == 100) {
      EXPECT_EQ(code, FitDeclined);
      EXPECT_EQ(out.views[0][0][0], ComplexZero);
    }
  }
}

TEST_F(RationalFitTest, RealLineFitsAndCoefficientFiles) {
  // (1 + 2x) / (3 + x + 0.5x^2) from four points; a fifth, odd point is ignored.
  const auto plain = [](double v) { return (1 + 2 * v) / (3 + v + 0.5 * v * v); };
  TVector xs = {0.5, 1, 2, 3, 7}, ys;
  for (double v : xs)
    ys.push_back(plain(v));
  ys.back() = 99;
  ASSERT_EQ(fit.EvaluateCoefficients(xs, ys), FitOk);
  for (double v : {1.5, 4.0, 10.0})
    EXPECT_NEAR(fit.InterpolatedValue(v), plain(v), 1e-12);

  const std::string dir = ::testing::TempDir() + "rational_fit_coeff";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(fit.SaveCoeff(dir));
  ASSERT_TRUE(fit.SaveCoeff(dir));
  // After a real fit ai and bi are empty: their positions read as 0, not past the array.
  std::ifstream a(dir + "/a.txt"), b(dir + "/b.txt");
  std::string line1, line2, bLine;
  std::getline(a, line1);
  std::getline(a, line2);
  std::getline(b, bLine);
  EXPECT_EQ(line1, " 1.00000000000000E+0000, 0.00000000000000E+0000,");
  EXPECT_EQ(line2, line1);
  EXPECT_EQ(bLine.size(), 3u * 24u);
  EXPECT_EQ(bLine.substr(24, 24), " 0.00000000000000E+0000,");
  EXPECT_FALSE(fit.SaveCoeff(dir + "/missing/folder"));

  // An odd function: (1 + 0.5x^2) / (2x + 0.3x^3 + 0.1x^5).
  const auto odd = [](double v) {
    return (1 + 0.5 * v * v) / (2 * v + 0.3 * v * v * v + 0.1 * std::pow(v, 5));
  };
  xs = {0.5, 1, 1.5, 2};
  ys.clear();
  for (double v : xs)
    ys.push_back(odd(v));
  ASSERT_EQ(fit.EvaluateCoefficients2(xs, ys), FitOk);
  for (double v : {0.7, -1.2, 3.0})
    EXPECT_NEAR(fit.InterpolatedValue(v), odd(v), 1e-10);

  EXPECT_EQ(fit.EvaluateCoefficients({1.0}, {2.0}), FitNoData);
  EXPECT_EQ(fit.EvaluateCoefficients2({1.0, 2.0}, {2.0}), FitNoData);
}

MatrixList Magnitudes(const std::vector<double>& m) {
  MatrixList list(static_cast<int>(m.size()), 1);
  for (std::size_t t = 0; t < m.size(); ++t)
    list.views[t][0][0] = {0.0, m[t]};
  return list;
}

TEST(LocalExtremaTest, Table) {
  struct Case {
    std::vector<double> m;
    TIntVector max, min;
  };
  const std::vector<Case> cases = {
      {{1, 3, 2, 4, 1}, {1, 3}, {2}},
      {{1, 2, 3, 4}, {3}, {0}}, // rising: the ends stand in
      {{5, 4, 3}, {0}, {2}},    // falling
      {{1, 2, 2, 1}, {2}, {3}}, // a plateau peaks at its last point; equal ends: the last
      {{2, 1, 1, 3}, {3}, {2}}, // a flat valley bottoms out at its last point
      {{7}, {0}, {0}},
  };
  for (const Case& c : cases) {
    const MatrixList list = Magnitudes(c.m);
    const TLocalExtrema e = FindLocalExtrema(list.views, 0, 0);
    EXPECT_EQ(e.maxIndices, c.max) << ::testing::PrintToString(c.m);
    EXPECT_EQ(e.minIndices, c.min) << ::testing::PrintToString(c.m);
    ASSERT_EQ(e.maxValues.size(), c.max.size());
    EXPECT_EQ(e.maxValues[0], c.m[c.max[0]]);
  }
  EXPECT_TRUE(FindLocalExtrema({}, 0, 0).maxIndices.empty());
}

TEST(ReduceFrequencyListTest, KeepsExtremaAndBandEdgesOnceEach) {
  const auto grid = Grid(1, 9, 9);
  const MatrixList fitted = Magnitudes({1, 2, 3, 4, 5, 3, 1, 2, 3}); // maximum at 5, minimum at 7
  std::vector<double> freqs = {1, 3, 5, 7, 7.00000001, 5, 9, 4};
  ReduceFrequencyList(freqs, fitted.views, grid, 0, 1, 9);
  EXPECT_EQ(freqs, (std::vector<double>{1, 7.00000001, 5, 9}));
}

} // namespace
} // namespace quelmar
