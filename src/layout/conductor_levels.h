// The conductor levels a layout occupies: a pure function of its shapes and the stack's layer
// count (level L lies at the bottom of layer NSubs - L - 1), so that the redraw, the mesher and a
// run's input count the same levels whether or not an editor draws the layout.
#pragma once

#include "layout/state.h"

namespace quelmar {

// The highest level a shape lies on or an active brick controls (a brick with a transconductance
// names its control level), at least 1.
int ConductorLevelsOf(const TShapeList& shapes, int nSubs);

// The program's counts from the open layout: NumConductorLevels := ConductorLevelsOf(ListaOggetti,
// NSubs), and NumEditLevels raised to it. The one door through which both change with the shapes.
void UpdateConductorLevels();

} // namespace quelmar
