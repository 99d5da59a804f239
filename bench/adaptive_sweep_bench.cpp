// The adaptive sweep against the plain uniform sweep on the open-stub example (stub shortened to
// 2.8 mm, notch near 10 GHz, band 6 to 11 GHz, the example's own mesh): one adaptive sweep and
// one 51- or 201-point uniform sweep per iteration, each from an empty store and without a stored
// asymptotic tail; the "Tail" cases sum the high box modes through the tail (the example does not).
// Reported: points = the full-wave frequencies the adaptive sweep computed, passes = its
// computation commands, meshes = the meshes they built, tail_passes = the frequency passes that
// computed the tail (one sweep meshes once and computes the tail at most once), first_s and
// later_s the wall times of its first and of all its later computations, adaptive_s and uniform_s
// the wall times of the two runs, ratio = uniform_s / adaptive_s and cpu_ratio the same for the
// process's CPU time (the wall times follow the machine's load and its file system). The "Tail"
// case runs the adaptive sweep once more with the tail dropped before every later computation, so
// that each computes its own as passes did before they shared the first one's: recomputing_s,
// recomputing_tail_passes and reuse_gain = recomputing_s / adaptive_s. The smoke size runs one
// pass over a narrow band.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "app/core_wiring.h"
#include "design/adaptive_sweep.h"
#include "design/variables_sheet.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/config.h"
#include "platform/dialogs.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

#include "../tests/support/stub_example.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

struct Times {
  double wall = 0, cpu = 0; // [s]; cpu: this process, all threads
};

Times SecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  run();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC};
}

// The sweep's computations, timed: the first apart from the later ones. `dropTail`: every later
// computation starts without the tail the earlier ones left.
class TimedHost : public TAdaptiveSweepHost {
public:
  explicit TimedHost(bool dropTail = false) : dropTail_(dropTail) {}
  bool Compute() override {
    if (dropTail_ && calls > 0) ClearAsymptoticInfo();
    bool computed = false;
    const Times t = SecondsOf([this, &computed] { computed = TAdaptiveSweepHost::Compute(); });
    (calls++ == 0 ? first : later) += t.wall;
    return computed;
  }
  int calls = 0;
  double first = 0, later = 0; // [s]

private:
  bool dropTail_;
};

// One adaptive sweep from an empty store without a stored tail; its wall and CPU time.
Times AdaptiveSweep(TimedHost& host, double fmin, double fmax, int maxPasses) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = fmin;
    fp.FMaxGHz = fmax;
  });
  FmInterpolate = TFmInterpolate{};
  FmInterpolate.EMaxIterToFit = maxPasses;
  MarkResultsStale();
  ClearAsymptoticInfo();
  return SecondsOf([&host] { FmInterpolate.BRunClick(host); });
}

void Run(benchmark::State& state, double fmin, double fmax, int uniformPoints, int maxPasses, bool tail) {
  PrivateTempFolder folder;
  InstallCoreWiring();
  SetUnattended(true);
  if (folder.Path().empty() || OpenStubExample(folder.Path(), 2.8) == nullptr) {
    state.SkipWithError("the example project did not open");
    return;
  }
  EditSolverOptions([tail](TSolverOptions& o) { o.AsymptoticOn = tail; });
  EditModeCounts([](TModeCounts& m) { m.NMaxApp = m.MMaxApp = 5; });
  Times adaptive, uniform, recomputing;
  std::size_t points = 0;
  int passes = 0, meshes = 0, tailPasses = 0, recomputingTailPasses = 0;
  TimedHost host;
  // The process's first computation starts its thread pools and fills its caches: not the sweep's.
  MarkResultsStale();
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = fmin;
    fp.FMaxGHz = fmax;
    fp.NStep = 2;
  });
  {
    TComputationHost warmUp;
    Computation1Click(warmUp);
  }
  for (auto _ : state) {
    host = TimedHost{};
    adaptive = AdaptiveSweep(host, fmin, fmax, maxPasses);
    points = FrequencyList.size();
    passes = FmInterpolate.ComputationsRun;
    meshes = passes - FmInterpolate.MeshesKept;
    tailPasses = FmInterpolate.TailPasses;
    if (tail) {
      TimedHost dropping(true);
      recomputing = AdaptiveSweep(dropping, fmin, fmax, maxPasses);
      recomputingTailPasses = FmInterpolate.TailPasses;
    }
    // The uniform sweep computes its own tail, as it would alone.
    MarkResultsStale();
    ClearAsymptoticInfo();
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = uniformPoints; });
    uniform = SecondsOf([] {
      TComputationHost host;
      Computation1Click(host);
    });
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["passes"] = passes;
  state.counters["meshes"] = meshes;
  state.counters["tail_passes"] = tailPasses;
  state.counters["first_s"] = host.first;
  state.counters["later_s"] = host.later;
  state.counters["adaptive_s"] = adaptive.wall;
  state.counters["uniform_s"] = uniform.wall;
  state.counters["ratio"] = uniform.wall / adaptive.wall;
  state.counters["cpu_ratio"] = uniform.cpu / adaptive.cpu;
  if (tail) {
    state.counters["recomputing_s"] = recomputing.wall;
    state.counters["recomputing_tail_passes"] = recomputingTailPasses;
    state.counters["reuse_gain"] = recomputing.wall / adaptive.wall;
  }
  SetUnattended(false);
}

void BM_AdaptiveAgainstUniform51(benchmark::State& state) {
  Run(state, 6, 11, 51, 20, false);
}
void BM_AdaptiveAgainstUniform201(benchmark::State& state) {
  Run(state, 6, 11, 201, 20, false);
}
void BM_AdaptiveAgainstUniform201Tail(benchmark::State& state) {
  Run(state, 6, 11, 201, 20, true);
}
void BM_AdaptiveSweepSmoke(benchmark::State& state) {
  Run(state, 9.8, 10.2, 2, 1, true);
}

BENCHMARK(BM_AdaptiveAgainstUniform51)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AdaptiveAgainstUniform201)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AdaptiveAgainstUniform201Tail)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AdaptiveSweepSmoke)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace quelmar
