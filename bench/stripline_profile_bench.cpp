// Where a sweep's time goes, for the refined through line as a microstrip and as a stripline
// (the same strip and mesh between two grounds in a dielectric that fills the box): the mesh's
// suggested mode counts (NMax x MMax, the tail beyond NMaxApp x MMaxApp), then the seconds of the
// main structure's fill in the tail pass (fill_tail_s) and in the other passes (fill_s), the
// tail's half-frequency sum and fit (fit_s), the main solves (solve_s), the standards' fills and
// solves (std_fill_s, std_solve_s) and the whole sweep (total_s), on one thread, one frequency
// at a time, over 10 frequencies from 1 to 46 GHz. Each case runs in a forked child (its own state
// and BLAS pool); one run per case: these are shares of one run, not timings to compare across
// machines.
// BM_TailPassFill: the same sweep as the fill runs now (the tail fitted over frequency mode by
// mode in the tail pass's own fill, tiles 64 columns wide, large matrices on huge pages)
// against the fill as it was (the tail pass's fill, then a second fill of the tail at half the
// frequency and the fit entry by entry, tiles 128 columns wide, small pages), in forked children
// taking turns, three of each, medians: the tail pass (its fill and the fit's fill, tail_*_s),
// the whole sweep (total_*_s) and the ratios before / after; second argument: 1 one thread as
// above, 0 the threads and workers the run chooses.

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "numerics/blas_threads.h"
#include "numerics/complex_matrix.h"
#include "platform/config.h"
#include "solver/matrix_fill_fast.h"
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
std::array<double, kCount> ProfiledSweep(int N, int points, bool oneThread = true) {
  std::array<double, kCount> t{};
  if (oneThread) {
    SweepWorkerLimit = 1;
    BlasThreadPolicy = TBlasThreadPolicy::OneThread;
  }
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_TailPassFill(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) * 1e-6; // [m]
  const bool oneThread = state.range(1) != 0;
  constexpr int points = 10, runs = 3;
  const PrivateTempFolder folder;
  const int N = BuildRefinedLine(cell, points, folder.Path(), true, true);
  std::vector<double> tail[2], total[2]; // [0] as it was, [1] now
  for (auto _ : state) {
    for (int r = 0; r < runs; ++r) {
      for (int now : {0, 1}) {
        const auto out = RunForked<kCount>([&] {
          FastFillFitsTailInPass = now != 0;
          if (now == 0) FastFillTileColumns = 128, LargeBlocksOnHugePages = false;
          return ProfiledSweep(N, points, oneThread);
        });
        if (!out || (*out)[kTotal] <= 0) {
          state.SkipWithError("the sweep failed");
          return;
        }
        tail[now].push_back((*out)[kFillTail] + (*out)[kFit]);
        total[now].push_back((*out)[kTotal]);
      }
    }
    state.SetIterationTime(Median(total[1]));
  }
  state.counters["N"] = N;
  state.counters["tail_before_s"] = Median(tail[0]);
  state.counters["tail_after_s"] = Median(tail[1]);
  state.counters["total_before_s"] = Median(total[0]);
  state.counters["total_after_s"] = Median(total[1]);
  state.counters["tail_speedup"] = Median(tail[0]) / Median(tail[1]);
  state.counters["total_speedup"] = Median(total[0]) / Median(total[1]);
}

// Cell sizes [um] giving N ~ 1100 and 2000; microstrip (0) and stripline (1).
BENCHMARK(BM_SweepProfile)
    ->ArgsProduct({{265, 200}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// The smoke run: a coarse stripline.
BENCHMARK(BM_SweepProfile)->Name("BM_SweepProfileSmoke")->Args({1000, 1})->Iterations(1)->UseManualTime();
BENCHMARK(BM_TailPassFill)
    ->ArgsProduct({{265, 200}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_TailPassFill)->Name("BM_TailPassFillSmoke")->Args({1000, 1})->Iterations(1)->UseManualTime();
