// Gaussian elimination and Gauss-Jordan inversion with the program's own pivot rule: the
// diagonal element is the pivot unless its modulus is below PivotFloor, and then the FIRST
// later row above the floor is exchanged in (by row pointer). There is deliberately no search
// for the largest pivot: a small but usable diagonal is kept even against large elements
// below it, and the solver's results are those of exactly this elimination order.
#include <utility>

#include "numerics/complex_matrix.h"
#include "platform/events.h"

namespace quelmar {

namespace {

// Moduli below this count as zero (an absolute value, not scaled to the matrix).
constexpr double PivotFloor = 1e-150;

// row(dst) := row(dst) + m * row(src) over columns 0..n-1.
void AddScaledRow(PComplexArray dst, PComplexArray src, Complesso m, int n) {
  Complesso term;
  for (int c = 0; c < n; ++c) {
    CMULT(m, src[c], term);
    CSUM(dst[c], term, dst[c]);
  }
}

// First row k in (i, n) whose element in column i is above the floor; -1 if none.
int FirstUsableRow(PComplexMatrix M, int i, int n) {
  for (int k = i + 1; k < n; ++k)
    if (MODULO(M[k][i]) > PivotFloor) return k;
  return -1;
}

} // namespace

void ComplexLinearSolve(int n, PComplexMatrix A, PComplexArray b, PComplexArray x, std::uint8_t& err) {
  err = 0;
  if (n <= 0) {
    err = 1;
    return;
  }
  if (n == 1) {
    if (MODULO(A[0][0]) < PivotFloor)
      err = 2;
    else
      CDIV(b[0], A[0][0], x[0]);
    return;
  }

  for (int i = 0; i < n - 1; ++i) {
    if (MODULO(A[i][i]) < PivotFloor) {
      const int k = FirstUsableRow(A, i, n);
      if (k < 0) {
        err = 2;
      } else {
        std::swap(A[k], A[i]);
        std::swap(b[k], b[i]);
      }
    }
    if (err == 0) {
      for (int j = i + 1; j < n; ++j) {
        if (!(MODULO(A[j][i]) > PivotFloor)) continue;
        Complesso q;
        CDIV(A[j][i], A[i][i], q);
        const Complesso m{-q.Re, -q.Im};
        AddScaledRow(A[j], A[i], m, n);
        Complesso term;
        CMULT(m, b[i], term);
        CSUM(b[j], term, b[j]);
      }
    }
    ProcessMessages(); // once per pivot column, the failing one included
    if (err != 0) break;
  }
  if (MODULO(A[n - 1][n - 1]) < PivotFloor) err = 2;
  if (err != 0) return; // x stays as the caller left it

  for (int r = n - 1; r >= 0; --r) {
    Complesso s = ComplexZero;
    Complesso term;
    for (int c = r + 1; c < n; ++c) {
      CMULT(A[r][c], x[c], term);
      CSUM(s, term, s);
    }
    CSUB(b[r], s, term);
    CDIV(term, A[r][r], x[r]);
  }
}

void ComplexMatrixInverse(int n, PComplexMatrix A, PComplexMatrix Inv, std::uint8_t& err) {
  // The inverse's work copy, released on every way out, pumps included.
  OwnedComplexMatrix work(n, n);
  PComplexMatrix W = work.Get();
  CopyComplexMatrix(A, W, n);

  err = 0;
  if (n <= 0) {
    err = 1; // Inv is left untouched
    return;
  }
  ZeroComplexMatrix(Inv, n, n);
  for (int i = 0; i < n; ++i)
    Inv[i][i] = ComplexOne;
  if (n == 1) {
    if (MODULO(W[0][0]) < PivotFloor)
      err = 2;
    else
      CDIV(ComplexOne, W[0][0], Inv[0][0]);
    return;
  }

  for (int i = 0; i < n && err == 0; ++i) {
    if (MODULO(W[i][i]) < PivotFloor) {
      const int k = FirstUsableRow(W, i, n);
      if (k < 0) {
        err = 2;
      } else {
        std::swap(W[k], W[i]);
        std::swap(Inv[k], Inv[i]);
      }
    }
    // A singular column stops here: eliminating with a pivot below the floor would only
    // divide by (nearly) zero and raise floating-point faults for a result already refused.
    if (err == 0) {
      const Complesso p = W[i][i];
      for (int c = 0; c < n; ++c) {
        CDIV(W[i][c], p, W[i][c]);
        CDIV(Inv[i][c], p, Inv[i][c]);
      }
      for (int j = 0; j < n; ++j) {
        if (j == i || !(MODULO(W[j][i]) > PivotFloor)) continue;
        Complesso m;
        CDIV(W[j][i], W[i][i], m);
        CMULT(m, ComplexMinusOne, m);
        AddScaledRow(W[j], W[i], m, n);
        AddScaledRow(Inv[j], Inv[i], m, n);
      }
    }
    ProcessMessages(); // once per pivot column
  }
}

} // namespace quelmar
