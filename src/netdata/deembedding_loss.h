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

// The error of a standard against the line it stands for, in two parts: one its loss amplifies
// (StandardRelativeError per unit of amplification) and one it does not (StandardCouplingError: the
// coupling the box's own modes carry past the line, which grows with the box's width; the lossless
// line de-embedded through feeds of 1 to 4 mm differs by up to 0.024 in a 16 mm box at 6 GHz, 0.006
// in a 6 mm one). Measured on microstrip over a conducting substrate (0 to 100 S/m, or a loss
// tangent up to 6; permittivity 2.2 to 10.2, 0.254 or 0.635 mm thick), 1 to 6 GHz, feeds of 0 to 4
// mm, boxes 6 to 16 mm wide under 3 or 6 mm of air (8 mm wide under 1.5 mm), strips of 0.3 to 1.2
// mm: the same line de-embedded through any two feeds differed by no more than the sum of their two
// errors so estimated (at most 0.96 of it), and by 0.092 where the amplified part alone gave 0.066;
// the feeds within DeembeddingErrorBudget agreed within 0.024. At high amplification 2.5e-3 holds
// alone (2.1e-3 measured above 200-fold). Where the box's mode couples more still, lossless lines
// differ by more than the budget already (0.037 to 0.05 under 1 to 1.5 mm of air in a 16 mm box;
// 0.042 to 0.066 over 1.27 mm of substrate in 10 to 14 mm boxes): that is the box, not the feeds'
// loss, and no estimate from the loss can say it.
inline constexpr double StandardRelativeError = 2.5e-3;
inline constexpr double StandardCouplingError = 0.015;

// Above this error in S the de-embedded results are exported with a warning saying how far off
// they may be; from DeembeddingErrorLimit on (as large as S itself) they are not exported.
inline constexpr double DeembeddingErrorBudget = 0.03;
inline constexpr double DeembeddingErrorLimit = 1.0;

// e^(2 nepers): the factor a piece of that attenuation multiplies the standard's errors by.
double ErrorAmplification(double nepers);

// How far off the de-embedded S may be: StandardRelativeError times that factor, plus
// StandardCouplingError.
double ExpectedDeembeddingError(double nepers);

} // namespace quelmar
