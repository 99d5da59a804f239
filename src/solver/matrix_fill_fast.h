// The fast path of the moment-method matrix fill: the same matrix as the reference fill to
// round-off (about 1e-12 relative), with the box-mode sums done as matrix products (OpenBLAS
// DGEMM, using OpenBLAS's own threads) over chunks of modes taken in the reference's loop order.
// The message pump and the automation host are asked after every mode as in the reference, and
// an abort ends the fill after summing exactly the modes visited so far. Z must be zero on entry.
// Falls back to the reference fill when Z's rows are not in memory order. Failure
// reporting is the reference's (FillGreenMatrix).
#pragma once

#include "numerics/complex_matrix.h"
#include "solver/asymptotic_matrices.h"
#include "solver/fill_request.h"
#include "solver/run_observer.h"

namespace quelmar {

// Modes per matrix product at most (fewer when many sub-levels make each mode's Green's matrices
// large); 64 to 128 suit OpenBLAS's kernels, and fewer, larger products suit its threads.
extern int FastFillChunkModes;

TFillResult FillGreenMatrixFast(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                AsymptoticMatrix& M3, const TFillRequest& request, RunObserver& observer);

} // namespace quelmar
