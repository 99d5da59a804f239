#include "numerics/gauss_blocked.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include <cblas.h>

#include "numerics/blas_threads.h"
#include "numerics/matrix_layout.h"
#include "numerics/panel_products.h"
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

// The arithmetic of one element type: complex with the routines of ComplexLinearSolve, or real
// (the matrix B of a purely imaginary system i B, whose elimination chooses the same rows).
template <typename T> struct Ops;

template <> struct Ops<Complesso> {
  static constexpr double FlopsPerProduct = 4; // a complex product counts as four real ones
  static double Modulus(const Complesso& z) { return MODULO(z); }
  static Complesso Zero() { return ComplexZero; }
  static Complesso Quotient(const Complesso& a, const Complesso& b) {
    Complesso q;
    CDIV(a, b, q);
    return q;
  }
  // row j := row j + m row i with m = -q over the columns [c, c1), in ComplexLinearSolve's order.
  static void Eliminate(const Complesso& q, const Complesso* ri, Complesso* rj, int c, int c1) {
    const Complesso m{-q.Re, -q.Im};
    Complesso term;
    for (; c < c1; ++c) {
      CMULT(m, ri[c], term);
      CSUM(rj[c], term, rj[c]);
    }
  }
  static void Trsm(CBLAS_SIDE side, CBLAS_UPLO uplo, CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int m, int n,
                   const Complesso* a, int lda, Complesso* b, int ldb) {
    cblas_ztrsm(CblasRowMajor, side, uplo, trans, diag, m, n, One, a, lda, b, ldb);
  }
  // C := C - A B.
  static void Gemm(int m, int n, int k, const Complesso* a, int lda, const Complesso* b, int ldb,
                   Complesso* c, int ldc) {
    cblas_zgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, MinusOne, a, lda, b, ldb, One, c, ldc);
  }
};

template <> struct Ops<double> {
  static constexpr double FlopsPerProduct = 1;
  static double Modulus(double x) { return std::fabs(x); }
  static double Zero() { return 0.0; }
  static double Quotient(double a, double b) { return a / b; }
  static void Eliminate(double q, const double* ri, double* rj, int c, int c1) {
    for (; c < c1; ++c)
      rj[c] -= q * ri[c];
  }
  static void Trsm(CBLAS_SIDE side, CBLAS_UPLO uplo, CBLAS_TRANSPOSE trans, CBLAS_DIAG diag, int m, int n,
                   const double* a, int lda, double* b, int ldb) {
    cblas_dtrsm(CblasRowMajor, side, uplo, trans, diag, m, n, 1.0, a, lda, b, ldb);
  }
  static void Gemm(int m, int n, int k, const double* a, int lda, const double* b, int ldb, double* c,
                   int ldc) {
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, -1.0, a, lda, b, ldb, 1.0, c, ldc);
  }
};

template <typename T> struct Work {
  T* a;
  int ld;
  int n;
  int* pivots;
  T* At(int i, int j) const { return a + static_cast<std::ptrdiff_t>(i) * ld + j; }
};

// Columns [c0, c1) on rows c0..n-1, one pivot column at a time with the routines and the
// operation order of ComplexLinearSolve. A row exchange moves the whole row (all n columns):
// the multipliers already stored to its left travel with it, and the columns to its right
// are in the same state in both rows. False when no pivot qualifies.
template <typename T> bool FactorLeaf(const Work<T>& w, int c0, int c1) {
  using O = Ops<T>;
  for (int i = c0; i < c1; ++i) {
    if (i == w.n - 1) return !(O::Modulus(*w.At(i, i)) < PivotFloor);
    w.pivots[i] = i;
    if (O::Modulus(*w.At(i, i)) < PivotFloor) {
      int k = i + 1;
      while (k < w.n && !(O::Modulus(*w.At(k, i)) > PivotFloor))
        ++k;
      if (k == w.n) return false;
      std::swap_ranges(w.At(i, 0), w.At(i, w.n), w.At(k, 0));
      w.pivots[i] = k;
    }
    const T pivot = *w.At(i, i);
    for (int j = i + 1; j < w.n; ++j) {
      T* lji = w.At(j, i);
      if (!(O::Modulus(*lji) > PivotFloor)) {
        *lji = O::Zero(); // row left as it is
        continue;
      }
      const T q = O::Quotient(*lji, pivot);
      *lji = q;
      O::Eliminate(q, w.At(i, 0), w.At(j, 0), i + 1, c1);
    }
  }
  return true;
}

