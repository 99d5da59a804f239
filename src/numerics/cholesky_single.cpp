#include "numerics/cholesky_single.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <cblas.h>

#include "numerics/blas_threads.h"
#include "numerics/panel_products.h"
#include "platform/events.h"

namespace quelmar {

namespace {

constexpr int OuterBlock = 192;
constexpr int LeafBlock = 32;
constexpr float One[2] = {1.0f, 0.0f};
constexpr float MinusOne[2] = {-1.0f, 0.0f};

ComplexSingle* At(ComplexSingle* a, int ld, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(j) * ld + i;
}

// Column by column on the n x n block at a; sums in double, which costs nothing at this size.
bool FactorLeaf(ComplexSingle* a, int ld, int n) {
  for (int j = 0; j < n; ++j) {
    std::complex<double> s = *At(a, ld, j, j);
    for (int k = 0; k < j; ++k) {
      const std::complex<double> l = *At(a, ld, j, k);
      s -= l * l;
    }
    const ComplexSingle d = static_cast<ComplexSingle>(std::sqrt(s));
    if (d == ComplexSingle{} || !std::isfinite(d.real()) || !std::isfinite(d.imag())) return false;
    *At(a, ld, j, j) = d;
    for (int i = j + 1; i < n; ++i) {
      std::complex<double> t = *At(a, ld, i, j);
      for (int k = 0; k < j; ++k)
        t -= std::complex<double>(*At(a, ld, i, k)) * std::complex<double>(*At(a, ld, j, k));
      *At(a, ld, i, j) = static_cast<ComplexSingle>(t / std::complex<double>(d));
    }
  }
  return true;
}

// A22 -= A21 A21^T (lower triangle, A21 rows x kb) by tiles.
void SubtractOuterProduct(const ComplexSingle* a21, int ld, int rows, int kb, ComplexSingle* a22,
                          double flops) {
  ForEachLowerTile(rows, flops, [&](int i0, int iw, int j0, int jw) {
    if (i0 == j0)
      cblas_csyrk(CblasColMajor, CblasLower, CblasNoTrans, iw, kb, MinusOne, a21 + i0, ld, One,
                  At(a22, ld, i0, i0), ld);
    else
      cblas_cgemm(CblasColMajor, CblasNoTrans, CblasTrans, iw, jw, kb, MinusOne, a21 + i0, ld, a21 + j0, ld,
                  One, At(a22, ld, i0, j0), ld);
  });
}

// Once the diagonal block at (k, k) of order kb holds L11: A21 := A21 L11^-T, A22 -= A21 A21^T.
void UpdateBelow(ComplexSingle* a, int ld, int k, int kb, int rows) {
  if (rows <= 0) return;
  ComplexSingle* a21 = At(a, ld, k + kb, k);
  const double flops = 4.0 * rows * kb * (kb + rows);
  ForEachProductPanel(rows, flops, [&](int i0, int rn) {
    cblas_ctrsm(CblasColMajor, CblasRight, CblasLower, CblasTrans, CblasNonUnit, rn, kb, One, At(a, ld, k, k),
                ld, a21 + i0, ld);
  });
  SubtractOuterProduct(a21, ld, rows, kb, At(a, ld, k + kb, k + kb), flops);
}

bool FactorDiagonalBlock(ComplexSingle* a, int ld, int n) {
  for (int k = 0; k < n; k += LeafBlock) {
    const int kb = std::min(LeafBlock, n - k);
    if (!FactorLeaf(At(a, ld, k, k), ld, kb)) return false;
    UpdateBelow(a, ld, k, kb, n - k - kb);
  }
  return true;
}

} // namespace

bool FactorSingleCholesky(int n, ComplexSingle* a, int ld) {
  if (n <= 0) return false;
  for (int k = 0; k < n; k += OuterBlock) {
    const int kb = std::min(OuterBlock, n - k);
    if (!FactorDiagonalBlock(At(a, ld, k, k), ld, kb)) return false;
    UpdateBelow(a, ld, k, kb, n - k - kb);
    ProcessMessages();
  }
  return true;
}

void SolveSingleCholesky(int n, const ComplexSingle* a, int ld, int count, ComplexSingle* b) {
  if (n <= 0 || count <= 0) return;
  // OpenBLAS splits a solve from the left among its threads by right-hand sides (the columns of b),
  // each solved as on one thread: its bits do not depend on the threads.
  TBlasCallThreads threads(4.0 * count * n * n);
  cblas_ctrsm(CblasColMajor, CblasLeft, CblasLower, CblasNoTrans, CblasNonUnit, n, count, One, a, ld, b, n);
  cblas_ctrsm(CblasColMajor, CblasLeft, CblasLower, CblasTrans, CblasNonUnit, n, count, One, a, ld, b, n);
}

} // namespace quelmar
