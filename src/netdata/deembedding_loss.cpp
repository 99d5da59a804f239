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

double ExpectedDeembeddingError(double nepers, double decayRatio, double coupling, double carriedModeError) {
  const double amplification = ErrorAmplification(nepers);
  const double grown =
      BoxStandardFactor * coupling * std::min(1.0, NearCutoff(decayRatio)) * (amplification - 1.0);
  return StandardRelativeError * (amplification + grown) + std::max(StandardCouplingError, carriedModeError);
}

TPieceLine PieceLine(PComplexMatrix Yd, int r) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const std::complex<double> y22 = At(Yd, 2 * r + 1, 2 * r + 1), y21 = At(Yd, 2 * r + 1, 2 * r);
  for (const std::complex<double>& y : {y22, y21})
    if (!std::isfinite(y.real()) || !std::isfinite(y.imag())) return {nan, nan, nan};
  if (y21 == 0.0) return {nan, nan, nan};
  // The stored matrix is the piece's admittance negated, with the plane's current along the line:
  // Y22 / Y21 = cosh(gamma l), whose principal acosh has Re >= 0 and Im in 0 to pi.
  const std::complex<double> c = y22 / y21;
  const std::complex<double> gl = std::acosh(c);
  return {gl.real(), std::abs(gl.imag()), std::abs(y21 * std::sqrt(c * c - 1.0))};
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

double PieceResonance(const TCarriedMode& mode) {
  if (!(std::max(mode.line.radians, mode.leastRadians) >= std::numbers::pi / 2)) return 1.0;
  const double s = std::abs(std::sin(std::complex<double>(mode.line.radians, -mode.line.nepers)));
  return s > 0 ? std::max(1.0, 1.0 / s) : std::numeric_limits<double>::infinity();
}

double CarriedModeError(const TCarriedMode& mode) {
  const double share = std::isnan(mode.tangentialShare) ? 1.0 : mode.tangentialShare;
  if (!(mode.electricHeight > 0) || !std::isfinite(mode.line.admittance)) return 0.0;
  const double phase = std::min(1.0, std::max(mode.line.radians, mode.leastRadians));
  // A mode the strip barely reaches is barely excited, resonant or not.
  const double box = ModeCoupling(share) < 1.0 ? 1.0 : mode.boxResonance;
  // A lossy piece's reading of its line is the standard's errors amplified e^(2 nepers)-fold (a
  // conducting substrate's line also reads wider by its conduction): the reading counts by the
  // inverse of that amplification, the reference's admittance by the rest.
  const double amplification =
      std::isfinite(mode.line.nepers) ? ErrorAmplification(std::max(0.0, mode.line.nepers)) : 1.0;
  const double admittance =
      (mode.line.admittance * CautionReferenceOhm + (amplification - 1.0)) / amplification; // [1/ohm] * ohm
  return CarriedModeLength * share * share * admittance / mode.electricHeight * phase *
         std::exp(-std::max(0.0, mode.decay)) * box * PieceResonance(mode);
}

} // namespace quelmar
