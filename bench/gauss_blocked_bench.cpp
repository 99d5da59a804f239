// Gauss elimination factored once (blocked, the program's first-usable-row pivot rule) against
// LAPACK's zgetrf (partial pivoting) on the same matrix, and against one ComplexLinearSolve,
// which re-eliminates the whole matrix for every right-hand side.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <lapacke.h>

#include "fresh_copy_bench.h"
#include "numerics/complex_matrix.h"
#include "numerics/gauss_blocked.h"

namespace {

using quelmar::Complesso;

// Unsymmetric and diagonally dominant: neither pivot rule exchanges rows.
void Fill(quelmar::PComplexMatrix A, int n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      A[i][j] = (i == j) ? Complesso{2.0 * n, 0.5 * n} : Complesso{u(gen), u(gen)};
}

using quelmar::bench::TimeOnFreshCopies;

void BM_GaussFactorizeBlocked(benchmark::State& state) {
  std::vector<int> pivots;
  TimeOnFreshCopies(state, Fill, [&pivots](quelmar::PComplexMatrix W, int n) {
    std::uint8_t err = 0;
    quelmar::GaussFactorizeBlocked(n, W, pivots, err);
    benchmark::DoNotOptimize(err);
  });
}

void BM_LapackZgetrf(benchmark::State& state) {
  std::vector<lapack_int> ipiv(static_cast<std::size_t>(state.range(0)));
  TimeOnFreshCopies(state, Fill, [&ipiv](quelmar::PComplexMatrix W, int n) {
    int info = LAPACKE_zgetrf(LAPACK_ROW_MAJOR, n, n,
                              reinterpret_cast<lapack_complex_double*>(quelmar::ComplexMatrixBase(W)), n,
                              ipiv.data());
    benchmark::DoNotOptimize(info);
  });
}

void BM_ComplexLinearSolve(benchmark::State& state) {
  std::vector<Complesso> b(static_cast<std::size_t>(state.range(0))), x(b.size());
  TimeOnFreshCopies(
      state, Fill, [&b] { std::fill(b.begin(), b.end(), quelmar::ComplexOne); },
      [&b, &x](quelmar::PComplexMatrix W, int n) {
        std::uint8_t err = 0;
        quelmar::ComplexLinearSolve(n, W, b.data(), x.data(), err);
        benchmark::DoNotOptimize(err);
      });
}

} // namespace

BENCHMARK(BM_GaussFactorizeBlocked)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LapackZgetrf)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComplexLinearSolve)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
// Smoke sizes: every routine runs once briefly (two outer blocks of the blocked elimination).
BENCHMARK(BM_GaussFactorizeBlocked)
    ->Name("BM_GaussFactorizeBlockedSmoke")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LapackZgetrf)
    ->Name("BM_LapackZgetrfSmoke")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ComplexLinearSolve)
    ->Name("BM_ComplexLinearSolveSmoke")
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
