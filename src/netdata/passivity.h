// Passivity of a network given by its admittance matrix Y [S]: the largest singular value of its
// scattering matrix referred to 50 ohm at every port. A passive network gives none above 1 (a
// lossless one exactly 1); a network that would hand out power gives more. Nothing throws but
// std::bad_alloc.
#pragma once

#include "numerics/complex_matrix.h"

namespace quelmar {

// The largest singular value of the n x n matrix S; +infinity when S holds a number that is not
// finite.
double LargestSingularValue(PComplexMatrix S, int n);

// Of S = (I + z0 Y)^-1 (I - z0 Y), z0 = 50 ohm, for the n x n matrix Y (no clipping of large
// entries); +infinity when Y holds a number that is not finite or I + z0 Y cannot be inverted.
double LargestScatteringSingularValue(PComplexMatrix Y, int n);

// How far above 1 a passive network's largest singular value may come from round-off and the
// mesh: the de-embedding of a line cut from a lossy structure stays within it.
inline constexpr double PassivityTolerance = 1e-3;
// The relative precision of a computed admittance matrix: the solver's paths agree within it.
inline constexpr double AdmittancePrecision = 1e-10;

// LargestScatteringSingularValue(Y, n) <= 1 + PassivityTolerance.
bool IsPassive(PComplexMatrix Y, int n);

// A port that hands out power on its own: its conductance Re(Y_ii) below
// -max(PassivityTolerance / 50 ohm, AdmittancePrecision |Y_ii|). The singular values of S cannot
// tell it once z0 |Y| is large (S is then -I to the last digits). The power a port hands out is
// judged per volt across it, against the conductance of the 50 ohm reference its S is given
// for, whatever its susceptance: a near short of -26 - j39567 S is an active port (tuned out by
// its own reactance it oscillates), not a round-off of a lossless one. A larger margin is only
// the precision Y itself is computed to, which the de-embedded ports of good lossless
// structures keep by far (|Re Y_ii| about 1e-14 |Y_ii|). Port -1: none.
struct TNegativeConductance {
  int port = -1;      // 0-based
  double siemens = 0; // [S] its Re(Y_ii)
};
// The port of Y (n x n) whose conductance is the most negative against that margin; a matrix
// holding a number that is not finite gives port -1 (the callers test finiteness first).
TNegativeConductance NegativeConductance(PComplexMatrix Y, int n);

} // namespace quelmar
