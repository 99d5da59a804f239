#include "app/program_layout_services.h"

#include "design/optimizer_window.h"
#include "netdata/data_browser.h"

namespace quelmar {

// The editor's port list, then the optimiser's.
void TProgramLayoutServices::PortsChanged(int portCount) {
  TEditorLayoutServices::PortsChanged(portCount);
  OptimizerWindow.InitializeListOfPorts(portCount);
}
// A port edited, added or removed: the charts redraw their current-simulation traces.
void TProgramLayoutServices::PlotData(bool anyway) {
  FmDataBrowser.PlotData(anyway);
}

} // namespace quelmar
