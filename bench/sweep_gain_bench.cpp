// What a sweep gains from the machine's cores, one figure per row: the default run against the
// same run with --threads=1, in forked children taking turns (QUELMAR_BENCH_PAIRS pairs, default
// 3; the figures are medians of the pairs). Cases: the open-stub example's 51-point sweep through
// the "/R" command (open, mesh, standards, sweep, save), and the 10 mm through line with both
// standards meshed to N ~ 1950 and ~ 3250, over 10 frequencies, as a "/R" run sweeps it (the mesh's
// suggested mode counts, the tail). Reported: N, default_s, one_s, gain (one_s over default_s:
// what the cores bring), goal (the gain asked of an 8-core machine), peak_over_Z and
// peak_one_over_Z (the runs' peak resident memory against Z = 16 N^2 bytes, the one matrix a
// frequency cannot do without) and load1, the one-minute load average before the pairs.
// BM_SweepGainUnderLoad: the stub and the N ~ 1950 line again beside two busy processes per core
// that the benchmark starts and stops itself, three times the pairs: default_over_one (at most
// 1.05: a loaded machine must not make the default slower than one thread).

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/core_wiring.h"
#include "numerics/blas_threads.h"
#include "platform/config.h"
#include "project/command_line.h"
#include "solver/simulation_driver.h"

#include "busy_loops.h"
#include "forked_run.h"
#include "refined_line.h"
#include "stub_project.h"

namespace {

using namespace quelmar;
namespace fs = std::filesystem;

struct Case {
  int cell;   // [um] of the line's mesh; 0: the stub example
  int points; // frequencies
  double goal;
};
constexpr Case Cases[] = {{0, 51, 3.0}, {200, 10, 4.0}, {155, 10, 5.0}};

// One sweep of the case in a child: its wall time [s] (-1 when it failed) and peak memory [KiB].
// The stub's runs each get a fresh copy of the project, so that none finds results of another.
std::array<double, 2> SweepInChild(const Case& c, bool oneThread, const fs::path& folder, int run) {
  rusage usage{};
  const auto out = RunForked<1>(
      [&] {
        const auto start = std::chrono::steady_clock::now();
        bool ok = false;
        if (c.cell == 0) {
          const fs::path own = folder / ("run" + std::to_string(run));
          fs::create_directories(own);
          const fs::path project = StubProject(own, c.points);
          // As the program's main takes its command line.
          std::vector<std::string> args{project.string(), "/R"};
          if (oneThread) args.push_back("--threads=1");
          std::string error;
          InstallCoreWiring();
          ok = TakeThreadOption(args, error) && RunCommandLine(args) == 0;
        } else {
          if (oneThread) SetCommandLineThreadLimit(1);
          SweepCountingStore store;
          RunServices = TRunServices{};
          RunServices.Store = &store;
          RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
          ok = static_cast<int>(store.freqs.size()) == c.points;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return std::array<double, 1>{ok ? s : -1};
      },
      &usage);
  return {out ? (*out)[0] : -1, static_cast<double>(usage.ru_maxrss)};
}

struct Figures {
  int N = 0;
  std::vector<double> standard, one, gain, peak, peakOne;
};

// Pairs of default and one-thread runs of a case, taking turns; false when a sweep failed.
bool MeasurePairs(const Case& c, int pairs, Figures& f) {
  const PrivateTempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  if (c.cell > 0) f.N = BuildRefinedLine(c.cell * 1e-6, c.points, folder.Path(), true);
  for (int p = 0; p < pairs; ++p) {
    const std::array<double, 2> d = SweepInChild(c, false, folder.Path(), 2 * p);
    const std::array<double, 2> o = SweepInChild(c, true, folder.Path(), 2 * p + 1);
    if (d[0] <= 0 || o[0] <= 0) return false;
    f.standard.push_back(d[0]), f.one.push_back(o[0]), f.gain.push_back(o[0] / d[0]);
    f.peak.push_back(d[1]), f.peakOne.push_back(o[1]);
  }
  return true;
}

void BM_SweepGain(benchmark::State& state) {
  const Case& c = Cases[state.range(0)];
  double load[1] = {0};
  getloadavg(load, 1);
  Figures f;
  for (auto _ : state) {
    if (!MeasurePairs(c, BenchPairs(), f)) {
      state.SkipWithError("a sweep failed");
      return;
    }
    state.SetIterationTime(MedianOf(f.standard));
  }
  state.counters["default_s"] = MedianOf(f.standard);
  state.counters["one_s"] = MedianOf(f.one);
  state.counters["gain"] = MedianOf(f.gain);
  state.counters["goal"] = c.goal;
  state.counters["load1"] = load[0];
  if (f.N > 0) {
    const double zKiB = 16.0 * f.N * f.N / 1024.0;
    state.counters["N"] = f.N;
    state.counters["peak_over_Z"] = MedianOf(f.peak) / zKiB;
    state.counters["peak_one_over_Z"] = MedianOf(f.peakOne) / zKiB;
  }
}

void BM_SweepGainUnderLoad(benchmark::State& state) {
  const Case& c = Cases[state.range(0)];
  Figures f;
  double load[1] = {0};
  for (auto _ : state) {
    const BusyLoops busy;
    getloadavg(load, 1);
    // Beside the loops a run's time varies more: three times the pairs.
    if (!MeasurePairs(c, 3 * BenchPairs(), f)) {
      state.SkipWithError("a sweep failed");
      return;
    }
    state.SetIterationTime(MedianOf(f.standard));
  }
  std::vector<double> ratio;
  for (std::size_t i = 0; i < f.standard.size(); ++i)
    ratio.push_back(f.standard[i] / f.one[i]);
  state.counters["default_s"] = MedianOf(f.standard);
  state.counters["one_s"] = MedianOf(f.one);
  state.counters["default_over_one"] = MedianOf(ratio);
  state.counters["goal_at_most"] = 1.05;
  state.counters["load1"] = load[0];
}

// The smoke run: the example's own 9 points, and a coarse line over 3 frequencies.
void BM_SweepGainSmoke(benchmark::State& state) {
  const Case c = state.range(0) == 0 ? Case{0, 9, 0} : Case{1000, 3, 0};
  Figures f;
  for (auto _ : state) {
    if (!MeasurePairs(c, 1, f)) {
      state.SkipWithError("a sweep failed");
      return;
    }
    state.SetIterationTime(f.standard[0]);
  }
  state.counters["gain"] = f.gain[0];
}

} // namespace

BENCHMARK(BM_SweepGain)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SweepGainUnderLoad)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_SweepGainSmoke)->DenseRange(0, 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
