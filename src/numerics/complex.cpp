#include "numerics/complex.h"

#include <cmath>

#include "numerics/scalar_helpers.h"

namespace quelmar {

void CSIN(Complesso a, Complesso& c) {
  c = {std::sin(a.Re) * std::cosh(a.Im), std::cos(a.Re) * std::sinh(a.Im)};
}

void CCOS(Complesso a, Complesso& c) {
  c = {std::cos(a.Re) * std::cosh(a.Im), -std::sin(a.Re) * std::sinh(a.Im)};
}

void CEXP(Complesso a, Complesso& c) {
  const double e = std::exp(a.Re);
  c = {e * std::cos(a.Im), e * std::sin(a.Im)};
}

// tan(x + jy) = (tan x + j tanh y) / (1 - j tan x tanh y)
void CTAN(Complesso x, Complesso& tangent) {
  const double t = std::tan(x.Re);
  const double h = std::tanh(x.Im);
  CDIV({t, h}, {1.0, -t * h}, tangent);
}

// tanh(x + jy) = (tanh x + j tan y) / (1 + j tanh x tan y)
void CTANH(Complesso x, Complesso& tangent) {
  const double h = std::tanh(x.Re);
  const double t = std::tan(x.Im);
  CDIV({h, t}, {1.0, h * t}, tangent);
}

// atanh z = ln((1 + z) / (1 - z)) / 2, on CLN's branch.
void CATANH(Complesso x, Complesso& Atangent) {
  Complesso w;
  CDIV({1.0 + x.Re, x.Im}, {1.0 - x.Re, -x.Im}, w);
  CLN(w, w);
  Atangent = {w.Re / 2.0, w.Im / 2.0};
}

void CSINH(Complesso x, Complesso& C) {
  C = {std::sinh(x.Re) * std::cos(x.Im), std::cosh(x.Re) * std::sin(x.Im)};
}

void CCOSH(Complesso x, Complesso& C) {
  C = {std::cosh(x.Re) * std::cos(x.Im), std::sinh(x.Re) * std::sin(x.Im)};
}

void INVrp(Complesso x, double& modulo, double& fase) {
  const double re = x.Re;
  const double im = x.Im;
  modulo = std::sqrt(re * re + im * im);
  fase = FaseOf(im, re);
}

void INVpr(double modulo, double fase, Complesso& x) {
  x = {modulo * std::cos(fase), modulo * std::sin(fase)};
}

// Half of a phase in [-pi/2, 3pi/2) lies in [-pi/4, 3pi/4): the root with Re + Im >= 0. Just
// left of the negative imaginary axis this is minus the principal root.
void CSQRT(Complesso x, Complesso& y) {
  double m = 0.0;
  double p = 0.0;
  INVrp(x, m, p);
  const double r = std::sqrt(m);
  y = {r * std::cos(p / 2.0), r * std::sin(p / 2.0)};
}

void CLN(Complesso x, Complesso& y) {
  double m = 0.0;
  double p = 0.0;
  INVrp(x, m, p);
  y = {std::log(m), p};
}

void CACOS(Complesso x, Complesso& y) {
  Complesso w;
  CMULT(x, x, w);
  w.Re = w.Re - 1.0;
  CSQRT(w, w);
  CSUM(x, w, w);
  CLN(w, w);
  y = {w.Im, -w.Re};
}

} // namespace quelmar
