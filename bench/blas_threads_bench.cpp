// Where OpenBLAS threads start to pay: the BLAS calls the fill and the solves make (zgemm,
// zsyrk, ztrsm with a 64-wide panel, dgemm with 2n columns and a 64-long inner dimension), each
// timed on one thread and on all the machine's cores. Reported per call: flops (of one call),
// t1_us, tall_us and gain = t1 / tall. The smallest flop count with gain > 1 (rerun a few times:
// other processes skew it) is the threshold kBlasThreadedFlops in numerics/blas_threads.h.
// Args: routine (0 zgemm n x n x n, 1 zsyrk n x 64, 2 ztrsm n x 64, 3 dgemm n x 2n x 64), n.
#include <chrono>
#include <complex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <cblas.h>

#include "numerics/blas_threads.h"

namespace {

using quelmar::SetBlasThreadsNow;
using Z = std::complex<double>;

struct Call {
  double flops = 0;
  std::vector<Z> a, b, c;
  std::vector<double> da, db, dc;
};

Call Prepare(int routine, int n) {
  Call c;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  const std::size_t np = static_cast<std::size_t>(n) * 64;
  switch (routine) {
  case 0:
    c.a.assign(nn, Z{0.5, 0.1}), c.b.assign(nn, Z{0.25, -0.1}), c.c.assign(nn, Z{});
    c.flops = 8.0 * n * n * n;
    break;
  case 1:
    c.a.assign(np, Z{0.5, 0.1}), c.c.assign(nn, Z{1, 0});
    c.flops = 4.0 * n * n * 64;
    break;
  case 2:
    c.a.assign(64 * 64, Z{0.0, 0.0}), c.b.assign(np, Z{0.5, 0.25});
    for (int i = 0; i < 64; ++i)
      c.a[static_cast<std::size_t>(i * 64 + i)] = Z{2, 0.5};
    c.flops = 4.0 * n * 64 * 64;
    break;
  default:
    c.da.assign(np, 0.5), c.db.assign(2 * np, 0.25), c.dc.assign(2 * nn, 0.0);
    c.flops = 2.0 * n * 2 * n * 64;
    break;
  }
  return c;
}

void Run(int routine, int n, Call& c) {
  const Z one{1, 0};
  switch (routine) {
  case 0:
    cblas_zgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, &one, c.a.data(), n, c.b.data(), n, &one,
                c.c.data(), n);
    break;
  case 1:
    cblas_zsyrk(CblasRowMajor, CblasLower, CblasNoTrans, n, 64, &one, c.a.data(), 64, &one, c.c.data(), n);
    break;
  case 2:
    cblas_ztrsm(CblasRowMajor, CblasRight, CblasLower, CblasTrans, CblasNonUnit, n, 64, &one, c.a.data(), 64,
                c.b.data(), 64);
    break;
  default:
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, 2 * n, 64, 1.0, c.da.data(), 64, c.db.data(), 64,
                1.0, c.dc.data(), 2 * n);
    break;
  }
}

double MeanMicroseconds(int routine, int n, Call& c, int threads) {
  SetBlasThreadsNow(threads);
  Run(routine, n, c); // warm-up (and the thread pool's start)
  int reps = 0;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::duration<double, std::micro> spent{};
  while (reps < 5 || spent.count() < 2e5) {
    Run(routine, n, c);
    ++reps;
    spent = std::chrono::steady_clock::now() - start;
  }
  return spent.count() / reps;
}

void BM_BlasThreads(benchmark::State& state) {
  const int routine = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  Call c = Prepare(routine, n);
  double t1 = 0, tall = 0;
  for (auto _ : state) {
    t1 = MeanMicroseconds(routine, n, c, 1);
    tall = MeanMicroseconds(routine, n, c, all);
    state.SetIterationTime(tall * 1e-6);
  }
  state.counters["flops"] = c.flops;
  state.counters["t1_us"] = t1;
  state.counters["tall_us"] = tall;
  state.counters["gain"] = t1 / tall;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int routine = 0; routine < 4; ++routine)
    for (int n : {32, 64, 96, 128, 192, 256, 384, 512, 768, 1024})
      b->Args({routine, n});
}

} // namespace

BENCHMARK(BM_BlasThreads)->Apply(Sizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
// The smoke run: one small call of each kind.
BENCHMARK(BM_BlasThreads)
    ->Name("BM_BlasThreadsSmoke")
    ->Args({0, 64})
    ->Args({3, 64})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
