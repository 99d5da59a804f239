#include "solver/deembedding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "layout/layout_services.h"
#include "layout/port.h"
#include "solver/network_parameters.h"
#include "solver/state.h"

namespace quelmar {
namespace {

using C = std::complex<double>;

struct Matrix {
  explicit Matrix(int n) : n(n) {
    AllocComplexMatrix(m, n, n);
    ZeroComplexMatrix(m, n, n);
  }
  ~Matrix() { FreeComplexMatrix(m, n, n); }
  int n;
  PComplexMatrix m = nullptr;
};

C Cx(const Complesso& a) { return {a.Re, a.Im}; }
Complesso Qx(const C& a) { return {a.real(), a.imag()}; }

void ExpectNear(const Complesso& got, const C& want, const char* what) {
  EXPECT_LT(std::abs(Cx(got) - want), 1e-13 * std::max(1.0, std::abs(want))) << what;
}

void FillYstd(Matrix& Y) {
  for (int i = 0; i < Y.n; ++i)
    for (int j = 0; j < Y.n; ++j) Y.m[i][j] = {1.0 + 0.1 * i - 0.37 * j + (i == j ? 3.0 : 0.0), 0.2 * (i + 2 * j) - 0.5};
}

// One line: Yd[0][0] = -(Ystd00 - Ystd01), Yd[0][1] = Yd[1][0] = -I0 and Yd[1][1] = I0^2 / (2 Ystd01),
// since D - A + B reduces to 2 Ystd01.
TEST(DeembedAlgebra, OnePortClosedForm) {
  Matrix Ystd(2), Yd(2), currents(1);
  FillYstd(Ystd);
  const C I0(0.3, -1.7);
  currents.m[0][0] = Qx(I0);
  AssembleInterleavedDeembedMatrix(Yd.m, Ystd.m, currents.m, 1);
  ASSERT_EQ(ReduceToReferencePlanes(Yd.m, Ystd.m, 1), 0);
  const C y00 = Cx(Ystd.m[0][0]), y01 = Cx(Ystd.m[0][1]);
  ExpectNear(Yd.m[0][0], -(y00 - y01), "wall");
  ExpectNear(Yd.m[0][1], -I0, "wall to plane");
  ExpectNear(Yd.m[1][0], -I0, "plane to wall");
  ExpectNear(Yd.m[1][1], I0 * I0 / (2.0 * y01), "plane");
}

// Two lines, by hand. Before the final negation: D1 = I(plane 0 | line 1 doubled) - I0(plane 0)
// fills Yd[2][1], Yd[1][2], Yd[0][3], Yd[3][0]; the diagonals are Yd[0][1] = I0(0) - D1 and
// Yd[2][3] = I0(1) - Yd[0][3]; the wall pair (0, 2) takes row 2 of Ystd: Ystd20 - Ystd21.
TEST(DeembedAlgebra, TwoLinesFollowTheInterleavedIndexRules) {
  Matrix Ystd(4), Yd(4), currents(2);
  FillYstd(Ystd);
  const C pc[2][2] = {{{0.4, 0.1}, {-0.2, 0.9}}, {{1.3, -0.6}, {0.7, 0.25}}};  // [solution][plane]
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) currents.m[r][c] = Qx(pc[r][c]);
  AssembleInterleavedDeembedMatrix(Yd.m, Ystd.m, currents.m, 2);
  ASSERT_EQ(ReduceToReferencePlanes(Yd.m, Ystd.m, 2), 0);

