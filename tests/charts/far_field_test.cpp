#include <cmath>
#include <complex>
#include <numbers>

#include <gtest/gtest.h>

#include "charts/far_field.h"

namespace quelmar {
namespace {

using cd = std::complex<double>;
constexpr double Pi = std::numbers::pi;

// Simpson's rule of g over [lo, hi] with 2000 intervals.
template <class F> cd Integrate(F g, double lo, double hi) {
  const int n = 2000;
  if (hi <= lo) return 0;
  const double h = (hi - lo) / n;
  cd sum = g(lo) + g(hi);
  for (int i = 1; i < n; ++i)
    sum += (i % 2 ? 4.0 : 2.0) * g(lo + i * h);
  return sum * h / 3.0;
}

// The transform by quadrature of the definition: the rooftop along, uniform across.
cd Quadrature(double a, double b, double c, double k, double u, double v, double e, double f) {
  const double l1 = b - a, l2 = c - b;
  auto rise = [&](double x) { return std::sin(k * (x - a)) / std::sin(k * l1) * std::exp(cd(0, u * x)); };
  auto fall = [&](double x) { return std::sin(k * (c - x)) / std::sin(k * l2) * std::exp(cd(0, u * x)); };
  auto across = [&](double z) { return std::exp(cd(0, v * z)); };
  return (Integrate(rise, a, b) + Integrate(fall, b, c)) * Integrate(across, e, f);
}

TEST(FarField, BasisFunctionTransformMatchesQuadrature) {
  const double k = 40; // rad/m, about 1.9 GHz
  struct Case {
    const char* what;
    double a, b, c, u, v, e, f;
  } cases[] = {
      {"oblique", 0.010, 0.013, 0.017, 25, -13, 0.002, 0.005},
      {"broadside", 0.010, 0.013, 0.017, 0, 0, 0.002, 0.005},
      {"grazing +k", 0.010, 0.013, 0.017, 40, 3, 0.002, 0.005},
      {"grazing -k", 0.010, 0.013, 0.017, -40, 0, 0.002, 0.005},
      {"half cell, no falling part", 0.010, 0.013, 0.013, 25, 7, 0.002, 0.005},
      {"half cell, no rising part", 0.013, 0.013, 0.017, -17, 7, 0.002, 0.005},
  };
  for (const Case& c : cases) {
    const Complesso t = BasisFunctionTransform(c.a, c.b, c.c, k, c.u, c.v, c.b - c.a, c.c - c.b, c.e, c.f);
    const cd want = Quadrature(c.a, c.b, c.c, k, c.u, c.v, c.e, c.f);
    EXPECT_NEAR(t.Re, want.real(), 1e-9 * std::abs(want) + 1e-15) << c.what;
    EXPECT_NEAR(t.Im, want.imag(), 1e-9 * std::abs(want) + 1e-15) << c.what;
  }
}

// One x rooftop and one z rooftop of level 1 with given coefficients.
struct TwoCells {
  TElListaJx x;
  TElListaJz z;
  SenseLayerCells cells;
  TwoCells(Complesso jx, Complesso jz) {
    x.Infx = 0.010, x.Supx = 0.012, x.Sup2x = 0.014, x.l1x = 0.002, x.l2x = 0.002;
    x.infz = 0.020, x.supz = 0.021, x.SQRTvolume = 2e-4;
    z.Infx = 0.030, z.Supx = 0.031, z.infz = 0.005, z.supz = 0.008, z.Sup2z = 0.011;
    z.l1z = z.l2z = 0.003, z.SQRTvolume = 3e-4;
    cells.Jx = {XGeometry(x)};
    cells.Jz = {ZGeometry(z)};
    cells.CoefX = {jx};
    cells.CoefZ = {jz};
    cells.h = 2;
  }
};

TEST(FarField, ComponentsProjectTheRadiationVectorsOfTheCells) {
  const double K0 = 41.9, omega = 2 * Pi * 2e9, rho = 1e6, r = 3;
  const double theta = 0.4, phi = 0.9;
  TwoCells two({1e-3, 2e-4}, {-5e-4, 1e-3});
  const FarField ff = FarFieldComponents(r, K0, theta, phi, rho, omega, two.cells);

  // By hand: phi' = -phi; kx = K0 sin(theta) cos(phi'), kz = K0 sin(theta) sin(phi');
  // B = -w T_x J_x h rho / vol_x, A = w T_z J_z h rho / vol_z, w = e^{-j K0 r} eps0 / (2 pi r);
  // Etheta = -j omega eta0 (-A sin phi' + B cos phi'), Ephi = j omega eta0 cos(theta) (A cos phi' + B sin
  // phi').
  const double p = -phi, kx = K0 * std::sin(theta) * std::cos(p), kz = K0 * std::sin(theta) * std::sin(p);
  const cd w = std::exp(cd(0, -K0 * r)) * 8.854e-12 / (r * 2 * Pi);
  const cd Tx = Quadrature(0.010, 0.012, 0.014, K0, kx, kz, 0.020, 0.021);
  const cd Tz = Quadrature(0.005, 0.008, 0.011, K0, kz, kx, 0.030, 0.031);
  const cd B = -w * Tx * cd(1e-3, 2e-4) * (2 * rho / 2e-4);
  const cd A = w * Tz * cd(-5e-4, 1e-3) * (2 * rho / 3e-4);
  const double eta0 = 376.7343091821;
  const cd Etheta = cd(0, -omega * eta0) * (-A * std::sin(p) + B * std::cos(p));
  const cd Ephi = cd(0, omega * eta0) * std::cos(theta) * (A * std::cos(p) + B * std::sin(p));
  EXPECT_NEAR(ff.Etheta.Re, Etheta.real(), 1e-8 * std::abs(Etheta));
  EXPECT_NEAR(ff.Etheta.Im, Etheta.imag(), 1e-8 * std::abs(Etheta));
  EXPECT_NEAR(ff.Ephi.Re, Ephi.real(), 1e-8 * std::abs(Ephi));
  EXPECT_NEAR(ff.Ephi.Im, Ephi.imag(), 1e-8 * std::abs(Ephi));

  // At distance 0 the factor is eps0 / 2 pi without a phase: |E| scales by r.
  const FarField at0 = FarFieldComponents(0, K0, theta, phi, rho, omega, two.cells);
  EXPECT_NEAR(std::hypot(at0.Etheta.Re, at0.Etheta.Im), r * std::abs(Etheta), 1e-8 * r * std::abs(Etheta));
}

} // namespace
} // namespace quelmar
