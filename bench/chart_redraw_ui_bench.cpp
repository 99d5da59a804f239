// Redrawing a chart: the x-y chart window with 8 traces of 10,001 points each (4-port external
// data, as in the recomputation benchmark) painted into an offscreen picture of a typical
// window size. The smoke size draws 101-point traces.
#include <QApplication>
#include <QPixmap>
#include <cmath>
#include <cstdlib>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include "charts/ui/plot_window.h"
#include "netdata/network_store.h"

#include "chart_bench_source.h"
#include "offscreen_qt_main.h"

namespace quelmar {
namespace {

void BM_RedrawEightTraces(benchmark::State& state) {
  FillChartBenchSource(static_cast<int>(state.range(0)));
  PlotWindow window;
  window.resize(1000, 700);
  TPlotForm1& m = window.Model();
  m.DataSourceItems.push_back("COUPLER.Y4P");
  m.SelectDataSource(1);
  for (int k = 0; k < 7; ++k) {
    m.AddTrace1Click(false);
    m.ComboPort1 = k % 4;
    m.ComboPort2 = (k + 1) % 4;
    m.ComboPort1Change();
  }
  QCustomPlot* plot = window.Plot();
  plot->resize(800, 500);
  QPixmap picture(plot->size());
  for (auto _ : state) {
    plot->replot(QCustomPlot::rpImmediateRefresh);
    plot->render(&picture);
  }
  CreateResultLists();
}

BENCHMARK(BM_RedrawEightTraces)->Arg(10001)->Unit(benchmark::kMillisecond);
// Smoke size: the same chart once briefly with short traces.
BENCHMARK(BM_RedrawEightTraces)->Name("BM_RedrawEightTracesSmoke")->Arg(101)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quelmar

int main(int argc, char** argv) {
  return quelmar::RunOffscreenQtBenchmarks(argc, argv);
}
