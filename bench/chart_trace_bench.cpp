// Recomputing a chart: every trace of an 8-trace chart over a 4-port external data set (Y per
// frequency), the measurements users mix on one chart. The full size is the chart a swept
// 10,001-point measurement gives; the smoke size runs the same traces on 101 points. Besides,
// what one panel change costs the chart window's model: "dB" ticked and unticked on a trace of
// the same data set, at three sweep lengths.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "charts/plot_data.h"
#include "charts/plot_form.h"
#include "netdata/network_store.h"

#include "chart_bench_source.h"

namespace quelmar {
namespace {

std::vector<TraceRequest> EightTraces() {
  struct Spec {
    int measurement, to, from, part;
    bool dB;
  } specs[] = {{MeasS, 1, 0, PartMag, true},           {MeasS, 0, 0, PartAngle, false},
               {MeasS, 3, 2, PartMag, true},           {MeasZ, 0, 0, PartRe, false},
               {MeasY, 2, 1, PartIm, false},           {MeasQ, 1, 1, PartMag, false},
               {MeasGroupDelay, 1, 0, PartMag, false}, {MeasVSWR, 0, 0, PartMag, false}};
  std::vector<TraceRequest> traces;
  for (const Spec& s : specs) {
    TraceRequest r;
    r.Setup.source = 1;
    r.Setup.TMatrix = s.measurement;
    r.Setup.TPort = s.to;
    r.Setup.FPort = s.from;
    r.Setup.kindPlot = s.part;
    r.Setup.dB = s.dB;
    traces.push_back(r);
  }
  return traces;
}

void BM_RecomputeEightTraces(benchmark::State& state) {
  FillChartBenchSource(static_cast<int>(state.range(0)));
  const std::vector<TraceRequest> traces = EightTraces();
  const TraceEnvironment env;
  std::size_t points = 0;
  for (auto _ : state) {
    for (const TraceRequest& r : traces) {
      TraceResult result = ComputeTrace(r, env);
      points += result.X.size();
      benchmark::DoNotOptimize(result.Y.data());
    }
  }
  state.counters["points"] =
      benchmark::Counter(static_cast<double>(points), benchmark::Counter::kAvgIterations);
  CreateResultLists();
}

BENCHMARK(BM_RecomputeEightTraces)->Arg(10001)->Unit(benchmark::kMillisecond);
// Smoke size: the same traces once briefly on a short sweep.
BENCHMARK(BM_RecomputeEightTraces)
    ->Name("BM_RecomputeEightTracesSmoke")
    ->Arg(101)
    ->Unit(benchmark::kMillisecond);

void BM_PanelChangeDB(benchmark::State& state) {
  FillChartBenchSource(static_cast<int>(state.range(0)));
  TPlotForm1 form;
  form.DataSourceItems.push_back("COUPLER.Y4P");
  form.SelectDataSource(1);
  form.ComboPort1 = 1; // S21
  form.ComboPort1Change();
  bool dB = false;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    dB = !dB;
    form.SetDB(dB);
    benchmark::DoNotOptimize(form.Traces[0].Y.data());
  }
  const std::chrono::duration<double> changes = std::chrono::steady_clock::now() - start;
  // The same trace computed alone, timed alike: a change costs about this many computations.
  TraceRequest request;
  request.Setup = form.SettingToTrace[0];
  const TraceEnvironment env;
  constexpr int kAlone = 5;
  const auto alone = std::chrono::steady_clock::now();
  for (int k = 0; k < kAlone; ++k)
    benchmark::DoNotOptimize(ComputeTrace(request, env).Y.data());
  const std::chrono::duration<double> computations = std::chrono::steady_clock::now() - alone;
  state.counters["computations_per_change"] =
      (changes.count() / static_cast<double>(state.iterations())) / (computations.count() / kAlone);
  CreateResultLists();
}

BENCHMARK(BM_PanelChangeDB)->Arg(1001)->Arg(10001)->Arg(100001)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelChangeDB)->Name("BM_PanelChangeDBSmoke")->Arg(101)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quelmar
