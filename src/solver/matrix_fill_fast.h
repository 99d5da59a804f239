// The fast path of the moment-method matrix fill: the same matrix as the reference fill to
// round-off (about 1e-12 relative), with the box-mode sums done as matrix products (OpenBLAS
// DGEMM) over chunks of modes taken in the reference's loop order, cut into tiles that the fill's
// threads take side by side; the matrix is the same bit for bit whatever their number.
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

// Threads of one fill: what the calling thread was given (a sweep's parallel worker), else the
// run's BLAS thread limit; 1 under the one-thread policy.
int FillThreadCount();
void SetFillThreadsOnThisThread(int threads); // 0: the BLAS thread limit

TFillResult FillGreenMatrixFast(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                AsymptoticMatrix& M3, const TFillRequest& request, RunObserver& observer);

} // namespace quelmar
