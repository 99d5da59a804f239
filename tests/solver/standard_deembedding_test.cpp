#include "platform/message_log.h"
#include "solver/standard_deembedding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "platform/events.h"
#include "program_level_tables.h"
#include "solver/network_parameters.h"
#include "solver_settings/solver_state.h"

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

C Cx(const Complesso& a) {
  return {a.Re, a.Im};
}
Complesso Qx(const C& a) {
  return {a.real(), a.imag()};
}

void ExpectNear(const Complesso& got, const C& want, const char* what) {
  EXPECT_LT(std::abs(Cx(got) - want), 1e-13 * std::max(1.0, std::abs(want))) << what;
}

void FillYstd(Matrix& Y) {
  for (int i = 0; i < Y.n; ++i)
    for (int j = 0; j < Y.n; ++j)
      Y.m[i][j] = {1.0 + 0.1 * i - 0.37 * j + (i == j ? 3.0 : 0.0), 0.2 * (i + 2 * j) - 0.5};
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
  const C pc[2][2] = {{{0.4, 0.1}, {-0.2, 0.9}}, {{1.3, -0.6}, {0.7, 0.25}}}; // [solution][plane]
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      currents.m[r][c] = Qx(pc[r][c]);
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
    for (int s = 0; s < 2; ++s)
      E[r][s] = y(2 * r, 2 * s + 1) - A[r][s] + y(2 * r, 2 * s);
  const C det = E[0][0] * E[1][1] - E[0][1] * E[1][0];
  const C inv[2][2] = {{E[1][1] / det, -E[0][1] / det}, {-E[1][0] / det, E[0][0] / det}};
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < 2; ++s) {
      C sum = 0;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
          sum += Cm[r][a] * inv[a][b] * Cm[b][s];
      ExpectNear(Yd.m[2 * r + 1][2 * s + 1], sum, "plane block");
    }
}

TEST(DeembedAlgebra, SingularReductionReportsItsErrorByte) {
  Matrix Ystd(2), Yd(2), currents(1); // all zero: D - A + B = 0
  AssembleInterleavedDeembedMatrix(Yd.m, Ystd.m, currents.m, 1);
  EXPECT_EQ(ReduceToReferencePlanes(Yd.m, Ystd.m, 1), 2);
}

// A one-line standard: level 1 with three x rooftops (unknowns 0..2) and two half rooftops at the
// ends (unknowns 3, 4), the wall ports on the half rooftops, the plane port on the middle rooftop.
// A standard is filled and solved with conductor end walls: the x = a wall for the left and right
// standards, the z = b wall for the top and bottom ones; the other lateral wall stays the main
// box's, and the frequency's own state is left as it was.
TEST(StandardFrequencyState, ConductorEndWallsPerSide) {
  struct Case {
    int side;
    bool right, lower; // magnetic walls in the standard's state
  };
  const Case cases[] = {{0, false, true}, {1, false, true}, {2, true, false}, {3, true, false}};
  TFrequencyState main;
  main.freqGHz = 7;
  main.rightWallPMC = main.lowerWallPMC = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    const TFrequencyState s = StandardFrequencyState(main, c.side);
    EXPECT_EQ(s.rightWallPMC, c.right);
    EXPECT_EQ(s.lowerWallPMC, c.lower);
    EXPECT_TRUE(s.fillingStandard);
    EXPECT_EQ(s.freqGHz, 7);
  }
  EXPECT_TRUE(main.rightWallPMC && main.lowerWallPMC && !main.fillingStandard);
}

class DeembedStandardTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = {RightWallPMC, RightWallSymmetry, LowerWallPMC, LowerWallSymmetry};
    savedSubs_ = NSubs;
    savedNfy_ = NfyLayer;
    savedF_ = NfFactorLayer;
    savedH_ = HLayer;
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = 5;
      ls.NfyLayer[3] = 1;
      ls.NfFactorLayer[3] = 1.0;
      ls.HLayer[3] = 1e-3;
    });
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallSymmetry = ew.LowerWallSymmetry = false; });
    ActiveBrickPresent = false;
    NetworkServices = {};
    InstallProgramLayoutServices(nullptr);
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    for (int k = 0; k < 3; ++k)
      jx_.push_back(Rooftop());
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
    for (int k = 0; k < 2; ++k)
      wall_.push_back(Port(TKindPort::kEdge, k));
    plane_.push_back(Port(TKindPort::kInternal, 1));
  }
  void TearDown() override {
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = saved_[0];
      ew.RightWallSymmetry = saved_[1];
      ew.LowerWallPMC = saved_[2];
      ew.LowerWallSymmetry = saved_[3];
    });
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = savedSubs_;
      ls.NfyLayer = savedNfy_;
      ls.NfFactorLayer = savedF_;
      ls.HLayer = savedH_;
    });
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
    for (int i = 0; i < 5; ++i)
      Z[order[i]][order[i]] = {4.0 + 0.2 * i, -1.0 - 0.1 * i};
    for (int i = 0; i + 1 < 5; ++i)
      Z[order[i]][order[i + 1]] = Z[order[i + 1]][order[i]] = {-1.0, 0.3};
  }
  // Yd of the standard of `side` with the main box's magnetic-wall flags as given.
  TDeembedOutcome Run(int side, bool rightPMC, bool lowerPMC, Matrix& Yd) {
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = rightPMC;
      ew.LowerWallPMC = lowerPMC;
    });
    Matrix Z(5);
    FillLine(Z.m);
    Complesso x[5], b[5];
    const TDeembedOutcome out = DeembedFilledStandard(FrequencyStateAt(RunSettings, 5), Z.m, Yd.m, x, b, 5,
                                                      numbering_, cells_, wall_, plane_, 0, side);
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
  EXPECT_LT(std::abs(Cx(halved.m[0][0]) - 0.5 * Cx(conductor.m[0][0])),
            1e-12 * std::abs(Cx(conductor.m[0][0])));
}

TEST_F(DeembedStandardTest, FailedSolveStoresNothingAndRestoresTheWalls) {
  NetworkServices.GaussSolverChosen = [] { return true; };
  EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = true; });
  Matrix Z(5), Yd(2);
  Yd.m[0][0] = {9.0, 9.0};
  Complesso x[5], b[5];
  EXPECT_EQ(DeembedFilledStandard(FrequencyStateAt(RunSettings, 5), Z.m, Yd.m, x, b, 5, numbering_, cells_,
                                  wall_, plane_, 0, 0),
            TDeembedOutcome::SolveFailed);
  EXPECT_TRUE(RightWallPMC);
  EXPECT_FALSE(SolvingSystem);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      EXPECT_EQ(Yd.m[i][j], ComplexZero);
}

// Two lines: six rooftops (unknowns 0..5) and four half rooftops (6..9) carrying wall ports 0..3,
// plane ports on rooftops 1 and 4. Gauss re-solves from a saved copy of Z for every pair and must
// give what the Cholesky factor gives.
TEST_F(DeembedStandardTest, TwoLinesGiveTheSameYdWithGaussAndCholesky) {
  while (jx_.size() < 6)
    jx_.push_back(Rooftop());
  while (sjx_.size() < 4) {
    sjx_.push_back(std::make_unique<TElListaSpecialJx>());
    sjx_.back()->lz = 1e-3;
    sjx_.back()->l1x = 0.5e-3;
  }
  cells_.VDimx[0] = 10;
  cells_.VNdimx[0] = 6;
  wall_.clear();
  plane_.clear();
  for (int k = 0; k < 4; ++k)
    wall_.push_back(Port(TKindPort::kEdge, k));
  plane_.push_back(Port(TKindPort::kInternal, 1));
  plane_.push_back(Port(TKindPort::kInternal, 4));
  const auto fill = [](PComplexMatrix Z) {
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j <= i; ++j)
        Z[i][j] = Z[j][i] = i == j ? Complesso{6.0 + 0.1 * i, -0.8}
                                   : Complesso{0.4 * std::cos(i + 2.0 * j), 0.1 * std::sin(3.0 * i - j)};
  };
  Matrix Ychol(4), Ygauss(4);
  Complesso x[10], b[10];
  {
    Matrix Z(10);
    fill(Z.m);
    ASSERT_EQ(DeembedFilledStandard(FrequencyStateAt(RunSettings, 5), Z.m, Ychol.m, x, b, 10, numbering_,
                                    cells_, wall_, plane_, 0, 0),
              TDeembedOutcome::Done);
  }
  NetworkServices.GaussSolverChosen = [] { return true; };
  {
    Matrix Z(10);
    fill(Z.m);
    ASSERT_EQ(DeembedFilledStandard(FrequencyStateAt(RunSettings, 5), Z.m, Ygauss.m, x, b, 10, numbering_,
                                    cells_, wall_, plane_, 0, 0),
              TDeembedOutcome::Done);
  }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_LT(std::abs(Cx(Ychol.m[i][j]) - Cx(Ygauss.m[i][j])), 1e-9 * std::abs(Cx(Ychol.m[i][j])) + 1e-15)
          << i << "," << j;
  EXPECT_NE(Ychol.m[3][3], ComplexZero);
}

