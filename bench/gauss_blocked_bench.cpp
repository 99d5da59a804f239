// Gauss elimination factored once (blocked, the program's first-usable-row pivot rule) against
// LAPACK's zgetrf (partial pivoting) on the same matrix, and against one ComplexLinearSolve,
// which re-eliminates the whole matrix for every right-hand side.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <lapacke.h>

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

void BM_GaussFactorizeBlocked(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  quelmar::PComplexMatrix A = nullptr;
  quelmar::PComplexMatrix W = nullptr;
  quelmar::AllocComplexMatrix(A, n, n);
  quelmar::AllocComplexMatrix(W, n, n);
  Fill(A, n);
  std::vector<int> pivots;
  for (auto _ : state) {
    state.PauseTiming();
    quelmar::CopyComplexMatrix(A, W, n);
    state.ResumeTiming();
    std::uint8_t err = 0;
    quelmar::GaussFactorizeBlocked(n, W, pivots, err);
    benchmark::DoNotOptimize(err);
  }
  quelmar::FreeComplexMatrix(W, n, n);
  quelmar::FreeComplexMatrix(A, n, n);
}

void BM_LapackZgetrf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  quelmar::PComplexMatrix A = nullptr;
  quelmar::PComplexMatrix W = nullptr;
  quelmar::AllocComplexMatrix(A, n, n);
  quelmar::AllocComplexMatrix(W, n, n);
  Fill(A, n);
  std::vector<lapack_int> ipiv(static_cast<std::size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    quelmar::CopyComplexMatrix(A, W, n);
    state.ResumeTiming();
    int info = LAPACKE_zgetrf(LAPACK_ROW_MAJOR, n, n,
                              reinterpret_cast<lapack_complex_double*>(quelmar::ComplexMatrixBase(W)), n,
                              ipiv.data());
    benchmark::DoNotOptimize(info);
  }
  quelmar::FreeComplexMatrix(W, n, n);
  quelmar::FreeComplexMatrix(A, n, n);
}

void BM_ComplexLinearSolve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  quelmar::PComplexMatrix A = nullptr;
  quelmar::PComplexMatrix W = nullptr;
  quelmar::AllocComplexMatrix(A, n, n);
  quelmar::AllocComplexMatrix(W, n, n);
  Fill(A, n);
  std::vector<Complesso> b(static_cast<std::size_t>(n)), x(b.size());
  for (auto _ : state) {
    state.PauseTiming();
    quelmar::CopyComplexMatrix(A, W, n);
    std::fill(b.begin(), b.end(), quelmar::ComplexOne);
    state.ResumeTiming();
    std::uint8_t err = 0;
    quelmar::ComplexLinearSolve(n, W, b.data(), x.data(), err);
    benchmark::DoNotOptimize(err);
  }
  quelmar::FreeComplexMatrix(W, n, n);
  quelmar::FreeComplexMatrix(A, n, n);
}

} // namespace

BENCHMARK(BM_GaussFactorizeBlocked)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LapackZgetrf)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ComplexLinearSolve)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
