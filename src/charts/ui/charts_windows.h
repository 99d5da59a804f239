// The charts' part of the desktop program: the x-y chart as a data-browser document kind, the
// chart dialogs' start-up slot and the frame command that opens a new x-y chart ("Graph " and
// its number) through the browser.
#pragma once

namespace quelmar {

class WindowFrame;
class PlotWindow;

void InstallChartsWindows(WindowFrame& frame);

// A new x-y chart in the main window's MDI area, showing the current simulation; null before
// the main window exists or while the data browser cannot make charts.
PlotWindow* AddRectangularNetworkPlot(WindowFrame& frame);

} // namespace quelmar
