#include "solver/tail_frequency_fit.h"

#include "solver/fill_mode_work.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The per-frequency values the stack routines and the block accumulation read, moved to another
// frequency by an exact factor and put back when the object goes. The loss tangent does not
// depend on f, and a conductive stack never uses the estimate, so EpsLayer stays.
class FrequencyValuesAt {
public:
  explicit FrequencyValuesAt(double factor)
      : freq_(FreqGHz), k0_(K0), k0Squared_(K0Squared), omegaEps0_(OmegaEps0), omegaMu0_(OmegaMu0),
        omegaEpsLayer_(OmegaEpsLayer), omegaMuLayer_(OmegaMuLayer) {
    FreqGHz *= factor;
    K0 *= factor;
    K0Squared *= factor * factor;
    OmegaEps0 = Scaled(OmegaEps0, factor);
    OmegaMu0 = Scaled(OmegaMu0, factor);
    for (Complesso& v : OmegaEpsLayer)
      v = Scaled(v, factor);
    for (Complesso& v : OmegaMuLayer)
      v = Scaled(v, factor);
  }
  ~FrequencyValuesAt() {
    FreqGHz = freq_, K0 = k0_, K0Squared = k0Squared_, OmegaEps0 = omegaEps0_, OmegaMu0 = omegaMu0_;
    OmegaEpsLayer = omegaEpsLayer_, OmegaMuLayer = omegaMuLayer_;
  }
  FrequencyValuesAt(const FrequencyValuesAt&) = delete;
  FrequencyValuesAt& operator=(const FrequencyValuesAt&) = delete;

private:
  static Complesso Scaled(Complesso v, double factor) { return {v.Re * factor, v.Im * factor}; }
  double freq_, k0_, k0Squared_;
  Complesso omegaEps0_, omegaMu0_;
  LayerComplexArray omegaEpsLayer_, omegaMuLayer_;
};

// f T(f) = M1 + M2 f^2 of a tail stored at f [GHz], entry (i, j).
Complesso TimesF(PComplexMatrix m1, PComplexMatrix m2, int i, int j, double f) {
  return {m1[i][j].Re + m2[i][j].Re * f * f, m1[i][j].Im + m2[i][j].Im * f * f};
}

// The second frequency of the fit: half, so the high modes stay further from their cutoffs, and
// the factor is exact.
constexpr double kHalf = 0.5;

} // namespace

bool TailNeedsFrequencyFit(const TFillRequest& rq) {
  return rq.numY > 0;
}

bool TailFitPending(const TFillRequest& rq, const AsymptoticMatrix& M1, const AsymptoticMatrix& M2,
                    const AsymptoticMatrix& M3) {
  return TailNeedsFrequencyFit(rq) && FreqGHz > 0 && !rq.asymptoticAvailable &&
         EstimateApplies(rq, M1, M2, M3, rq.activeTerms);
}

bool TailAtHalfFrequency(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2, AsymptoticMatrix& M3,
                         const TFillRequest& rq, TFillResult& result, AsymptoticMatrix& g2,
                         const TStructureFill& fill) {
  const int n = rq.N;
  {
    const FrequencyValuesAt second(kHalf);
    const TFillResult r = fill(Z, M1, M2, M3);
    result.stackStatus = r.stackStatus;
    if (!r.modesComplete || !r.tailComputed) {
      // Nothing of that fill belongs to this frequency's matrix.
      ZeroComplexMatrix(Z, n, n);
      result.modesComplete = false;
      result.tailComputed = r.tailComputed;
      return false;
    }
  }
  const double f2 = FreqGHz * kHalf;
  g2.AllocatePacked(n);
  const PComplexMatrix g = g2.WritableUpperRows();
  const PComplexMatrix a2 = M1.WritableUpperRows(), b2 = M2.WritableUpperRows();
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      g[i][j] = TimesF(a2, b2, i, j, f2);
  ZeroComplexMatrix(Z, n, n);
  M1.Zero();
  M2.Zero();
  M3.Zero();
  return true;
}

void FitTailOverFrequency(AsymptoticMatrix& M1, AsymptoticMatrix& M2, const AsymptoticMatrix& g2) {
  const double f1 = FreqGHz, f2 = FreqGHz * kHalf;
  const int n = M1.Order();
  // With g(f) = f T(f) = A + B f^2 known at f1 and f2: B = (g1 - g2) / (f1^2 - f2^2) and
  // A = g1 - B f1^2; the re-add gives A / f + B f, which is T(f1) again at f1. Upper triangles
  // only, in whatever form each matrix is held.
  const PComplexMatrix a = M1.WritableUpperRows(), b = M2.WritableUpperRows();
  const Complesso* const* g = g2.UpperRows();
  const double denominator = f1 * f1 - f2 * f2;
  for (int i = 0; i < n; ++i) {
    for (int j = i; j < n; ++j) {
      const Complesso g1 = TimesF(a, b, i, j, f1), gHalf = g[i][j];
      b[i][j] = {(g1.Re - gHalf.Re) / denominator, (g1.Im - gHalf.Im) / denominator};
      a[i][j] = {g1.Re - b[i][j].Re * f1 * f1, g1.Im - b[i][j].Im * f1 * f1};
    }
  }
}

} // namespace quelmar
