#include "numerics/ldlt_blocked.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include <cblas.h>

#include "numerics/blas_threads.h"
#include "numerics/panel_products.h"
#include "platform/events.h"

namespace quelmar {

namespace {

// Width of a block column: the panel width of the trailing update and the span between message
// pumps. Measured at N ~ 1100 and 2000: on one thread any width from 192 to 512 does as well; on
// eight, 256 and 320 beat 192 (larger updates) and 384 or more (whose diagonal blocks, factored
// on one thread, take longer). bench/cholesky_blocked_bench times the result.
constexpr int OuterBlock = 256;
// Diagonal blocks are halved down to leaves of at most this order (scalar loop).
constexpr int LeafBlock = 16;
// Rows of M21 gathered into W^T at a time.
constexpr int GatherRows = 16;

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

// Once the kb x kb block at a holds M11 and D1, the rows below it become
//   A21 := A21 U^-1 = M21 with U = D1 M11^T (A21 = M21 D1 M11^T),
//   A22 := A22 - M21 D1 M21^T (lower triangle).
// D1 is indefinite, so the update is not one rank-k product: with the columns of M21 grouped by
// the sign of their d and scaled by sqrt|d| into W = [W+ W-], it is A22 - W+ W+^T + W- W-^T, two
// symmetric rank-k updates that compute only the lower triangle (half the work of a general
// product on the diagonal tiles). The square root adds a rounding to each term, no more.
// U is kept in the block's upper triangle and W^T in A12's place, both scratch: the
// factorisation takes no memory of its own, whose first touch costs as much as the work here.
void UpdateBelow(double* a, int ld, int kb, int rows) {
  if (rows <= 0) return;
  std::array<int, OuterBlock> order{};
  std::array<double, OuterBlock> root{};
  int positive = 0;
  for (int c = 0; c < kb; ++c)
    if (*At(a, ld, c, c) > 0) order[positive++] = c;
  for (int c = 0, q = positive; c < kb; ++c)
    if (*At(a, ld, c, c) < 0) order[q++] = c;
  for (int q = 0; q < kb; ++q)
    root[q] = std::sqrt(std::fabs(*At(a, ld, order[q], order[q])));
  for (int i = 0; i < kb; ++i)
    for (int j = i + 1; j < kb; ++j)
      *At(a, ld, i, j) = *At(a, ld, i, i) * *At(a, ld, j, i);
  double* a21 = At(a, ld, kb, 0);
  const double flops = 1.0 * rows * kb * (kb + rows);
  ForEachProductPanel(rows, flops, [&](int i0, int rn) {
    cblas_dtrsm(CblasRowMajor, CblasRight, CblasUpper, CblasNoTrans, CblasNonUnit, rn, kb, 1.0, a, ld,
                a21 + static_cast<std::ptrdiff_t>(i0) * ld, ld);
  });
  // W^T row by row from GatherRows rows of M21 at a time: each row of W^T is then written a
  // cache line or more at a time, and the rows of M21 read stay in the cache.
  double* wt = At(a, ld, 0, kb);
  for (int r0 = 0; r0 < rows; r0 += GatherRows) {
    const int rn = std::min(GatherRows, rows - r0);
    for (int q = 0; q < kb; ++q) {
      const double* src = At(a21, ld, r0, order[q]);
      double* dst = At(wt, ld, q, r0);
      for (int j = 0; j < rn; ++j)
        dst[j] = src[static_cast<std::ptrdiff_t>(j) * ld] * root[q];
    }
  }
  double* a22 = At(a, ld, kb, kb);
  // A22 += s W^T W for the positive (s = -1) and the negative (s = 1) pivots' rows of W^T, by tiles
  // of the lower triangle.
  const auto update = [&](int first, int count, double s) {
    if (count <= 0) return;
    const double* w0 = At(wt, ld, first, 0);
    ForEachLowerTile(rows, flops, [&](int i0, int iw, int j0, int jw) {
      if (i0 == j0)
        cblas_dsyrk(CblasRowMajor, CblasLower, CblasTrans, iw, count, s, w0 + i0, ld, 1.0,
                    At(a22, ld, i0, i0), ld);
      else
        cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, iw, jw, count, s, w0 + i0, ld, w0 + j0, ld, 1.0,
                    At(a22, ld, i0, j0), ld);
    });
  };
  update(0, positive, -1.0);
  update(positive, kb - positive, 1.0);
}

// Right-looking in block columns of OuterBlock; a diagonal block is factored by halves (its
// leading half, the update of the rest, then the rest), so that its work is done in BLAS calls.
bool Factor(double* a, int ld, int n) {
  while (n > LeafBlock) {
    const bool outer = n > OuterBlock;
    const int n1 = outer ? OuterBlock : (n / 2 + 7) / 8 * 8;
    if (!Factor(a, ld, n1)) return false;
    UpdateBelow(a, ld, n1, n - n1);
    a = At(a, ld, n1, n1);
    n -= n1;
    if (outer) ProcessMessages();
  }
  return LdltLeaf(a, ld, n);
}

} // namespace

void LdltFactorizeBlocked(int n, double* a, int ld, std::uint8_t& status) {
  status = 0;
  if (n <= 0) {
    status = 1;
    return;
  }
  if (!Factor(a, ld, n)) status = 2;
}

void LdltSolveRows(int n, const double* a, int ld, int rows, double* w) {
  if (n <= 0 || rows <= 0) return;
  // Each row is w B = c (B symmetric): w := c M^-T, then divided by D, then w := w M^-1.
  const double flops = 1.0 * rows * n * n;
  ForEachProductPanel(rows, flops, [&](int r0, int rn) {
    cblas_dtrsm(CblasRowMajor, CblasRight, CblasLower, CblasTrans, CblasUnit, rn, n, 1.0, a, ld,
                w + static_cast<std::ptrdiff_t>(r0) * n, n);
  });
  for (int r = 0; r < rows; ++r) {
    double* row = w + static_cast<std::ptrdiff_t>(r) * n;
    for (int j = 0; j < n; ++j)
      row[j] /= a[static_cast<std::ptrdiff_t>(j) * ld + j];
  }
  ProcessMessages();
  ForEachProductPanel(rows, flops, [&](int r0, int rn) {
    cblas_dtrsm(CblasRowMajor, CblasRight, CblasLower, CblasNoTrans, CblasUnit, rn, n, 1.0, a, ld,
                w + static_cast<std::ptrdiff_t>(r0) * n, n);
  });
  ProcessMessages();
}

} // namespace quelmar
