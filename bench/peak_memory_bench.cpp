// The peak resident memory of a whole sweep at N ~ 2000 and ~ 3200 (the refined through line with
// its standards, the mesh's suggested mode counts and the tail fitted over frequency, as a "/R"
// run sweeps it), against Z = 16 N^2 bytes, the one matrix a frequency cannot do without; the
// tail's two matrices take another Z. Each sweep runs in a forked child. Reported: N,
// peak_over_Z with every core on each fill and BLAS call (what the plan gives a sweep of a few
// frequencies at this size on a quiet machine, whatever the load now), base_over_Z (what the
// child held when the run started: code, libraries, the mesh), run_over_Z (the peak less that
// base), peak_MiB, wide_peak_over_Z and wide_over_now (the same with the fill's tiles 512
// columns wide, as before they were narrowed: each fill thread's scratch and OpenBLAS's packed
// copy grow with the width), one_peak_over_Z (one thread) and workers_peak_over_Z (a worker per
// core, one thread each: every frequency side by side holds a Z of its own); two_fills_peak_over_Z
// and two_fills_over_now: with every core, the fill as it was before the tail was fitted in the
// tail pass's own fill (a second fill at half the frequency after the solve, tiles 128 columns
// wide, small pages; the fill returns its freed memory to the system and sizes its chunks by its
// modes in both); then the line with a strip without resistance (a lossless structure, whose
// solves run in real arithmetic in Z's own storage), every core: lossless_peak_over_Z, and
// lossless_complex_peak_over_Z with the complex factorisations as before; held_copies_peak_over_Z
// and held_copies_over_now: every core, the right standard's tail matrices (copies of the left's)
// held from the tail pass's start instead of made when the run ends.
#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "numerics/blas_threads.h"
#include "numerics/complex_matrix.h"
#include "platform/config.h"
#include "solver/matrix_fill_fast.h"
#include "solver/network_parameters_fast.h"
#include "solver/simulation_driver.h"

#include "forked_run.h"
#include "refined_line.h"

namespace {

using namespace quelmar;

// This process's resident memory now [KiB] (VmRSS), 0 when unknown.
double ResidentKiB() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atof(line + 6);
  std::fclose(f);
  return kib;
}

// How a sweep takes its cores: every core for each fill and BLAS call (what the plan gives a
// sweep of a few frequencies at this size on a quiet machine, whatever the load now), one thread,
// or a worker per core with one thread each (frequencies side by side).
enum class Cores { Every, One, Workers };

// One sweep in a child: whether it stored every frequency, its resident memory when the run
// started and its peak [KiB].
struct Peak {
  bool ok = false;
  double base = 0, peak = 0;
};

// How the fill ran before: its tiles 512 columns wide, or the tail fitted by a second fill.
enum class Before { No, Wide, TwoFills };

Peak SweepInChild(int points, Cores cores, Before before = Before::No, bool complexSolves = false,
                  bool heldCopies = false) {
  rusage usage{};
  const auto out = RunForked<2>(
      [points, cores, before, complexSolves, heldCopies] {
        if (before == Before::Wide) FillTuning.tileColumns = 512;
        if (before == Before::TwoFills)
          FillTuning.fitsTailInPass = false, FillTuning.tileColumns = 128, LargeBlocksOnHugePages = false;
        if (complexSolves) UseRealReactiveSolve = false;
        BlasThreadPolicy = cores == Cores::Every ? TBlasThreadPolicy::AllCores : TBlasThreadPolicy::OneThread;
        SweepCountingStore store;
        RunServices = TRunServices{};
        RunServices.Store = &store;
        TRunInput input = ProgramRunInput();
        input.sweep.workerLimit = cores == Cores::Workers ? MachineCores() : 1;
        input.sweep.copiedStandardTailsAtRunEnd = !heldCopies;
        const double base = ResidentKiB();
        RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
        return std::array<double, 2>{static_cast<int>(store.freqs.size()) == points ? 1.0 : 0.0, base};
      },
      &usage);
  if (!out) return {};
  return {(*out)[0] > 0, (*out)[1], static_cast<double>(usage.ru_maxrss)};
}

void BM_PeakMemory(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) * 1e-6; // [m]
  const int points = static_cast<int>(state.range(1));
  const PrivateTempFolder folder;
  const int N = BuildRefinedLine(cell, points, folder.Path(), true);
  double load[1] = {0};
  getloadavg(load, 1);
  Peak every, heldCopies, wide, twoFills, one, workers, lossless, losslessComplex;
  for (auto _ : state) {
    every = SweepInChild(points, Cores::Every);
    heldCopies = SweepInChild(points, Cores::Every, Before::No, false, true);
    twoFills = SweepInChild(points, Cores::Every, Before::TwoFills);
    wide = SweepInChild(points, Cores::Every, Before::Wide);
    one = SweepInChild(points, Cores::One);
    workers = SweepInChild(points, Cores::Workers);
    if (BuildRefinedLine(cell, points, folder.Path(), true, false, true) != N) {
      state.SkipWithError("the lossless line meshed differently");
      return;
    }
    lossless = SweepInChild(points, Cores::Every);
    losslessComplex = SweepInChild(points, Cores::Every, Before::No, true);
  }
  if (!every.ok || !heldCopies.ok || !wide.ok || !twoFills.ok || !one.ok || !workers.ok || !lossless.ok ||
      !losslessComplex.ok) {
    state.SkipWithError("a sweep failed");
    return;
  }
  const double zKiB = 16.0 * N * N / 1024.0;
  state.counters["N"] = N;
  state.counters["peak_over_Z"] = every.peak / zKiB;
  state.counters["base_over_Z"] = every.base / zKiB;
  state.counters["run_over_Z"] = (every.peak - every.base) / zKiB;
  state.counters["peak_MiB"] = every.peak / 1024.0;
  state.counters["held_copies_peak_over_Z"] = heldCopies.peak / zKiB;
  state.counters["held_copies_over_now"] = heldCopies.peak / every.peak;
  state.counters["wide_peak_over_Z"] = wide.peak / zKiB;
  state.counters["wide_over_now"] = wide.peak / every.peak;
  state.counters["two_fills_peak_over_Z"] = twoFills.peak / zKiB;
  state.counters["two_fills_over_now"] = twoFills.peak / every.peak;
  state.counters["one_peak_over_Z"] = one.peak / zKiB;
  state.counters["workers_peak_over_Z"] = workers.peak / zKiB;
  state.counters["lossless_peak_over_Z"] = lossless.peak / zKiB;
  state.counters["lossless_complex_peak_over_Z"] = losslessComplex.peak / zKiB;
  state.counters["load1"] = load[0];
}

} // namespace

// Cell sizes [um] giving N ~ 2000 and 3200, over 10 frequencies (the first computes the tail).
BENCHMARK(BM_PeakMemory)->ArgsProduct({{200, 155}, {10}})->Iterations(1)->Unit(benchmark::kSecond);
// The smoke run: a coarse line over 3 frequencies.
BENCHMARK(BM_PeakMemory)
    ->Name("BM_PeakMemorySmoke")
    ->Args({1000, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
