#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "complex_test_matrix.h"
#include "numerics/complex_matrix.h"
#include "platform/events.h"

namespace quelmar {
namespace {

using testing::TestMatrix;
using Rows = std::vector<std::vector<Complesso>>;

// Counts message pumps while alive.
struct PumpCounter {
  int count = 0;
  PumpCounter() {
    SetProcessMessagesHook([this] { ++count; });
  }
  ~PumpCounter() { SetProcessMessagesHook({}); }
};

const Complesso Unset{-777, 777}; // marks solution entries the solver must not touch

TEST(MatrixErrorTexts, HoldTheTextsOfCodesOneAndTwo) {
  EXPECT_EQ(MatrixErrorTexts[1], "Matrix Dimension less than 1");
  EXPECT_EQ(MatrixErrorTexts[2], "No solution does exist");
}

// The pivot rule: the diagonal is used whenever its modulus is at least 1e-150 (however small
// against the rows below); only below that is the FIRST later row above 1e-150 exchanged in.
TEST(ComplexLinearSolve, PivotRuleAndErrorsTable) {
  struct Case {
    std::string name;
    Rows a;
    std::vector<Complesso> b;
    std::uint8_t err;
    std::vector<Complesso> x; // Unset entries: x left as it was
    int row0From;             // original index of the row standing first after the call
    int pumps;
  };
  const std::vector<Case> cases = {
      {"1x1", {{{2, 0}}}, {{4, 2}}, 0, {{2, 1}}, 0, 0},
      {"1x1 below floor", {{{1e-151, 0}}}, {{1, 0}}, 2, {Unset}, 0, 0},
      {"zero pivot exchanged",
       {{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}},
       {{2, 0}, {3, 0}},
       0,
       {{3, 0}, {2, 0}},
       1,
       1},
      // Used without exchange: 1 - 1e149 rounds to -1e149, x1 = 1 and x0 = (1 - 1)/1e-149 = 0,
      // where pivoting on the larger 1 would give x0 close to 1.
      {"tiny pivot kept",
       {{{1e-149, 0}, {1, 0}}, {{1, 0}, {1, 0}}},
       {{1, 0}, {2, 0}},
       0,
       {{0, 0}, {1, 0}},
       0,
       1},
      {"no row above floor",
       {{{1e-151, 0}, {1, 0}}, {{1e-151, 0}, {1, 0}}},
       {{1, 0}, {1, 0}},
       2,
       {Unset, Unset},
       0,
       1},
      {"singular", {{{1, 0}, {2, 0}}, {{2, 0}, {4, 0}}}, {{1, 0}, {1, 0}}, 2, {Unset, Unset}, 0, 1},
      // The exchange takes the first usable row (row 1), not the largest (row 2).
      {"first usable row",
       {{{0, 0}, {1, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 0}}, {{5, 0}, {0, 0}, {1, 0}}},
       {{1, 0}, {2, 0}, {3, 0}},
       0,
       {{2, 0}, {1, 0}, {-7, 0}},
       1,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.b.size());
    TestMatrix a(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        a(i, j) = c.a[i][j];
    const std::vector<PComplexArray> before(a.M, a.M + n);
    std::vector<Complesso> b = c.b;
    std::vector<Complesso> x(n, Unset);
    std::uint8_t err = 99;
    PumpCounter pumps;
    ComplexLinearSolve(n, a.M, b.data(), x.data(), err);
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(pumps.count, c.pumps);
    EXPECT_EQ(a.M[0], before[c.row0From]);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(x[i].Re, c.x[i].Re, 1e-15) << i;
      EXPECT_NEAR(x[i].Im, c.x[i].Im, 1e-15) << i;
    }
  }
}

TEST(ComplexLinearSolve, OrderBelowOneChangesNothing) {
  Complesso a0{3, 3}, b0{1, 1}, x0 = Unset;
  PComplexArray row = &a0;
  for (int n : {0, -2}) {
    std::uint8_t err = 0;
    ComplexLinearSolve(n, &row, &b0, &x0, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(x0, Unset);
    EXPECT_EQ(b0, (Complesso{1, 1}));
  }
}

TEST(ComplexLinearSolve, SolvesAComplexSystem) {
  TestMatrix a{{{2, 1}, {0, -1}, {1, 0}}, {{0, 3}, {1, 1}, {-2, 0.5}}, {{1, -1}, {4, 0}, {0, 2}}};
  TestMatrix keep{{{2, 1}, {0, -1}, {1, 0}}, {{0, 3}, {1, 1}, {-2, 0.5}}, {{1, -1}, {4, 0}, {0, 2}}};
  const std::vector<Complesso> xTrue = {{1, -1}, {0.5, 2}, {-3, 0.25}};
  std::vector<Complesso> b(3), x(3);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      Complesso t;
      CMULT(keep(i, k), xTrue[k], t);
      CSUM(b[i], t, b[i]);
    }
  std::uint8_t err = 9;
  ComplexLinearSolve(3, a.M, b.data(), x.data(), err);
  ASSERT_EQ(err, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(x[i].Re, xTrue[i].Re, 1e-14);
    EXPECT_NEAR(x[i].Im, xTrue[i].Im, 1e-14);
  }
}

TEST(ComplexMatrixInverse, EdgeCasesTable) {
  // ((0,1),(1,0)) is its own inverse; the exchange leaves Inv's pointer block permuted.
  {
    TestMatrix a{{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}};
    TestMatrix inv(2, 2);
    const PComplexArray inv0 = inv.M[0], inv1 = inv.M[1];
    std::uint8_t err = 9;
    PumpCounter pumps;
    ComplexMatrixInverse(2, a.M, inv.M, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(inv.Rows(), (Rows{{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}}));
    EXPECT_EQ(inv.M[0], inv1);
    EXPECT_EQ(inv.M[1], inv0);
    EXPECT_EQ(a.Rows(), (Rows{{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}})); // input unchanged
    EXPECT_EQ(pumps.count, 2);
  }
  // Order below one: err 1 and Inv untouched.
  {
    TestMatrix a{{{1, 0}}};
    TestMatrix inv{{Unset}};
    std::uint8_t err = 0;
    ComplexMatrixInverse(0, a.M, inv.M, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(inv(0, 0), Unset);
  }
  // 1 x 1: 1/(0+2j) = -0.5j; below the floor: err 2.
  {
    TestMatrix a{{{0, 2}}};
    TestMatrix inv(1, 1);
    std::uint8_t err = 9;
    ComplexMatrixInverse(1, a.M, inv.M, err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(inv(0, 0), (Complesso{0, -0.5}));
    a(0, 0) = {1e-151, 0};
    ComplexMatrixInverse(1, a.M, inv.M, err);
    EXPECT_EQ(err, 2);
  }
  // Singular: the second column has nothing left above the floor.
  {
    TestMatrix a{{{1, 0}, {2, 0}}, {{2, 0}, {4, 0}}};
    TestMatrix inv(2, 2);
    std::uint8_t err = 9;
    ComplexMatrixInverse(2, a.M, inv.M, err);
    EXPECT_EQ(err, 2);
  }
}

TEST(ComplexMatrixInverse, TimesTheMatrixGivesTheIdentity) {
  TestMatrix a{{{0, 0}, {1, 2}, {3, -1}}, {{2, 1}, {0, 0}, {1, 1}}, {{1, 0}, {-1, 4}, {0, 0}}};
  TestMatrix inv(3, 3), prod(3, 3);
  std::uint8_t err = 9;
  PumpCounter pumps;
  ComplexMatrixInverse(3, a.M, inv.M, err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(pumps.count, 3);
  ComplexMatrixProduct(a.M, inv.M, prod.M, 3, 3, 3, 3, err);
  ASSERT_EQ(err, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(prod(i, j).Re, i == j ? 1 : 0, 1e-14) << i << "," << j;
      EXPECT_NEAR(prod(i, j).Im, 0, 1e-14) << i << "," << j;
    }
}

} // namespace
} // namespace quelmar
