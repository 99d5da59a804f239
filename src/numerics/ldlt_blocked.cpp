#include "numerics/ldlt_blocked.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include <cblas.h>

#include "numerics/blas_threads.h"
#include "platform/events.h"

namespace quelmar {

namespace {

// Width of a block column: the BLAS panel width and the span between message pumps.
constexpr int OuterBlock = 192;
// Diagonal blocks of the LDL^T are split again down to leaves of this order (scalar loop).
constexpr int LeafBlock = 32;
// The symmetric update is written on and below the diagonal in column tiles of this width; the
// upper half of each diagonal tile is computed too and left as scratch.
constexpr int UpdateTile = 192;

double* At(double* a, int ld, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(i) * ld + j;
}

// LDL^T of the n x n block at a, lower triangle, column by column. False on an exactly zero d.
bool LdltLeaf(double* a, int ld, int n) {
  for (int i = 0; i < n; ++i) {
    double* ri = At(a, ld, i, 0);
    double s = 0;
    for (int k = 0; k < i; ++k)
      s += ri[k] * ri[k] * *At(a, ld, k, k);
    const double d = ri[i] - s;
    if (d == 0.0) return false; // only an exact zero stops, as with the complex root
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

// Once the diagonal block at (k, k) of order kb holds M11 and D1, the rows below it become
//   A21 := A21 M11^-T = M21 D1,  W := that,  A21 := W D1^-1 = M21,
//   A22 := A22 - M21 W^T (lower triangle; D indefinite, so no rank-k symmetric kernel applies).
void UpdateBelow(double* a, int ld, int k, int kb, int rows, std::vector<double>& w) {
  if (rows <= 0) return;
  double* a21 = At(a, ld, k + kb, k);
  TBlasCallThreads threads(1.0 * rows * kb * (kb + rows));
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

} // namespace

void LdltFactorizeBlocked(int n, double* a, int ld, std::uint8_t& status) {
  status = 0;
  if (n <= 0) {
    status = 1;
    return;
  }
  std::vector<double> w;
  for (int k = 0; k < n; k += OuterBlock) {
    const int kb = std::min(OuterBlock, n - k);
    if (!LdltDiagonalBlock(At(a, ld, k, k), ld, kb, w)) {
      status = 2;
      return;
    }
    UpdateBelow(a, ld, k, kb, n - k - kb, w);
    ProcessMessages();
  }
}

void LdltSolveRows(int n, const double* a, int ld, int rows, double* w) {
  if (n <= 0 || rows <= 0) return;
  // Each row is w B = c (B symmetric): w := c M^-T, then divided by D, then w := w M^-1.
  TBlasCallThreads threads(1.0 * rows * n * n);
  cblas_dtrsm(CblasRowMajor, CblasRight, CblasLower, CblasTrans, CblasUnit, rows, n, 1.0, a, ld, w, n);
  for (int r = 0; r < rows; ++r) {
    double* row = w + static_cast<std::ptrdiff_t>(r) * n;
    for (int j = 0; j < n; ++j)
      row[j] /= a[static_cast<std::ptrdiff_t>(j) * ld + j];
  }
  ProcessMessages();
  cblas_dtrsm(CblasRowMajor, CblasRight, CblasLower, CblasNoTrans, CblasUnit, rows, n, 1.0, a, ld, w, n);
  ProcessMessages();
}

} // namespace quelmar
