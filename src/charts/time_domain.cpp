/*
 * Evaluates a trace's time response by direct summation: each time point runs over the frequency
 * samples, so the work grows as points times samples. The settings arrive as text and are
 * evaluated once at the start. Window weights and stimulus values are then tabulated per sample,
 * and the time loop combines them with the samples and scales the sum to dB, magnitude or real
 * part.
 */
#include "charts/time_domain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "charts/trace_settings.h"
#include "numerics/scalar_helpers.h"
#include "solver_settings/expression.h"

namespace quelmar {

void TimeDomainResponse(const std::vector<Complesso>& samples, const std::vector<double>& freqs,
                        const TimeDomainSettings& settings, std::vector<double>& x, std::vector<double>& y) {
  constexpr double TwoPi = 2 * std::numbers::pi;
  const int N = static_cast<int>(std::trunc(EvaluateExpression(settings.NumPoints)));
  const double t0 = EvaluateExpression(settings.FromTime);
  const double t1 = EvaluateExpression(settings.ToTime);
  // N points span N - 1 steps: 5 points from 0 to 1 give dt = 0.25, and the last lands on t1 up to
  // rounding. The max keeps the divisor at 1 for a single point.
  const double dt = (t1 - t0) / std::max(N - 1, 1);
  const double beta = EvaluateExpression(settings.Beta);
  const int M = static_cast<int>(std::min(samples.size(), freqs.size()));

  // Window weights and stimulus values do not depend on t: once per sample.
  std::vector<double> weight(static_cast<std::size_t>(M), 1.0);
  double norm = M;
  if (settings.Kaiser) {
    norm = 0;
    const double i0Beta = BesselI0(beta);
    for (int k = 0; k < M; ++k) {
      // q stays below 1, so the root never gets a negative argument: M = 4 gives 0, 0.25, 0.5 and
      // 0.75.
      const double q = static_cast<double>(k) / M;
      weight[static_cast<std::size_t>(k)] = BesselI0(beta * std::sqrt(1 - q * q)) / i0Beta;
      norm += weight[static_cast<std::size_t>(k)];
    }
  }
  std::vector<double> u(static_cast<std::size_t>(M), 1.0);
  if (settings.Stimulus != "1" && M > 0) {
    ExprParser.SetVar("f", freqs[0] * 1e9); // the text may name "f" only once it exists
    ExprParser.SetExpression(settings.Stimulus);
    for (int k = 0; k < M; ++k) {
      ExprParser.SetVar("f", freqs[static_cast<std::size_t>(k)] * 1e9);
      u[static_cast<std::size_t>(k)] = ExprParser.GetValue();
    }
  }

  double t = t0;
  for (int i = 0; i < N; ++i) {
    double s = 0;
    for (int k = 0; k < M; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      const double arg = freqs[kk] * TwoPi * t;
      Complesso c{std::cos(arg), std::sin(arg)};
      if (!settings.ViewStimulus) CMULT(c, samples[kk], c);
      s += c.Re * weight[kk] * u[kk];
    }
    double value;
    if (settings.dB)
      value = 20 * SafeLog10(std::abs(s) / norm);
    else if (settings.Part == PartMag)
      value = std::abs(s / norm);
    else if (settings.Part == PartRe)
      value = s / norm;
    else
      value = 0;
    x.push_back(t);
    y.push_back(value);
    t += dt;
  }
}

} // namespace quelmar
