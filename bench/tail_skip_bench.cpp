// When the asymptotic tail pays, and what the runs hold: the strip of MeshViaToGround (with or
// without its via, no de-embedding) from 1 GHz in 1 GHz steps, NMax x MMax = 64 x 32 modes and
// NMaxApp = MMaxApp = 12. Args: cell size in um, via (0/1).
// BM_TailPayback, in this process, fewest CPU seconds of three runs (run it with one BLAS
// thread): plain_s (one frequency, every mode), tail_pass_s (one frequency computing the tail),
// later_pass_s (what a second frequency adds with the tail), pays_above_T (the sweep length from
// which the tail wins, from those three) and rule_from_T (the shortest sweep the run's rule
// computes the tail for).
// BM_OneFrequency: one frequency in forked children, as the run does it (tail skipped) and with
// the tail pass forced: wall seconds skip_s and tail_s, speedup = tail_s / skip_s, how far each
// child's resident memory rose (skip_MiB, tail_MiB, from /proc/self/status after resetting the
// peak), memory = tail_MiB / skip_MiB, and Z_MiB = 16 N^2 bytes.
// BM_SweepPeak: an 8-frequency sweep with the tail in a forked child: sweep_s, peak_MiB as above,
// and peak_over_Z = peak_MiB / Z_MiB; third argument: the sweep's workers (0: as the run chooses,
// each with its own Z; 1: one frequency at a time), reported as workers_limit.
// Other processes on the machine skew the wall times; OpenBLAS uses all cores unless told.
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/config.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver/asymptotic_tail.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "../tests/solver/meshed_structures.h"
#include "forked_run.h"
#include "layout/cells.h"

namespace {

using namespace quelmar;
namespace fs = std::filesystem;

SweepCountingStore store;

// Sets up the project and meshes the strip; returns the main structure's N.
int BuildStrip(double cell, bool via, int frequencies, const fs::path& folder) {
  InitSolverDefaults();
  SetUnattended(true);
  InstallProgramLayoutServices(nullptr);
  FmEvents.Memo1.Lines.Clear();
  ProjectFileName = (folder / "tail.kvx").string();
  DataFileName = (folder / "tail.dat").string();
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 1, fp.FMaxGHz = frequencies, fp.NStep = frequencies;
    fp.UserFrequencyList.clear();
  });
  EditModeCounts([&](TModeCounts& mc) {
    mc.NMax = 64, mc.MMax = 32;
    mc.NMaxApp = mc.MMaxApp = 12;
  });
  EditSolverOptions(
      [&](TSolverOptions& so) { so.DeembedOn = ActiveBrickPresent = MaterialExpressionsUsed = false; });
  GridX = GridZ = 100;
  FileVersion = 15;
  Image1 = {0, 0, 1000, 1000};
  BandMax = 1000;
  MeshViaToGround(cell, via);
  RunServices = TRunServices{};
  RunServices.Store = &store;
  return MainUnknowns();
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Wall seconds of one run, or with `cpu` the CPU seconds of the process; at most `workers`
// frequencies side by side (0: as the run chooses).
double SweepSeconds(bool estimate, bool skipUnpaid, bool cpu = false, int workers = 0) {
  ReleaseTailMatrices();
  store.freqs.clear();
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = estimate; });
  SkipUnpaidTailPass = skipUnpaid;
  TRunInput input = ProgramRunInput();
  input.sweep.workerLimit = workers;
  const double cpuStart = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
  if (cpu) return ProcessCpuSeconds() - cpuStart;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fewest CPU seconds of three runs of a sweep of `frequencies` (set as the project's sweep): CPU
// time, so that other processes on the machine skew the costs less (run with one BLAS thread,
// whose threads would otherwise count their spinning).
double BestSweepSeconds(int frequencies, bool estimate) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = frequencies, fp.NStep = frequencies; });
  double best = 1e300;
  for (int r = 0; r < 3; ++r)
    best = std::min(best, SweepSeconds(estimate, false, true));
  return best;
}

void BM_TailPayback(benchmark::State& state) {
  const PrivateTempFolder folder;
  const bool via = state.range(1) != 0;
  const int N = BuildStrip(static_cast<double>(state.range(0)) * 1e-6, via, 1, folder.Path());
  double tail1 = 0, tail2 = 0, plain = 0;
  for (auto _ : state) {
    plain = BestSweepSeconds(1, false);
    tail1 = BestSweepSeconds(1, true);
    tail2 = BestSweepSeconds(2, true);
    state.SetIterationTime(tail1);
  }
  const bool complete = store.freqs.size() == 2;
  ClearMeshedStructures();
  ReleaseTailMatrices();
  SkipUnpaidTailPass = true;
  if (!complete) {
    state.SkipWithError("a sweep did not complete");
    return;
  }
  // A sweep of T frequencies takes tail1 + (T - 1) later passes with the tail, T plain passes
  // without: the tail pays from the smallest T above (tail1 - later) / (plain - later).
  const double later = tail2 - tail1;
  const double breakEven = plain > later ? (tail1 - later) / (plain - later) : 1e9;
  int firstPaying = 1;
  while (firstPaying < 1000 && !AsymptoticTailPays(firstPaying, NMax, MMax, NMaxApp, MMaxApp, via))
    ++firstPaying;
  state.counters["N"] = N;
  state.counters["plain_s"] = plain;
  state.counters["tail_pass_s"] = tail1;
  state.counters["later_pass_s"] = later;
  state.counters["pays_above_T"] = breakEven;
  state.counters["rule_from_T"] = firstPaying;
}

