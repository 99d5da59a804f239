// The x-y chart's "Print": the plot drawn at the preview's resolution factor times its size, on
// a page of the print preview, run by the pop-up menu's "Print"; the chart's page routine leaves
// the preview when the window is destroyed.
#pragma once

namespace quelmar {

class PlotWindow;

// Ties the page routine's lifetime to the window.
void RegisterPlotPrint(PlotWindow& window);
// The print protocol for this chart.
void PrintPlotWindow(PlotWindow& window);

} // namespace quelmar
