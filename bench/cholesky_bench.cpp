// The moment-method factorisation: our complex symmetric Cholesky (reference loop order) against
// LAPACK's Hermitian zpotrf on a matrix of the same order, as a flop-rate yardstick. zpotrf
// factors a different (Hermitian) matrix; only the times compare.
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <lapacke.h>

#include "numerics/cholesky.h"

namespace {

using quelmar::Complesso;

// A diagonally dominant complex symmetric matrix: random off-diagonal, large diagonal.
void FillSymmetric(quelmar::PComplexMatrix A, int n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      Complesso v{u(gen), u(gen)};
      if (i == j) v = {2.0 * n, 0.5 * n};
      A[i][j] = v;
      A[j][i] = v;
    }
}

void BM_CholeskyFactorize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  quelmar::PComplexMatrix A = nullptr;
  quelmar::PComplexMatrix W = nullptr;
  quelmar::AllocComplexMatrix(A, n, n);
  quelmar::AllocComplexMatrix(W, n, n);
  FillSymmetric(A, n);
  for (auto _ : state) {
    state.PauseTiming();
    quelmar::CopyComplexMatrix(A, W, n);
    state.ResumeTiming();
    std::uint8_t status = 0;
    quelmar::CholeskyFactorize(n, W, status);
    benchmark::DoNotOptimize(status);
  }
  quelmar::FreeComplexMatrix(W, n, n);
  quelmar::FreeComplexMatrix(A, n, n);
}

void BM_LapackZpotrf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::complex<double>> a(static_cast<std::size_t>(n) * n), w;
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      std::complex<double> v(u(gen), u(gen));
      if (i == j) v = {2.0 * n, 0.0};
      a[i * n + j] = v;
      a[j * n + i] = std::conj(v);
    }
  for (auto _ : state) {
    state.PauseTiming();
    w = a;
    state.ResumeTiming();
    int info =
        LAPACKE_zpotrf(LAPACK_ROW_MAJOR, 'L', n, reinterpret_cast<lapack_complex_double*>(w.data()), n);
    benchmark::DoNotOptimize(info);
  }
}

} // namespace

BENCHMARK(BM_CholeskyFactorize)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapackZpotrf)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);
// Smoke sizes: every routine runs once briefly.
BENCHMARK(BM_CholeskyFactorize)->Name("BM_CholeskyFactorizeSmoke")->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapackZpotrf)->Name("BM_LapackZpotrfSmoke")->Arg(64)->Unit(benchmark::kMillisecond);