// A real standard for the fill: five layers between conductor walls (alumina 0.635 mm under
// the conductor level), a 4 x 8 mm box at 5 GHz and a 1 mm wide strip across it along x: half
// rooftops at both ends (wall ports) and rooftops at 1, 2 and 3 mm (plane port in the middle).
class DeembedPortsTest : public ::testing::Test {
protected:
  struct Saved {
    int nSubs = NSubs, levels = NumConductorLevels;
    LayerComplexArray eps = EpsLayer, mu = MuLayer;
    LayerRealArray h = HLayer, nf = NfFactorLayer;
    LayerIntArray nfy = NfyLayer;
    std::array<bool, 10> flags = {TopWallClosed, BottomWallClosed, TopWallPMC,   BottomWallPMC,
                                  TopWallOpen,   BottomWallOpen,   RightWallPMC, LowerWallPMC,
                                  Mode25D,       AbortRequested};
    double evanescent = EvanescentFactor;
  };
  void SetUp() override {
    saved_ = std::make_unique<Saved>();
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 5; });
    NumConductorLevels = 1;
    const double eps[] = {1, 9.8, 1, 1, 1}, h[] = {1e-3, 0.635e-3, 0.2e-3, 2e-3, 3e-3};
    EditLayerStack([&](TLayerStack& ls) {
      for (int i = 1; i <= 5; ++i) {
        ls.EpsLayer[i] = {eps[i - 1], 0.0};
        ls.MuLayer[i] = {1, 0};
        ls.HLayer[i] = h[i - 1];
        ls.NfyLayer[i] = 1;
        ls.NfFactorLayer[i] = 1;
      }
    });
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.TopWallClosed = ew.BottomWallClosed = true;
      ew.TopWallPMC = ew.BottomWallPMC = ew.TopWallOpen = ew.BottomWallOpen = false;
      ew.RightWallPMC = ew.LowerWallPMC = Mode25D = AbortRequested = false;
      ew.RightWallSymmetry = ew.LowerWallSymmetry = false;
    });
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = 3; });
    NetworkServices = {};
    InstallProgramLayoutServices(nullptr);
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();

    const double h3 = HLayer[3];
    const auto half = [&](double inf, double sup, double sup2, bool halfLeft) {
      auto c = std::make_unique<TElListaSpecialJx>();
      c->Infx = inf, c->Supx = sup, c->Sup2x = sup2, c->halfLeft = halfLeft;
      c->l1x = sup - inf, c->l2x = sup2 - sup;
      c->infz = 3.5e-3, c->supz = 4.5e-3, c->lz = 1e-3;
      c->SQRTvolume = std::sqrt(1e-3 * 1e-3 * h3);
      c->scalingResFact = 1, c->mDLayer = 3;
      return c;
    };
    sjx_.push_back(half(0, 0, 1e-3, false));
    sjx_.push_back(half(3e-3, 4e-3, 4e-3, true));
    for (int k = 1; k <= 3; ++k) {
      auto c = std::make_unique<TElListaJx>();
      c->Infx = (k - 1) * 1e-3, c->Supx = k * 1e-3, c->Sup2x = (k + 1) * 1e-3;
      c->l1x = c->l2x = 1e-3;
      c->infz = 3.5e-3, c->supz = 4.5e-3, c->lz = 1e-3;
      c->SQRTvolume = std::sqrt(2e-3 * 1e-3 * h3);
      c->scalingResFact1 = c->scalingResFact2 = 1, c->mDLayer = 3;
      jx_.push_back(std::move(c));
    }
    cells_.ListaJx = &jx_, cells_.ListaSpecialJx = &sjx_, cells_.ListaJy = &jy_;
    cells_.ListaJz = &jz_, cells_.ListaSpecialJz = &sjz_;
    cells_.VDimx[0] = 5, cells_.VNdimx[0] = 3;
    levels_ = ProgramLevelTables();
    n_ = CountUnknowns(cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.UnknownOffsetX, num_.UnknownOffsetY,
                       num_.UnknownOffsetZ, ProgramLevelTables());
    UnknownBlockOffsets(5, 0, 0, cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.CellOffsetX, num_.CellOffsetY,
                        num_.CellOffsetZ, ProgramLevelTables());
    UnknownOffsets(cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz, num_.ListOffsetJx,
                   num_.ListOffsetJy, num_.ListOffsetJz, num_.ListOffsetSpecialJx, num_.ListOffsetSpecialJz,
                   ProgramLevelTables());
    coefficients_.assign(5, 0.0);
    rq_.cells = &cells_, rq_.levels = &levels_, rq_.numbering = &num_;
    rq_.N = n_, rq_.numX = 5;
    rq_.NMax = rq_.MMax = rq_.NMaxApp = rq_.MMaxApp = 3;
    rq_.a = 4e-3, rq_.b = 8e-3;
    fs_ = FrequencyStateAt(RunSettings, 5);
    rq_.frequency = &fs_;
    rq_.K0 = rq_.K0Asymp = fs_.k0;
    rq_.K0Squared = rq_.K0AsympSquared = fs_.k0Squared;
    rq_.CellModeCoefficients = coefficients_;
    for (int k = 0; k < 2; ++k) {
      wall_.push_back(std::make_unique<TEdgePort>());
      wall_.back()->Horizontal = true;
      wall_.back()->ListaIndici = {k};
    }
    plane_.push_back(std::make_unique<TEdgePort>());
    plane_.back()->kind = TKindPort::kInternal;
    plane_.back()->Horizontal = true;
    plane_.back()->ListaIndici = {1};
  }
  void TearDown() override {
    SetProcessMessagesHook({});
    const Saved& s = *saved_;
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = s.nSubs, NumConductorLevels = s.levels, ls.EpsLayer = s.eps, ls.MuLayer = s.mu;
      ls.HLayer = s.h, ls.NfFactorLayer = s.nf, ls.NfyLayer = s.nfy;
    });
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      bool* flags[] = {&ew.TopWallClosed, &ew.BottomWallClosed, &ew.TopWallPMC,   &ew.BottomWallPMC,
                       &ew.TopWallOpen,   &ew.BottomWallOpen,   &ew.RightWallPMC, &ew.LowerWallPMC};
      for (std::size_t k = 0; k < 8; ++k)
        *flags[k] = s.flags[k];
    });
    Mode25D = s.flags[8];
    AbortRequested = s.flags[9]; // shared by every thread: not a plain bool
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = s.evanescent; });
  }

  std::unique_ptr<Saved> saved_;
  TJxList jx_;
  TSpecialJxList sjx_;
  TJyList jy_;
  TJzList jz_;
  TSpecialJzList sjz_;
  TStructureCells cells_;
  TUnknownNumbering num_;
  TLevelTables levels_{};
  int n_ = 0;
  std::vector<double> coefficients_;
  TFrequencyState fs_;
  TFillRequest rq_;
  TPortList wall_, plane_;
};

