// Recomputing a chart: every trace of an 8-trace chart over a 4-port external data set (Y per
// frequency), the measurements users mix on one chart. The full size is the chart a swept
// 10,001-point measurement gives; the smoke size runs the same traces on 101 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "charts/plot_data.h"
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

} // namespace
} // namespace quelmar
