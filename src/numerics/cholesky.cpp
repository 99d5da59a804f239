#include "numerics/cholesky.h"

#include <vector>

#include "platform/events.h"

namespace quelmar {

// Column by column: L(i,i) = sqrt(A(i,i) - sum_k L(i,k)^2) and
// L(j,i) = (A(j,i) - sum_k L(j,k) L(i,k)) / L(i,i), sums over k < i in ascending order. The
// square is z*z, not |z|^2: the matrix is complex symmetric. The root is CSQRT's, so every
// diagonal of L has its phase in [-pi/4, 3pi/4).
void CholeskyFactorize(int n, PComplexMatrix A, std::uint8_t& status) {
  status = 0;
  if (n <= 0) {
    status = 1;
    return;
  }
  Complesso s;
  Complesso term;
  for (int i = 0; i < n; ++i) {
    s = ComplexZero;
    for (int k = 0; k < i; ++k) {
      CMULT(A[i][k], A[i][k], term);
      CSUM(s, term, s);
    }
    CSUB(A[i][i], s, term);
    CSQRT(term, A[i][i]);
    // Only an exact zero stops; a diagonal of 1e-300 passes and is divided by.
    if (A[i][i].Re == 0.0 && A[i][i].Im == 0.0) {
      status = 2;
      return;
    }
    for (int j = i + 1; j < n; ++j) {
      s = ComplexZero;
      for (int k = 0; k < i; ++k) {
        CMULT(A[j][k], A[i][k], term);
        CSUM(s, term, s);
      }
      CSUB(A[j][i], s, term);
      CDIV(term, A[i][i], A[j][i]);
      A[i][j] = A[j][i];
    }
    ProcessMessages(); // once per column
  }
}

void CholeskySolve(int n, PComplexMatrix L, PComplexArray b, PComplexArray x, std::uint8_t& status) {
  status = 0;
  ZeroComplexVector(x, n);
  if (n <= 0) {
    status = 1;
    return;
  }
  CholeskySubstitute(n, L, b, x);
}

void CholeskySubstitute(int n, PComplexMatrix L, PComplexArray b, PComplexArray x) {
  if (n <= 0) return; // nothing to solve; also keeps b(0) and L(0,0) from being read
  std::vector<Complesso> y(static_cast<std::size_t>(n));
  Complesso s;
  Complesso term;

  // Forward: L y = b, reading the lower triangle.
  CDIV(b[0], L[0][0], y[0]);
  for (int r = 1; r < n; ++r) {
    s = ComplexZero;
    for (int k = 0; k < r; ++k) {
      CMULT(L[r][k], y[k], term);
      CSUM(s, term, s);
    }
    CSUB(b[r], s, term);
    CDIV(term, L[r][r], y[r]);
    ProcessMessages();
  }

  // Back: L^T x = y, reading the mirrored upper triangle.
  CDIV(y[n - 1], L[n - 1][n - 1], x[n - 1]);
  for (int r = n - 2; r >= 0; --r) {
    s = ComplexZero;
    for (int k = r + 1; k < n; ++k) {
      CMULT(L[r][k], x[k], term);
      CSUM(s, term, s);
    }
    CSUB(y[r], s, term);
    CDIV(term, L[r][r], x[r]);
    ProcessMessages();
  }
}

} // namespace quelmar
