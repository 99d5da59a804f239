#include "numerics/real_eigen.h"

#include <cmath>

#include "numerics/real_basics.h"

namespace quelmar {

namespace {

constexpr double BalanceRadix = 2.0; // scale factors are powers of 2: balancing is exact
constexpr int QrIterationsPerRow = 30;

// Records position m's partner j and moves row and column j to position m.
void Exchange(TMatrix& A, int Lb, int Ub, int Lo, int Hi, TVector& Scale, int j, int m) {
  Scale[m] = j;
  if (j == m) return;
  for (int i = Lb; i <= Hi; ++i)
    FSwap(A[i][j], A[i][m]);
  for (int i = Lo; i <= Ub; ++i)
    FSwap(A[j][i], A[m][i]);
}

bool RowIsolated(const TMatrix& A, int j, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (i != j && A[j][i] != 0.0) return false;
  return true;
}

bool ColumnIsolated(const TMatrix& A, int j, int from, int to) {
  for (int i = from; i <= to; ++i)
    if (i != j && A[i][j] != 0.0) return false;
  return true;
}

} // namespace

void BalanceMatrix(TMatrix& A, int Lb, int Ub, int& Lo, int& Hi, TVector& Scale) {
  Lo = Lb;
  Hi = Ub;

  // Rows with zero off-diagonal elements isolate an eigenvalue: push them to the bottom.
  bool found = true;
  while (found && Hi >= Lb) {
    found = false;
    for (int j = Hi; j >= Lb; --j)
      if (RowIsolated(A, j, Lb, Hi)) {
        Exchange(A, Lb, Ub, Lo, Hi, Scale, j, Hi);
        --Hi;
        found = true;
        break;
      }
  }
  if (Hi < Lb) Hi = Lb;
  if (Hi == Lb) return;

  // Columns with zero off-diagonal elements isolate an eigenvalue: push them to the top.
  found = true;
  while (found) {
    found = false;
    for (int j = Lo; j <= Hi; ++j)
      if (ColumnIsolated(A, j, Lo, Hi)) {
        Exchange(A, Lb, Ub, Lo, Hi, Scale, j, Lo);
        ++Lo;
        found = true;
        break;
      }
  }

  for (int i = Lo; i <= Hi; ++i)
    Scale[i] = 1.0;

  // Scale row i and column i by a power of the radix until their norms are comparable.
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = Lo; i <= Hi; ++i) {
      double c = 0.0, r = 0.0;
      for (int j = Lo; j <= Hi; ++j) {
        if (j == i) continue;
        c = c + std::fabs(A[j][i]);
        r = r + std::fabs(A[i][j]);
      }
      if (c == 0.0 || r == 0.0) continue;
      double g = r / BalanceRadix;
      double f = 1.0;
      const double s = c + r;
      while (c < g) {
        f = f * BalanceRadix;
        c = c * BalanceRadix * BalanceRadix;
      }
      g = r * BalanceRadix;
      while (c >= g) {
        f = f / BalanceRadix;
        c = c / (BalanceRadix * BalanceRadix);
      }
      if ((c + r) / f < 0.95 * s) {
        g = 1.0 / f;
        Scale[i] = Scale[i] * f;
        changed = true;
        for (int j = Lo; j <= Ub; ++j)
          A[i][j] = A[i][j] * g;
        for (int j = Lb; j <= Hi; ++j)
          A[j][i] = A[j][i] * f;
      }
    }
  }
}

void HessenbergReduce(TMatrix& A, int Lb, int Ub, int Lo, int Hi, TIntVector& Perm) {
  for (int m = Lo + 1; m <= Hi - 1; ++m) {
    // Largest element of column m-1 on or below the subdiagonal as pivot.
    double x = 0.0;
    int i = m;
    for (int j = m; j <= Hi; ++j)
      if (std::fabs(A[j][m - 1]) > std::fabs(x)) {
        x = A[j][m - 1];
        i = j;
      }
    Perm[m] = i;
    if (i != m) {
      for (int j = m - 1; j <= Ub; ++j)
        FSwap(A[i][j], A[m][j]);
      for (int j = Lb; j <= Hi; ++j)
        FSwap(A[j][i], A[j][m]);
    }
    if (x == 0.0) continue;
    for (i = m + 1; i <= Hi; ++i) {
      double y = A[i][m - 1];
      if (y == 0.0) continue;
      y = y / x;
      A[i][m - 1] = y;
      for (int j = m; j <= Ub; ++j)
        A[i][j] = A[i][j] - y * A[m][j];
      for (int j = Lb; j <= Hi; ++j)
        A[j][m] = A[j][m] + y * A[j][i];
    }
  }
}

