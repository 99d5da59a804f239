// The box's lowest mode along a side's feed. A de-embedding standard takes everything between its
// wall and its plane for the feed's line; the box's own modes carry coupling past that line, and
// the nearer the lowest of them is to its cutoff the farther that coupling reaches. That mode is
// the stack's parallel-plate TM0 mode (found by the transverse resonance of the layered stack
// between the stack's end walls) standing once across the box's width: it propagates along the
// feed as sqrt(kt^2 - kw^2), kw = pi / width (pi / (2 width) with a magnetic side wall), and
// dies as sqrt(kw^2 - kt^2) below its cutoff. Each end of the stack is taken as the fill takes it:
// a conductor, a magnetic wall, the 377 ohm of an open end, or the end layer going on without end.
// Lengths in metres. Nothing throws.
#pragma once

#include <complex>

#include "solver_settings/solver_state.h"

namespace quelmar {

struct TFeedMode {
  // As FeedModeDecayRatio.
  double decayRatio = 1.0;
  // [1/m] Its propagation constant along the feed, beta - j alpha (beta >= 0, alpha >= 0): it
  // stands in a box of length L along the feed where Re(along) L reaches a multiple of pi.
  std::complex<double> along{0.0, 0.0};
  // Its horizontal electric field against its vertical one: the largest over the stack's
  // interfaces of |E_t| over kt |H_t| / (omega eps). A horizontal strip couples to the mode only
  // through E_t, and a mode with none (the TEM mode of a homogeneous stack between conductors,
  // such as a stripline's) carries nothing past the line. 1 where no mode is known.
  double tangentialShare = 1.0;
  // [m] The stack's electric height between its end walls, |sum(h / eps)|: the height the mode's
  // vertical field spreads over (a low lid concentrates it). 0 where no mode is known.
  double electricHeight = 0.0;
};

// How far below its cutoff the mode is: its attenuation along the feed over kw, 1 far below the
// cutoff (a narrow box or a low frequency), 0 at and above it (the mode propagates). 1 when the
// stack has no layer between its end walls or the width is not positive; NaN when a layer value
// is not finite.
double FeedModeDecayRatio(const TFrequencyState& fs, double width, bool magneticSideWall);

// The mode with its propagation along the feed and its tangential share.
TFeedMode FeedMode(const TFrequencyState& fs, double width, bool magneticSideWall);

} // namespace quelmar