// The main box's magnetic x = a wall changes the mode set of a fill (odd indices only, no kx = 0
// loop); the left standard is filled and solved with a conductor there, the top standard keeps it.
TEST_F(DeembedPortsTest, FillsAndSolvesTheStandardBetweenConductorEndWalls) {
  const auto run = [&](int side, bool rightPMC) {
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = rightPMC; });
    fs_ = FrequencyStateAt(RunSettings, 5); // the main box's walls
    Matrix Z(n_), Yd(2);
    AsymptoticMatrix m1, m2;
    std::vector<Complesso> x(static_cast<std::size_t>(n_)), b(static_cast<std::size_t>(n_));
    RunObserver observer;
    TFillResult fill;
    EXPECT_EQ(
        DeembedPorts(Z.m, m1, m2, Yd.m, x.data(), b.data(), rq_, wall_, plane_, 0, side, observer, fill),
        TDeembedOutcome::Done);
    EXPECT_TRUE(fill.modesComplete);
    EXPECT_EQ(RightWallPMC, rightPMC) << "restored";
    return std::vector<Complesso>{Yd.m[0][0], Yd.m[0][1], Yd.m[1][0], Yd.m[1][1]};
  };
  const std::vector<Complesso> conductor = run(0, false);
  EXPECT_EQ(run(0, true), conductor);
  EXPECT_NE(run(2, true), conductor);
  EXPECT_TRUE(FmEvents.Memo1.Lines.All().empty());
  EXPECT_EQ(conductor[1], conductor[2]);
  EXPECT_NE(conductor[3], ComplexZero);
}

} // namespace
} // namespace quelmar
