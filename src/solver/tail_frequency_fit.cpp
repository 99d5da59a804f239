#include "solver/tail_frequency_fit.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "numerics/blas_threads.h"
#include "numerics/task_pool.h"
#include "solver/fill_mode_work.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The values the stack routines and the block accumulation read, at the frequency times an exact
// factor. The loss tangent does not depend on f, and a conductive stack never uses the estimate,
// so the permittivity stays; the request's own wavenumbers (active-brick weights, basis
// functions) stay those of the frequency itself.
TFrequencyState FrequencyValuesAt(const TFrequencyState& fs, double factor) {
  const auto scaled = [factor](Complesso v) { return Complesso{v.Re * factor, v.Im * factor}; };
  TFrequencyState s = fs;
  s.freqGHz *= factor;
  s.k0 *= factor;
  s.k0Squared *= factor * factor;
  s.omegaEps0 = scaled(s.omegaEps0);
  s.omegaMu0 = scaled(s.omegaMu0);
  for (Complesso& v : s.omegaEpsLayer)
    v = scaled(v);
  for (Complesso& v : s.omegaMuLayer)
    v = scaled(v);
  return s;
}

// f T(f) = M1 + M2 f^2 of a tail stored at f [GHz], entry (i, j).
Complesso TimesF(PComplexMatrix m1, PComplexMatrix m2, int i, int j, double f) {
  return {m1[i][j].Re + m2[i][j].Re * f * f, m1[i][j].Im + m2[i][j].Im * f * f};
}

// The second frequency of the fit: half, so the high modes stay further from their cutoffs, and
// the factor is exact.
constexpr double kHalf = 0.5;

// With g(f) = f T(f) = A + B f^2 known at f1 (from M1 and M2, stored at f1) and at f2 = f1 / 2
// (gHalf(i, j)): B = (g1 - g2) / (f1^2 - f2^2) and A = g1 - B f1^2, into M1 and M2; the re-add
// gives A / f + B f, which is T(f1) again at f1. Upper triangles only, in whatever form each
// matrix is held.
template <class HalfTail>
void FitTail(AsymptoticMatrix& M1, AsymptoticMatrix& M2, double fGHz, HalfTail gHalf) {
  const double f1 = fGHz, f2 = fGHz * kHalf;
  const int n = M1.Order();
  const PComplexMatrix a = M1.WritableUpperRows(), b = M2.WritableUpperRows();
  // Entry by entry: rows are shared out to the run's threads in pieces.
  const auto fitRows = [&](std::size_t first, std::size_t last) {
    for (int i = static_cast<int>(first); i < static_cast<int>(last); ++i) {
      for (int j = i; j < n; ++j) {
        const Complesso g1 = TimesF(a, b, i, j, f1), g2 = gHalf(i, j, f2);
        FitTailEntry(g1, g2, f1, a[i][j], b[i][j]);
      }
    }
  };
  if (n <= 0) return;
  const std::size_t un = static_cast<std::size_t>(n);
  ForEachPiece(un, 16, BulkPassThreads(un * un * sizeof(Complesso)), fitRows);
}

} // namespace

bool TailNeedsFrequencyFit(const TFillRequest& rq) {
  return rq.numY > 0;
}

TFrequencyState TailFitSecondFrequency(const TFrequencyState& fs) {
  return FrequencyValuesAt(fs, kHalf);
}

bool TailFitPending(const TFillRequest& rq, const AsymptoticMatrix& M1, const AsymptoticMatrix& M2,
                    const AsymptoticMatrix& M3) {
  return TailNeedsFrequencyFit(rq) && rq.frequency->freqGHz > 0 && !rq.asymptoticAvailable &&
         EstimateApplies(rq, M1, M2, M3, rq.activeTerms);
}

bool TailAtHalfFrequency(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2, AsymptoticMatrix& M3,
                         const TFillRequest& rq, TFillResult& result, AsymptoticMatrix& g2,
                         const TStructureFill& fill) {
  const int n = rq.N;
  const TFrequencyState second = FrequencyValuesAt(*rq.frequency, kHalf);
  TFillRequest half = rq;
  half.frequency = &second;
  const TFillResult r = fill(half, Z, M1, M2, M3);
  result.stackStatus = r.stackStatus;
  if (!r.modesComplete || !r.tailComputed) {
    // Nothing of that fill belongs to this frequency's matrix.
    ZeroComplexMatrix(Z, n, n);
    result.modesComplete = false;
    result.tailComputed = r.tailComputed;
    return false;
  }
  const double f2 = rq.frequency->freqGHz * kHalf;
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

bool FitTailWithHalfFrequencyIn(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                const TFillRequest& rq, TFillResult& result, const TStructureFill& fill) {
  const int n = rq.N;
  const std::size_t un = static_cast<std::size_t>(n);
  // Z's n x n block holds both half-frequency tails: the M1 part's row i in row i from the
  // diagonal on, the M2 part's row i >= 1 (n - i entries) in the n - i entries left of the
  // diagonal of row n - i, and its row 0 in a vector of its own. Row order of Z does not matter:
  // the block is addressed from its base.
  Complesso* base = ComplexMatrixBase(Z);
  ZeroComplexBlock(base, un * un);
  std::vector<Complesso> firstRow(un, ComplexZero);
  std::vector<Complesso*> a2(un), b2(un);
  for (std::size_t i = 0; i < un; ++i) {
    a2[i] = base + i * un;
    b2[i] = i == 0 ? firstRow.data() : base + (un - i) * un - i;
  }
  const TFrequencyState second = FrequencyValuesAt(*rq.frequency, kHalf);
  TFillRequest half = rq;
  half.frequency = &second;
  half.deferTailFit = false;
  half.tailOnlyM1 = a2.data();
  half.tailOnlyM2 = b2.data();
  AsymptoticMatrix noActiveBricks;
  const TFillResult r = fill(half, nullptr, M1, M2, noActiveBricks);
  result.stackStatus = r.stackStatus;
  result.modesComplete = r.modesComplete;
  result.tailComputed = r.tailComputed;
  if (!r.modesComplete || !r.tailComputed) return false;
  // The half-frequency tail's parts are a2 and b2.
  FitTail(M1, M2, rq.frequency->freqGHz,
          [a = a2.data(), b = b2.data()](int i, int j, double f2) { return TimesF(a, b, i, j, f2); });
  return true;
}

void FitTailOverFrequency(AsymptoticMatrix& M1, AsymptoticMatrix& M2, const AsymptoticMatrix& g2,
                          double fGHz) {
  const Complesso* const* g = g2.UpperRows();
  FitTail(M1, M2, fGHz, [g](int i, int j, double) { return g[i][j]; });
}

} // namespace quelmar