namespace {

// One double-shift QR step on rows l..en and columns m..en of the Hessenberg matrix, started from
// the first column (p, q, r) of the shifted product the search for two small subdiagonal
// elements left.
void DoubleQrStep(TMatrix& A, int l, int m, int na, int en, double p, double q, double r) {
  double s = 0.0, x = 0.0, y = 0.0, zz = 0.0;
  for (int k = m; k <= na; ++k) {
    const bool notlast = k != na;
    if (k != m) {
      p = A[k][k - 1];
      q = A[k + 1][k - 1];
      r = notlast ? A[k + 2][k - 1] : 0.0;
      x = std::fabs(p) + std::fabs(q) + std::fabs(r);
      if (x == 0.0) continue;
      p = p / x;
      q = q / x;
      r = r / x;
    }
    s = CopySign(std::sqrt(p * p + q * q + r * r), p);
    if (k != m)
      A[k][k - 1] = -s * x;
    else if (l != m)
      A[k][k - 1] = -A[k][k - 1];
    p = p + s;
    x = p / s;
    y = q / s;
    zz = r / s;
    q = q / p;
    r = r / p;
    const int last = IMin(en, k + 3);
    if (notlast) {
      for (int j = k; j <= en; ++j) {
        p = A[k][j] + q * A[k + 1][j] + r * A[k + 2][j];
        A[k][j] = A[k][j] - p * x;
        A[k + 1][j] = A[k + 1][j] - p * y;
        A[k + 2][j] = A[k + 2][j] - p * zz;
      }
      for (int i = l; i <= last; ++i) {
        p = x * A[i][k] + y * A[i][k + 1] + zz * A[i][k + 2];
        A[i][k] = A[i][k] - p;
        A[i][k + 1] = A[i][k + 1] - p * q;
        A[i][k + 2] = A[i][k + 2] - p * r;
      }
    } else {
      for (int j = k; j <= en; ++j) {
        p = A[k][j] + q * A[k + 1][j];
        A[k][j] = A[k][j] - p * x;
        A[k + 1][j] = A[k + 1][j] - p * y;
      }
      for (int i = l; i <= last; ++i) {
        p = x * A[i][k] + y * A[i][k + 1];
        A[i][k] = A[i][k] - p;
        A[i][k + 1] = A[i][k + 1] - p * q;
      }
    }
  }
}

} // namespace

