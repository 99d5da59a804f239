// A circuit sweep: a ladder netlist (ports at both ends, series inductors and shunt capacitors,
// 100 elements with the ports) solved at 1,001 frequencies from 0.1 to 10 GHz, parse and
// topology once, then one solution per frequency, on the fast path (pairwise joins). The ratio
// to the reference path (LU of the whole connection matrix, Arg 0) is measured on the same
// netlist at 11 frequencies (Arg 1: fast). The Smoke sizes: 10 elements, 11 frequencies.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "netdata/circuit_solver.h"

namespace {

using namespace quelmar;

std::vector<std::string> Ladder(int sections) {
  std::vector<std::string> lines = {"P 1"};
  for (int k = 1; k <= sections; ++k) {
    lines.push_back("L " + std::to_string(k) + " " + std::to_string(k + 1) + " 1.2 nH");
    lines.push_back("C " + std::to_string(k + 1) + " 0 0.5 pF");
  }
  lines.push_back("P " + std::to_string(sections + 1));
  return lines;
}

void Sweep(benchmark::State& state, int sections, int points) {
  const CircuitSolvePath path = state.range(0) ? CircuitSolvePath::Fast : CircuitSolvePath::Reference;
  std::string error;
  TDeviceList list = ParseNetlist(Ladder(sections), error);
  PrepareCircuitTopology(list, error);
  const TCircuitSources& sources = StoreSources();
  for (auto _ : state) {
    for (int i = 0; i < points; ++i) {
      int ports = 0;
      OwnedComplexMatrix S =
          SolveCircuitAtFrequency(list, 0.1 + 9.9 * i / (points - 1), ports, error, sources, path);
      benchmark::DoNotOptimize(S.Get());
    }
  }
  state.counters["elements"] = static_cast<double>(2 * sections + 2);
  state.counters["frequencies"] = points;
}

void BM_CircuitSweep(benchmark::State& state) {
  Sweep(state, 49, 1001);
}
void BM_CircuitSweepRatio(benchmark::State& state) {
  Sweep(state, 49, 11);
}
void BM_CircuitSweepSmoke(benchmark::State& state) {
  Sweep(state, 4, 11);
}

BENCHMARK(BM_CircuitSweep)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircuitSweepRatio)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CircuitSweepSmoke)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
