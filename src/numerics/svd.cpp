#include "numerics/svd.h"

#include <cmath>
#include <limits>

#include "numerics/real_basics.h"

namespace quelmar {

namespace {

constexpr int MaxSvdIterations = 30;

// Householder reduction to upper bidiagonal form: S receives the diagonal, e the superdiagonal
// (e[Lb] = 0); the reflectors stay in A. Returns the norm estimate used by the split tests.
double Bidiagonalize(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TVector& e) {
  double g = 0.0, scale = 0.0, anorm = 0.0;
  for (int i = Lb; i <= Ub2; ++i) {
    const int l = i + 1;
    e[i] = scale * g;
    g = 0.0;
    scale = 0.0;
    double s = 0.0;
    if (i <= Ub1) {
      // Column reflector; the column is scaled first so the sum of squares cannot overflow.
      for (int k = i; k <= Ub1; ++k)
        scale = scale + std::fabs(A[k][i]);
      if (scale != 0.0) {
        for (int k = i; k <= Ub1; ++k) {
          A[k][i] = A[k][i] / scale;
          s = s + A[k][i] * A[k][i];
        }
        const double f = A[i][i];
        g = -CopySign(std::sqrt(s), f);
        const double h = f * g - s;
        A[i][i] = f - g;
        for (int j = l; j <= Ub2; ++j) {
          double sum = 0.0;
          for (int k = i; k <= Ub1; ++k)
            sum = sum + A[k][i] * A[k][j];
          const double fj = sum / h;
          for (int k = i; k <= Ub1; ++k)
            A[k][j] = A[k][j] + fj * A[k][i];
        }
        for (int k = i; k <= Ub1; ++k)
          A[k][i] = scale * A[k][i];
      }
    }
    S[i] = scale * g;
    g = 0.0;
    scale = 0.0;
    s = 0.0;
    if (i <= Ub1 && i != Ub2) {
      // Row reflector on the part right of the diagonal.
      for (int k = l; k <= Ub2; ++k)
        scale = scale + std::fabs(A[i][k]);
      if (scale != 0.0) {
        for (int k = l; k <= Ub2; ++k) {
          A[i][k] = A[i][k] / scale;
          s = s + A[i][k] * A[i][k];
        }
        const double f = A[i][l];
        g = -CopySign(std::sqrt(s), f);
        const double h = f * g - s;
        A[i][l] = f - g;
        for (int k = l; k <= Ub2; ++k)
          e[k] = A[i][k] / h;
        for (int j = l; j <= Ub1; ++j) {
          double sum = 0.0;
          for (int k = l; k <= Ub2; ++k)
            sum = sum + A[j][k] * A[i][k];
          for (int k = l; k <= Ub2; ++k)
            A[j][k] = A[j][k] + sum * e[k];
        }
        for (int k = l; k <= Ub2; ++k)
          A[i][k] = scale * A[i][k];
      }
    }
    anorm = FMax(anorm, std::fabs(S[i]) + std::fabs(e[i]));
  }
  return anorm;
}

void AccumulateRight(const TMatrix& A, int Lb, int Ub2, const TVector& e, TMatrix& V) {
  double g = 0.0;
  int l = Ub2 + 1;
  for (int i = Ub2; i >= Lb; --i) {
    if (i < Ub2) {
      if (g != 0.0) {
        // Two divisions rather than one by the product, against underflow.
        for (int j = l; j <= Ub2; ++j)
          V[j][i] = (A[i][j] / A[i][l]) / g;
        for (int j = l; j <= Ub2; ++j) {
          double s = 0.0;
          for (int k = l; k <= Ub2; ++k)
            s = s + A[i][k] * V[k][j];
          for (int k = l; k <= Ub2; ++k)
            V[k][j] = V[k][j] + s * V[k][i];
        }
      }
      for (int j = l; j <= Ub2; ++j) {
        V[i][j] = 0.0;
        V[j][i] = 0.0;
      }
    }
    V[i][i] = 1.0;
    g = e[i];
    l = i;
  }
}

void AccumulateLeft(TMatrix& A, int Lb, int Ub1, int Ub2, const TVector& S) {
  for (int i = IMin(Ub1, Ub2); i >= Lb; --i) {
    const int l = i + 1;
    const double g = S[i];
    for (int j = l; j <= Ub2; ++j)
      A[i][j] = 0.0;
    if (g != 0.0) {
      for (int j = l; j <= Ub2; ++j) {
        double s = 0.0;
        for (int k = l; k <= Ub1; ++k)
          s = s + A[k][i] * A[k][j];
        const double f = s / A[i][i] / g;
        for (int k = i; k <= Ub1; ++k)
          A[k][j] = A[k][j] + f * A[k][i];
      }
      for (int j = i; j <= Ub1; ++j)
        A[j][i] = A[j][i] / g;
    } else {
      for (int j = i; j <= Ub1; ++j)
        A[j][i] = 0.0;
    }
    A[i][i] = A[i][i] + 1.0;
  }
}

// Plane rotation of columns p and q over rows lo..hi: (y, z) -> (y c + z s, z c - y s).
void RotateColumns(TMatrix& M, int p, int q, int lo, int hi, double c, double s) {
  for (int j = lo; j <= hi; ++j) {
    const double y = M[j][p];
    const double z = M[j][q];
    M[j][p] = y * c + z * s;
    M[j][q] = z * c - y * s;
  }
}

} // namespace

int SingularValueDecompose(TMatrix& A, int Lb, int Ub1, int Ub2, TVector& S, TMatrix& V) {
  TVector e;
  AllocVector(e, Ub2);
  const double anorm = Bidiagonalize(A, Lb, Ub1, Ub2, S, e);
  AccumulateRight(A, Lb, Ub2, e, V);
  AccumulateLeft(A, Lb, Ub1, Ub2, S);

  // Diagonalisation of the bidiagonal form. The split tests compare against anorm in exactly
  // the form |x| + anorm = anorm: they rely on strict double rounding to decide negligibility.
  for (int k = Ub2; k >= Lb; --k) {
    int its = 0;
    for (;;) {
      bool cancel = true;
      int l = k;
      for (; l >= Lb; --l) {
        // e[Lb] is always 0, so the search ends at Lb at the latest (tested by index too, so
        // a NaN norm cannot walk below Lb).
        if (l == Lb || std::fabs(e[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (std::fabs(S[l - 1]) + anorm == anorm) break;
      }
      if (cancel) {
        // S[l-1] is negligible: chase e[l] out with rotations from the left.
        const int nm = l - 1;
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          const double f = s * e[i];
          e[i] = c * e[i];
          if (std::fabs(f) + anorm == anorm) break;
          const double g = S[i];
          const double h = Pythag(f, g);
          S[i] = h;
          c = g / h;
          s = -f / h;
          RotateColumns(A, nm, i, Lb, Ub1, c, s);
        }
      }
      double z = S[k];
      if (l == k) {
        if (z < 0.0) { // make the singular value non-negative
          S[k] = -z;
          for (int j = Lb; j <= Ub2; ++j)
            V[j][k] = -V[j][k];
        }
        break;
      }
      if (its == MaxSvdIterations) {
        // The exact split test can miss an e[k] of half a unit in the last place of anorm for
        // good: a 2 x 2 block of equal values of opposite sign, which the shift cannot split
        // (the real form of a complex matrix has one). Such an e[k] is negligible by any
        // measure; anything larger is a true failure.
        if (!(std::fabs(e[k]) <= 4 * std::numeric_limits<double>::epsilon() * anorm)) return -k;
        e[k] = 0.0;
        continue;
      }
      ++its;

      // Shift from the bottom 2 x 2 minor, in a form that avoids overflow of the squares.
      double x = S[l];
      double y = S[k - 1];
      double g = e[k - 1];
      double h = e[k];
      double f = ((g + z) / h * (g - z) / y + y / h - h / y) * 0.5;
      g = Pythag(f, 1.0);
      f = x - (z / x) * z + (h / x) * (y / (f + CopySign(g, f)) - h);

      // QR sweep.
      double c = 1.0, s = 1.0;
      for (int j = l; j <= k - 1; ++j) {
        const int i = j + 1;
        g = e[i];
        y = S[i];
        h = s * g;
        g = c * g;
        z = Pythag(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y = y * c;
        RotateColumns(V, j, i, Lb, Ub2, c, s);
        z = Pythag(f, h);
        S[j] = z;
        if (z != 0.0) { // a zero radius keeps the previous rotation
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        RotateColumns(A, j, i, Lb, Ub1, c, s);
      }
      e[l] = 0.0;
      e[k] = f;
      S[k] = x;
    }
  }
  return 0;
}

void SvdZero(TVector& S, int Lb, int Ub, double Tol) {
  const double limit = Tol * MaxOfVector(S, Lb, Ub);
  for (int i = Lb; i <= Ub; ++i)
    if (S[i] < limit) S[i] = 0.0;
}

void SvdSolve(const TMatrix& U, const TVector& S, const TMatrix& V, const TVector& B, int Lb, int Ub1,
              int Ub2, TVector& X) {
  TVector t;
  AllocVector(t, Ub2);
  for (int j = Lb; j <= Ub2; ++j) {
    double sum = 0.0;
    if (S[j] > 0.0) {
      for (int i = Lb; i <= Ub1; ++i)
        sum = sum + U[i][j] * B[i];
      sum = sum / S[j];
    }
    t[j] = sum;
  }
  for (int j = Lb; j <= Ub2; ++j) {
    double sum = 0.0;
    for (int jj = Lb; jj <= Ub2; ++jj)
      sum = sum + V[j][jj] * t[jj];
    X[j] = sum;
  }
}

} // namespace quelmar
