// Small owned complex matrices for the network tests, written out element by element.
#pragma once

#include "numerics/complex_matrix.h"

namespace quelmar {

// The 2x2 matrix [[a, b], [c, d]].
inline OwnedComplexMatrix Mat2(Complesso a, Complesso b, Complesso c, Complesso d) {
  OwnedComplexMatrix m(2, 2);
  m[0][0] = a;
  m[0][1] = b;
  m[1][0] = c;
  m[1][1] = d;
  return m;
}

} // namespace quelmar
