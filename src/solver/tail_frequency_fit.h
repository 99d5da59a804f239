// The asymptotic tail of a structure with vertical currents, fitted over two frequencies. The
// tail of the high modes is, per entry, A / f + B f to high accuracy: a charge part and a current
// part. For horizontal currents alone the charge part of the TM field and the current part of
// the TE field dominate, and the tail is split along them (M1 and M2 of one fill). A vertical
// current makes the small current part of the TM field count: its charge parts nearly cancel
// along the via, whose impedance is that current part, and the via then exposes the same part in
// the strips around it. So such a structure's tail is summed once more at half the frequency and
// every entry is fitted: A into M1 (as stored times f), B into M2 (as stored over f), which the
// re-add scales as it does the split tail. Frequencies in GHz; reports through the fill's result.
#pragma once

#include <functional>

#include "solver/asymptotic_matrices.h"
#include "solver/fill_request.h"

namespace quelmar {

// Whether the structure of the request carries vertical currents (y unknowns).
bool TailNeedsFrequencyFit(const TFillRequest& rq);

// The values the stack routines and the block accumulation read at the fit's second frequency,
// half of fs's (an exact factor); the request's own wavenumbers stay those of fs.
TFrequencyState TailFitSecondFrequency(const TFrequencyState& fs);

// One entry of the fit (or one mode's share of it, the fit being linear): from g = f T(f) at f1
// [GHz] and at f2 = f1 / 2, B = (g1 - g2) / (f1^2 - f2^2) into b and A = g1 - B f1^2 into a.
inline void FitTailEntry(const Complesso& g1, const Complesso& g2, double f1, Complesso& a, Complesso& b) {
  const double f2 = f1 * 0.5, denominator = f1 * f1 - f2 * f2;
  b = {(g1.Re - g2.Re) / denominator, (g1.Im - g2.Im) / denominator};
  a = {g1.Re - b.Re * f1 * f1, g1.Im - b.Im * f1 * f1};
}

// One fill of the request's structure into the given matrices (the caller's choice of fill).
using TStructureFill = std::function<TFillResult(const TFillRequest&, PComplexMatrix, AsymptoticMatrix&,
                                                 AsymptoticMatrix&, AsymptoticMatrix&)>;

// Whether the fill of the request into these matrices computes a tail that is then fitted over
// frequency: the estimate applies, no tail is stored yet, the structure carries vertical
// currents and the frequency is above zero.
bool TailFitPending(const TFillRequest& rq, const AsymptoticMatrix& M1, const AsymptoticMatrix& M2,
                    const AsymptoticMatrix& M3);

// Before the fill that computes the tail at the request's frequency: the same fill at half the
// frequency through `fill` into the caller's matrices (with a copy of the frequency's values
// moved there);
// its tail is kept in g2 as f T(f), packed, and Z and the tail matrices are zeroed again for the
// fill at the request's frequency. So the fit holds no second moment-method matrix and no second pair of
// tails. Returns false, with Z zero and the abort or stack failure noted in the result, when that fill was
// cut short (an incomplete tail is then discarded by the pass).
bool TailAtHalfFrequency(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2, AsymptoticMatrix& M3,
                         const TFillRequest& rq, TFillResult& result, AsymptoticMatrix& g2,
                         const TStructureFill& fill);

// After a fill with deferTailFit left the tail at the request's frequency in M1 and M2, once the
// caller is done with Z: the tail-only fill at half the frequency through `fill`, into Z's
// storage (Z's contents are lost; only an n-vector more is held), then the fit in place. So the
// fit holds no copy beside Z and the tails. Returns false, with the abort or stack failure noted
// in the result, when that fill was cut short (the pass then discards the incomplete tail).
bool FitTailWithHalfFrequencyIn(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                const TFillRequest& rq, TFillResult& result, const TStructureFill& fill);

// After the fill that computed the tail at fGHz into M1 and M2 (either form): refits them in
// their upper triangles against g2 from TailAtHalfFrequency.
void FitTailOverFrequency(AsymptoticMatrix& M1, AsymptoticMatrix& M2, const AsymptoticMatrix& g2,
                          double fGHz);

} // namespace quelmar
