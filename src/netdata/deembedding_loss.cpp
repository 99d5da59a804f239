#include "netdata/deembedding_loss.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace quelmar {

namespace {

std::complex<double> At(PComplexMatrix m, int r, int c) {
  return {m[r][c].Re, m[r][c].Im};
}

} // namespace

double PieceAttenuation(PComplexMatrix Yd, int r) {
  // The stored matrix is the pieces' admittance negated: the ratio below does not see the sign
  // (cosh(theta) and -cosh(theta) = cosh(theta + j pi) give the same attenuation).
  const std::complex<double> y11 = At(Yd, 2 * r, 2 * r), y22 = At(Yd, 2 * r + 1, 2 * r + 1),
                             y21 = At(Yd, 2 * r + 1, 2 * r);
  for (const std::complex<double>& y : {y11, y22, y21})
    if (!std::isfinite(y.real()) || !std::isfinite(y.imag())) return std::numeric_limits<double>::quiet_NaN();
  if (y21 == 0.0) return std::numeric_limits<double>::infinity();
  const std::complex<double> c = std::sqrt(y11 * y22) / y21;
  // acosh's principal value has Re >= 0: the attenuation, whichever way the piece is read.
  return std::acosh(c).real();
}

double LargestPieceAttenuation(PComplexMatrix Yd, int Q) {
  double largest = 0;
  for (int r = 0; 2 * r + 1 < Q; ++r) {
    const double a = PieceAttenuation(Yd, r);
    if (std::isnan(a)) return a;
    if (a > largest) largest = a;
  }
  return largest;
}

double ErrorAmplification(double nepers) {
  return std::exp(2.0 * nepers);
}

double ExpectedDeembeddingError(double nepers) {
  return StandardRelativeError * ErrorAmplification(nepers) + StandardCouplingError;
}

double NearCutoff(double decayRatio) {
  if (std::isnan(decayRatio)) return 0.0;
  const double r = std::clamp(decayRatio, 0.0, 1.0);
  return r > 0 ? (1.0 - r * r) / r : std::numeric_limits<double>::infinity();
}

double BoxCouplingError(double decayRatio) {
  return std::min(BoxCouplingCeiling, BoxCouplingScale * NearCutoff(decayRatio));
}

double ExpectedDeembeddingError(double nepers, double decayRatio) {
  const double standard =
      StandardRelativeError * (1.0 + BoxStandardFactor * std::min(1.0, NearCutoff(decayRatio)));
  return standard * ErrorAmplification(nepers) +
         std::max(StandardCouplingError, BoxCouplingError(decayRatio));
}

double ModeCoupling(double tangentialShare) {
  if (std::isnan(tangentialShare)) return 1.0;
  return std::clamp(tangentialShare / CouplingShareFloor, 0.0, 1.0);
}

double BoxResonance(std::complex<double> phase) {
  if (!(std::abs(phase.real()) >= std::numbers::pi / 2)) return 1.0;
  const double s = std::abs(std::sin(phase));
  return s > 0 ? std::max(1.0, 1.0 / s) : std::numeric_limits<double>::infinity();
}

double BoxCouplingError(double decayRatio, double coupling, double resonance) {
  // A mode the strip barely reaches is barely excited, resonant or not.
  return coupling * (coupling < 1.0 ? 1.0 : resonance) * BoxCouplingError(decayRatio);
}

double ExpectedDeembeddingError(double nepers, double decayRatio, double coupling, double resonance) {
  const double standard =
      StandardRelativeError * (1.0 + BoxStandardFactor * coupling * std::min(1.0, NearCutoff(decayRatio)));
  return standard * ErrorAmplification(nepers) +
         std::max(StandardCouplingError, BoxCouplingError(decayRatio, coupling, resonance));
}

} // namespace quelmar
