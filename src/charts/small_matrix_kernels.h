// Allocation-free conversions of small port matrices for the chart's per-frequency loops,
// where the general routines' work matrices and calls cost more than the arithmetic: Y to S at
// one reference impedance and the inverse (Y to Z), by Gauss-Jordan elimination with partial
// pivoting on a scratch block the caller keeps. They agree with ConvertYToS and
// ComplexMatrixInverse to round-off; a pivot that is zero or not finite hands the matrix to
// those routines, so singular data are reported exactly as there.
#pragma once

#include <cstdint>
#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar {

class SmallMatrixWork {
public:
  // S := (y0 I + Y)^-1 (y0 I - Y), y0 = 1/Zref, Y's parts clipped to +-1e9 first.
  void YToS(PComplexMatrix S, PComplexMatrix Y, int n, Complesso Zref);
  // Inv := M^-1; err as ComplexMatrixInverse.
  void Inverse(PComplexMatrix Inv, PComplexMatrix M, int n, std::uint8_t& err);

private:
  // Solves A X = B in place (row-major n x n blocks re/im); false at a pivot that is zero or
  // not finite.
  bool Solve(int n);
  std::vector<double> aRe_, aIm_, bRe_, bIm_;
};

} // namespace quelmar
