// What the Cholesky benchmarks share: the test matrix, the timing of one of our factorisations,
// and LAPACK's Hermitian zpotrf on a matrix of the same order as the yardstick (a different
// matrix; only the times compare). Matrices are built once per benchmark and copied before each
// timed factorisation.
#pragma once

#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <lapacke.h>

#include "fresh_copy_bench.h"
#include "numerics/cholesky.h"

namespace quelmar::bench {

// A diagonally dominant complex symmetric matrix: random off-diagonal, large diagonal.
inline void FillSymmetric(PComplexMatrix A, int n) {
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

template <void (*Factorize)(int, PComplexMatrix, std::uint8_t&)> void BM_Ours(benchmark::State& state) {
  TimeOnFreshCopies(state, FillSymmetric, [](PComplexMatrix W, int n) {
    std::uint8_t status = 0;
    Factorize(n, W, status);
    benchmark::DoNotOptimize(status);
  });
}

inline void BM_LapackZpotrf(benchmark::State& state) {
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

} // namespace quelmar::bench
