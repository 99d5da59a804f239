#include "charts/ui/charts_windows.h"

#include <QDialog>

#include "charts/ui/plot_document.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "netdata/data_browser.h"

namespace quelmar {

PlotWindow* AddRectangularNetworkPlot(WindowFrame& frame) {
  if (!frame.Main()) return nullptr;
  auto* doc = static_cast<PlotDocument*>(FmDataBrowser.AddRectangularNetworkPlot1Click());
  return doc ? doc->Window() : nullptr;
}

void InstallChartsWindows(WindowFrame& frame) {
  // The data browser makes, numbers, lists and frees the x-y charts.
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot,
                                     [&frame](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                       if (!frame.Main()) return nullptr;
                                       return std::make_unique<PlotDocument>(*frame.Main());
                                     });
  // The trace properties dialog is made per use; its start-up slot carries the chart command.
  frame.InstallWindow("TFmTraceProperties", [&frame] {
    auto* slot = new QDialog(frame.Main());
    slot->setObjectName("FmTraceProperties");
    frame.InstallWindowCommand("AddRectangularNetworkPlot1", slot,
                               [&frame] { AddRectangularNetworkPlot(frame); });
    return slot;
  });
}

} // namespace quelmar
