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
// BM_RealSolve: the one-thread stripline sweep with the solves of a purely imaginary matrix in
// real arithmetic (now) against the complex factorisations (before), in forked children taking
// turns, three of each, medians: the main solves (solve_*_s), the standards' solves
// (std_solve_*_s), the whole sweep (total_*_s) and the ratios; second argument: 1 a strip
// without resistance (a lossless structure), 0 copper (lossy: nothing may change).
// BM_MixedSolve: the copper stripline's one-thread sweep with the lossy matrices factored in
// single precision and refined in double (now) against the double factorisations (before),
// figures as for BM_RealSolve.
// BM_SolveAlone: the main structure's solve alone on the stripline's matrix at the first
// frequency, before and now taking turns on copies of it in one child, three of each; second
// argument: 1 lossless (complex against real arithmetic), 0 copper (the double factorisation
// against the single one refined).
// BM_StandardFills: the stripline sweep with the right standard, made by the mesher alike the
// left one, taking a copy of the left one's fill (now) against filling both (before), in forked
// children taking turns, three of each, medians: the standards' fills and solves (std_*_s), their
// share of the sweep (std_share_*), the whole sweep (total_*_s) and the ratios; second argument
// as for BM_TailPassFill.

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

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

// How the profiled sweeps walk their sweep and standards (a turn below may change it in its child).
TSweepSwitches ProfiledSwitches;