// Once columns [c0, c0 + h) hold L and U, the columns [c0 + h, c1) become
//   A12 := L11^-1 A12 (unit lower)   and   A22 := A22 - L21 A12.
template <typename T> void UpdateRight(const Work<T>& w, int c0, int h, int c1) {
  const int width = c1 - c0 - h;
  if (width <= 0) return;
  const int below = w.n - c0 - h;
  // Flops: h^2 width for the triangular solve, 2 below width h for the update (times 4 complex).
  const double flops = Ops<T>::FlopsPerProduct * h * width * (h + 2.0 * std::max(below, 0));
  // Each column of A12 on its own: by column panels.
  ForEachProductPanel(width, flops, [&](int j0, int wn) {
    Ops<T>::Trsm(CblasLeft, CblasLower, CblasNoTrans, CblasUnit, h, wn, w.At(c0, c0), w.ld,
                 w.At(c0, c0 + h + j0), w.ld);
  });
  // By row panels of A22.
  ForEachProductPanel(std::max(below, 0), flops, [&](int r0, int rn) {
    Ops<T>::Gemm(rn, width, h, w.At(c0 + h + r0, c0), w.ld, w.At(c0, c0 + h), w.ld, w.At(c0 + h + r0, c0 + h),
                 w.ld);
  });
}

// Recursive halving keeps the panel work in level-3 kernels; each pivot decision still sees
// its column with every earlier column's elimination applied.
template <typename T> bool FactorPanel(const Work<T>& w, int c0, int c1) {
  if (c1 - c0 <= LeafWidth) return FactorLeaf(w, c0, c1);
  const int h = (c1 - c0) / 2;
  if (!FactorPanel(w, c0, c0 + h)) return false;
  UpdateRight(w, c0, h, c1);
  return FactorPanel(w, c0 + h, c1);
}

template <typename T> std::uint8_t FactorStrided(const Work<T>& w) {
  for (int k = 0; k < w.n; k += OuterBlock) {
    const int kb = std::min(OuterBlock, w.n - k);
    const bool ok = FactorPanel(w, k, k + kb);
    if (ok) UpdateRight(w, k, kb, w.n);
    ProcessMessages(); // the failing block column included
    if (!ok) return 2;
  }
  return 0;
}

std::uint8_t StartPivots(int n, std::vector<int>& pivots) {
  if (n <= 0) return 1;
  pivots.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i)
    pivots[static_cast<std::size_t>(i)] = i;
  return 0;
}

// Right-hand sides as the rows of W (leading dimension n): A x = b for every row is W A^T = B
// with A = P^T L U, so exchange the elements in pivot order, then W := W L^-T and W := W U^-T.
template <typename T>
void SolveRows(int n, const T* lu, int ld, const std::vector<int>& pivots, int rows, T* w) {
  for (int r = 0; r < rows; ++r) {
    T* row = w + static_cast<std::ptrdiff_t>(r) * n;
    for (int i = 0; i < n - 1; ++i)
      std::swap(row[i], row[pivots[static_cast<std::size_t>(i)]]);
  }
  const double flops = Ops<T>::FlopsPerProduct * rows * n * n; // each of the two triangular solves
  ForEachProductPanel(rows, flops, [&](int r0, int rn) {
    Ops<T>::Trsm(CblasRight, CblasLower, CblasTrans, CblasUnit, rn, n, lu, ld,
                 w + static_cast<std::ptrdiff_t>(r0) * n, n);
  });
  ProcessMessages();
  ForEachProductPanel(rows, flops, [&](int r0, int rn) {
    Ops<T>::Trsm(CblasRight, CblasUpper, CblasTrans, CblasNonUnit, rn, n, lu, ld,
                 w + static_cast<std::ptrdiff_t>(r0) * n, n);
  });
  ProcessMessages();
}

} // namespace

void GaussFactorizeBlocked(int n, PComplexMatrix A, std::vector<int>& pivots, std::uint8_t& err) {
  err = StartPivots(n, pivots);
  if (err != 0) return;
  StridedBlock block;
  if (FindStridedBlock(A, n, n, block)) {
    err = FactorStrided(Work<Complesso>{block.base, block.ld, n, pivots.data()});
    return;
  }
  // Rows out of memory order: factor a packed copy and write its rows back.
  std::vector<Complesso> packed(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  const Work<Complesso> w{packed.data(), n, n, pivots.data()};
  for (int i = 0; i < n; ++i)
    std::copy(A[i], A[i] + n, w.At(i, 0));
  err = FactorStrided(w);
  for (int i = 0; i < n; ++i)
    std::copy(w.At(i, 0), w.At(i, n), A[i]);
}

void RealGaussFactorizeBlocked(int n, double* a, int ld, std::vector<int>& pivots, std::uint8_t& err) {
  err = StartPivots(n, pivots);
  if (err == 0) err = FactorStrided(Work<double>{a, ld, n, pivots.data()});
}

void RealGaussSolveRows(int n, const double* a, int ld, const std::vector<int>& pivots, int rows, double* w) {
  if (n > 0 && rows > 0) SolveRows(n, a, ld, pivots, rows, w);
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
  std::vector<Complesso> w(static_cast<std::size_t>(nrhs) * static_cast<std::size_t>(n));
  for (int r = 0; r < nrhs; ++r)
    std::copy(B[r], B[r] + n, w.data() + static_cast<std::ptrdiff_t>(r) * n);
  SolveRows(n, lu.base, lu.ld, pivots, nrhs, w.data());
  for (int r = 0; r < nrhs; ++r)
    std::copy(w.data() + static_cast<std::ptrdiff_t>(r) * n,
              w.data() + static_cast<std::ptrdiff_t>(r + 1) * n, X[r]);
}

} // namespace quelmar
