// Current density of one level on a 200 x 200 grid for a solution of 5,000 unknowns (a 50 x 50
// mesh of x and z rooftops over a 10 mm square): the binned evaluation against a walk over every
// basis function of the level per point. The target is well under 0.2 s per grid.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "fieldviews/field_evaluation.h"

namespace {

using namespace quelmar;

TSolvedRun MeshedSquare(int n) {
  TSolvedRunData d;
  const double h = 10e-3 / (n + 1);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      d.ListaJx.push_back({i * h, (i + 1) * h, (i + 2) * h, h, h, j * h, (j + 1) * h, 1e-4});
      d.ListaJz.push_back({j * h, (j + 1) * h, i * h, (i + 1) * h, (i + 2) * h, h, h, 1e-4});
    }
  d.VDimx[0] = d.VNdimx[0] = n * n;
  d.VDimz[0] = d.VNDimz[0] = n * n;
  d.UnknownOffsetZ[0] = n * n;
  d.NumUnknowns = 2 * n * n;
  return TSolvedRun(std::move(d));
}

std::vector<Complesso> Coefficients(int n) {
  std::vector<Complesso> c;
  for (int i = 0; i < n; ++i)
    c.push_back({std::cos(0.01 * i), std::sin(0.02 * i)});
  return c;
}

constexpr int Grid = 200;
constexpr double K = 40 * 20.958447283302906; // 40 GHz

void BM_BinnedMagnitudeGrid(benchmark::State& state) {
  const TSolvedRun run = MeshedSquare(50);
  const std::vector<Complesso> c = Coefficients(run->NumUnknowns);
  for (auto _ : state) {
    const TLevelField field(run, 1, 0); // binning is part of every redraw
    double sum = 0;
    for (int j = 0; j < Grid; ++j)
      for (int i = 0; i < Grid; ++i) {
        const double x = (i + 0.5) * 10e-3 / Grid, z = (j + 0.5) * 10e-3 / Grid;
        sum += DisplayedScalar(field.At(x, z, c, K, 1, TFieldComponent::Total), TFieldComponent::Total,
                               TFieldDisplay::Frequency, 0, 1);
      }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BinnedMagnitudeGrid)->Unit(benchmark::kMillisecond);

// Every basis function of the level tested at every point.
void BM_WalkAllCellsMagnitudeGrid(benchmark::State& state) {
  const TSolvedRun run = MeshedSquare(50);
  const std::vector<Complesso> c = Coefficients(run->NumUnknowns);
  const TSolvedRunData& d = *run;
  for (auto _ : state) {
    double sum = 0;
    for (int j = 0; j < Grid; ++j)
      for (int i = 0; i < Grid; ++i) {
        const double x = (i + 0.5) * 10e-3 / Grid, z = (j + 0.5) * 10e-3 / Grid;
        Complesso jx, jz;
        for (std::size_t n = 0; n < d.ListaJx.size(); ++n) {
          const auto& g = d.ListaJx[n];
          if (g.infz <= z && z < g.supz && g.Infx <= x && x < g.Sup2x) {
            const double s = SinusoidalRooftop(x, g.Infx, g.Supx, g.Sup2x, K, g.l1x, g.l2x) / g.SQRTvolume;
            jx.Re += c[n].Re * s;
            jx.Im += c[n].Im * s;
          }
        }
        for (std::size_t n = 0; n < d.ListaJz.size(); ++n) {
          const auto& g = d.ListaJz[n];
          if (g.Infx <= x && x < g.Supx && g.infz <= z && z < g.Sup2z) {
            const double s = SinusoidalRooftop(z, g.infz, g.supz, g.Sup2z, K, g.l1z, g.l2z) / g.SQRTvolume;
            jz.Re += c[d.ListaJx.size() + n].Re * s;
            jz.Im += c[d.ListaJx.size() + n].Im * s;
          }
        }
        sum += std::hypot(std::hypot(jx.Re, jx.Im), std::hypot(jz.Re, jz.Im));
      }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_WalkAllCellsMagnitudeGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SmokeBinnedMagnitudeGrid(benchmark::State& state) {
  const TSolvedRun run = MeshedSquare(10);
  const std::vector<Complesso> c = Coefficients(run->NumUnknowns);
  for (auto _ : state) {
    const TLevelField field(run, 1, 0);
    benchmark::DoNotOptimize(field.At(5e-3, 5e-3, c, K, 1, TFieldComponent::Total));
  }
}
BENCHMARK(BM_SmokeBinnedMagnitudeGrid);

} // namespace
