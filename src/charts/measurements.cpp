#include "charts/measurements.h"

#include <cmath>
#include <numbers>

#include "charts/trace_settings.h"
#include "numerics/scalar_helpers.h"

namespace quelmar {

namespace {
constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;
constexpr double DegPerRad = 180 / std::numbers::pi;

double Db20(double x) {
  return 20 * SafeLog10(x);
}
} // namespace

double WrappedPhase(const Complesso& c) {
  double p = FaseOf(c.Im, c.Re);
  if (p > Pi) p -= TwoPi;
  if (p < -Pi) p += TwoPi;
  return p;
}

double GroupDelayStep(PComplexMatrix M, PComplexMatrix P, double f, double fp, int row, int col) {
  const double d = WrappedPhase(M[row][col]) - WrappedPhase(P[row][col]);
  // A jump across the +-pi cut between two samples is a step of the other sign by 2 pi.
  double e = std::abs(d) < std::abs(d + TwoPi) ? d : d + TwoPi;
  if (std::abs(d - TwoPi) < std::abs(e)) e = d - TwoPi;
  return -e / ((f - fp) * TwoPi);
}

double PartValue(const Complesso& c, int part, bool dB) {
  double v;
  switch (part) {
  case PartRe:
    v = c.Re;
    break;
  case PartIm:
    v = c.Im;
    break;
  case PartAngle:
    v = WrappedPhase(c) * DegPerRad;
    break;
  default:
    v = MODULO(c);
    break;
  }
  return dB ? Db20(std::abs(v)) : v;
}

std::string QuantityCaption(const TIndexSetup& s, const std::string& customName) {
  if (s.timedomain) return {};
  // Element "to, from" as in S21: the wave out of port 2 for a wave into port 1. A project
  // without ports has no port to name (its chart's choices are -1): the quantity alone, "|S|".
  const auto port = [](int p) { return p < 0 ? std::string() : std::to_string(p + 1); };
  const std::string element = s.TPort < 0 || s.FPort < 0 ? std::string() : port(s.TPort) + port(s.FPort);
  std::string name, unit;
  switch (s.TMatrix) {
  case MeasY:
  case MeasZ:
  case MeasS: {
    const std::string m = std::string(1, "YZS"[s.TMatrix]) + element;
    const std::string own = s.TMatrix == MeasY ? "S" : s.TMatrix == MeasZ ? "\u03a9" : "";
    switch (s.kindPlot) {
    case PartRe:
      name = "Re " + m, unit = own;
      break;
    case PartIm:
      name = "Im " + m, unit = own;
      break;
    case PartAngle:
      name = "Phase " + m, unit = "deg";
      break;
    default:
      name = "|" + m + "|", unit = own;
      break;
    }
    break;
  }
  case MeasQ:
    name = "Q" + port(s.TPort);
    break;
  case MeasGroupDelay:
    name = element.empty() ? "Group delay" : "Group delay " + element;
    break;
  case MeasPhaseDifference:
    name = "Phase difference", unit = "deg";
    break;
  case MeasLosses:
    name = "Losses";
    break;
  case MeasVSWR:
    name = "VSWR" + port(s.TPort);
    break;
  case MeasAntenna:
    name = "Far field";
    break;
  default:
    name = customName;
    break;
  }
  if (s.dB) unit = "dB";
  return unit.empty() ? name : name + " [" + unit + "]";
}

double MeasurementValue(int measurement, PComplexMatrix M, int n, const MeasurementPorts& ports, int part,
                        bool dB) {
  const int t = ports.To, r = ports.From;
  switch (measurement) {
  case MeasQ: {
    // Q = |Im y| / Re y of the port's own admittance; a lossless port is capped, not infinite.
    const Complesso y = M[t][t];
    const double q = std::abs(y.Im / MaxR(y.Re, 1e-80));
    return dB ? Db20(q) : q;
  }
  case MeasPhaseDifference: {
    const Complesso ref = M[ports.To2][ports.From2];
    Complesso c{0, 0};
    if (MODULO(ref) != 0) CDIV(M[t][r], ref, c);
    const double deg = WrappedPhase(c) * 180 / Pi;
    return dB ? Db20(std::abs(WrappedPhase(c)) * 180 / Pi) : deg;
  }
  case MeasLosses: {
    // Power leaving through every port for a unit wave in at t: 1 when lossless.
    double sum = 0;
    for (int k = 0; k < n; ++k) {
      const double a = MODULO(M[t][k]);
      sum += a * a;
    }
    return dB ? 10 * SafeLog10(sum) : sum;
  }
  case MeasVSWR: {
    const double g = MODULO(M[t][t]);
    const double v = (g + 1) / (1 - MaxR(g, 1e-80));
    return dB ? Db20(v) : v;
  }
  default:
    return PartValue(M[t][r], part, dB);
  }
}

double CustomMeasurementValue(TParser& parser, const std::string& line, PComplexMatrix S, int n, bool dB) {
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const std::string suffix = std::to_string(i) + "_" + std::to_string(j);
      parser.SetVar("ReS" + suffix, S[i - 1][j - 1].Re);
      parser.SetVar("ImS" + suffix, S[i - 1][j - 1].Im);
    }
  const std::size_t colon = line.find(':');
  parser.SetExpression(colon == std::string::npos ? std::string() : line.substr(colon + 1));
  const double v = parser.GetValue();
  return dB ? Db20(std::abs(v)) : v;
}

} // namespace quelmar