int HessenbergQrEigen(TMatrix& A, int Lb, int Ub, int Lo, int Hi, TVector& Wr, TVector& Wi) {
  // Norm of the Hessenberg part, the fallback scale of the deflation test; rows isolated by
  // the balancing carry their eigenvalue on the diagonal.
  double norm = 0.0;
  for (int j = Lb; j <= Ub; ++j) {
    for (int k = (j - 1 > Lb ? j - 1 : Lb); k <= Ub; ++k)
      norm = norm + std::fabs(A[j][k]);
    if (j < Lo || j > Hi) {
      Wr[j] = A[j][j];
      Wi[j] = 0.0;
    }
  }

  int en = Hi;
  double t = 0.0; // accumulated exceptional shift
  int itn = QrIterationsPerRow * (Ub - Lb + 1);
  double p = 0.0, q = 0.0, r = 0.0, s = 0.0, w = 0.0, x = 0.0, y = 0.0, zz = 0.0;

  while (en >= Lo) {
    int its = 0;
    const int na = en - 1;
    const int enm2 = na - 1;
    for (;;) {
      // Look for a single small subdiagonal element; the test is exact in doubles.
      int l = en;
      for (; l >= Lo + 1; --l) {
        s = std::fabs(A[l - 1][l - 1]) + std::fabs(A[l][l]);
        if (s == 0.0) s = norm;
        if (s + std::fabs(A[l][l - 1]) == s) break;
      }

      x = A[en][en];
      if (l == en) { // one root found
        Wr[en] = x + t;
        Wi[en] = 0.0;
        en = na;
        break;
      }
      y = A[na][na];
      w = A[en][na] * A[na][en];
      if (l == na) { // two roots found from the trailing 2 x 2 block
        p = (y - x) / 2.0;
        q = p * p + w;
        zz = std::sqrt(std::fabs(q));
        x = x + t;
        if (q >= 0.0) {
          zz = p + CopySign(zz, p);
          Wr[na] = x + zz;
          Wr[en] = zz != 0.0 ? x - w / zz : x + zz;
          Wi[na] = 0.0;
          Wi[en] = 0.0;
        } else {
          Wr[na] = x + p;
          Wr[en] = x + p;
          Wi[na] = zz;
          Wi[en] = -zz;
        }
        en = enm2;
        break;
      }
      if (itn == 0) return -en;

      if (its == 10 || its == 20) { // exceptional shift against cycling
        t = t + x;
        for (int i = Lo; i <= en; ++i)
          A[i][i] = A[i][i] - x;
        s = std::fabs(A[en][na]) + std::fabs(A[na][enm2]);
        x = 0.75 * s;
        y = x;
        w = -0.4375 * s * s;
      }
      ++its;
      --itn;

      // Look for two consecutive small subdiagonal elements.
      int m = enm2;
      for (; m >= l; --m) {
        zz = A[m][m];
        r = x - zz;
        s = y - zz;
        p = (r * s - w) / A[m + 1][m] + A[m][m + 1];
        q = A[m + 1][m + 1] - zz - r - s;
        r = A[m + 2][m + 1];
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p = p / s;
        q = q / s;
        r = r / s;
        if (m == l) break;
        const double tst1 =
            std::fabs(p) * (std::fabs(A[m - 1][m - 1]) + std::fabs(zz) + std::fabs(A[m + 1][m + 1]));
        const double tst2 = tst1 + std::fabs(A[m][m - 1]) * (std::fabs(q) + std::fabs(r));
        if (tst2 == tst1) break;
      }

      for (int i = m + 2; i <= en; ++i) {
        A[i][i - 2] = 0.0;
        if (i != m + 2) A[i][i - 3] = 0.0;
      }

      DoubleQrStep(A, l, m, na, en, p, q, r);
    }
  }
  return 0;
}

int GeneralEigenvalues(TMatrix& A, int Lb, int Ub, TVector& Wr, TVector& Wi) {
  TVector scale;
  TIntVector perm;
  AllocVector(scale, Ub);
  AllocIntVector(perm, Ub);
  int lo = 0, hi = 0;
  BalanceMatrix(A, Lb, Ub, lo, hi, scale);
  HessenbergReduce(A, Lb, Ub, lo, hi, perm);
  return HessenbergQrEigen(A, Lb, Ub, lo, hi, Wr, Wi);
}

int PolynomialRoots(const TVector& Coef, int Deg, TVector& Xr, TVector& Xi) {
  // Companion matrix: first row -Coef[Deg-1..0] / Coef[Deg], ones on the subdiagonal.
  const int N = Deg - 1;
  TMatrix A;
  TVector scale;
  TIntVector perm;
  AllocMatrix(A, N, N);
  AllocVector(scale, N);
  AllocIntVector(perm, N);
  for (int j = 0; j <= N; ++j)
    A[0][j] = -Coef[Deg - j - 1] / Coef[Deg];
  for (int j = 0; j <= N - 1; ++j)
    A[j + 1][j] = 1.0;

  int lo = 0, hi = 0;
  BalanceMatrix(A, 0, N, lo, hi, scale);
  // The companion matrix is Hessenberg, but the interchanges that isolate a root (a zero
  // constant term isolates the last column) can leave the remaining block outside Hessenberg
  // form; the QR step would then work on a different matrix. On a block that is still
  // Hessenberg the reduction changes nothing.
  HessenbergReduce(A, 0, N, lo, hi, perm);
  const int code = HessenbergQrEigen(A, 0, N, lo, hi, Xr, Xi);
  if (code != 0) return code;

  int realCount = 0;
  for (int j = 0; j <= N; ++j)
    if (Xi[j] == 0.0) ++realCount;
  for (int j = N; j >= 0; --j) { // roots to positions 1..Deg; element 0 keeps the first root
    Xr[j + 1] = Xr[j];
    Xi[j + 1] = Xi[j];
  }
  return realCount;
}

} // namespace quelmar
