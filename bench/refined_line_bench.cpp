// The refined through line swept as a "/R" run sweeps it (the mesh's suggested mode counts, the
// tail beyond 5 x 5 modes, both standards), at N ~ 1200, 2000 and 3200, over 1 and 10
// frequencies: the program's default threads against one thread. Each run is a forked child
// (its own BLAS pool and memory peak); default and one-thread runs alternate, `pairs` pairs
// (QUELMAR_BENCH_PAIRS, default 3), and the figures are medians: default_s, one_s,
// one_over_default (the median of the pairs' ratios; above 1 the default is faster), peak_MiB
// (the default run's peak resident memory) and peak_over_Z against Z = 16 N^2 bytes, with the
// one-minute load average before and after (load1, load1_after): other work skews every ratio.
// QUELMAR_BENCH_THREADS=p puts p threads in place of the default (every call on p threads,
// whatever the load), to measure how one frequency scales with threads.
// peak_one_over_Z: the one-thread run's peak, always one frequency at a time.

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "numerics/blas_threads.h"
#include "solver/simulation_driver.h"

#include "forked_run.h"
#include "platform/config.h"
#include "refined_line.h"

namespace {

using namespace quelmar;

// One sweep in a child: its wall time [s] (-1 when it failed) and its peak resident memory [KiB].
std::array<double, 2> SweepInChild(bool oneThread, int points) {
  rusage usage{};
  const auto out = RunForked<1>(
      [oneThread, points] {
        int workers = 0; // the run chooses
        if (oneThread) {
          workers = 1;
          BlasThreadPolicy = TBlasThreadPolicy::OneThread;
        } else if (const char* threads = std::getenv("QUELMAR_BENCH_THREADS"); threads != nullptr) {
          workers = 1;
          BlasThreadPolicy = TBlasThreadPolicy::AllCores;
          SetCommandLineThreadLimit(std::max(1, std::atoi(threads)));
        }
        SweepCountingStore store;
        RunServices = TRunServices{};
        RunServices.Store = &store;
        TRunInput input = ProgramRunInput();
        input.sweep.workerLimit = workers;
        const auto start = std::chrono::steady_clock::now();
        RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return std::array<double, 1>{static_cast<int>(store.freqs.size()) == points ? s : -1};
      },
      &usage);
  return {out ? (*out)[0] : -1, static_cast<double>(usage.ru_maxrss)};
}

void BM_RefinedLineSweep(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) * 1e-6; // [m]
  const int points = static_cast<int>(state.range(1));
  const char* pairsText = std::getenv("QUELMAR_BENCH_PAIRS");
  const int pairs = std::max(1, pairsText != nullptr ? std::atoi(pairsText) : 3);
  const PrivateTempFolder folder;
  const int N = BuildRefinedLine(cell, points, folder.Path(), true);
  double load[1] = {0}, after[1] = {0};
  getloadavg(load, 1);
  std::vector<double> standard, one, ratio, peak, peakOne;
  for (auto _ : state) {
    for (int p = 0; p < pairs; ++p) {
      const std::array<double, 2> d = SweepInChild(false, points);
      const std::array<double, 2> o = SweepInChild(true, points);
      if (d[0] <= 0 || o[0] <= 0) {
        state.SkipWithError("a sweep failed");
        return;
      }
      standard.push_back(d[0]), one.push_back(o[0]), ratio.push_back(o[0] / d[0]), peak.push_back(d[1]);
      peakOne.push_back(o[1]);
    }
    state.SetIterationTime(MedianOf(standard));
  }
  getloadavg(after, 1);
  const double zMiB = 16.0 * N * N / (1024.0 * 1024.0);
  state.counters["N"] = N;
  state.counters["default_s"] = MedianOf(standard);
  state.counters["one_s"] = MedianOf(one);
  state.counters["one_over_default"] = MedianOf(ratio);
  state.counters["peak_MiB"] = MedianOf(peak) / 1024.0;
  state.counters["peak_over_Z"] = MedianOf(peak) / 1024.0 / zMiB;
  state.counters["peak_one_over_Z"] = MedianOf(peakOne) / 1024.0 / zMiB;
  state.counters["load1"] = load[0];
  state.counters["load1_after"] = after[0];
}

} // namespace

// Cell sizes [um] giving N ~ 1200, 2000 and 3200; 1 and 10 frequencies.
BENCHMARK(BM_RefinedLineSweep)
    ->ArgsProduct({{265, 200, 155}, {1, 10}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// The smoke run: a coarse line over 3 frequencies.
BENCHMARK(BM_RefinedLineSweep)
    ->Name("BM_RefinedLineSmoke")
    ->Args({1000, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
