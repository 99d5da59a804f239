#include "numerics/cholesky_blocked.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include <cblas.h>

#include "numerics/blas_threads.h"
#include "numerics/cholesky.h"
#include "numerics/matrix_layout.h"
#include "numerics/panel_products.h"
#include "platform/events.h"

namespace quelmar {

namespace {

// Width of a block column: the BLAS panel width and the span between message pumps.
constexpr int OuterBlock = 192;
// Diagonal blocks are split again; leaves of this order run the scalar column loop, so the
// diagonal of L is CSQRT's root (phase in [-pi/4, 3pi/4)) exactly as on the reference path.
constexpr int LeafBlock = 32;

// Complex scalars for CBLAS, interleaved (re, im).
constexpr double One[2] = {1.0, 0.0};
constexpr double MinusOne[2] = {-1.0, 0.0};

// The column loop of CholeskyFactorize on the n x n block at a (row stride ld), lower triangle
// only, with the same complex routines. False on an exactly zero diagonal.
bool FactorLeaf(Complesso* a, int ld, int n) {
  Complesso s;
  Complesso term;
  for (int i = 0; i < n; ++i) {
    Complesso* ri = a + static_cast<std::ptrdiff_t>(i) * ld;
    s = ComplexZero;
    for (int k = 0; k < i; ++k) {
      CMULT(ri[k], ri[k], term); // the square, not |z|^2: A is complex symmetric
      CSUM(s, term, s);
    }
    CSUB(ri[i], s, term);
    CSQRT(term, ri[i]);
    if (ri[i].Re == 0.0 && ri[i].Im == 0.0) return false; // only an exact zero stops
    for (int j = i + 1; j < n; ++j) {
      Complesso* rj = a + static_cast<std::ptrdiff_t>(j) * ld;
      s = ComplexZero;
      for (int k = 0; k < i; ++k) {
        CMULT(rj[k], ri[k], term);
        CSUM(s, term, s);
      }
      CSUB(rj[i], s, term);
      CDIV(term, ri[i], rj[i]);
    }
  }
  return true;
}

Complesso* At(Complesso* a, int ld, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(i) * ld + j;
}

// Once the diagonal block at (k, k) of order kb holds L11, the rows below it become
//   A21 := A21 L11^-T      (ztrsm with plain transpose: L^T, never the conjugate)
//   A22 := A22 - A21 A21^T (zsyrk, the complex symmetric rank-kb update, lower triangle)
void UpdateBelow(Complesso* a, int ld, int k, int kb, int rows) {
  if (rows <= 0) return;
  Complesso* a21 = At(a, ld, k + kb, k);
  // Complex flops: 4 rows kb^2 for the triangular solve, 4 rows^2 kb for the rank update.
  const double flops = 4.0 * rows * kb * (kb + rows);
  ForEachProductPanel(rows, flops, [&](int i0, int rn) {
    cblas_ztrsm(CblasRowMajor, CblasRight, CblasLower, CblasTrans, CblasNonUnit, rn, kb, One, At(a, ld, k, k),
                ld, a21 + static_cast<std::ptrdiff_t>(i0) * ld, ld);
  });
  // By tiles of the lower triangle.
  Complesso* a22 = At(a, ld, k + kb, k + kb);
  ForEachLowerTile(rows, flops, [&](int i0, int iw, int j0, int jw) {
    const Complesso* ai = a21 + static_cast<std::ptrdiff_t>(i0) * ld;
    if (i0 == j0)
      cblas_zsyrk(CblasRowMajor, CblasLower, CblasNoTrans, iw, kb, MinusOne, ai, ld, One, At(a22, ld, i0, i0),
                  ld);
    else
      cblas_zgemm(CblasRowMajor, CblasNoTrans, CblasTrans, iw, jw, kb, MinusOne, ai, ld,
                  a21 + static_cast<std::ptrdiff_t>(j0) * ld, ld, One, At(a22, ld, i0, j0), ld);
  });
}

bool FactorDiagonalBlock(Complesso* a, int ld, int n) {
  for (int k = 0; k < n; k += LeafBlock) {
    const int kb = std::min(LeafBlock, n - k);
    if (!FactorLeaf(At(a, ld, k, k), ld, kb)) return false;
    UpdateBelow(a, ld, k, kb, n - k - kb);
  }
  return true;
}

// Copies the finished columns [k, k + kb) of L into the upper triangle, a tile of rows at a
// time so that the strided column reads stay in cache.
void MirrorBlockColumn(Complesso* a, int ld, int n, int k, int kb) {
  constexpr int Tile = 32;
  for (int jt = k; jt < n; jt += Tile) {
    const int jEnd = std::min(jt + Tile, n);
    for (int i = k; i < k + kb; ++i)
      for (int j = std::max(jt, i + 1); j < jEnd; ++j)
        *At(a, ld, i, j) = *At(a, ld, j, i);
  }
}

// Right-looking block columns; returns the status.
std::uint8_t FactorStrided(Complesso* a, int ld, int n) {
  for (int k = 0; k < n; k += OuterBlock) {
    const int kb = std::min(OuterBlock, n - k);
    if (!FactorDiagonalBlock(At(a, ld, k, k), ld, kb)) return 2;
    UpdateBelow(a, ld, k, kb, n - k - kb);
    MirrorBlockColumn(a, ld, n, k, kb);
    ProcessMessages();
  }
  return 0;
}

} // namespace

void CholeskyFactorizeBlocked(int n, PComplexMatrix A, std::uint8_t& status) {
  status = 0;
  if (n <= 0) {
    status = 1;
    return;
  }
  StridedBlock block;
  if (FindStridedBlock(A, n, n, block)) {
    status = FactorStrided(block.base, block.ld, n);
    return;
  }
  // Rows out of memory order: work on a packed copy (n^2 more memory, two O(n^2) copies).
  std::vector<Complesso> packed;
  try {
    packed.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    CholeskyFactorize(n, A, status);
    return;
  }
  for (int i = 0; i < n; ++i)
    std::copy(A[i], A[i] + i + 1, At(packed.data(), n, i, 0));
  status = FactorStrided(packed.data(), n, n);
  for (int i = 0; i < n; ++i)
    std::copy(At(packed.data(), n, i, 0), At(packed.data(), n, i, n), A[i]);
}

void CholeskySolveMany(int n, PComplexMatrix L, int nrhs, PComplexMatrix B, PComplexMatrix X,
                       std::uint8_t& status) {
  status = 0;
  if (n <= 0) {
    status = 1;
    return;
  }
  if (nrhs <= 0) return;
  StridedBlock l;
  if (!FindStridedBlock(L, n, n, l)) {
    // Factor rows out of memory order: one reference substitution per right-hand side.
    std::vector<Complesso> x(static_cast<std::size_t>(n));
    for (int r = 0; r < nrhs; ++r) {
      CholeskySubstitute(n, L, B[r], x.data());
      std::copy(x.begin(), x.end(), X[r]);
    }
    return;
  }
  // The right-hand sides as the rows of W (nrhs x n): L L^T x = b for every row is
  // W L L^T = B, so W := W L^-T (forward pass), then W := W L^-1 (back pass).
  std::vector<Complesso> w(static_cast<std::size_t>(nrhs) * static_cast<std::size_t>(n));
  for (int r = 0; r < nrhs; ++r)
    std::copy(B[r], B[r] + n, At(w.data(), n, r, 0));
  const double flops = 4.0 * nrhs * n * n; // each of the two triangular solves
  ForEachProductPanel(nrhs, flops, [&](int r0, int rn) {
    cblas_ztrsm(CblasRowMajor, CblasRight, CblasLower, CblasTrans, CblasNonUnit, rn, n, One, l.base, l.ld,
                At(w.data(), n, r0, 0), n);
  });
  ProcessMessages();
  ForEachProductPanel(nrhs, flops, [&](int r0, int rn) {
    cblas_ztrsm(CblasRowMajor, CblasRight, CblasLower, CblasNoTrans, CblasNonUnit, rn, n, One, l.base, l.ld,
                At(w.data(), n, r0, 0), n);
  });
  ProcessMessages();
  for (int r = 0; r < nrhs; ++r)
    std::copy(At(w.data(), n, r, 0), At(w.data(), n, r, n), X[r]);
}

} // namespace quelmar
