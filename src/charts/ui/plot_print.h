// The x-y chart's "Print": the plot drawn at the preview's resolution factor times its size, on
// a page of the print preview. Registered from outside the chart window so the window stays as
// it is; the chart's page routine leaves the preview when the window is destroyed.
#pragma once

namespace quelmar {

class PlotWindow;

// Adds "Print" to the chart's pop-up menu and ties the page routine's lifetime to the window.
void RegisterPlotPrint(PlotWindow& window);
// The print protocol for this chart.
void PrintPlotWindow(PlotWindow& window);

} // namespace quelmar
