// Recomputing a chart: every trace of an 8-trace chart over a 4-port external data set (Y per
// frequency), the measurements users mix on one chart. The full size is the chart a swept
// 10,001-point measurement gives; the smoke size runs the same traces on 101 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "charts/plot_data.h"
#include "netdata/network_store.h"

namespace quelmar {
namespace {

// A lossy 4-port whose admittances vary smoothly with frequency (a coupled-line section).
void FillSource(int points) {
  CreateResultLists();
  MatrixList list;
  std::vector<double> freqs;
  for (int k = 0; k < points; ++k) {
    const double f = 0.1 + 9.9 * k / std::max(points - 1, 1); // [GHz]
    OwnedComplexMatrix y(4, 4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double phase = 0.7 * f * (1 + std::abs(i - j));
        const double mag = (i == j ? 0.03 : 0.01 / (1 + std::abs(i - j)));
        y[i][j] = {mag * std::cos(phase) + (i == j ? 0.005 : 0), mag * std::sin(phase)};
      }
    list.push_back(std::move(y));
    freqs.push_back(f);
  }
  AppendDataSet(std::move(list), std::move(freqs), 4, "COUPLER.Y4P");
}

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
  FillSource(static_cast<int>(state.range(0)));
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
