/*
 * Tests the fit's linear solver and its residual check on small systems solvable by hand. The
 * solver uses a decomposition unless noSvd selects elimination, and regular, singular and
 * inconsistent systems show where the two part.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/fit_solve.h"

namespace quelmar {
namespace {

TMatrix Matrix(std::initializer_list<std::initializer_list<double>> rows) {
  TMatrix m;
  // AllocMatrix is given the highest index, not the count; both come from the number of rows, so
  // the matrix is square.
  AllocMatrix(m, static_cast<int>(rows.size()) - 1, static_cast<int>(rows.size()) - 1);
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    for (double v : row)
      m[i][j++] = v;
    ++i;
  }
  return m;
}

// With x = {1.25, 1} the first row gives 2.5 against 2. A NaN compares false with any limit and so
// must fail.
TEST(FitSolveTest, ResidualTestIsStrictAndFailsOnNaN) {
  const TMatrix A = Matrix({{2, 0}, {0, 1}});
  const TVector rhs = {2, 1};
  const struct {
    TVector x;
    bool below;
  } cases[] = {{{1, 1}, true},
               {{1.25, 1}, false}, // residual exactly 0.5: not below
               {{1, 1.25}, true},
               {{std::numeric_limits<double>::quiet_NaN(), 1}, false}};
  for (const auto& c : cases)
    EXPECT_EQ(ResidualBelowTolerance(A, c.x, rhs, 2, 0.5), c.below) << c.x[0] << " " << c.x[1];
}

TEST(FitSolveTest, BothMethodsSolveARegularSystemOnlyTheDecompositionASingularConsistentOne) {
  for (const bool noSvd : {false, true}) {
    // Each right-hand side is its row's sum, so the solution is all ones.
    TMatrix A = Matrix({{4, 1, 0}, {1, 3, 1}, {0, 1, 2}});
    const TVector rhs = {5, 5, 3};
    TVector x;
    ASSERT_TRUE(SolveFitSystem(A, rhs, 3, {.noSvd = noSvd}, x)) << noSvd;
    for (double v : x)
      EXPECT_NEAR(v, 1.0, 1e-12) << noSvd;
  }
  // Rank one but consistent: elimination finds no pivot; the filtered decomposition gives the
  // least-norm solution, which satisfies the system.
  const TVector rhs = {2, 4};
  TVector x;
  TMatrix A = Matrix({{1, 1}, {2, 2}});
  EXPECT_FALSE(SolveFitSystem(A, rhs, 2, {.noSvd = true}, x));
  // Built afresh, so nothing the elimination left behind can matter.
  A = Matrix({{1, 1}, {2, 2}});
  ASSERT_TRUE(SolveFitSystem(A, rhs, 2, {}, x));
  // Of all x with x0 + x1 = 2, {1, 1} is the shortest.
  EXPECT_NEAR(x[0], 1.0, 1e-12);
  EXPECT_NEAR(x[1], 1.0, 1e-12);
  // Inconsistent and singular: neither method has a solution.
  A = Matrix({{1, 1}, {1, 1}});
  EXPECT_FALSE(SolveFitSystem(A, {1, 2}, 2, {}, x));
}

} // namespace
} // namespace quelmar
