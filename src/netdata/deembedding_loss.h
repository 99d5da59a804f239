// How much a de-embedding standard's line loses between the wall and the reference plane, and how
// much that loss amplifies the standard's errors in the de-embedded results. A standard stands for
// the piece of each line from the wall to the plane (its de-embedding matrix Yd is the negative of
// the pieces' admittance, rows 2r at the wall and 2r + 1 at the plane of line r, as the run stores
// it); de-embedding divides by each piece's transmission twice, so an error e of the standard
// comes out as e |t|^-2 in the de-embedded S. Attenuations in nepers, admittances in siemens.
// Nothing throws.
#pragma once

#include "numerics/complex_matrix.h"

namespace quelmar {

// The image attenuation [Np] of the piece of line r: Re(theta) with cosh(theta) =
// sqrt(Y11 Y22) / Y21 of the piece, which is gamma l for a uniform line of length l whatever its
// impedance, and 0 for a lossless piece in its pass band. +infinity when the wall does not reach
// the plane (Y21 = 0); NaN when an entry is not finite.
double PieceAttenuation(PComplexMatrix Yd, int r);

// The largest over the K = Q / 2 pieces of a Q x Q standard; NaN when one is NaN.
double LargestPieceAttenuation(PComplexMatrix Yd, int Q);

// The relative error of a standard against the line it stands for: its lines' own accuracy (on a
// lossless line the de-embedded S of planes at different distances differ by up to 0.008), and
// on lossy lines the largest error per unit of amplification measured (microstrip on a
// conducting substrate, 10 to 100 S/m, 1 to 6 GHz, feeds of 1 to 4 mm in boxes 4 to 16 mm wide:
// 2e-4 to 3e-3, growing with the share of the coupling the box's own modes carry past the line).
inline constexpr double StandardRelativeError = 2.5e-3;

// Above this error in S the de-embedded results are exported with a warning saying how far off
// they may be; from DeembeddingErrorLimit on (as large as S itself) they are not exported.
inline constexpr double DeembeddingErrorBudget = 0.03;
inline constexpr double DeembeddingErrorLimit = 1.0;

// e^(2 nepers): the factor a piece of that attenuation multiplies the standard's errors by.
double ErrorAmplification(double nepers);

// StandardRelativeError times that factor: how far off the de-embedded S may be.
double ExpectedDeembeddingError(double nepers);

} // namespace quelmar
