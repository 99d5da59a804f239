// A whole sweep as the user runs it: a 10 mm microstrip through line (2.5 mm wide on 0.635 mm of
// eps 9.8, conductor box 10 x 10 mm) meshed by the layout's generator, de-embedded 1 mm from both
// walls by its two standards, 21 frequencies from 1 to 21 GHz with the asymptotic estimate
// (16 x 16 modes at the first frequency, 5 x 5 after). The sweep runs twice, each time in a
// forked child so that its memory peak is its own: with the reference solves and with the fast
// ones (the fill is the fast fill both times). Reported: N, ref_s, fast_s, speedup = ref_s /
// fast_s, the children's peak resident memory ref_MiB and fast_MiB (ru_maxrss, which includes
// base_MiB inherited from this process) and Z_MiB = 16 N^2 bytes of the main matrix. Args: cell
// size in um, Gauss preference (0 Cholesky, 1 Gauss). Other processes on the machine skew the
// ratios; OpenBLAS uses all cores.
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/layout_services.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver/network_parameters_fast.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "../tests/solver/meshed_structures.h"
#include "../tests/support/layer_stack_edit.h"
#include "forked_run.h"

namespace {

using namespace quelmar;
namespace fs = std::filesystem;

constexpr double mm = 1e-3;

SweepCountingStore store;

// Sets up the project, meshes the line and its standards; returns the main structure's N.
int BuildSweep(double cell, const fs::path& folder) {
  InitSolverDefaults();
  SetUnattended(true);
  InstallProgramLayoutServices(nullptr);
  FmEvents.Memo1.Lines.Clear();
  ProjectFileName = (folder / "sweep.kvx").string();
  DataFileName = (folder / "sweep.dat").string();
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 5; });
  const double h[] = {1000, 0.635, 1e-5, 3, 1000}; // [mm]: lids far away, 10 nm conductor layer
  const double eps[] = {1, 10.2, 1, 1, 1};
  for (int l = 1; l <= 5; ++l) {
    const std::size_t i = static_cast<std::size_t>(l);
    EditLayerStack([&](TLayerStack& ls) {
      ls.HLayer[i] = h[l - 1] * mm;
      ls.EpsLayer[i] = {eps[l - 1], 0};
      ls.MuLayer[i] = {1, 0};
      ls.NfyLayer[i] = 1;
      ls.NfFactorLayer[i] = 1;
    });
  }
  MeshLineSweep(cell, 21, 21);
  RunServices = TRunServices{};
  RunServices.Store = &store;
  return MainUnknowns();
}

struct ChildRun {
  double seconds = 0;
  double peakMiB = 0;
  bool complete = false; // every frequency and side matrix stored
};

// One sweep in a forked child, which reports its wall time; its peak resident memory comes from
// its resource usage.
ChildRun SweepInChild(bool fast, bool gauss) {
  rusage usage{};
  const auto out = RunForked<2>(
      [&] {
        UseFastSolve = fast;
        NetworkServices.GaussSolverChosen = [gauss] { return gauss; };
        // The solvers compared one frequency at a time (whole_sweep_bench runs both).
        TRunInput input = ProgramRunInput();
        input.sweep.workerLimit = 1;
        const auto start = std::chrono::steady_clock::now();
        RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
        const auto stop = std::chrono::steady_clock::now();
        return std::array<double, 2>{std::chrono::duration<double>(stop - start).count(),
                                     store.freqs.size() == 21 && store.sideMatrices == 42 ? 1.0 : 0.0};
      },
      &usage);
  ChildRun r;
  if (!out) return r;
  r.seconds = (*out)[0];
  r.complete = (*out)[1] == 1.0;
  r.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // KiB on Linux
  return r;
}

void BM_Sweep(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) * 1e-6;
  const bool gauss = state.range(1) != 0;
  const fs::path folder = fs::temp_directory_path() / ("quelmar_sweep_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const int N = BuildSweep(cell, folder);
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  ChildRun ref, fast;
  for (auto _ : state) {
    ref = SweepInChild(false, gauss);
    fast = SweepInChild(true, gauss);
    state.SetIterationTime(fast.seconds);
  }
  fs::remove_all(folder);
  if (!ref.complete || !fast.complete) {
    state.SkipWithError("a sweep did not complete");
    return;
  }
  state.counters["N"] = N;
  state.counters["ref_s"] = ref.seconds;
  state.counters["fast_s"] = fast.seconds;
  state.counters["speedup"] = ref.seconds / fast.seconds;
  state.counters["ref_MiB"] = ref.peakMiB;
  state.counters["fast_MiB"] = fast.peakMiB;
  state.counters["base_MiB"] = static_cast<double>(self.ru_maxrss) / 1024.0;
  state.counters["Z_MiB"] = 16.0 * N * N / (1024.0 * 1024.0);
}

} // namespace

// The smoke size (N ~ 100) runs in about a second.
BENCHMARK(BM_Sweep)
    ->Name("BM_SweepSmoke")
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// N ~ 520 with both solvers (the reference Gauss eliminates once per port), N ~ 1300 with
// Cholesky (about four minutes for the reference sweep).
BENCHMARK(BM_Sweep)->Args({400, 0})->Args({400, 1})->Args({250, 0})->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);
