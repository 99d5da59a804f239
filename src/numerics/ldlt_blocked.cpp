#include "numerics/ldlt_blocked.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>

#include <cblas.h>

#include "numerics/blas_threads.h"
#include "platform/events.h"

namespace quelmar {

namespace {

// Width of a block column: the panel width of the trailing update and the span between message
// pumps. Measured with bench/cholesky_blocked_bench at N ~ 1100 and 2000: on one thread any width
// from 192 to 512 does as well; on eight, 256 and 320 beat 192 (larger updates) and 384 or more
// (the diagonal block, factored on one thread, grows).
constexpr int OuterBlock = 256;
// Diagonal blocks are halved down to leaves of at most this order (scalar loop).
constexpr int LeafBlock = 16;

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
// product on the diagonal tiles). U is kept in the block's upper triangle, which is scratch; w
// holds W (rows x kb).
void UpdateBelow(double* a, int ld, int kb, int rows, double* w) {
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
  TBlasCallThreads threads(1.0 * rows * kb * (kb + rows));
  cblas_dtrsm(CblasRowMajor, CblasRight, CblasUpper, CblasNoTrans, CblasNonUnit, rows, kb, 1.0, a, ld, a21,
              ld);
  for (int r = 0; r < rows; ++r) {
    const double* src = At(a21, ld, r, 0);
    // The panel is read across its rows, each in the order of the groups: fetch rows ahead, which
    // the hardware's stride detection does not.
    if (r + 4 < rows)
      for (int c = 0; c < kb; c += 8)
        __builtin_prefetch(src + 4 * static_cast<std::ptrdiff_t>(ld) + c);
    double* dst = w + static_cast<std::ptrdiff_t>(r) * kb;
    for (int q = 0; q < kb; ++q)
      dst[q] = src[order[q]] * root[q];
  }
  double* a22 = At(a, ld, kb, kb);
  if (positive > 0)
    cblas_dsyrk(CblasRowMajor, CblasLower, CblasNoTrans, rows, positive, -1.0, w, kb, 1.0, a22, ld);
  if (positive < kb)
    cblas_dsyrk(CblasRowMajor, CblasLower, CblasNoTrans, rows, kb - positive, 1.0, w + positive, kb, 1.0, a22,
                ld);
}

// Right-looking in block columns of OuterBlock; a diagonal block is factored by halves (its
// leading half, the update of the rest, then the rest), so that its work is done in BLAS calls.
bool Factor(double* a, int ld, int n, double* w) {
  while (n > LeafBlock) {
    const bool outer = n > OuterBlock;
    const int n1 = outer ? OuterBlock : (n / 2 + 7) / 8 * 8;
    if (!Factor(a, ld, n1, w)) return false;
    UpdateBelow(a, ld, n1, n - n1, w);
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
  // W of the largest update: the first block column's, or one inside a diagonal block.
  const std::size_t m = static_cast<std::size_t>(std::min(n, OuterBlock));
  const std::size_t size =
      std::max(n > OuterBlock ? static_cast<std::size_t>(n - OuterBlock) * OuterBlock : 0, m * m / 2);
  const std::unique_ptr<double[]> w(new double[size]);
  if (!Factor(a, ld, n, w.get())) status = 2;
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
