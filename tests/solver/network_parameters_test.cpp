/*
 * Tests the path from meshed ports to a port admittance matrix: ports select unknowns and weights,
 * the weights become excitations, the system is solved, and weighted sums of the solution give the
 * port currents. Small structures with known weights make results predictable, and the fast and
 * reference solve paths are compared where it matters. Most inputs reach the solver through global
 * state, so the fixture sets a known layer stack, walls and services before a test body runs and
 * restores or clears them later. A recording hook catches solved current vectors, which also shows
 * that failed frequencies deliver none.
 */
#include "platform/message_log.h"
#include "solver/network_parameters.h"
#include "solver/network_parameters_fast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "layout/layout_services.h"
#include "layout/port.h"
#include "program_level_tables.h"
#include "solver/current_file.h"
#include "solver/excitations.h"

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// The stack and walls as the test set them, at 2.5 GHz.
TFrequencyState Fs() {
  // Built anew on each call, not cached, because tests edit the stack or the walls and then expect
  // the next state to reflect the edit. Call it after the edits, as the subsection height test
  // does inside its loop.
  return FrequencyStateAt(RunSettings, 2.5);
}

// Saves the solver and layout globals these tests change and puts them back afterwards.
class NetworkTest : public ::testing::Test {
protected:
  // The globals are copied before the first edit; otherwise TearDown would put back the test's own
  // values. The resulting baseline is one undivided section of 1 mm on layer 3 and no magnetic or
  // symmetry wall, so the weights of the tests that leave it alone follow from h = 1e-3.
  void SetUp() override {
    savedStack_ = LayerStack;
    // The positions matter: TearDown reads the same array by index, with right PMC at 0, right
    // symmetry at 1, lower PMC at 2 and lower symmetry at 3.
    savedWalls_ = {RightWallPMC, RightWallSymmetry, LowerWallPMC, LowerWallSymmetry};
    EditLayerStack([](TLayerStack& s) {
      s.NSubs = 5; // conductor level 1 lies on layer 3
      s.NfyLayer[3] = 1;
      s.NfFactorLayer[3] = 1.0;
      s.HLayer[3] = 1e-3;
    });
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = ew.RightWallSymmetry = ew.LowerWallPMC = ew.LowerWallSymmetry = false;
    });
    ActiveBrickPresent = false;
    // An empty service set leaves GaussSolverChosen unset, and the tests rely on that to get
    // Cholesky until they install a function returning true.
    NetworkServices = {};
    // The n values are copied out of J because the tests pass the same x buffer to later solves,
    // and the recorded vectors must outlive those.
    NetworkServices.InsertCurrentVector = [this](double, int index, PComplexArray J, int port, int n) {
      stored_.push_back({index, port, std::vector<Complesso>(J, J + n)});
    };
    InstallProgramLayoutServices(nullptr);
    LayoutRecord = {};
    // Some tests compare the exact number of log lines, so text left by an earlier test would make
    // them fail.
    FmEvents.Memo1.Lines.Clear();
  }
  void TearDown() override {
    ReplaceLayerStack(savedStack_);
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = savedWalls_[0];
      ew.RightWallSymmetry = savedWalls_[1];
      ew.LowerWallPMC = savedWalls_[2];
      ew.LowerWallSymmetry = savedWalls_[3];
    });
    // The recording hook captured this fixture's address. Dropping the services here keeps the
    // hook from being called after the fixture object is gone.
    NetworkServices = {};
    ListaPorte.clear();
  }

  // One call of the recording hook: the frequency index, the zero-based port and that port's
  // solution vector.
  struct Stored {
    int index, port;
    std::vector<Complesso> v;
  };
  std::vector<Stored> stored_;
  TLayerStack savedStack_;
  std::array<bool, 4> savedWalls_{};
};

// Owns a zeroed matrix for the length of a scope, so an ASSERT that returns early still releases
// it. The dimensions are kept because the release needs them as well as the pointer.
struct Matrix {
  Matrix(int rows, int cols) : r(rows), c(cols) {
    AllocComplexMatrix(m, r, c);
    ZeroComplexMatrix(m, r, c);
  }
  ~Matrix() { FreeComplexMatrix(m, r, c); }
  int r, c;
  PComplexMatrix m = nullptr;
};