  const auto y = [&](int i, int j) { return Cx(Ystd.m[i][j]); };
  const C D1 = pc[1][0] - pc[0][0];
  const C A[2][2] = {{y(0, 0) - y(0, 1), y(2, 0) - y(2, 1)}, {y(2, 0) - y(2, 1), y(2, 2) - y(2, 3)}};
  const C Cm[2][2] = {{pc[0][0] - D1, D1}, {D1, pc[0][1] - D1}};
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < 2; ++s) {
      ExpectNear(Yd.m[2 * r][2 * s], -A[r][s], "wall block");
      ExpectNear(Yd.m[2 * r][2 * s + 1], -Cm[r][s], "wall to plane");
      ExpectNear(Yd.m[2 * s + 1][2 * r], -Cm[r][s], "plane to wall (mirror)");
    }
  // E = D - A + B, then C inv(E) C.
  C E[2][2];
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < 2; ++s) E[r][s] = y(2 * r, 2 * s + 1) - A[r][s] + y(2 * r, 2 * s);
  const C det = E[0][0] * E[1][1] - E[0][1] * E[1][0];
  const C inv[2][2] = {{E[1][1] / det, -E[0][1] / det}, {-E[1][0] / det, E[0][0] / det}};
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < 2; ++s) {
      C sum = 0;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) sum += Cm[r][a] * inv[a][b] * Cm[b][s];
      ExpectNear(Yd.m[2 * r + 1][2 * s + 1], sum, "plane block");
    }
}

TEST(DeembedAlgebra, SingularReductionReportsItsErrorByte) {
  Matrix Ystd(2), Yd(2), currents(1);  // all zero: D - A + B = 0
  AssembleInterleavedDeembedMatrix(Yd.m, Ystd.m, currents.m, 1);
  EXPECT_EQ(ReduceToReferencePlanes(Yd.m, Ystd.m, 1), 2);
}

// A one-line standard: level 1 with three x rooftops (unknowns 0..2) and two half rooftops at the
// ends (unknowns 3, 4), the wall ports on the half rooftops, the plane port on the middle rooftop.
class DeembedStandardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {RightWallPMC, RightWallSymmetry, LowerWallPMC, LowerWallSymmetry};
    savedSubs_ = NSubs;
    savedNfy_ = NfyLayer;
    savedF_ = NfFactorLayer;
    savedH_ = HLayer;
    NSubs = 5;
    NfyLayer[3] = 1;
    NfFactorLayer[3] = 1.0;
    HLayer[3] = 1e-3;
    RightWallSymmetry = LowerWallSymmetry = false;
    ResultsFromFile = ActiveBrickPresent = false;
    FillingStandard = true;
    NetworkServices = {};
    LayoutServices = {};
    LayoutRecord = {};
    for (int k = 0; k < 3; ++k) jx_.push_back(Rooftop());
    for (int k = 0; k < 2; ++k) {
      auto c = std::make_unique<TElListaSpecialJx>();
      c->lz = 1e-3;
      c->l1x = 0.5e-3;
      sjx_.push_back(std::move(c));
    }
    cells_.ListaJx = &jx_;
    cells_.ListaSpecialJx = &sjx_;
    cells_.ListaJz = &jz_;
    cells_.ListaSpecialJz = &sjz_;
    cells_.VDimx[0] = 5;
    cells_.VNdimx[0] = 3;
    for (int k = 0; k < 2; ++k) wall_.push_back(Port(TKindPort::kEdge, k));
    plane_.push_back(Port(TKindPort::kInternal, 1));
  }
  void TearDown() override {
    RightWallPMC = saved_[0];
    RightWallSymmetry = saved_[1];
    LowerWallPMC = saved_[2];
    LowerWallSymmetry = saved_[3];
    NSubs = savedSubs_;
    NfyLayer = savedNfy_;
    NfFactorLayer = savedF_;
    HLayer = savedH_;
    FillingStandard = false;
    NetworkServices = {};
  }
  static std::unique_ptr<TElListaJx> Rooftop() {
    auto c = std::make_unique<TElListaJx>();
    c->lz = 1e-3;
    c->l1x = c->l2x = 0.5e-3;
    return c;
  }
  static std::unique_ptr<TEdgePort> Port(TKindPort kind, int cell) {
    auto p = std::make_unique<TEdgePort>();
    p->kind = kind;
    p->Horizontal = true;
    p->Layer = 1;
    p->ListaIndici = {cell};
    return p;
  }
  // A line: tridiagonal, symmetric, diagonally dominant, the end cells coupled to their rooftops.
  static void FillLine(PComplexMatrix Z) {
    ZeroComplexMatrix(Z, 5, 5);
    const int order[5] = {3, 0, 1, 2, 4};
    for (int i = 0; i < 5; ++i) Z[order[i]][order[i]] = {4.0 + 0.2 * i, -1.0 - 0.1 * i};
    for (int i = 0; i + 1 < 5; ++i) Z[order[i]][order[i + 1]] = Z[order[i + 1]][order[i]] = {-1.0, 0.3};
  }
  // Yd of the standard of `side` with the main box's magnetic-wall flags as given.
  TDeembedOutcome Run(int side, bool rightPMC, bool lowerPMC, Matrix& Yd) {
    RightWallPMC = rightPMC;
    LowerWallPMC = lowerPMC;
    Matrix Z(5);
    FillLine(Z.m);
    Complesso x[5], b[5];
    const TDeembedOutcome out =
        DeembedFilledStandard(Z.m, Yd.m, x, b, 5, numbering_, cells_, wall_, plane_, 0, side);
    EXPECT_EQ(RightWallPMC, rightPMC) << "restored";
    EXPECT_EQ(LowerWallPMC, lowerPMC) << "restored";
    EXPECT_FALSE(SolvingSystem);
    return out;
  }

  std::array<bool, 4> saved_{};
  int savedSubs_ = 0;
  LayerIntArray savedNfy_{};
  LayerRealArray savedF_{}, savedH_{};
  TJxList jx_;
  TSpecialJxList sjx_;
  TJzList jz_;
  TSpecialJzList sjz_;
  TStructureCells cells_;
  TUnknownNumbering numbering_;
  TPortList wall_, plane_;
};

