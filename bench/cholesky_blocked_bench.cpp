// The blocked complex symmetric Cholesky against LAPACK's Hermitian zpotrf on matrices of the
// same order (same flop count, n^3/6 complex multiply-adds), and against the reference column
// loop at n = 1000. zpotrf factors a different (Hermitian) matrix; only the times compare.
// BM_LdltBeforeAfter: the real LDL^T of a lossless structure's matrix, before and now, against
// LAPACK's dpotrf (see there).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include <cblas.h>
#include <lapacke.h>
#include <malloc.h>

#include "cholesky_bench_common.h"
#include "numerics/blas_threads.h"
#include "numerics/cholesky_blocked.h"
#include "numerics/ldlt_blocked.h"

using quelmar::bench::BM_LapackZpotrf;
using quelmar::bench::BM_Ours;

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

namespace {

// The LDL^T as it was before the sign-split update (dtrsm, a scaled copy and dgemm in 192-column
// tiles with the upper half of each diagonal tile computed as scratch), kept here to time the
// present one against it on the same matrix.
namespace before {

constexpr int OuterBlock = 192;
constexpr int LeafBlock = 32;
constexpr int UpdateTile = 192;

double* At(double* a, int ld, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(i) * ld + j;
}

bool LdltLeaf(double* a, int ld, int n) {
  for (int i = 0; i < n; ++i) {
    double* ri = At(a, ld, i, 0);
    double s = 0;
    for (int k = 0; k < i; ++k)
      s += ri[k] * ri[k] * *At(a, ld, k, k);
    const double d = ri[i] - s;
    if (d == 0.0) return false;
    ri[i] = d;
    for (int j = i + 1; j < n; ++j) {
      double* rj = At(a, ld, j, 0);
      s = 0;
      for (int k = 0; k < i; ++k)
        s += rj[k] * ri[k] * *At(a, ld, k, k);
      rj[i] = (rj[i] - s) / d;
    }
  }
  return true;
}

void UpdateBelow(double* a, int ld, int k, int kb, int rows, std::vector<double>& w) {
  if (rows <= 0) return;
  double* a21 = At(a, ld, k + kb, k);
  quelmar::TBlasCallThreads threads(1.0 * rows * kb * (kb + rows));
  cblas_dtrsm(CblasRowMajor, CblasRight, CblasLower, CblasTrans, CblasUnit, rows, kb, 1.0, At(a, ld, k, k),
              ld, a21, ld);
  w.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(kb));
  for (int r = 0; r < rows; ++r) {
    double* src = At(a21, ld, r, 0);
    double* dst = w.data() + static_cast<std::ptrdiff_t>(r) * kb;
    for (int c = 0; c < kb; ++c) {
      dst[c] = src[c];
      src[c] /= *At(a, ld, k + c, k + c);
    }
  }
  double* a22 = At(a, ld, k + kb, k + kb);
  for (int c = 0; c < rows; c += UpdateTile) {
    const int cw = std::min(UpdateTile, rows - c);
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows - c, cw, kb, -1.0, At(a21, ld, c, 0), ld,
                w.data() + static_cast<std::ptrdiff_t>(c) * kb, kb, 1.0, At(a22, ld, c, c), ld);
  }
}

bool LdltDiagonalBlock(double* a, int ld, int n, std::vector<double>& w) {
  for (int k = 0; k < n; k += LeafBlock) {
    const int kb = std::min(LeafBlock, n - k);
    if (!LdltLeaf(At(a, ld, k, k), ld, kb)) return false;
    UpdateBelow(a, ld, k, kb, n - k - kb, w);
  }
  return true;
}

void LdltFactorizeBlocked(int n, double* a, int ld, std::uint8_t& status) {
  status = 0;
  std::vector<double> w;
  for (int k = 0; k < n; k += OuterBlock) {
    const int kb = std::min(OuterBlock, n - k);
    if (!LdltDiagonalBlock(At(a, ld, k, k), ld, kb, w)) {
      status = 2;
      return;
    }
    UpdateBelow(a, ld, k, kb, n - k - kb, w);
  }
}

} // namespace before

