// The box's lowest mode along a side's feed. A de-embedding standard takes everything between its
// wall and its plane for the feed's line; the box's own modes carry coupling past that line, and
// the nearer the lowest of them is to its cutoff the farther that coupling reaches. That mode is
// the stack's parallel-plate TM0 mode (found by the transverse resonance of the layered stack
// between the stack's end walls) standing once across the box's width: it propagates along the
// feed as sqrt(kt^2 - kw^2), kw = pi / width (pi / (2 width) with a magnetic side wall), and
// dies as sqrt(kw^2 - kt^2) below its cutoff. Lengths in metres. Nothing throws.
#pragma once

#include "solver_settings/solver_state.h"

namespace quelmar {

// How far below its cutoff the mode is: its attenuation along the feed over kw, 1 far below the
// cutoff (a narrow box or a low frequency), 0 at and above it (the mode propagates). 1 when the
// stack has no layer between its end walls or the width is not positive; NaN when a layer value
// is not finite.
double FeedModeDecayRatio(const TFrequencyState& fs, double width, bool magneticSideWall);

} // namespace quelmar