TEST_F(DeembedStandardTest, EndWallIsAConductorInsideTheStandardAndFlagsAreRestored) {
  Matrix conductor(2), magnetic(2), top(2);
  ASSERT_EQ(Run(0, false, false, conductor), TDeembedOutcome::Done);
  ASSERT_EQ(Run(0, true, false, magnetic), TDeembedOutcome::Done);
  ASSERT_EQ(Run(2, false, true, top), TDeembedOutcome::Done);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(magnetic.m[i][j], conductor.m[i][j]) << "left side ignores a magnetic x = a wall";
      EXPECT_EQ(top.m[i][j], conductor.m[i][j]) << "top side ignores a magnetic z = b wall";
    }
  // The other lateral wall keeps the main box's kind: a magnetic z = b wall halves the left
  // standard's excitations, and Yd (linear in Y and in the currents) with it.
  Matrix halved(2);
  ASSERT_EQ(Run(0, false, true, halved), TDeembedOutcome::Done);
  EXPECT_LT(std::abs(Cx(halved.m[0][0]) - 0.5 * Cx(conductor.m[0][0])), 1e-12 * std::abs(Cx(conductor.m[0][0])));
}

TEST_F(DeembedStandardTest, FailedSolveStoresNothingAndRestoresTheWalls) {
  NetworkServices.GaussSolverChosen = [] { return true; };
  RightWallPMC = true;
  Matrix Z(5), Yd(2);
  Yd.m[0][0] = {9.0, 9.0};
  Complesso x[5], b[5];
  EXPECT_EQ(DeembedFilledStandard(Z.m, Yd.m, x, b, 5, numbering_, cells_, wall_, plane_, 0, 0),
            TDeembedOutcome::SolveFailed);
  EXPECT_TRUE(RightWallPMC);
  EXPECT_FALSE(SolvingSystem);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(Yd.m[i][j], ComplexZero);
}

}  // namespace
}  // namespace quelmar
