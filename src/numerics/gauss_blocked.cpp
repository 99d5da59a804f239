#include "numerics/gauss_blocked.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <cblas.h>

#include "numerics/blas_threads.h"
#include "numerics/matrix_layout.h"
#include "platform/events.h"

namespace quelmar {

namespace {

// Moduli below this count as zero, as in ComplexLinearSolve (absolute, not scaled).
constexpr double PivotFloor = 1e-150;
// Width of a block column: the span between message pumps.
constexpr int OuterBlock = 192;
// Panels are halved recursively down to this many columns, which run the scalar loop.
constexpr int LeafWidth = 8;

constexpr double One[2] = {1.0, 0.0};
constexpr double MinusOne[2] = {-1.0, 0.0};

struct Work {
  Complesso* a;
  int ld;
  int n;
  int* pivots;
  Complesso* At(int i, int j) const { return a + static_cast<std::ptrdiff_t>(i) * ld + j; }
};

// Columns [c0, c1) on rows c0..n-1, one pivot column at a time with the routines and the
// operation order of ComplexLinearSolve. A row exchange moves the whole row (all n columns):
// the multipliers already stored to its left travel with it, and the columns to its right
// are in the same state in both rows. False when no pivot qualifies.
bool FactorLeaf(const Work& w, int c0, int c1) {
  for (int i = c0; i < c1; ++i) {
    if (i == w.n - 1) return !(MODULO(*w.At(i, i)) < PivotFloor);
    w.pivots[i] = i;
    if (MODULO(*w.At(i, i)) < PivotFloor) {
      int k = i + 1;
      while (k < w.n && !(MODULO(*w.At(k, i)) > PivotFloor))
        ++k;
      if (k == w.n) return false;
      std::swap_ranges(w.At(i, 0), w.At(i, w.n), w.At(k, 0));
      w.pivots[i] = k;
    }
    const Complesso pivot = *w.At(i, i);
    for (int j = i + 1; j < w.n; ++j) {
      Complesso* lji = w.At(j, i);
      if (!(MODULO(*lji) > PivotFloor)) {
        *lji = ComplexZero; // row left as it is
        continue;
      }
      Complesso q;
      CDIV(*lji, pivot, q);
      *lji = q;
      const Complesso m{-q.Re, -q.Im}; // row j := row j + m row i
      Complesso term;
      for (int c = i + 1; c < c1; ++c) {
        CMULT(m, *w.At(i, c), term);
        CSUM(*w.At(j, c), term, *w.At(j, c));
      }
    }
  }
  return true;
}

// Once columns [c0, c0 + h) hold L and U, the columns [c0 + h, c1) become
//   A12 := L11^-1 A12 (unit lower)   and   A22 := A22 - L21 A12.
void UpdateRight(const Work& w, int c0, int h, int c1) {
  const int width = c1 - c0 - h;
  if (width <= 0) return;
  const int below = w.n - c0 - h;
  // Complex flops: 4 h^2 width for the triangular solve, 8 below width h for the update.
  TBlasCallThreads threads(4.0 * h * width * (h + 2.0 * std::max(below, 0)));
  cblas_ztrsm(CblasRowMajor, CblasLeft, CblasLower, CblasNoTrans, CblasUnit, h, width, One, w.At(c0, c0),
              w.ld, w.At(c0, c0 + h), w.ld);
  if (below > 0)
    cblas_zgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, below, width, h, MinusOne, w.At(c0 + h, c0), w.ld,
                w.At(c0, c0 + h), w.ld, One, w.At(c0 + h, c0 + h), w.ld);
}

// Recursive halving keeps the panel work in level-3 kernels; each pivot decision still sees
// its column with every earlier column's elimination applied.
bool FactorPanel(const Work& w, int c0, int c1) {
  if (c1 - c0 <= LeafWidth) return FactorLeaf(w, c0, c1);
  const int h = (c1 - c0) / 2;
  if (!FactorPanel(w, c0, c0 + h)) return false;
  UpdateRight(w, c0, h, c1);
  return FactorPanel(w, c0 + h, c1);
}

std::uint8_t FactorStrided(const Work& w) {
  for (int k = 0; k < w.n; k += OuterBlock) {
    const int kb = std::min(OuterBlock, w.n - k);
    const bool ok = FactorPanel(w, k, k + kb);
    if (ok) UpdateRight(w, k, kb, w.n);
    ProcessMessages(); // the failing block column included
    if (!ok) return 2;
  }
  return 0;
}

} // namespace

void GaussFactorizeBlocked(int n, PComplexMatrix A, std::vector<int>& pivots, std::uint8_t& err) {
  err = 0;
  if (n <= 0) {
    err = 1;
    return;
  }
  pivots.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    pivots[i] = i;
  StridedBlock block;
  if (FindStridedBlock(A, n, n, block)) {
    err = FactorStrided(Work{block.base, block.ld, n, pivots.data()});
    return;
  }
  // Rows out of memory order: factor a packed copy and write its rows back.
  std::vector<Complesso> packed(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  const Work w{packed.data(), n, n, pivots.data()};
  for (int i = 0; i < n; ++i)
    std::copy(A[i], A[i] + n, w.At(i, 0));
  err = FactorStrided(w);
  for (int i = 0; i < n; ++i)
    std::copy(w.At(i, 0), w.At(i, n), A[i]);
}

void GaussSolveMany(int n, PComplexMatrix LU, const std::vector<int>& pivots, int nrhs, PComplexMatrix B,
                    PComplexMatrix X, std::uint8_t& err) {
  err = 0;
  if (n <= 0) {
    err = 1;
    return;
  }
  if (nrhs <= 0) return;
  StridedBlock lu;
  std::vector<Complesso> packed;
  if (!FindStridedBlock(LU, n, n, lu)) {
    packed.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      std::copy(LU[i], LU[i] + n, packed.begin() + static_cast<std::ptrdiff_t>(i) * n);
    lu = {packed.data(), n};
  }
  // Right-hand sides as the rows of W: A x = b for every row is W A^T = B with A = P^T L U, so
  // exchange the elements in pivot order, then W := W L^-T and W := W U^-T.
  std::vector<Complesso> w(static_cast<std::size_t>(nrhs) * static_cast<std::size_t>(n));
  for (int r = 0; r < nrhs; ++r) {
    Complesso* row = w.data() + static_cast<std::ptrdiff_t>(r) * n;
    std::copy(B[r], B[r] + n, row);
    for (int i = 0; i < n - 1; ++i)
      std::swap(row[i], row[pivots[i]]);
  }
  TBlasCallThreads threads(4.0 * nrhs * n * n); // each of the two triangular solves
  cblas_ztrsm(CblasRowMajor, CblasRight, CblasLower, CblasTrans, CblasUnit, nrhs, n, One, lu.base, lu.ld,
              w.data(), n);
  ProcessMessages();
  cblas_ztrsm(CblasRowMajor, CblasRight, CblasUpper, CblasTrans, CblasNonUnit, nrhs, n, One, lu.base, lu.ld,
              w.data(), n);
  ProcessMessages();
  for (int r = 0; r < nrhs; ++r)
    std::copy(w.data() + static_cast<std::ptrdiff_t>(r) * n,
              w.data() + static_cast<std::ptrdiff_t>(r + 1) * n, X[r]);
}

} // namespace quelmar