// The port is placed on conductor level 1, the one SetUp maps to layer 3. The numbers in cells
// index the list that the port's kind and direction select, not the global unknowns; the sub-level
// and offset arithmetic is left to the code under test.
std::unique_ptr<TEdgePort> MakePort(TKindPort kind, bool horizontal, std::vector<int> cells,
                                    bool orientation = false) {
  auto p = std::make_unique<TEdgePort>();
  p->kind = kind;
  p->Horizontal = horizontal;
  p->Layer = 1;
  p->ListaIndici = std::move(cells);
  p->Orientation = orientation;
  return p;
}

// One level of `count` x rooftops (lz = 1 mm, l1x = l2x = 0.5 mm): unknown k is cell k, and every
// cell weighs h sqrt(lz / (h (l1x + l2x))) = 1e-3 sqrt(1000).
struct XStructure {
  // The cells member holds pointers to the lists inside this same object, so use it in place: a
  // copy would still point at the lists of the first one. Equal VDimx and VNdimx state that there
  // are no half cells.
  explicit XStructure(int count) {
    for (int k = 0; k < count; ++k) {
      auto c = std::make_unique<TElListaJx>();
      c->lz = 1e-3;
      c->l1x = c->l2x = 0.5e-3;
      jx.push_back(std::move(c));
    }
    cells.ListaJx = &jx;
    cells.ListaSpecialJx = &sjx;
    cells.ListaJz = &jz;
    cells.ListaSpecialJz = &sjz;
    cells.VDimx[0] = cells.VNdimx[0] = count;
  }
  TJxList jx;
  TSpecialJxList sjx;
  TJzList jz;
  TSpecialJzList sjz;
  TStructureCells cells;
  TUnknownNumbering numbering; // one level: every offset 0
};

// About 0.0316, so its square, which scales the admittances below, is 1e-3.
const double CellWeight = 1e-3 * std::sqrt(1000.0);

// Complex symmetric, diagonally dominant: Cholesky without pivoting succeeds.
void FillSymmetric(PComplexMatrix Z, int n) {
  // Off-diagonal magnitudes stay below sqrt(0.09 + 0.04), about 0.36. With n = 6, the largest size
  // used, five of them add up to less than 1.81 against a diagonal of at least 5. The values
  // depend on i and j alone, so refilling restores exactly the same matrix after a solve has
  // overwritten it.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const Complesso v = i == j
                              ? Complesso{5.0 + i, 1.0 + 0.3 * i}
                              : Complesso{0.3 * std::sin(1.0 + i * 7 + j), 0.2 * std::cos(2.0 + i + 3 * j)};
      Z[i][j] = Z[j][i] = v;
    }
}

// Scaled by the larger magnitude, so swapping the arguments changes nothing. Two zeros would
// divide by zero; the plain difference, 0, is returned for them.
double RelDiff(const Complesso& a, const Complesso& b) {
  const double d = std::hypot(a.Re - b.Re, a.Im - b.Im);
  const double s = std::max(std::hypot(a.Re, a.Im), std::hypot(b.Re, b.Im));
  return s == 0 ? d : d / s;
}

TEST_F(NetworkTest, SubsectionHeightsOfOuterAndInnerSections) {
  struct Case {
    int count;
    double f;
    std::vector<double> heights; // multiples of h
  };
  // The factor gives the share of an outer section, and inner ones split the remainder equally:
  // with four sections and 0.2, (1 - 2 * 0.2) / 2 = 0.3. With two sections both are outer, so each
  // takes 0.3 and the shares need not add up to 1.
  for (const Case& c :
       std::vector<Case>{{1, 1.0, {1.0}}, {2, 0.3, {0.3, 0.3}}, {4, 0.2, {0.2, 0.3, 0.3, 0.2}}}) {
    EditLayerStack([&](TLayerStack& s) { s.NfyLayer[3] = c.count, s.NfFactorLayer[3] = c.f; });
    for (int j = 0; j < c.count; ++j)
      EXPECT_NEAR(SubsectionHeight(3, j, Fs()), c.heights[static_cast<std::size_t>(j)] * 1e-3, 1e-18)
          << c.count << " sections, j = " << j;
  }
}