// The sweep in a child with every kernel call timed.
std::array<double, kCount> ProfiledSweep(int N, int points, bool oneThread = true) {
  std::array<double, kCount> t{};
  TSweepSwitches switches = ProfiledSwitches;
  if (oneThread) {
    switches.workerLimit = 1;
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
  TRunInput input = ProgramRunInput();
  input.sweep = switches;
  const auto start = Clock::now();
  RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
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

using Profile = std::array<double, kCount>;

// The sweep profiled in forked children, as it was (turns[0]) and as it is now (turns[1]) taking
// turns, three of each; `setNow(now)` sets the child's switches. False when a sweep failed.
template <typename SetNow>
bool ProfiledTurns(int N, int points, bool oneThread, SetNow setNow, std::vector<Profile> (&turns)[2]) {
  for (int r = 0; r < 3; ++r)
    for (int now : {0, 1}) {
      const auto out = RunForked<kCount>([&] {
        setNow(now != 0);
        return ProfiledSweep(N, points, oneThread);
      });
      if (!out || (*out)[kTotal] <= 0) return false;
      turns[now].push_back(*out);
    }
  return true;
}

// The median over runs of one figure of each, and the ratio before / after of such medians.
template <typename Figure> double Median(const std::vector<Profile>& runs, Figure figure) {
  std::vector<double> v;
  for (const Profile& t : runs)
    v.push_back(figure(t));
  return Median(v);
}

template <typename Figure>
void CountBeforeAfter(benchmark::State& state, const std::vector<Profile> (&turns)[2], const char* name,
                      Figure figure) {
  const double before = Median(turns[0], figure), after = Median(turns[1], figure);
  state.counters[std::string(name) + "_before_s"] = before;
  state.counters[std::string(name) + "_after_s"] = after;
  state.counters[std::string(name) + "_speedup"] = before / after;
}

// The stripline (cell [um]: the first argument; a strip without resistance when lossless) swept
// as it was and as it is now by turns (ProfiledTurns); the iteration time is the median sweep
// now, with N and the whole sweep's medians and ratio as counters. False (the benchmark skipped)
// when a sweep failed.
template <typename SetNow>
bool SweepTurns(benchmark::State& state, bool oneThread, bool lossless, SetNow setNow,
                std::vector<Profile> (&turns)[2]) {
  const double cell = static_cast<double>(state.range(0)) * 1e-6; // [m]
  constexpr int points = 10;
  const PrivateTempFolder folder;
  const int N = BuildRefinedLine(cell, points, folder.Path(), true, true, lossless);
  const auto total = [](const Profile& t) { return t[kTotal]; };
  for (auto _ : state) {
    if (!ProfiledTurns(N, points, oneThread, setNow, turns)) {
      state.SkipWithError("the sweep failed");
      return false;
    }
    state.SetIterationTime(Median(turns[1], total));
  }
  state.counters["N"] = N;
  CountBeforeAfter(state, turns, "total", total);
  return true;
}

void BM_TailPassFill(benchmark::State& state) {
  const auto setNow = [](bool now) {
    FillTuning.fitsTailInPass = now;
    if (!now) FillTuning.tileColumns = 128, LargeBlocksOnHugePages = false;
  };
  std::vector<Profile> turns[2];
  if (!SweepTurns(state, state.range(1) != 0, false, setNow, turns)) return;
  CountBeforeAfter(state, turns, "tail", [](const Profile& t) { return t[kFillTail] + t[kFit]; });
}

void BM_RealSolve(benchmark::State& state) {
  const bool lossless = state.range(1) != 0;
  std::vector<Profile> turns[2]; // [0] complex, [1] real where it applies
  if (!SweepTurns(
          state, true, lossless, [](bool now) { UseRealReactiveSolve = now; }, turns))
    return;
  state.SetLabel(lossless ? "lossless" : "copper");
  CountBeforeAfter(state, turns, "solve", [](const Profile& t) { return t[kSolve]; });
  CountBeforeAfter(state, turns, "std_solve", [](const Profile& t) { return t[kStdSolve]; });
}

void BM_MixedSolve(benchmark::State& state) {
  std::vector<Profile> turns[2]; // [0] double factorisations, [1] single ones refined
  if (!SweepTurns(
          state, true, false, [](bool now) { UseMixedPrecisionSolve = now; }, turns))
    return;
  state.SetLabel("copper");
  CountBeforeAfter(state, turns, "solve", [](const Profile& t) { return t[kSolve]; });
  CountBeforeAfter(state, turns, "std_solve", [](const Profile& t) { return t[kStdSolve]; });
}

void BM_StandardFills(benchmark::State& state) {
  std::vector<Profile> turns[2];
  if (!SweepTurns(
          state, state.range(1) != 0, false, [](bool now) { ProfiledSwitches.fillEqualStandardsOnce = now; },
          turns))
    return;
  const auto standards = [](const Profile& t) { return t[kStdFill] + t[kStdSolve]; };
  CountBeforeAfter(state, turns, "std", standards);
  state.counters["std_share_before"] =
      Median(turns[0], [&](const Profile& t) { return standards(t) / t[kTotal]; });
  state.counters["std_share_after"] =
      Median(turns[1], [&](const Profile& t) { return standards(t) / t[kTotal]; });
}

// In a child: the one-point sweep whose first main solve is timed on copies of its matrix, as
// before and now by turns (setNow); {before s, now s}.
template <typename SetNow> std::array<double, 2> SolveAloneInChild(int N, SetNow setNow) {
  BlasThreadPolicy = TBlasThreadPolicy::OneThread;
  const TRunKernel own = DefaultRunKernel();
  TRunKernel timed = own;
  std::array<double, 2> t{-1, -1};
  timed.ComputeNetworkParameters = [&](const TFrequencyState& fs, PComplexMatrix Z, int n,
                                       const TUnknownNumbering& numbering, const TStructureCells& cells,
                                       PComplexMatrix Y, PComplexArray x, PComplexArray b, bool save,
                                       bool fromFile, const std::string& file, const TPortList& ports,
                                       int fi) {
    if (t[0] < 0 && n == N) {
      const OwnedComplexMatrix filled = OwnedComplexMatrix::CopyOf(Z, n, n);
      std::vector<double> times[2];
      for (int r = 0; r < 3; ++r)
        for (int now : {0, 1}) {
          CopyComplexMatrix(filled.Get(), Z, n);
          setNow(now != 0);
          const auto start = Clock::now();
          own.ComputeNetworkParameters(fs, Z, n, numbering, cells, Y, x, b, false, fromFile, file, ports, fi);
          times[now].push_back(Since(start));
        }
      t = {Median(times[0]), Median(times[1])};
      CopyComplexMatrix(filled.Get(), Z, n);
    }
    return own.ComputeNetworkParameters(fs, Z, n, numbering, cells, Y, x, b, save, fromFile, file, ports, fi);
  };
  SweepCountingStore store;
  RunServices = TRunServices{};
  RunServices.Store = &store;
  RunServices.Kernel = timed;
  TRunInput input = ProgramRunInput();
  input.sweep.workerLimit = 1;
  RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
  return t;
}

void BM_SolveAlone(benchmark::State& state) {
  const double cell = static_cast<double>(state.range(0)) * 1e-6; // [m]
  const bool lossless = state.range(1) != 0;
  const PrivateTempFolder folder;
  const int N = BuildRefinedLine(cell, 1, folder.Path(), true, true, lossless);
  std::array<double, 2> t{};
  for (auto _ : state) {
    const auto out = RunForked<2>([N, lossless] {
      return lossless ? SolveAloneInChild(N, [](bool now) { UseRealReactiveSolve = now; })
                      : SolveAloneInChild(N, [](bool now) { UseMixedPrecisionSolve = now; });
    });
    if (!out || (*out)[0] <= 0) {
      state.SkipWithError("the sweep failed");
      return;
    }
    t = *out;
    state.SetIterationTime(t[1]);
  }
  state.SetLabel(lossless ? "lossless: complex, real" : "copper: double, single refined");
  state.counters["N"] = N;
  state.counters["before_s"] = t[0];
  state.counters["now_s"] = t[1];
  state.counters["speedup"] = t[0] / t[1];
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
BENCHMARK(BM_RealSolve)
    ->ArgsProduct({{265, 200}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_RealSolve)->Name("BM_RealSolveSmoke")->Args({1000, 1})->Iterations(1)->UseManualTime();
BENCHMARK(BM_MixedSolve)->Arg(265)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_MixedSolve)->Name("BM_MixedSolveSmoke")->Arg(1000)->Iterations(1)->UseManualTime();
// Lossless (1) at N ~ 1100 and 2000; copper (0) from N ~ 300 up, where single factors start to pay.
BENCHMARK(BM_SolveAlone)
    ->ArgsProduct({{265, 200}, {1}})
    ->ArgsProduct({{500, 400, 330, 265, 200}, {0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_SolveAlone)->Name("BM_SolveAloneSmoke")->Args({1000, 1})->Iterations(1)->UseManualTime();
BENCHMARK(BM_StandardFills)
    ->ArgsProduct({{265, 200}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_StandardFills)->Name("BM_StandardFillsSmoke")->Args({1000, 1})->Iterations(1)->UseManualTime();
