// Registers the design windows with the desktop frame: the variable sheet (an MDI child), the
// optimizer, the interpolation options, the tuner and the parametric analysis among the
// long-lived windows, the batch planner made on first use, and their menu commands; the
// optimizer's and the adaptive sweep's computations go through the frame's computation command
// and the first x-y chart shows each parametric set and each adaptive sweep's data set.
#pragma once

namespace quelmar {

class WindowFrame;

void InstallDesignWindows(WindowFrame& frame);

} // namespace quelmar
