// Finds whether a PComplexMatrix's rows stand in one strided block, so that BLAS can work on the
// matrix in place (row-major, leading dimension ld, Complesso laid out as LAPACK's interleaved
// double complex). Borrows the matrix; reports "no" rather than failing.
#pragma once

#include "numerics/complex_matrix.h"

namespace quelmar {

struct StridedBlock {
  Complesso* base = nullptr; // element (0,0)
  int ld = 0;                // elements from one row's start to the next's, >= cols
};

// True when rows 0..rows-1 start at base + i*ld in address order with ld >= cols, as after
// AllocComplexMatrix and before any row exchange. A matrix whose row pointers were exchanged,
// or whose rows were allocated one by one, gives false.
bool FindStridedBlock(PComplexMatrix M, int rows, int cols, StridedBlock& out);

} // namespace quelmar