// Level 1 with two sub-levels: x cells 2 rooftops + 1 half, 1 vertical cell, z cells 1 + 1.
// Unknowns: x sub-level 0 = {0, 1, half 2}, sub-level 1 = {3, 4, half 5}; y = {6, 7}; z sub-level
// 0 = {8, half 9}, sub-level 1 = {10, half 11}.
TEST_F(NetworkTest, PortUnknownsFollowTheNumberingOfEachKindOfPort) {
  EditLayerStack([](TLayerStack& s) { s.NfyLayer[3] = 2, s.NfFactorLayer[3] = 0.5; });
  NumConductorLevels = 1;
  TJxList jx;
  TSpecialJxList sjx;
  TJzList jz;
  TSpecialJzList sjz;
  for (int k = 0; k < 2; ++k)
    jx.push_back(std::make_unique<TElListaJx>());
  sjx.push_back(std::make_unique<TElListaSpecialJx>());
  jz.push_back(std::make_unique<TElListaJz>());
  sjz.push_back(std::make_unique<TElListaSpecialJz>());
  TJyList jy;
  jy.push_back(std::make_unique<TElListaJy>());
  for (auto* c : {&jx[0]->lz, &jx[1]->lz, &sjx[0]->lz, &jz[0]->lx, &sjz[0]->lx, &jy[0]->lx, &jy[0]->lz})
    *c = 1e-3;
  jx[1]->l1x = sjx[0]->l1x = jz[0]->l1z = sjz[0]->l1z = 1e-3;
  // The structure's vertical cells are its own: the program's list (empty here) is not read.
  ASSERT_TRUE(ListaJy.empty());
  TStructureCells cells;
  cells.ListaJx = &jx;
  cells.ListaSpecialJx = &sjx;
  cells.ListaJy = &jy;
  cells.ListaJz = &jz;
  cells.ListaSpecialJz = &sjz;
  // The first count includes the half cells and the second leaves them out, so half cell 0 follows
  // the two whole ones at place 2. The z counts below work the same way, with half cell 0 at place
  // 1.
  cells.VDimx[0] = 3;
  cells.VNdimx[0] = 2;
  cells.VDimY[0] = 1;
  cells.VDimz[0] = 2;
  cells.VNDimz[0] = 1;
  TUnknownNumbering num;
  // Besides returning the total, this fills the offsets in num that the port walk needs, so it has
  // to run first. Two sub-levels give 2 * 3 + 2 * 1 + 2 * 2 = 12.
  ASSERT_EQ(CountUnknowns(cells.VDimx, cells.VDimY, cells.VDimz, num.UnknownOffsetX, num.UnknownOffsetY,
                          num.UnknownOffsetZ, ProgramLevelTables()),
            12);

  struct Case {
    TKindPort kind;
    bool horizontal;
    int cell;
    std::vector<int> unknowns;
  };
  // An edge port picks half cells and an internal port whole ones. For the vertical edge port, z
  // unknowns start at 8, half cell 0 is at place 1 and a sub-level holds 2, hence 8 + 1 = 9 and 9
  // + 2 = 11.
  const std::vector<Case> cases = {{TKindPort::kEdge, true, 0, {2, 5}},
                                   {TKindPort::kEdge, false, 0, {9, 11}},
                                   {TKindPort::kInternal, true, 1, {1, 4}},
                                   {TKindPort::kInternal, false, 0, {8, 10}},
                                   {TKindPort::kVia, true, 0, {6}}}; // no sub-level loop
  for (const Case& c : cases) {
    auto port = MakePort(c.kind, c.horizontal, {c.cell});
    std::vector<int> got;
    std::vector<double> weights;
    // The order of the callbacks is part of what is checked, since got is compared as a sequence:
    // sub-level 0 comes before sub-level 1.
    ForEachPortUnknown(*port, c.kind == TKindPort::kEdge, 12, num, cells, Fs(), [&](int u, double w) {
      got.push_back(u);
      weights.push_back(w);
    });
    EXPECT_EQ(got, c.unknowns) << static_cast<int>(c.kind) << " " << c.horizontal;
    // Rooftops: (h/2) sqrt(1e-3 / ((h/2) 1e-3)) = sqrt(h/2); via: sqrt(lx lz N / h).
    const double expected = c.kind == TKindPort::kVia ? std::sqrt(1e-6 * 2 / 1e-3) : std::sqrt(0.5e-3);
    for (double w : weights)
      EXPECT_NEAR(w, expected, 1e-15);
  }
}

