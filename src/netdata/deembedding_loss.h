// How much a de-embedding standard's line loses between the wall and the reference plane, and how
// much that loss amplifies the standard's errors in the de-embedded results. A standard stands for
// the piece of each line from the wall to the plane (its de-embedding matrix Yd is the negative of
// the pieces' admittance, rows 2r at the wall and 2r + 1 at the plane of line r, as the run stores
// it); de-embedding divides by each piece's transmission twice, so an error e of the standard
// comes out as e |t|^-2 in the de-embedded S. Attenuations in nepers, admittances in siemens.
// Nothing throws.
#pragma once

#include <complex>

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
// coupling the box's own modes carry past the line). Both grow as the box's lowest mode along the
// feed nears its cutoff (NearCutoff, from the run's own box and stack): the standard takes what
// that mode carries past the line for line, the more so the farther the mode reaches, and the
// wider the box or the higher the frequency the nearer it is (an 8 mm box under 3 mm of air over
// 0.635 mm of permittivity 10.2: 0.13 at 6 GHz, 0.70 at 12 GHz; 16 mm: past the cutoff from 9 GHz).
// With NearCutoff g, the standard's own error is StandardRelativeError (1 + BoxStandardFactor
// min(1, g)), and the part the loss does not amplify the larger of StandardCouplingError and
// BoxCouplingScale g, at most BoxCouplingCeiling. Measured on microstrip (0 to 100 S/m, or a loss
// tangent up to 6; permittivity 2.2 to 10.2, 0.254 to 1.27 mm thick), 1 to 12 GHz, feeds of 0 to 4
// mm, boxes 6 to 16 mm wide under 1 to 6 mm of air, strips of 0.3 to 1.2 mm: any two feeds that do
// not warn differed by no more than 0.91 of the sum of their two errors so estimated, warned or not
// by no more than 0.91 of it; the example's line stays below DeembeddingErrorBudget to 9.5 GHz. With
// the loss's part alone, lossless lines differed by up to 10.6 times the sum to 12 GHz (0.41 in a
// 16 mm box over 1.27 mm of substrate), lossy ones by up to 3.4 times it. Against the line itself
// (docs/deembedding_caution_table.md) a shared bias shows: thick substrates and wide strips are off
// by up to 0.046 where nothing is said.
inline constexpr double StandardRelativeError = 2.5e-3;
inline constexpr double StandardCouplingError = 0.015;
inline constexpr double BoxStandardFactor = 10.0;
inline constexpr double BoxCouplingScale = 0.04;
inline constexpr double BoxCouplingCeiling = 0.2;

// Above this error in S the de-embedded results are exported with a warning saying how far off
// they may be; from DeembeddingErrorLimit on (as large as S itself), as the run states it, they
// are not exported.
inline constexpr double DeembeddingErrorBudget = 0.03;
inline constexpr double DeembeddingErrorLimit = 1.0;

// e^(2 nepers): the factor a piece of that attenuation multiplies the standard's errors by.
double ErrorAmplification(double nepers);

// How far off the de-embedded S may be: StandardRelativeError times that factor, plus
// StandardCouplingError.
double ExpectedDeembeddingError(double nepers);

// How near the box's lowest mode along the feed is to its cutoff, from decayRatio (its attenuation
// over its wavenumber across the box, 1 far below the cutoff, 0 at and above it; FeedModeDecayRatio):
// (1 - r^2) / r, the mode's (kt / alpha)^2 over kw / alpha, 0 far below, +infinity at and above the
// cutoff; 0 for NaN (no mode known).
double NearCutoff(double decayRatio);

// The coupling the box's lowest mode carries past the feed's line: BoxCouplingScale times
// NearCutoff, at most BoxCouplingCeiling (the mode propagates along the feed).
double BoxCouplingError(double decayRatio);

// As above, with the box's lowest mode: the standard's own error grows as the mode nears its
// cutoff (by up to BoxStandardFactor times StandardRelativeError, amplified by the loss), and the
// part the loss does not amplify is the larger of StandardCouplingError and BoxCouplingError.
double ExpectedDeembeddingError(double nepers, double decayRatio);

// Below this tangential share (TFeedMode) the mode barely reaches a horizontal strip: the TEM mode
// of a homogeneous stack between conductors has none, and the thin layers a stack is drawn with
// leave it about 1e-6; microstrip's mode has 0.01 at 1 GHz and more above.
inline constexpr double CouplingShareFloor = 1e-3;

// How much of the box's mode a strip sees, 0 to 1: its tangential share over CouplingShareFloor.
double ModeCoupling(double tangentialShare);

// How much a box of a given length along the feed amplifies the coupling of the mode that
// propagates along it (phase: its propagation constant times that length, beta L - j alpha L): the
// mode stands in the box, bouncing between its end walls, 1 / |sin(phase)|, infinite where Re(phase)
// is a multiple of pi and the stack does not damp it. 1 while beta L is below pi / 2, where no
// resonance is near.
double BoxResonance(std::complex<double> phase);

// As above, with the mode's coupling to the strip (ModeCoupling), which scales what the mode adds,
// and the resonance of the boxes it stands in (BoxResonance, at least 1), which amplifies its
// coupling past the line: the ceiling holds away from a resonance only. A mode the strip couples to
// less than fully (below CouplingShareFloor) is taken as not excited to resonance.
double ExpectedDeembeddingError(double nepers, double decayRatio, double coupling, double resonance);

// The coupling the mode carries past the feed's line as the last weighs it.
double BoxCouplingError(double decayRatio, double coupling, double resonance);

} // namespace quelmar
