// The de-embedding caution's own cost: the box's lowest mode along a feed (FeedMode: the transverse
// resonance of the stack, its propagation along the feed and its tangential share) carried over a
// standard's piece (CarriedModeError), which the run
// evaluates per side and stored frequency a few times after the sweep (the caution, the refusal).
// Stacks of 2, 12 and 48 layers between the covers; a lossy substrate. Compare with a run's
// frequency: the smallest example's takes about 0.1 s of fill and solve.
#include <benchmark/benchmark.h>

#include "netdata/deembedding_loss.h"
#include "solver/feed_box_mode.h"
#include "solver_settings/solver_state.h"

namespace {

using namespace quelmar;

// `layers` layers alternating 0.2 mm of permittivity 10.2 (10 S/m worth of loss) and air, between
// two thin end layers under conducting covers, at 8 GHz.
TFrequencyState Stack(int layers) {
  TFrequencyState fs;
  fs.freqGHz = 8;
  fs.k0 = 2 * 3.141592653589793 * 8e9 / 299792458.0;
  fs.k0Squared = fs.k0 * fs.k0;
  fs.walls.TopWallClosed = fs.walls.BottomWallClosed = true;
  fs.hLayer[1] = 1e-8, fs.epsLayer[1] = {1, 0}, fs.muLayer[1] = {1, 0};
  for (int i = 2; i < layers + 2; ++i) {
    const bool substrate = i % 2 == 0;
    fs.hLayer[i] = 2e-4;
    fs.epsLayer[i] = substrate ? Complesso{10.2, -22.5} : Complesso{1, 0};
    fs.muLayer[i] = {1, 0};
  }
  fs.hLayer[layers + 2] = 1e-8, fs.epsLayer[layers + 2] = {1, 0}, fs.muLayer[layers + 2] = {1, 0};
  fs.nSubs = layers + 2;
  return fs;
}

void BM_FeedMode(benchmark::State& state) {
  const TFrequencyState fs = Stack(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const TFeedMode mode = FeedMode(fs, 0.012, false);
    TCarriedMode carry;
    carry.tangentialShare = mode.tangentialShare;
    carry.electricHeight = mode.electricHeight;
    carry.decay = -mode.along.imag() * 0.004;
    carry.boxResonance = BoxResonance(mode.along * 0.014);
    carry.line = {0.5, 1.2, 0.02};
    double error = ExpectedDeembeddingError(0.5, mode.decayRatio, ModeCoupling(mode.tangentialShare),
                                            CarriedModeError(carry));
    benchmark::DoNotOptimize(error);
  }
}
BENCHMARK(BM_FeedMode)->Arg(2)->Arg(12)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FeedMode)->Name("BM_FeedModeSmoke")->Arg(2)->Iterations(10);

} // namespace