// A symmetric indefinite matrix like a lossless structure's B: random couplings, a dominant
// diagonal of random sign (so that every block column holds both signs of D).
std::vector<double> IndefiniteMatrix(int n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double v = i == j ? (u(gen) < 0 ? -2.0 : 2.0) * n : u(gen);
      b[static_cast<std::size_t>(i) * n + j] = b[static_cast<std::size_t>(j) * n + i] = v;
    }
  return b;
}

double Median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// The LDL^T before and now on the same indefinite matrix, and LAPACK's dpotrf on a positive
// definite one of the same order (the speed a factorisation without pivoting may approach), in
// turns, three of each, medians [ms]; old_over_new and new_over_dpotrf are time ratios. Args:
// order, BLAS thread limit (the factorisations size their calls under it as a run does; dpotrf
// uses that many threads), and 1 to return the freed heap to the system before each, as a run
// does after a large fill (the old LDL^T's scratch, N x 192 doubles, then comes in fresh pages,
// whose first touch is dear on this machine: about 16 us a page). Also the largest difference
// between the two results, relative to the largest entry.
void BM_LdltBeforeAfter(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  const bool trim = state.range(2) != 0;
  const std::vector<double> b = IndefiniteMatrix(n);
  std::vector<double> spd = b;
  for (int i = 0; i < n; ++i)
    spd[static_cast<std::size_t>(i) * n + i] = 2.0 * n;
  quelmar::BlasThreadPolicy = quelmar::TBlasThreadPolicy::Sized;
  quelmar::SetBlasThreadLimit(threads);
  std::vector<double> w, oldResult;
  std::vector<double> times[3];
  // On one thread each factorisation starts with OpenBLAS's threads ended, as on a run's workers:
  // idle ones left spinning would take time from it. On eight they are kept between the
  // factorisations, as between the calls of one: the start of the pool after a run has ended it
  // (a few ms here) is the same for all three and left out.
  const auto timed = [&](int turn, std::vector<double>& into, auto work) {
    if (threads == 1) quelmar::ParkBlasThreads();
    if (trim) malloc_trim(0);
    const auto start = std::chrono::steady_clock::now();
    work();
    if (turn >= 0)
      into.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  };
  double diff = 0, scale = 0;
  for (auto _ : state) {
    // A turn before the three timed ones: each routine's first runs take their scratch from the
    // system page by page, which costs here as much as the work.
    for (int r = -1; r < 3; ++r) {
      std::uint8_t status = 0;
      w = b;
      timed(r, times[0], [&] { before::LdltFactorizeBlocked(n, w.data(), n, status); });
      if (status != 0) state.SkipWithError("the old LDL^T failed");
      oldResult = w;
      w = b;
      timed(r, times[1], [&] { quelmar::LdltFactorizeBlocked(n, w.data(), n, status); });
      if (status != 0) state.SkipWithError("the new LDL^T failed");
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
          const std::size_t at = static_cast<std::size_t>(i) * n + j;
          diff = std::max(diff, std::fabs(w[at] - oldResult[at]));
          scale = std::max(scale, std::fabs(oldResult[at]));
        }
      w = spd;
      timed(r, times[2], [&] {
        quelmar::SetBlasThreadsNow(threads);
        // Row-major lower is column-major upper: no transposition.
        benchmark::DoNotOptimize(LAPACKE_dpotrf_work(LAPACK_COL_MAJOR, 'U', n, w.data(), n));
      });
    }
    state.SetIterationTime(Median(times[1]) / 1e3);
  }
  quelmar::ParkBlasThreads();
  const double before = Median(times[0]), now = Median(times[1]), potrf = Median(times[2]);
  state.counters["old_ms"] = before;
  state.counters["new_ms"] = now;
  state.counters["dpotrf_ms"] = potrf;
  state.counters["old_over_new"] = before / now;
  state.counters["new_over_dpotrf"] = now / potrf;
  state.counters["rel_diff"] = diff / scale;
}

} // namespace

BENCHMARK(BM_LdltBeforeAfter)
    ->ArgsProduct({{1100, 1951}, {1, 8}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LdltBeforeAfter)
    ->Name("BM_LdltBeforeAfterSmoke")
    ->Args({200, 1, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
