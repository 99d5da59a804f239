// A sweep of a microstrip with a via to ground (the strip and via of MeshViaToGround, no
// de-embedding), 10 frequencies from 1 to 10 GHz, with the asymptotic estimate on (NMaxApp x
// MMaxApp modes after the first frequency, whose tail is fitted over two frequencies) and off
// (every mode at every frequency). Reported: N, on_s, off_s and saving = off_s / on_s, what the
// estimate still saves on a structure with vertical currents. Args: cell size in um, NMax (MMax is
// half of it, the box being half as deep as wide), NMaxApp = MMaxApp. Other processes on the
// machine skew the ratio; OpenBLAS uses all cores.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/support/program_level_tables.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "../tests/solver/meshed_structures.h"
#include "layout/cells.h"

namespace {

using namespace quelmar;
namespace fs = std::filesystem;

SweepCountingStore store;

double SweepSeconds(bool estimate) {
  ReleaseTailMatrices();
  store.freqs.clear();
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = estimate; });
  const auto start = std::chrono::steady_clock::now();
  RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ViaSweep(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("quelmar_via_bench_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  InitSolverDefaults();
  SetUnattended(true);
  InstallProgramLayoutServices(nullptr);
  FmEvents.Memo1.Lines.Clear();
  ProjectFileName = (folder / "via.kvx").string();
  DataFileName = (folder / "via.dat").string();
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 1, fp.FMaxGHz = 10, fp.NStep = 10;
    fp.UserFrequencyList.clear();
  });
  EditModeCounts([&](TModeCounts& mc) {
    mc.NMax = static_cast<int>(state.range(1)), mc.MMax = mc.NMax / 2;
    mc.NMaxApp = mc.MMaxApp = static_cast<int>(state.range(2));
  });
  EditSolverOptions(
      [&](TSolverOptions& so) { so.DeembedOn = ActiveBrickPresent = MaterialExpressionsUsed = false; });
  GridX = GridZ = 100;
  FileVersion = 15;
  Image1 = {0, 0, 1000, 1000};
  BandMax = 1000;
  MeshViaToGround(static_cast<double>(state.range(0)) * 1e-6, true);
  RunServices = TRunServices{};
  RunServices.Store = &store;
  TUnknownNumbering num;
  const TStructureCells cells = MainStructureCells();
  const int N = CountUnknowns(cells.VDimx, cells.VDimY, cells.VDimz, num.UnknownOffsetX, num.UnknownOffsetY,
                              num.UnknownOffsetZ, ProgramLevelTables());
  double on = 0, off = 0;
  for (auto _ : state) {
    on = SweepSeconds(true);
    off = SweepSeconds(false);
    state.SetIterationTime(on);
  }
  fs::remove_all(folder);
  ClearMeshedStructures();
  ReleaseTailMatrices();
  if (store.freqs.size() != 10) {
    state.SkipWithError("a sweep did not complete");
    return;
  }
  state.counters["N"] = N;
  state.counters["on_s"] = on;
  state.counters["off_s"] = off;
  state.counters["saving"] = off / on;
}

} // namespace

// The smoke size (N ~ 100) runs in about a second.
BENCHMARK(BM_ViaSweep)
    ->Name("BM_ViaSweepSmoke")
    ->Args({300, 32, 8})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViaSweep)
    ->Args({150, 64, 12})
    ->Args({100, 96, 16})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