struct ChildRun {
  double seconds = 0;
  double peakMiB = 0; // above the child's resident memory at its start
  bool complete = false;
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), 0 when missing.
double StatusKiB(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  double value = 0;
  const std::size_t len = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, field, len) == 0 && line[len] == ':') value = std::atof(line + len + 1);
  std::fclose(f);
  return value;
}

// One run of `frequencies` in a forked child, which resets its resident-memory peak to what it
// holds (clear_refs 5), runs, and reports its wall time and how far the peak rose.
ChildRun RunInChild(int frequencies, bool skipUnpaid, int workers = 0) {
  const auto out = RunForked<3>([&] {
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = frequencies, fp.NStep = frequencies; });
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
    const double start = StatusKiB("VmRSS");
    const double seconds = SweepSeconds(true, skipUnpaid, false, workers);
    return std::array<double, 3>{seconds,
                                 store.freqs.size() == static_cast<std::size_t>(frequencies) ? 1.0 : 0.0,
                                 (StatusKiB("VmHWM") - start) / 1024.0};
  });
  ChildRun r;
  if (!out) return r;
  r.seconds = (*out)[0];
  r.complete = (*out)[1] == 1.0;
  r.peakMiB = (*out)[2];
  return r;
}

double ZMiB(int N) {
  return 16.0 * N * N / (1024.0 * 1024.0);
}

void BM_OneFrequency(benchmark::State& state) {
  const PrivateTempFolder folder;
  const int N = BuildStrip(static_cast<double>(state.range(0)) * 1e-6, state.range(1) != 0, 1, folder.Path());
  ChildRun skip, tail;
  for (auto _ : state) {
    skip = RunInChild(1, true);
    tail = RunInChild(1, false);
    state.SetIterationTime(skip.seconds);
  }
  ClearMeshedStructures();
  if (!skip.complete || !tail.complete) {
    state.SkipWithError("a run did not complete");
    return;
  }
  state.counters["N"] = N;
  state.counters["skip_s"] = skip.seconds;
  state.counters["tail_s"] = tail.seconds;
  state.counters["speedup"] = tail.seconds / skip.seconds;
  state.counters["skip_MiB"] = skip.peakMiB;
  state.counters["tail_MiB"] = tail.peakMiB;
  state.counters["memory"] = tail.peakMiB / skip.peakMiB;
  state.counters["Z_MiB"] = ZMiB(N);
}

// A sweep long enough for the tail (8 frequencies): its memory peak over the size of Z.
void BM_SweepPeak(benchmark::State& state) {
  const PrivateTempFolder folder;
  const int N = BuildStrip(static_cast<double>(state.range(0)) * 1e-6, state.range(1) != 0, 8, folder.Path());
  ChildRun sweep;
  for (auto _ : state) {
    sweep = RunInChild(8, true, static_cast<int>(state.range(2)));
    state.SetIterationTime(sweep.seconds);
  }
  ClearMeshedStructures();
  if (!sweep.complete) {
    state.SkipWithError("the sweep did not complete");
    return;
  }
  state.counters["N"] = N;
  state.counters["sweep_s"] = sweep.seconds;
  state.counters["peak_MiB"] = sweep.peakMiB;
  state.counters["Z_MiB"] = ZMiB(N);
  state.counters["peak_over_Z"] = sweep.peakMiB / ZMiB(N);
  state.counters["workers_limit"] = static_cast<double>(state.range(2));
}

} // namespace

// The smoke sizes (N ~ 100) run in about a second.
BENCHMARK(BM_TailPayback)
    ->Name("BM_TailPaybackSmoke")
    ->Args({300, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFrequency)
    ->Name("BM_OneFrequencySmoke")
    ->Args({300, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepPeak)
    ->Name("BM_SweepPeakSmoke")
    ->Args({300, 1, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TailPayback)
    ->ArgsProduct({{150, 70}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// N ~ 2000.
BENCHMARK(BM_OneFrequency)
    ->Args({70, 0})
    ->Args({70, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SweepPeak)
    ->ArgsProduct({{70}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