TEST_F(NetworkTest, MagneticWallsThatAreNoSymmetryPlaneHalveTheExcitation) {
  XStructure s(2);
  TPortList ports;
  ports.push_back(MakePort(TKindPort::kInternal, true, {1}));
  struct Case {
    bool rightPMC, rightSym, lowerPMC, lowerSym;
    double factor;
  };
  // A wall halves the excitation when it is PMC and not marked as symmetry, and two such walls
  // multiply to 0.25. In the last case the right wall is exempt as a symmetry plane and the lower
  // one still counts, leaving 0.5.
  for (const Case& c : std::vector<Case>{{false, false, false, false, 1.0},
                                         {true, false, false, false, 0.5},
                                         {false, false, true, false, 0.5},
                                         {true, false, true, false, 0.25},
                                         {true, true, false, false, 1.0},
                                         {true, true, true, false, 0.5}}) {
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = c.rightPMC;
      ew.RightWallSymmetry = c.rightSym;
      ew.LowerWallPMC = c.lowerPMC;
      ew.LowerWallSymmetry = c.lowerSym;
    });
    Complesso b[2];
    // The port lies on cell 1, so entry 0 must be exactly zero. The excitation carries a minus
    // sign while the current below does not, which is where the minus in Y = -w^2 / Z comes from.
    PortExcitation(0, b, 2, s.numbering, ports, s.cells, Fs());
    EXPECT_EQ(b[0], ComplexZero);
    EXPECT_NEAR(b[1].Re, -CellWeight * c.factor, 1e-15);
    EXPECT_EQ(b[1].Im, 0.0);
    // A unit value in the port's own unknown makes the current equal to the bare weight, so a wall
    // factor slipping into PortCurrent would show up directly.
    Complesso x[2] = {{0, 0}, {1, 0}}, current;
    PortCurrent(0, x, current, 2, s.numbering, ports, false, s.cells, Fs());
    EXPECT_NEAR(current.Re, CellWeight, 1e-15) << "the current is never halved";
  }
}

// Y from the solver against the closed form -W^T inv(Z) W is covered by reciprocity and by the two
// solvers agreeing; the 1 x 1 case pins the sign and the weight: Y = -w^2 / Z.
TEST_F(NetworkTest, OnePortAdmittanceIsMinusWeightSquaredOverZ) {
  XStructure s(1);
  TPortList ports;
  ports.push_back(MakePort(TKindPort::kInternal, true, {0}));
  Matrix Z(1, 1), Y(2, 2);
  Z.m[0][0] = {2.0, -1.0};
  Complesso x[1], b[1];
  ASSERT_EQ(
      ComputeNetworkParameters(Fs(), Z.m, 1, s.numbering, s.cells, Y.m, x, b, false, false, "", ports, 0),
      TSolveOutcome::Solved);
  // 1 / (2 - j) = (2 + j) / 5 and w^2 = 1e-3, so Y is -4e-4 - 2e-4 j.
  const double w2 = CellWeight * CellWeight;
  EXPECT_LT(RelDiff(Y.m[0][0], Complesso{-w2 * 2.0 / 5.0, -w2 * 1.0 / 5.0}), 1e-14);
}

