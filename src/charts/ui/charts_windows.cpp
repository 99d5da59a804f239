#include "charts/ui/charts_windows.h"

#include <QDialog>
#include <QMdiSubWindow>

#include "app/ui/main_window.h"
#include "app/ui/window_frame.h"
#include "charts/ui/plot_window.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {
int graphCount = 0;
} // namespace

PlotWindow* AddRectangularNetworkPlot(WindowFrame& frame) {
  MainWindow* main = frame.Main();
  if (!main) return nullptr;
  auto* chart = new PlotWindow();
  chart->setWindowTitle(QString("Graph %1").arg(++graphCount));
  TPlotForm1& m = chart->Model();
  for (double f : FrequencyList)
    m.FrequencyItems.push_back(ShortestText(f));
  m.CFrequency = m.FrequencyItems.empty() ? -1 : 0;
  m.CDataSourceChange(); // the current simulation's ports and points
  m.CheckDEembedAvailability();
  chart->Pull();
  QMdiSubWindow* sub = main->AddChild(chart);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->resize(chart->size());
  sub->show();
  return chart;
}

void InstallChartsWindows(WindowFrame& frame) {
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
