// The moment-method matrix Z of one structure (the main structure or a de-embedding standard) at
// one frequency: the sum over the box modes of the stack Green's function weighted with the
// cells' mode projections, block by block, plus the asymptotic tail and the closed-form material
// terms, mirrored into a symmetric matrix (or completed row by row with active bricks). With the
// asymptotic estimate on, the first fill also diverts the modes beyond NMaxApp x MMaxApp into the
// structure's tail matrices and later fills sum only those and re-add the stored tail; a
// structure with vertical currents has its tail fitted over two frequencies (tail_frequency_fit.h),
// and a conductive stack sums every mode at every frequency instead. Everything frequency-dependent
// comes from the request's TFrequencyState, so fills of different frequencies may run on different
// threads side by side; messages are let through after every mode (a worker of the parallel sweep
// has them switched off) and the request's cancel ends the mode loops early. Reports through its result;
// a failing automation host call propagates, and a request without a frequency or with work
// vectors shorter than the structure throws std::invalid_argument before anything is written.
#pragma once

#include "numerics/complex_matrix.h"
#include "solver/asymptotic_matrices.h"
#include "solver/fill_request.h"
#include "solver/run_observer.h"

namespace quelmar {

// Adds the structure's matrix into Z (zero on entry), with the fast fill or the reference fill
// below as the request's tuning says. M1, M2 (and M3 with active bricks on the
// main structure) are the structure's tail matrices: written when the estimate is on and not yet
// available (the caller has zeroed them), read when it is available. Tail matrices whose order
// is not N are left alone and the fill sums every mode instead.
TFillResult FillGreenMatrix(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                            AsymptoticMatrix& M3, const TFillRequest& request, RunObserver& observer);

// Completes the tail a FillGreenMatrix with request.deferTailFit left pending (tailFitPending),
// with the same request, once the caller is done with Z: sums the tail at half the frequency
// into Z's storage, whose contents are lost, and fits M1 and M2 in place. modesComplete false
// in the result when an abort cut that sum short: the tail is then incomplete.
TFillResult FitTailAtHalfFrequency(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                   const TFillRequest& request, RunObserver& observer);

// The reference fill: every mode's contribution entry by entry in the loop order the results
// are defined by.
TFillResult FillGreenMatrixReference(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                     AsymptoticMatrix& M3, const TFillRequest& request,
                                     RunObserver& observer);

} // namespace quelmar