TEST_F(NetworkTest, ReciprocalCholeskyAndGaussAgreeAndOrientationNegatesOffDiagonals) {
  const int n = 6, P = 3;
  XStructure s(n);
  TPortList ports;
  ports.push_back(MakePort(TKindPort::kInternal, true, {0}));
  // This port spans two cells, so its excitation and current are sums over two unknowns and not a
  // single weight.
  ports.push_back(MakePort(TKindPort::kInternal, true, {2, 3}));
  ports.push_back(MakePort(TKindPort::kInternal, true, {5}));
  std::vector<Complesso> x(n), b(n);

  Matrix Z(n, n), Ychol(P, P), Ygauss(P, P), Yflip(P, P);
  FillSymmetric(Z.m, n);
  ASSERT_EQ(ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Ychol.m, x.data(), b.data(), true,
                                     false, "", ports, 4),
            TSolveOutcome::Solved);
  EXPECT_FALSE(SolvingSystem);

  NetworkServices.GaussSolverChosen = [] { return true; };
  // The Cholesky run before may have overwritten Z, so it is filled again to give Gauss the same
  // system.
  FillSymmetric(Z.m, n);
  ASSERT_EQ(ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Ygauss.m, x.data(), b.data(), false,
                                     false, "", ports, 4),
            TSolveOutcome::Solved);
  // The fast path factors Z in place (nothing reads it after the solve); the reference routines'
  // Gauss works on a copy and leaves Z intact.
  FillSymmetric(Z.m, n);
  // The outcome is held in a variable and asserted after the switch is back on: a failing ASSERT
  // returns at once and would leave the reference path selected for later tests.
  UseFastSolve = false;
  const TSolveOutcome reference = ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Yflip.m,
                                                           x.data(), b.data(), false, false, "", ports, 4);
  UseFastSolve = true;
  ASSERT_EQ(reference, TSolveOutcome::Solved);
  Matrix Zref(n, n);
  FillSymmetric(Zref.m, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      ASSERT_EQ(Z.m[i][j], Zref.m[i][j]) << "Gauss leaves Z intact";

  for (int i = 0; i < P; ++i)
    for (int j = 0; j < P; ++j) {
      EXPECT_LT(RelDiff(Ychol.m[j][i], Ychol.m[i][j]), 1e-9) << j << "," << i;
      EXPECT_LT(RelDiff(Ychol.m[j][i], Ygauss.m[j][i]), 1e-8) << j << "," << i;
    }

  // Reversing port 1 changes the sign of its excitation and of its current. Entries with one index
  // equal to 1 are negated, while Y[1][1] is negated twice and stays. Z needs no refill here
  // because the reference Gauss run was just shown to leave it intact.
  ports[1]->Orientation = true;
  ASSERT_EQ(ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Yflip.m, x.data(), b.data(), false,
                                     false, "", ports, 4),
            TSolveOutcome::Solved);
  for (int i = 0; i < P; ++i)
    for (int j = 0; j < P; ++j) {
      const bool flipped = (i == 1) != (j == 1);
      const Complesso& g = Ygauss.m[j][i];
      // Exact equality is fair: both matrices come from the same path and the same Z, and a change
      // of sign causes no rounding.
      EXPECT_EQ(Yflip.m[j][i], (flipped ? Complesso{-g.Re, -g.Im} : g)) << j << "," << i;
    }

  // Saved currents: one vector per port, at the frequency index, handed over after the loop.
  ASSERT_EQ(stored_.size(), 3u);
  for (int p = 0; p < P; ++p) {
    EXPECT_EQ(stored_[static_cast<std::size_t>(p)].port, p);
    EXPECT_EQ(stored_[static_cast<std::size_t>(p)].index, 4);
    EXPECT_EQ(stored_[static_cast<std::size_t>(p)].v.size(), static_cast<std::size_t>(n));
  }
}

