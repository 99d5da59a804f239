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

// Modes per matrix product at most (fewer when many sub-levels make each mode's Green's matrices
// large); 64 to 128 suit OpenBLAS's kernels, and fewer, larger products suit its threads.
extern int FastFillChunkModes;
// Modes per product of the tail's chunks (the pass that computes the tail), at most likewise:
// their products are added into the tail matrices through a scratch, a pass over those matrices
// per chunk that costs about as much as the products of 128 modes, so longer chunks pay there.
extern int FastFillTailChunkModes;

// Rows and columns of the tiles each block of Z is cut into (the fill's units of work).
extern int FastFillTileRows;
extern int FastFillTileColumns;

// Whether a block whose spectral weights are real or imaginary to within rounding (a lossless
// stack in a closed box) takes one real product for that part only (default on); off, every
// block takes both parts, rounding included.
extern bool FastFillOnePartProducts;

// Whether a tail fitted over frequency is fitted in the fill that computes it, mode by mode
// (default on): the tail's blocks then take one product for each fitted part instead of the
// second fill at half the frequency and the fit entry by entry afterwards, and no second fill
// holds its scratch beside Z and the tails. Off, the two fills as before.
extern bool FastFillFitsTailInPass;

// Threads of one fill: what the calling thread was given (a sweep's parallel worker), else the
// run's BLAS thread limit; 1 under the one-thread policy.
int FillThreadCount();
void SetFillThreadsOnThisThread(int threads); // 0: the BLAS thread limit

TFillResult FillGreenMatrixFast(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                AsymptoticMatrix& M3, const TFillRequest& request, RunObserver& observer);

} // namespace quelmar
