// The blocked complex symmetric Cholesky against LAPACK's Hermitian zpotrf on matrices of the
// same order (same flop count, n^3/6 complex multiply-adds), and against the reference column
// loop at n = 1000. zpotrf factors a different (Hermitian) matrix; only the times compare.
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <lapacke.h>

#include "numerics/cholesky.h"
#include "numerics/cholesky_blocked.h"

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

template <void (*Factorize)(int, quelmar::PComplexMatrix, std::uint8_t&)>
void BM_Ours(benchmark::State& state) {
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
    Factorize(n, W, status);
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

BENCHMARK(BM_Ours<quelmar::CholeskyFactorizeBlocked>)
    ->Name("BM_CholeskyFactorizeBlocked")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LapackZpotrf)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Ours<quelmar::CholeskyFactorize>)
    ->Name("BM_CholeskyFactorizeReference")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Smoke sizes: every routine runs once briefly (two outer blocks of the blocked factorisation).
BENCHMARK(BM_Ours<quelmar::CholeskyFactorizeBlocked>)
    ->Name("BM_CholeskyFactorizeBlockedSmoke")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LapackZpotrf)
    ->Name("BM_LapackZpotrfSmoke")
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Ours<quelmar::CholeskyFactorize>)
    ->Name("BM_CholeskyFactorizeReferenceSmoke")
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