TEST_F(NetworkTest, FailedFactorisationOrNonFiniteMatrixStoresNothing) {
  const int n = 3;
  XStructure s(n);
  TPortList ports;
  ports.push_back(MakePort(TKindPort::kInternal, true, {0}));
  std::vector<Complesso> x(n), b(n);
  Matrix Z(n, n), Y(1, 1);
  // A marker value: finding it unchanged after the failure proves that Y was not written at all,
  // which a zero could not show.
  Y.m[0][0] = {7.0, 7.0};

  FillSymmetric(Z.m, n);
  Z.m[0][0] = ComplexZero; // no pivoting: the first diagonal stops the factorisation
  EXPECT_EQ(ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Y.m, x.data(), b.data(), true, false,
                                     "", ports, 0),
            TSolveOutcome::SolveFailed);
  ASSERT_EQ(FmEvents.Memo1.Lines.All().size(), 2u);
  EXPECT_EQ(FmEvents.Memo1.Lines.All()[0],
            "Error while computing network parameters @2.5 GHz: No solution does exist");
  EXPECT_EQ(FmEvents.Memo1.Lines.All()[1],
            "Unable to complete the system solution: unable to perform the Cholesky decomposition. Try by "
            "setting Gauss Solver as system solver");
  EXPECT_EQ(Y.m[0][0], (Complesso{7.0, 7.0}));

  // Gauss with a singular matrix: the port's solve fails, nothing is stored.
  NetworkServices.GaussSolverChosen = [] { return true; };
  ZeroComplexMatrix(Z.m, n, n);
  EXPECT_EQ(ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Y.m, x.data(), b.data(), true, false,
                                     "", ports, 0),
            TSolveOutcome::SolveFailed);

  FillSymmetric(Z.m, n);
  // Both mirrored entries are set so that the matrix stays symmetric. The outcome must be
  // NotFinite, distinct from SolveFailed, so bad input is told apart from a system without a
  // solution.
  Z.m[1][2] = Z.m[2][1] = {std::nan(""), 0.0};
  EXPECT_EQ(ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Y.m, x.data(), b.data(), true, false,
                                     "", ports, 0),
            TSolveOutcome::NotFinite);
  EXPECT_TRUE(stored_.empty());

  // A port on no mesh cell (its shape meshed into nothing) is excited by nothing: its row and
  // column would be zeros, no result. Both solvers, the reference routines and the fast path.
  NetworkServices.GaussSolverChosen = nullptr;
  // Port 0 remains valid, yet one empty port fails the whole frequency. The log counts ports from
  // 1, so index 1 is reported as port 2.
  ports.push_back(MakePort(TKindPort::kInternal, true, {}));
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast" : "reference");
    UseFastSolve = fast;
    // Emptied on each pass so that the comparison with a single line covers this pass alone.
    FmEvents.ClearWindow1Click();
    Matrix Y2(2, 2);
    FillSymmetric(Z.m, n);
    EXPECT_EQ(ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Y2.m, x.data(), b.data(), true,
                                       false, "", ports, 0),
              TSolveOutcome::SolveFailed);
    EXPECT_EQ(FmEvents.Memo1.Lines.All(),
              std::vector<std::string>{
                  "Error while computing network parameters @2.5 GHz: port 2 lies on no mesh cell"});
  }
  UseFastSolve = true;
  EXPECT_TRUE(stored_.empty());
}

// An admittance nothing passive comes near (S at 50 ohm would be -1 to the last digit) fails its
// frequency as a failed solve does: nothing stored, the log says why. A large one that S still
// carries (a port shorted through a fraction of a picohenry) is a result. Both solve paths.
TEST_F(NetworkTest, AdmittanceBeyondAnyPhysicalScaleFailsTheFrequency) {
  XStructure s(1);
  TPortList ports;
  ports.push_back(MakePort(TKindPort::kInternal, true, {0}));
  const double w2 = CellWeight * CellWeight;
  for (const bool fast : {true, false})
    for (const double y : {1e6, 1e15}) {
      SCOPED_TRACE(std::string(fast ? "fast, " : "reference, ") + std::to_string(y));
      UseFastSolve = fast;
      FmEvents.ClearWindow1Click();
      stored_.clear();
      Matrix Z(1, 1), Y(1, 1);
      Z.m[0][0] = {0, w2 / y}; // Y = -w^2 / Z = j y
      Complesso x[1], b[1];
      const TSolveOutcome outcome =
          ComputeNetworkParameters(Fs(), Z.m, 1, s.numbering, s.cells, Y.m, x, b, true, false, "", ports, 0);
      // The expectation is taken from the limit itself, not from a second copy of the number, and
      // the same flag decides outcome, stored vectors and log lines together.
      const bool beyond = y > MaxPhysicalAdmittance;
      EXPECT_EQ(outcome, beyond ? TSolveOutcome::SolveFailed : TSolveOutcome::Solved);
      EXPECT_EQ(stored_.size(), beyond ? 0u : 1u);
      const std::vector<std::string> log = FmEvents.Memo1.Lines.All();
      ASSERT_EQ(log.size(), beyond ? 1u : 0u);
      if (beyond) {
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test; the printed number that follows is left unchecked.
        EXPECT_EQ(log[0].rfind("Error while computing network parameters @2.5 GHz: an admittance of ", 0),
                  0u);
        EXPECT_NE(log[0].find(" S is beyond any physical scale"), std::string::npos) << log[0];
      }
    }
  UseFastSolve = true;
}

