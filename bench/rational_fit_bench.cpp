// Rational fit of a 4-port: Y sampled at `order` frequencies, every element fitted and
// evaluated at 1,001 frequencies, reciprocal (ten elements) as the adaptive sweep calls it.
// The target is well under a second at order 20.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "design/rational_fit.h"

namespace quelmar {
namespace {

using cplx = std::complex<double>;

// Four coupled damped resonances between 4 and 12 GHz plus a port conductance.
cplx Element(int i, int k, double fGHz) {
  const cplx s(0, fGHz);
  cplx y = i == k ? 0.02 : 0.0;
  for (int m = 0; m < 4; ++m) {
    const cplx pole(-0.1 * (m + 1), 5.0 + 2.0 * m);
    const double coupling = (1.0 + 0.3 * ((i + m) % 4)) * (1.0 + 0.3 * ((k + m) % 4));
    const cplx r = 0.05 * coupling;
    y += r / (s - pole) + r / (s - std::conj(pole));
  }
  return y;
}

void BM_RationalFit4Port(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int targets = static_cast<int>(state.range(1));
  const int ports = 4;
  std::vector<OwnedComplexMatrix> in, out;
  std::vector<PComplexMatrix> inViews, outViews;
  std::vector<double> fIn, fOut;
  for (int p = 0; p < order; ++p) {
    fIn.push_back(4.0 + 8.0 * p / (order - 1));
    in.emplace_back(ports, ports);
    for (int i = 0; i < ports; ++i)
      for (int k = 0; k < ports; ++k) {
        const cplx v = Element(i, k, fIn.back());
        in.back()[i][k] = {v.real(), v.imag()};
      }
    inViews.push_back(in.back().Get());
  }
  for (int q = 0; q < targets; ++q) {
    fOut.push_back(4.0 + 8.0 * q / (targets - 1));
    out.emplace_back(ports, ports);
    outViews.push_back(out.back().Get());
  }
  TRationalFit fit;
  for (auto _ : state) {
    const int code = fit.CreateInterpolatedDataSET(inViews, fIn, ports, true, fOut, false, false, outViews);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(outViews[targets / 2][1][2]);
  }
}

BENCHMARK(BM_RationalFit4Port)->Args({20, 1001})->Unit(benchmark::kMillisecond);
// Smoke size: a short fit to a few targets.
BENCHMARK(BM_RationalFit4Port)
    ->Name("BM_RationalFit4PortSmoke")
    ->Args({6, 11})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quelmar
