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
// (StandardRelativeError per unit of amplification) and one it does not: what the box's own modes
// carry past the line, at least StandardCouplingError (CarriedModeError for the lowest of them).
inline constexpr double StandardRelativeError = 2.5e-3;
inline constexpr double StandardCouplingError = 0.015;

// Above this error in S the de-embedded results are exported with a warning saying how far off
// they may be; from DeembeddingErrorLimit on (as large as S itself), as the run states it, they
// are not exported.
inline constexpr double DeembeddingErrorBudget = 0.03;
inline constexpr double DeembeddingErrorLimit = 1.0;

// e^(2 nepers): the factor a piece of that attenuation multiplies the standard's errors by.
double ErrorAmplification(double nepers);

// How far off the de-embedded S may be by the loss alone: StandardRelativeError times that
// factor, plus StandardCouplingError.
double ExpectedDeembeddingError(double nepers);

// How near the box's lowest mode along the feed is to its cutoff, from decayRatio (its attenuation
// over its wavenumber across the box, 1 far below the cutoff, 0 at and above it; FeedModeDecayRatio):
// (1 - r^2) / r, the mode's (kt / alpha)^2 over kw / alpha, 0 far below, +infinity at and above the
// cutoff; 0 for NaN (no mode known).
double NearCutoff(double decayRatio);

// The mode near its cutoff (NearCutoff g) makes the standard's own error up to BoxStandardFactor
// times larger where the loss amplifies it: a lossy line's standards of different lengths differed
// by that much (0 to 100 S/m, or a loss tangent up to 6; permittivity 2.2 to 10.2, 0.254 to 1.27 mm
// thick, 1 to 12 GHz, feeds of 0 to 4 mm, boxes 6 to 16 mm wide under 1 to 6 mm of air, strips of
// 0.3 to 1.2 mm; docs/deembedding_caution_table.md). Lossless, what the mode carries
// (CarriedModeError) bounds it.
inline constexpr double BoxStandardFactor = 10.0;

// As above with the box's lowest mode: the loss amplifies the standard's own error, that part of
// it the mode adds (coupling c, ModeCoupling, times min(1, g)) only by what the loss adds, and what
// the mode carries past the line (CarriedModeError) is not amplified:
//   StandardRelativeError (e^(2 nepers) + BoxStandardFactor c min(1, g) (e^(2 nepers) - 1))
//   + max(StandardCouplingError, carriedModeError).
double ExpectedDeembeddingError(double nepers, double decayRatio, double coupling, double carriedModeError);

// The line of piece r as its matrix holds it: gamma l = nepers + j radians and the line's
// admittance |Yc| [S]. The wall end carries the port's step, the plane end none, so both come
// from that end: cosh(gamma l) = Y22 / Y21 as the run stores the piece (the plane's current runs
// along the line), |Yc| = |Y21 sinh(gamma l)|. radians is folded into 0 to pi: a piece longer than
// half a wavelength reads as its mirror (its |sin| is the same). NaN when an entry is not finite
// or Y21 is 0.
struct TPieceLine {
  double nepers = 0, radians = 0;
  double admittance = 0; // [S]
};
TPieceLine PieceLine(PComplexMatrix Yd, int r);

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

// The box's lowest mode along the feed, carried over the piece of line a standard de-embeds.
// The wall port launches it; the standard reads the line at its plane, where the mode arrives
// e^(-alpha l) weaker. Against the line's own transfer there, which falls as 1 / sin(beta l) from
// a short piece's, the mode's part grows with the piece's phase up to a radian, then stays: at
// most min(1, beta l) e^(-alpha l). A horizontal strip takes the mode up and gives it back
// through its horizontal field, share^2 of its strength; the mode's field spreads over the
// stack's electric height sum(h / eps), so a low lid concentrates it; and its current on the strip
// counts against the reference ohms as the line's admittance does (a wider strip takes more):
//   CarriedModeLength share^2 (|Yc| CautionReferenceOhm) / H min(1, beta l) e^(-alpha l) R,
// R the resonances that amplify it: the mode's standing between the end walls of the structure's
// box and of the standard's (boxResonance, only for a mode the strip couples to fully), and the
// piece's line near half a wavelength, where the standard's matrix has a pole and the calibration
// is close to a multiple of wavelength (BoxResonance of the piece's phase, from pi / 2 on).
// CarriedModeLength was measured against the line itself (docs/deembedding_caution_table.md): 41
// lossless geometries (strips of 0.3 to 2.4 mm on 0.254 to 1.57 mm of permittivity 2.2 to 10.2
// under 1 to 6 mm of air or an open top, boxes 6 to 100 mm wide), 0.5 to 18 GHz, planes at the
// walls and 1 to 6 mm in: with it no way the run keeps silent is more than DeembeddingErrorBudget
// off, and no figure it states is below the error, on the example's mesh, finer and coarser ones
// and the strip as a uniform polygon; without edge lines two ways of about 1950 miss (0.034 silent, 0.123
// where 0.095 is said). Bounding the worst ways warns some beside them: the error follows the bound
// within a factor of about 3, and less near a cancellation.
inline constexpr double CarriedModeLength = 0.048;  // [m]
inline constexpr double CautionReferenceOhm = 50.0; // [ohm] the export's reference

struct TCarriedMode {
  double tangentialShare = 0; // TFeedMode
  double electricHeight = 0;  // [m] TFeedMode
  double decay = 0;           // alpha l [Np]: the mode's decay over the piece, 0 where it propagates
  double boxResonance = 1;    // BoxResonance of the mode in the structure's and the standard's box
  TPieceLine line;            // the piece's line
  double leastRadians = 0;    // k0 l: no line of the stack is slower than light, whatever the fold
};
double CarriedModeError(const TCarriedMode& mode);

// The resonance of the piece's own line, as CarriedModeError takes it: 1 / |sin(beta l - j a)|
// once the piece (or k0 l) reaches pi / 2, else 1.
double PieceResonance(const TCarriedMode& mode);

} // namespace quelmar