// A matrix large enough to be checked by pieces on several threads: one non-finite entry is
// found wherever it stands.
TEST(AllFiniteTest, FindsOneNonFiniteEntryAnywhereInALargeMatrix) {
  const int n = 1030;
  OwnedComplexMatrix Z(n, n);
  EXPECT_TRUE(AllFinite(Z.Get(), n, n));
  const double nan = std::nan(""), inf = HUGE_VAL;
  // The cases cover the first and last entries, places between them, real and imaginary parts, and
  // NaN as well as both infinities.
  const struct {
    int i, j;
    Complesso v;
  } cases[] = {{0, 0, {nan, 0}}, {n - 1, n - 1, {0, inf}}, {517, 3, {-inf, 1}}, {64, n - 1, {1, nan}}};
  for (const auto& c : cases) {
    Z[c.i][c.j] = c.v;
    EXPECT_FALSE(AllFinite(Z.Get(), n, n)) << c.i << ", " << c.j;
    // Put back to zero so that the next case has a single bad entry and cannot pass because of the
    // previous one.
    Z[c.i][c.j] = ComplexZero;
  }
}

TEST_F(NetworkTest, ResultsFromFileRebuildsYFromStoredVectorsAndStopsOnAMissingFile) {
  const int n = 4, P = 2;
  XStructure s(n);
  ListaPorte.push_back(MakePort(TKindPort::kInternal, true, {0}));
  // Reversed on purpose: the rebuilt Y must apply the orientation sign to currents read from the
  // file just as the solve did.
  ListaPorte.push_back(MakePort(TKindPort::kInternal, true, {3}, true));
  const TempFolder temp;
  const auto dir = temp.Dir();
  const std::string file = (dir / "run.tmp").string();
  std::vector<Complesso> x(n), b(n);
  Matrix Z(n, n), Y(P, P), Yread(P, P);
  FillSymmetric(Z.m, n);
  ASSERT_EQ(ComputeNetworkParameters(Fs(), Z.m, n, s.numbering, s.cells, Y.m, x.data(), b.data(), true, false,
                                     "", ListaPorte, 0),
            TSolveOutcome::Solved);
  bool started = false;
  std::string error;
  // The vectors are written in port order, and started is shared by the calls so that it carries
  // over from one to the next.
  for (const Stored& v : stored_)
    SaveCurrentDistribution(file, started, const_cast<Complesso*>(v.v.data()), n,
                            static_cast<int>(ListaPorte.size()), 0, error);
  ASSERT_EQ(error, "");

  CurrentFileHeaderPending = true;
  // Cleared so that the count checked below comes from the reading run, which also passes its
  // vectors to the hook.
  stored_.clear();
  // No matrix is needed when the currents come from the file, hence the null Z.
  ASSERT_EQ(ComputeNetworkParameters(Fs(), nullptr, n, s.numbering, s.cells, Yread.m, x.data(), b.data(),
                                     true, true, file, ListaPorte, 0),
            TSolveOutcome::Solved);
  for (int i = 0; i < P; ++i)
    for (int j = 0; j < P; ++j)
      EXPECT_EQ(Yread.m[j][i], Y.m[j][i]);
  EXPECT_EQ(stored_.size(), 2u);

  // Set to true first, so that finding it false afterwards proves that the failed read stopped the
  // run.
  SetSimulationRunning(true);
  CurrentFileHeaderPending = true;
  FileErrorText.clear();
  std::filesystem::remove_all(dir);
  EXPECT_EQ(ComputeNetworkParameters(Fs(), nullptr, n, s.numbering, s.cells, Yread.m, x.data(), b.data(),
                                     true, true, file, ListaPorte, 0),
            TSolveOutcome::ReadFailed);
  EXPECT_FALSE(SimulationRunning());
  EXPECT_TRUE(FileErrorText.empty());
  ASSERT_FALSE(FmEvents.Memo1.Lines.All().empty());
  EXPECT_EQ(FmEvents.Memo1.Lines.All().back().rfind(
                "Error while opening current distribution: File " + file + " error: ", 0),
            0u);
}

