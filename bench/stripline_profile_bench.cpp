// Where a sweep's time goes, for the refined through line as a microstrip and as a stripline
// (the same strip and mesh between two grounds in a dielectric that fills the box): the mesh's
// suggested mode counts (NMax x MMax, the tail beyond NMaxApp x MMaxApp), then the seconds of the
// main structure's fill in the tail pass (fill_tail_s) and in the other passes (fill_s), the
// tail's half-frequency sum and fit (fit_s), the main solves (solve_s), the standards' fills and
// solves (std_fill_s, std_solve_s) and the whole sweep (total_s), on one thread, one frequency
// at a time, over 10 frequencies from 1 to 46 GHz. Each case runs in a forked child (its own state
// and BLAS pool); one run per case: these are shares of one run, not timings to compare across
// machines.

#include <array>
#include <chrono>

#include <benchmark/benchmark.h>

#include "numerics/blas_threads.h"
#include "platform/config.h"
#include "solver/simulation_driver.h"

#include "forked_run.h"
#include "refined_line.h"

namespace {

using namespace quelmar;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

enum Figure {
  kFillTail,
  kFill,
  kFit,
  kSolve,
  kStdFill,
  kStdSolve,
  kTotal,
  kPasses,
  kNMax,
  kMMax,
  kTail,
  kCount
};

// The sweep in a child with every kernel call timed.
std::array<double, kCount> ProfiledSweep(int N, int points) {
  std::array<double, kCount> t{};
  SweepWorkerLimit = 1;
  BlasThreadPolicy = TBlasThreadPolicy::OneThread;
  const TRunKernel own = DefaultRunKernel();
  TRunKernel timed = own;
  timed.Fill = [&](const TRunFill& f, RunObserver& o) {
    const auto start = Clock::now();
    const TRunFillResult r = own.Fill(f, o);
    t[f.N != N ? kStdFill : r.tailComputed ? kFillTail : kFill] += Since(start);
    if (f.N == N) ++t[kPasses];
    return r;
  };
  timed.FitTail = [&](const TRunFill& f, RunObserver& o) {
    const auto start = Clock::now();
    const TRunFillResult r = own.FitTail(f, o);
    t[kFit] += Since(start);
    return r;
  };
  timed.ComputeNetworkParameters = [&](auto&&... a) {
    const auto start = Clock::now();
    const TSolveOutcome r = own.ComputeNetworkParameters(a...);
    t[kSolve] += Since(start);
    return r;
  };
  timed.DeembedStandard = [&](auto&&... a) {
    const auto start = Clock::now();
    const TDeembedOutcome r = own.DeembedStandard(a...);
    t[kStdSolve] += Since(start);
    return r;
  };
  SweepCountingStore store;
  RunServices = TRunServices{};
  RunServices.Store = &store;
  RunServices.Kernel = timed;
  const auto start = Clock::now();
  RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
  t[kTotal] = static_cast<int>(store.freqs.size()) == points ? Since(start) : -1;
  t[kNMax] = NMax, t[kMMax] = MMax;
  t[kTail] = AsymptoticAvailable ? 1 : 0;
  return t;
}

void BM_SweepProfile(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) * 1e-6; // [m]
  const bool stripline = state.range(1) != 0;
  constexpr int points = 10;
  const PrivateTempFolder folder;
  const int N = BuildRefinedLine(cell, points, folder.Path(), true, stripline);
  std::array<double, kCount> t{};
  for (auto _ : state) {
    const auto out = RunForked<kCount>([N] { return ProfiledSweep(N, points); });
    if (!out || (*out)[kTotal] <= 0) {
      state.SkipWithError("the sweep failed");
      return;
    }
    t = *out;
    state.SetIterationTime(t[kTotal]);
  }
  state.SetLabel(stripline ? "stripline" : "microstrip");
  state.counters["N"] = N;
  state.counters["NMax"] = t[kNMax];
  state.counters["MMax"] = t[kMMax];
  state.counters["NMaxApp"] = NMaxApp;
  state.counters["tail"] = t[kTail];
  state.counters["passes"] = t[kPasses];
  state.counters["fill_tail_s"] = t[kFillTail];
  state.counters["fill_s"] = t[kFill];
  state.counters["fit_s"] = t[kFit];
  state.counters["solve_s"] = t[kSolve];
  state.counters["std_fill_s"] = t[kStdFill];
  state.counters["std_solve_s"] = t[kStdSolve];
  state.counters["total_s"] = t[kTotal];
  state.counters["other_s"] =
      t[kTotal] - t[kFillTail] - t[kFill] - t[kFit] - t[kSolve] - t[kStdFill] - t[kStdSolve];
}

} // namespace

// Cell sizes [um] giving N ~ 1100 and 2000; microstrip (0) and stripline (1).
BENCHMARK(BM_SweepProfile)
    ->ArgsProduct({{265, 200}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// The smoke run: a coarse stripline.
BENCHMARK(BM_SweepProfile)->Name("BM_SweepProfileSmoke")->Args({1000, 1})->Iterations(1)->UseManualTime();
