#include "charts/ui/charts_windows.h"

#include <QDialog>
#include <QPointer>

#include "charts/ui/line_param_window.h"
#include "charts/ui/plot_document.h"
#include "charts/ui/smith_document.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "netdata/data_browser.h"
#include "netdata/line_param_window.h"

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
  // Smith charts and polar plots: one window class in two modes, numbered in one list. The
  // commands that open them from the frame's menu and the editor's tool bar are installed here.
  for (TDocumentKind kind : {TDocumentKind::SmithPlot, TDocumentKind::PolarPlot})
    FmDataBrowser.RegisterDocumentKind(kind, [&frame](TDocumentKind k) -> std::unique_ptr<TDocumentWindow> {
      if (!frame.Main()) return nullptr;
      return std::make_unique<SmithDocument>(*frame.Main(), k == TDocumentKind::PolarPlot);
    });
  // The trace properties dialog is made per use; its start-up slot carries the chart command.
  frame.InstallWindow("TFmTraceProperties", [&frame] {
    auto* slot = new QDialog(frame.Main());
    slot->setObjectName("FmTraceProperties");
    frame.InstallWindowCommand("AddRectangularNetworkPlot1", slot,
                               [&frame] { AddRectangularNetworkPlot(frame); });
    frame.InstallWindowCommand("AddSmith1", slot, [&frame] {
      if (frame.Main()) FmDataBrowser.AddSmithChart1Click();
    });
    frame.InstallWindowCommand("AddAntennaPolarPlot1", slot, [&frame] {
      if (frame.Main()) FmDataBrowser.AddDocument(TDocumentKind::PolarPlot);
    });
    return slot;
  });
  frame.InstallWindow("TFmPlotLineParam", [&frame] {
    auto* window = new LineParamWindow(frame.Main());
    FmPlotLineParam.HideWindow = [window = QPointer<LineParamWindow>(window)] {
      if (window) window->hide();
    };
    frame.InstallWindowCommand("DeembeddingLineparameters1", window, [window] {
      FmPlotLineParam.PlotParams(true);
      window->show();
      window->raise();
    });
    return window;
  });
}

} // namespace quelmar