TEST_F(NetworkTest, ExpressionsAreEvaluatedWithTheFrequencyInHertz) {
  // The fixture does not save the length unit, so the test keeps the old value and puts it back at
  // its end.
  const double savedUnit = LengthUnit;
  EditLayerStack([](TLayerStack& s) {
    s.EpsExpr[2] = "2+f/1e9";
    s.HExpr[2] = "0.5*2";
    s.EpsExpr[4] = "";
    s.EpsLayer[4] = {9.0, -0.5};
  });
  const TLayerStack before = LayerStack;
  LengthUnit = 1e-3;
  TFrequencyState fs = FrequencyStateAt(RunSettings, 3.0);
  // The frequency goes in as 3.0 GHz and the text sees 3e9, so "2+f/1e9" gives 5. The thickness
  // text gives 1, which the length unit turns into 1e-3.
  UpdateLayerExpressions(LayerStack, 3.0, fs);
  EXPECT_EQ(fs.epsLayer[2].Re, 5.0);
  EXPECT_EQ(fs.hLayer[2], 1e-3);
  EXPECT_EQ(fs.epsLayer[4], (Complesso{9.0, -0.5})) << "a layer without a text keeps its value";
  EXPECT_EQ(LayerStack.EpsLayer, before.EpsLayer) << "the frequency's copy, not the program's stack";
  EXPECT_EQ(LayerStack.HLayer, before.HLayer);

  TJxList jx;
  TSpecialJxList sjx;
  TJyList jy;
  TJzList jz;
  TSpecialJzList sjz;
  jx.push_back(std::make_unique<TElListaJx>());
  jx[0]->epsrExp2 = "f/1e9";
  jx[0]->resistivity1 = 4.0;
  sjz.push_back(std::make_unique<TElListaSpecialJz>());
  sjz[0]->tauExp = "2*f/1e9";
  const TStructureCells cells{&jx, &sjx, &jy, &jz, &sjz};
  TCellMaterials m;
  // At 3 GHz "f/1e9" gives 3 and "2*f/1e9" gives 6. The results go to m, which has one entry per
  // cell, and the cell records keep their zeros.
  UpdateShapeExpressions(3.0, cells, m);
  ASSERT_EQ(m.jx2.size(), 1u);
  ASSERT_EQ(m.specialJz.size(), 1u);
  EXPECT_EQ(m.jx2[0].epsr, 3.0);
  EXPECT_EQ(m.jx1[0].resistivity, 4.0) << "a set without a text keeps its record's value";
  EXPECT_EQ(m.specialJz[0].tau, 6.0);
  EXPECT_EQ(jx[0]->epsr2, 0.0) << "the frequency's values, not the program's cells";
  EXPECT_EQ(sjz[0]->tau, 0.0);

  // An incomplete expression must throw. The values in m still date from 3 GHz, so tau stays 6,
  // neither cleared nor partly updated.
  sjz[0]->tauExp = "2*";
  EXPECT_THROW(UpdateShapeExpressions(4.0, cells, m), std::exception) << "not caught here";
  EXPECT_EQ(m.specialJz[0].tau, 6.0) << "a failed evaluation leaves the last values whole";
  LengthUnit = savedUnit;
}

} // namespace
} // namespace quelmar
