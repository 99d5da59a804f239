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

// One fill of the structure into the given matrices (the caller's choice of fill).
using TStructureFill =
    std::function<TFillResult(PComplexMatrix, AsymptoticMatrix&, AsymptoticMatrix&, AsymptoticMatrix&)>;

// After a fill that computed the tail at FreqGHz into M1 and M2 (full form): computes the tail
// again at half the frequency through `fill` (the per-frequency globals are moved there and put
// back) and refits M1 and M2 in their upper triangles. The second fill's own matrix is dropped.
// An abort or a stack failure in it is noted in the result (an incomplete tail is then
// discarded by the pass).
void FitTailOverFrequency(AsymptoticMatrix& M1, AsymptoticMatrix& M2, const TFillRequest& rq,
                          TFillResult& result, const TStructureFill& fill);

} // namespace quelmar
