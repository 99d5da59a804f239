// Fast path of the port solves: the system matrix is factored once (blocked complex symmetric
// Cholesky, or blocked Gauss with the program's own pivot rule) and every right-hand side of a
// structure, one row of a matrix each, is solved at once on OpenBLAS level-3 kernels. Outcomes,
// log lines, the Y assembly and the orientation rule are the reference routines'; results agree
// with them to round-off, and since BLAS threads hide floating-point flags every solution is
// checked with isfinite.
#pragma once

#include <string>

#include "numerics/complex_matrix.h"
#include "solver/network_parameters.h"
#include "solver/standard_deembedding.h"

namespace quelmar {

// The solves of ComputeNetworkParameters and DeembedFilledStandard take this fast path (the
// default); false selects the reference routines, which factor once for Cholesky but
// re-eliminate Z for every right-hand side with Gauss.
extern bool UseFastSolve;

// A purely imaginary system matrix (every real part exactly zero: a lossless structure) is
// factored and solved in real arithmetic on the fast path (the default); false keeps the
// complex factorisations for it too.
extern bool UseRealReactiveSolve;
// A lossy system matrix solved with the Cholesky choice is factored in single precision and the
// solution refined on Z in double until its residual is that of a backward-stable solve, the
// double factorisation taking over when the refinement does not get there (the default); false
// factors every lossy matrix in double.
extern bool UseMixedPrecisionSolve;
// From this order up: below it the refinement's passes cost more than the single factor saves
// (measured with bench/stripline_profile_bench BM_SolveAlone, one thread).
extern int MixedPrecisionFromOrder;

// ComputeNetworkParameters on the fast path (not for results-from-file runs): the same outcome,
// log lines and Y. Z is consumed either way (it holds the factor); nothing reads it after the
// solve. x and b are not used: the solutions live in a P x n matrix of its own.
TSolveOutcome ComputeNetworkParametersFast(const TFrequencyState& fs, PComplexMatrix Z, int n,
                                           const TUnknownNumbering& numbering, const TStructureCells& cells,
                                           PComplexMatrix Y, bool saveCurrents, const TPortList& ports,
                                           int frequencyIndex);

// DeembedFilledStandard on the fast path, in the standard's own state fs (StandardFrequencyState):
// the standard is factored once in place (Z is
// consumed: it holds the factor), and the P wall-port excitations, the
// excitation of all wall ports and the m pair excitations are solved together. The same
// outcome, log lines and Yd as the reference.
TDeembedOutcome DeembedFilledStandardFast(const TFrequencyState& fs, PComplexMatrix Z, PComplexMatrix Yd,
                                          int n, const TUnknownNumbering& numbering,
                                          const TStructureCells& cells, const TPortList& wallPorts,
                                          const TPortList& planePorts);

} // namespace quelmar
