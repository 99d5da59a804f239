#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/complex_eigen.h"

namespace quelmar {
namespace {

using Cx = std::complex<double>;

// A square complex matrix from AllocComplexMatrix, released at scope end.
struct Mat {
  PComplexMatrix M = nullptr;
  int n;
  explicit Mat(int order, std::vector<Cx> rowMajor = {}) : n(order) {
    AllocComplexMatrix(M, n, n);
    ZeroComplexMatrix(M, n, n);
    for (std::size_t k = 0; k < rowMajor.size(); ++k)
      M[k / n][k % n] = {rowMajor[k].real(), rowMajor[k].imag()};
  }
  ~Mat() { FreeComplexMatrix(M, n, n); }
  Cx operator()(int i, int j) const { return {M[i][j].Re, M[i][j].Im}; }
};

struct Vec {
  PComplexArray V = nullptr;
  int n;
  explicit Vec(int order) : n(order) { AllocComplexVector(V, n); }
  ~Vec() { FreeComplexVector(V, n); }
  Cx operator[](int i) const { return {V[i].Re, V[i].Im}; }
};

// A fixed, well-conditioned non-Hermitian 4 x 4 test matrix.
std::vector<Cx> General4() {
  return {{1.0, 0.5},  {-0.3, 0.2}, {0.7, -1.1}, {0.25, 0.0}, {0.4, -0.6}, {2.0, 0.1},
          {-0.5, 0.3}, {0.9, 0.9},  {-1.2, 0.0}, {0.3, 0.45}, {-0.8, 1.5}, {0.6, -0.2},
          {0.05, 0.7}, {1.1, -0.4}, {0.2, 0.3},  {1.7, -0.9}};
}

TEST(ComplexEigenvalues, DiagonalGivesItsEntriesAndUnitVectors) {
  Mat m(2, {4, 0, 0, 9}), v(2);
  Vec lambda(2);
  std::string msg = "stale";
  ComplexEigenvalues(m.M, v.M, lambda.V, 2, msg);
  EXPECT_EQ(msg, "");
  EXPECT_EQ(lambda[0], Cx(4, 0));
  EXPECT_EQ(lambda[1], Cx(9, 0));
  EXPECT_EQ(v(0, 0), Cx(1, 0));
  EXPECT_EQ(v(1, 0), Cx(0, 0));
  EXPECT_EQ(v(1, 1), Cx(1, 0));
}

TEST(ComplexEigenvalues, EigenpairsSatisfyAvEqualsLambdaV) {
  const int n = 4;
  Mat m(n, General4()), v(n);
  Vec lambda(n);
  std::string msg;
  ComplexEigenvalues(m.M, v.M, lambda.V, n, msg);
  ASSERT_EQ(msg, "");
  Cx trace = 0, sum = 0;
  for (int l = 0; l < n; ++l) {
    trace += m(l, l);
    sum += lambda[l];
    double norm = 0;
    for (int j = 0; j < n; ++j)
      norm += std::norm(v(j, l));
    EXPECT_GT(norm, 0.5); // a genuine vector, not zero
    for (int j = 0; j < n; ++j) {
      Cx av = 0;
      for (int k = 0; k < n; ++k)
        av += m(j, k) * v(k, l);
      EXPECT_NEAR(std::abs(av - lambda[l] * v(j, l)), 0.0, 1e-13);
    }
  }
  EXPECT_NEAR(std::abs(sum - trace), 0.0, 1e-13);
}

TEST(ComplexMatrixSqrt, SquaresBack) {
  const int n = 4;
  Mat m(n, General4()), r(n);
  std::string msg = "stale";
  ComplexMatrixSqrt(m.M, r.M, n, msg);
  ASSERT_EQ(msg, "");
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      Cx s = 0;
      for (int k = 0; k < n; ++k)
        s += r(i, k) * r(k, j);
      EXPECT_NEAR(std::abs(s - m(i, j)), 0.0, 1e-12);
    }
}

TEST(ComplexMatrixSqrt, DiagonalRootsFollowCsqrtBranch) {
  Mat m(2, {4, 0, 0, 9}), r(2);
  std::string msg;
  ComplexMatrixSqrt(m.M, r.M, 2, msg);
  EXPECT_EQ(msg, "");
  EXPECT_NEAR(std::abs(r(0, 0) - Cx(2, 0)), 0.0, 1e-15);
  EXPECT_NEAR(std::abs(r(1, 1) - Cx(3, 0)), 0.0, 1e-15);
  EXPECT_EQ(r(0, 1), Cx(0, 0));

  // -1 - 1e-3 j lies just left of the negative imaginary axis: the program's root has a
  // negative real part and a positive imaginary part (the principal root has the opposite signs).
  Mat m2(2, {-1, 0, 0, Cx(-1, -1e-3)}), r2(2);
  ComplexMatrixSqrt(m2.M, r2.M, 2, msg);
  EXPECT_EQ(msg, "");
  EXPECT_LT(r2(1, 1).real(), 0.0);
  EXPECT_GT(r2(1, 1).imag(), 0.0);
  EXPECT_NEAR(std::abs(r2(1, 1) * r2(1, 1) - Cx(-1, -1e-3)), 0.0, 1e-15);
  EXPECT_NEAR(std::abs(r2(0, 0) - Cx(0, 1)), 0.0, 1e-15);
}

TEST(ComplexEigenvalues, FailureTexts) {
  std::string msg;
  {
    // Entries near 1e12: round-off alone leaves residuals far above the absolute 1e-9.
    Mat m(2, {Cx(1e12, 3e11), Cx(2e12, -1e12), Cx(-7e11, 5e11), Cx(4e12, 1e11)}), v(2);
    Vec lambda(2);
    ComplexEigenvalues(m.M, v.M, lambda.V, 2, msg);
    EXPECT_EQ(msg, "Failed final test in eigenvalue calculation");
  }
  {
    // n = 0 makes LDA = 0 illegal (argument 5 of ZGGEV), n < 0 makes N illegal (argument 3).
    Mat m(1), v(1);
    Vec lambda(1);
    ComplexEigenvalues(m.M, v.M, lambda.V, 0, msg);
    EXPECT_EQ(msg, "argument -5 has an illegal value in the eigenvalue calculation");
    ComplexEigenvalues(m.M, v.M, lambda.V, -1, msg);
    EXPECT_EQ(msg, "argument -3 has an illegal value in the eigenvalue calculation");
  }
  {
    // A NaN off the diagonal makes the QZ iteration fail (INFO > 0).
    Mat m(2, {1, std::nan(""), 1, 1}), v(2), r(2);
    Vec lambda(2);
    ComplexEigenvalues(m.M, v.M, lambda.V, 2, msg);
    EXPECT_EQ(msg, "failure in the eigenvalue calculation");
    ComplexMatrixSqrt(m.M, r.M, 2, msg);
    EXPECT_EQ(msg, "failure in the eigenvalue calculation for Matrix Square Root");
  }
}

TEST(ComplexMatrixSqrt, FailureTexts) {
  std::string msg;
  {
    Mat m(1), r(1);
    ComplexMatrixSqrt(m.M, r.M, 0, msg);
    EXPECT_EQ(
        msg, "Error while inverting eigenvector matrix for matrix square root: Matrix Dimension less than 1");
  }
  {
    // A NaN on the diagonal spoils the eigenvectors; the inverse refuses them.
    Mat m(2, {std::nan(""), 0, 0, 1}), r(2);
    ComplexMatrixSqrt(m.M, r.M, 2, msg);
    EXPECT_EQ(msg, "Error while inverting eigenvector matrix for matrix square root: No solution does exist");
  }
  {
    // A Jordan block has no square root of the form V D^(1/2) V^-1: the (nearly parallel)
    // eigenvectors give a product that does not square back. The message names the last failing
    // element in row-major order; R is still returned.
    const int n = 3;
    Mat m(n, {1, 1, 0, 0, 1, 1, 0, 0, 1}), r(n);
    ComplexMatrixSqrt(m.M, r.M, n, msg);
    int fi = -1, fj = -1;
    ASSERT_EQ(std::sscanf(msg.c_str(), "Calculation failed: element %d,%d", &fi, &fj), 2) << msg;
    EXPECT_EQ(msg, "Calculation failed: element " + std::to_string(fi) + "," + std::to_string(fj));
    auto fails = [&](int i, int j) {
      Cx s = 0;
      for (int k = 0; k < n; ++k)
        s += r(i, k) * r(k, j);
      const Cx a = m(i, j);
      const bool useRe = std::fabs(a.real()) > std::fabs(a.imag());
      const double x = useRe ? a.real() : a.imag(), y = useRe ? s.real() : s.imag();
      const double big = std::max(std::fabs(x), std::fabs(y));
      return !(big < 1e-20 || (y < x + 1e-5 * big && y > x - 1e-5 * big));
    };
    EXPECT_TRUE(fails(fi, fj));
    for (int k = fi * n + fj + 1; k < n * n; ++k)
      EXPECT_FALSE(fails(k / n, k % n)) << k;
  }
}

} // namespace
} // namespace quelmar
