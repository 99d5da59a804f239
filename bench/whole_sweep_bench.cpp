// Whole sweeps four ways: as the program ran them before (one frequency at a time, every BLAS
// call on all cores with OpenBLAS's pool left spinning: "today"), as it runs them now (threads
// per call from its size on the free cores, frequencies after the tail pass on parallel workers:
// "default"), one frequency at a time on one BLAS thread ("one"), and the default with a worker
// on every core whatever the load ("workers": what the default does on a quiet machine).
// Cases: the open-stub example swept over 51 points (the project file with NSTEP=51, computed
// by the "/R" command: open, mesh, standards, sweep, save) and the 10 mm through line with its
// standards meshed to N ~ 2000, over 1 and over 4 frequencies. Each run is a forked child, so
// that it starts with no BLAS pool and its memory is its own. Reported: today_s, default_s,
// one_s, workers_s, the ratios today_over_default, one_over_default (above 1: the default is
// faster) and one_over_workers, N where known, and load1, the machine's one-minute load average
// before the runs: other processes skew every ratio (bench/whole_sweep_under_load runs this
// beside eight busy loops).
// BM_StubStandards: the open-stub example's 51 points with the right standard taking a copy of the
// left one's fill (now) against filling both (before), the default way (0) or one thread (1), in
// forked children taking turns, five of each: before_s, after_s (medians) and their ratio.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/core_wiring.h"
#include "layout/cells.h"
#include "numerics/blas_threads.h"
#include "platform/config.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/command_line.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "../tests/solver/meshed_structures.h"
#include "forked_run.h"
#include "refined_line.h"
#include "stub_project.h"

namespace {

using namespace quelmar;
namespace fs = std::filesystem;

enum class Way { Today, Default, One, AllWorkers };

void Configure(Way way) {
  ProgramSweepSwitches.workerLimit = way == Way::Default ? 0 : way == Way::AllWorkers ? MachineCores() : 1;
  BlasThreadPolicy = way == Way::Today     ? TBlasThreadPolicy::AllCores
                     : way == Way::Default ? TBlasThreadPolicy::Sized
                                           : TBlasThreadPolicy::OneThread;
}

// Runs `work` in a forked child configured for `way`; its wall time [s], or -1 when it failed.
double TimeInChild(Way way, const std::function<bool()>& work) {
  const auto out = RunForked<1>([way, &work] {
    Configure(way);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return std::array<double, 1>{ok ? seconds : -1};
  });
  return out ? (*out)[0] : -1;
}

void Report(benchmark::State& state, const std::function<bool()>& work) {
  double load[1] = {0};
  getloadavg(load, 1);
  double today = -1, standard = -1, one = -1, all = -1;
  for (auto _ : state) {
    today = TimeInChild(Way::Today, work);
    standard = TimeInChild(Way::Default, work);
    one = TimeInChild(Way::One, work);
    all = TimeInChild(Way::AllWorkers, work);
    state.SetIterationTime(standard > 0 ? standard : 0);
  }
  if (today <= 0 || standard <= 0 || one <= 0 || all <= 0) {
    state.SkipWithError("a sweep failed");
    return;
  }
  state.counters["today_s"] = today;
  state.counters["default_s"] = standard;
  state.counters["one_s"] = one;
  state.counters["today_over_default"] = today / standard;
  state.counters["one_over_default"] = one / standard;
  state.counters["workers_s"] = all;
  state.counters["one_over_workers"] = one / all;
  state.counters["load1"] = load[0];
}

void BM_StubExample(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const PrivateTempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  const fs::path project = StubProject(folder.Path(), points);
  Report(state, [&project] {
    InstallCoreWiring();
    return RunCommandLine({project.string(), "/R"}) == 0;
  });
}

void BM_StubStandards(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const Way way = state.range(1) != 0 ? Way::One : Way::Default;
  const PrivateTempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  const fs::path project = StubProject(folder.Path(), points);
  std::vector<double> seconds[2]; // [0] every standard filled, [1] now
  for (auto _ : state) {
    for (int r = 0; r < 5; ++r)
      for (int now : {0, 1}) {
        const double t = TimeInChild(way, [&project, now] {
          ProgramSweepSwitches.fillEqualStandardsOnce = now != 0;
          InstallCoreWiring();
          return RunCommandLine({project.string(), "/R"}) == 0;
        });
        if (t <= 0) {
          state.SkipWithError("a sweep failed");
          return;
        }
        seconds[now].push_back(t);
      }
    for (std::vector<double>& v : seconds)
      std::sort(v.begin(), v.end());
    state.SetIterationTime(seconds[1][2]);
  }
  state.counters["before_s"] = seconds[0][2];
  state.counters["after_s"] = seconds[1][2];
  state.counters["speedup"] = seconds[0][2] / seconds[1][2];
}

void BM_RefinedLine(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) * 1e-6;
  const int points = static_cast<int>(state.range(1));
  const PrivateTempFolder folder;
  const int N = BuildRefinedLine(cell, points, folder.Path());
  Report(state, [points] {
    SweepCountingStore store;
    RunServices = TRunServices{};
    RunServices.Store = &store;
    RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
    return static_cast<int>(store.freqs.size()) == points;
  });
  state.counters["N"] = N;
}

} // namespace

BENCHMARK(BM_StubExample)->Arg(51)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_StubStandards)
    ->ArgsProduct({{51}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// N ~ 2000: one frequency (no parallel passes: the threads per call alone) and four.
BENCHMARK(BM_RefinedLine)
    ->Args({200, 1})
    ->Args({200, 4})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// The smoke run: the example's own 9 points and a coarse line.
BENCHMARK(BM_StubExample)
    ->Name("BM_WholeSweepSmokeStub")
    ->Arg(9)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_RefinedLine)
    ->Name("BM_WholeSweepSmokeLine")
    ->Args({1000, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
