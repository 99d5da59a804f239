// The timing loop the matrix benchmarks share: the test matrix is built once, and each iteration
// times one piece of work on a fresh copy of it (the copy, and any reset of the work's other
// inputs, are not timed). Square complex matrices of order state.range(0).
#pragma once

#include <benchmark/benchmark.h>

#include "numerics/complex_matrix.h"

namespace quelmar::bench {

// fill(A, n) builds the matrix; reset() restores other inputs before each timed work(W, n).
template <class Fill, class Reset, class Work>
void TimeOnFreshCopies(benchmark::State& state, Fill fill, Reset reset, Work work) {
  const int n = static_cast<int>(state.range(0));
  PComplexMatrix A = nullptr;
  PComplexMatrix W = nullptr;
  AllocComplexMatrix(A, n, n);
  AllocComplexMatrix(W, n, n);
  fill(A, n);
  for (auto _ : state) {
    state.PauseTiming();
    CopyComplexMatrix(A, W, n);
    reset();
    state.ResumeTiming();
    work(W, n);
  }
  FreeComplexMatrix(W, n, n);
  FreeComplexMatrix(A, n, n);
}

template <class Fill, class Work> void TimeOnFreshCopies(benchmark::State& state, Fill fill, Work work) {
  TimeOnFreshCopies(
      state, fill, [] {}, work);
}

} // namespace quelmar::bench
