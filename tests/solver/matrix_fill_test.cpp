#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/state.h"
#include "platform/events.h"
#include "program_level_tables.h"
#include "solver/asymptotic_tail.h"
#include "solver/basis_transforms.h"
#include "solver/cell_materials.h"
#include "solver/closed_form_terms.h"
#include "solver/matrix_fill.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

using cd = std::complex<double>;
cd C(Complesso a) {
  return {a.Re, a.Im};
}

// Saves and restores the run-state flags the tail's storage routines work under.
class TailTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = {AsymptoticAvailable, ActiveBrickPresent, DeembedOn, ProjectModified(), SideHasPorts};
    ProjectTailCache.AsymptoticAvailable = false;
    ActiveBrickPresent = false;
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = false; });
  }
  void TearDown() override {
    ProjectTailCache.AsymptoticAvailable = saved_.available;
    ActiveBrickPresent = saved_.active;
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = saved_.deembed; });
    if (saved_.modified)
      MarkProjectModified();
    else
      ClearProjectModified();
    SideHasPorts = saved_.sides;
    for (AsymptoticMatrix& m : AsymMatrices)
      m.Release();
    for (PComplexMatrix* m : {&z_, &m1_, &m2_, &m3_})
      if (*m != nullptr) FreeComplexMatrix(*m, n_, n_);
  }
  void Make(int n) {
    n_ = n;
    for (PComplexMatrix* m : {&z_, &m1_, &m2_, &m3_}) {
      AllocComplexMatrix(*m, n, n);
      ZeroComplexMatrix(*m, n, n);
    }
  }
  struct Saved {
    bool available, active, deembed, modified;
    std::array<bool, 4> sides;
  } saved_{};
  PComplexMatrix z_ = nullptr, m1_ = nullptr, m2_ = nullptr, m3_ = nullptr;
  int n_ = 0;
};

// Unknowns 0, 1 are x, 2 is y, 3 is z. M1 entry (i, j) = (1 + i + j, 0.5), M2 = (2, -1 - i j),
// M3 = (i - j, 3) (whole matrix).
TEST_F(TailTest, StoredTailIsReaddedWithItsFrequencyScaling) {
  Make(4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      m1_[i][j] = {1.0 + i + j, 0.5};
      m2_[i][j] = {2, -1.0 - i * j};
      m3_[i][j] = {double(i - j), 3};
    }
  NfyType oy{}, oz{};
  oy[0] = 2, oz[0] = 3;
  const double f = 2.5;
  AddAsymptoticMatrices(z_, m1_, m2_, m3_, 4, f, oy, oz, {}, false);
  const auto expect = [&](int i, int j, cd value) {
    EXPECT_NEAR(z_[i][j].Re, value.real(), 1e-14) << i << "," << j;
    EXPECT_NEAR(z_[i][j].Im, value.imag(), 1e-14) << i << "," << j;
  };
  // With a vertical current the tail is fitted: both parts everywhere.
  for (const auto& [i, j] : {std::pair{0, 1}, {3, 3}, {0, 3}, {2, 2}, {1, 2}})
    expect(i, j, C(m1_[i][j]) / f + C(m2_[i][j]) * f);
  expect(1, 0, 0); // symmetric: upper triangle only
  // Without one (unknowns 0, 1 x and 2, 3 z) the tail is split: x-z has a charge part only.
  NfyType noY = oz;
  noY[0] = 2, oz[0] = 2;
  ZeroComplexMatrix(z_, 4, 4);
  AddAsymptoticMatrices(z_, m1_, m2_, m3_, 4, f, noY, oz, {}, false);
  expect(0, 1, C(m1_[0][1]) / f + C(m2_[0][1]) * f); // x-x: both parts
  expect(2, 3, C(m1_[2][3]) / f + C(m2_[2][3]) * f); // z-z
  expect(0, 3, C(m1_[0][3]) / f);                    // x-z
  oz[0] = 3;

  // Active bricks: whole rows; a lower entry already filled gets the upper M1 and M2 and its
  // own M3 with the row's delay; an empty lower entry is left to the mirror.
  ZeroComplexMatrix(z_, 4, 4);
  z_[1][0] = {1e-3, 0};
  const std::vector<double> delays = {0, 2e-11, 0, 0};
  AddAsymptoticMatrices(z_, m1_, m2_, m3_, 4, f, oy, oz, delays, true);
  const cd delay = std::exp(cd(0, -6283185307.179586 * f * 2e-11));
  expect(1, 0, 1e-3 + C(m1_[0][1]) / f + C(m3_[1][0]) / f * delay + C(m2_[0][1]) * f);
  expect(2, 0, 0);
  expect(0, 2, C(m1_[0][2]) / f + C(m3_[0][2]) / f + C(m2_[0][2]) * f);
}

TEST_F(TailTest, SymmetrizeMirrorsTheUpperTriangleAndKeepsFilledLowerEntriesWithActiveBricks) {
  Make(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j)
      z_[i][j] = {1.0 + i + 10 * j, 0};
  z_[2][0] = {7, 7};
  SymmetrizeMatrix(z_, 3, true);
  EXPECT_EQ(z_[2][0], (Complesso{7, 7}));
  EXPECT_EQ(z_[1][0], z_[0][1]);
  EXPECT_EQ(z_[2][1], z_[1][2]);
  SymmetrizeMatrix(z_, 3, false); // without active terms (and in every standard): symmetric

  EXPECT_EQ(z_[2][0], z_[0][2]);
}

// A matrix mirrored band by band on several threads: every lower entry, across the bands' and
// tiles' edges (N not a multiple of either), gets its upper twin or keeps its own value.
TEST_F(TailTest, LargeMatrixIsMirroredWholeAcrossBands) {
  const int n = 1030;
  for (bool active : {false, true}) {
    SCOPED_TRACE(active ? "active bricks" : "symmetric");
    for (PComplexMatrix* m : {&z_, &m1_, &m2_, &m3_})
      if (*m != nullptr) FreeComplexMatrix(*m, n_, n_);
    Make(n);
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j)
        z_[i][j] = {1.0 + i, 1.0 + j};
    // Filled lower entries: kept with active bricks, overwritten without.
    const auto filled = [](int i, int j) { return (i + 3 * j) % 17 == 0; };
    for (int i = 1; i < n; ++i)
      for (int j = 0; j < i; ++j)
        if (filled(i, j)) z_[i][j] = {-1.0, -1.0};
    SymmetrizeMatrix(z_, n, active);
    for (int i = 1; i < n; ++i)
      for (int j = 0; j < i; ++j) {
        const Complesso want = active && filled(i, j) ? Complesso{-1.0, -1.0} : z_[j][i];
        ASSERT_EQ(z_[i][j], want) << i << ", " << j;
      }
  }
}

TEST_F(TailTest, InformationThatDoesNotFitTheMeshIsDroppedWhateverTheFlags) {
  ProjectTailCache.AsymptoticAvailable = true;
  AsymMatrices[AsymMainM1].Allocate(5);
  AsymMatrices[AsymMainM2].Allocate(5);
  AsymMatrices[AsymLeftM1].Allocate(3); // left over from a run that de-embedded
  AsymMatrices[AsymLeftM2].Allocate(3);
  EXPECT_FALSE(
      DropAsymptoticInfoThatDoesNotFit(ProjectTailCache, {.n = 5, .nStd = {4, 0, 0, 0}})); // not de-embedded
  EXPECT_TRUE(AsymptoticAvailable);

  const std::array<bool, 4> left{true, false, false, false};
  EXPECT_TRUE(
      DropAsymptoticInfoThatDoesNotFit(ProjectTailCache, {.n = 5, .nStd = {4, 0, 0, 0}, .deembedded = left}))
      << "the left standard changed";
  EXPECT_FALSE(AsymptoticAvailable);
  for (const AsymptoticMatrix& m : AsymMatrices)
    EXPECT_FALSE(m.Allocated());

  // Storage for the recomputation has the current orders.
  PrepareAsymptoticStorage(ProjectTailCache, {.n = 6, .nStd = {4, 0, 0, 0}, .deembedded = left});
  EXPECT_EQ(AsymMatrices[AsymMainM1].Order(), 6);
  EXPECT_EQ(AsymMatrices[AsymLeftM2].Order(), 4);
  EXPECT_FALSE(AsymMatrices[AsymRightM1].Allocated());
}

TEST_F(TailTest, OnlyACompleteTailBecomesAvailable) {
  PrepareAsymptoticStorage(ProjectTailCache, {.n = 2});
  AsymMatrices[AsymMainM1].FullRows()[0][1] = {1, 1};
  EXPECT_FALSE(
      ConcludeAsymptoticPass(ProjectTailCache, false)); // the fill was aborted: the partial tail is discarded
  EXPECT_EQ(AsymMatrices[AsymMainM1].At(0, 1), ComplexZero);
  AsymMatrices[AsymMainM1].FullRows()[0][1] = {1, 1};
  EXPECT_TRUE(ConcludeAsymptoticPass(ProjectTailCache, true));
  EXPECT_EQ(AsymMatrices[AsymMainM1].At(0, 1), (Complesso{1, 1}));
}

// Packing keeps every entry (the lower triangle reads as the zeros it held), halves the bytes
// held and refuses a matrix whose lower triangle holds anything but +0, so nothing is lost.
TEST_F(TailTest, PackedMatrixKeepsEveryEntryInHalfTheBytes) {
  constexpr int n = 200;
  AsymptoticMatrix m;
  m.Allocate(n);
  PComplexMatrix rows = m.FullRows();
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      rows[i][j] = {1.0 + i, 0.5 - j};
  const std::size_t fullBytes = m.BytesHeld();
  ASSERT_TRUE(m.Pack());
  EXPECT_LT(m.BytesHeld(), fullBytes * 51 / 100);
  std::vector<Complesso> row(n);
  for (int i = 0; i < n; ++i) {
    m.CopyRow(i, row.data());
    for (int j = 0; j < n; ++j) {
      const Complesso expected = j < i ? ComplexZero : Complesso{1.0 + i, 0.5 - j};
      ASSERT_EQ(m.At(i, j), expected) << i << "," << j;
      ASSERT_EQ(row[static_cast<std::size_t>(j)], expected) << i << "," << j;
      if (j >= i) {
        ASSERT_EQ(m.UpperRows()[i][j], expected) << i << "," << j;
      }
    }
  }
  EXPECT_EQ(m.FullRows()[3][7], (Complesso{4, -6.5})); // back to the full form
  EXPECT_FALSE(m.Packed());

  // Anything but +0 below the diagonal stays in full form.
  for (const Complesso below : {Complesso{0, 1e-300}, Complesso{-0.0, 0}, Complesso{0, -0.0}}) {
    m.FullRows()[5][2] = below;
    EXPECT_FALSE(m.Pack());
    EXPECT_EQ(std::memcmp(&m.FullRows()[5][2], &below, sizeof below), 0);
    m.FullRows()[5][2] = ComplexZero;
  }
  // A row stored into a packed matrix with a lower entry brings the full form back.
  ASSERT_TRUE(m.Pack());
  row.assign(n, Complesso{2, 2});
  m.StoreRow(4, row.data());
  EXPECT_FALSE(m.Packed());
  EXPECT_EQ(m.At(4, 0), (Complesso{2, 2}));
  EXPECT_EQ(m.At(4, 4), (Complesso{2, 2}));
  EXPECT_EQ(m.At(3, 7), (Complesso{4, -6.5}));
  // Zero keeps the form and the order, ready for a pass that writes the tail: packed, its upper
  // rows take the writes.
  for (const bool packed : {true, false}) {
    if (packed) m.AllocatePacked(n);
    m.WritableUpperRows()[n - 2][n - 1] = {3, 3};
    m.Zero();
    EXPECT_EQ(m.Packed(), packed);
    EXPECT_EQ(m.Order(), n);
    EXPECT_EQ(m.At(n - 2, n - 1), ComplexZero);
    m.WritableUpperRows()[1][2] = {5, -5};
    EXPECT_EQ(m.At(1, 2), (Complesso{5, -5}));
    m.Unpack();
  }
}

// Records the progress calls and answers for the automation host.
class RecordingObserver : public RunObserver {
public:
  void SetCurrentProgressMax(int max) override { progressMax = max; }
  void StepCurrentProgress() override { ++steps; }
  std::optional<bool> HostUserHasTerminated() override {
    ++hostQuestions;
    if (terminateAtQuestion > 0 && hostQuestions >= terminateAtQuestion) return true;
    return servingHost ? std::optional<bool>(false) : std::nullopt;
  }
  int progressMax = -1, steps = 0, hostQuestions = 0, terminateAtQuestion = 0;
  bool servingHost = false;
};

// A five-layer stack between conductor walls (alumina 0.635 mm, the conductor level on top of it,
// air above) in a 10 x 8 mm box at 5 GHz, and a small resistive structure on level 1: three x
// rooftops and a half x along a strip, a z rooftop and a vertical cell.
class FillTest : public TailTest {
protected:
  void SetUp() override {
    TailTest::SetUp();
    stack_ = {NSubs, NumConductorLevels, EpsLayer, MuLayer, HLayer, NfyLayer, NfFactorLayer};
    flags_ = {TopWallClosed, BottomWallClosed, TopWallPMC, BottomWallPMC,
              TopWallOpen,   BottomWallOpen,   Mode25D,    AbortRequested};
    evanescent_ = EvanescentFactor;
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 5; });
    NumConductorLevels = 1;
    const double eps[] = {1, 9.8, 1, 1, 1}, h[] = {1e-3, 0.635e-3, 0.2e-3, 2e-3, 3e-3};
    EditLayerStack([&](TLayerStack& ls) {
      for (int i = 1; i <= 5; ++i) {
        ls.EpsLayer[i] = {eps[i - 1], i == 2 ? -9.8e-4 : 0.0};
        ls.MuLayer[i] = {1, 0};
        ls.HLayer[i] = h[i - 1];
        ls.NfyLayer[i] = 1;
        ls.NfFactorLayer[i] = 1;
      }
    });
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.TopWallClosed = ew.BottomWallClosed = true;
      ew.TopWallPMC = ew.BottomWallPMC = ew.TopWallOpen = ew.BottomWallOpen = false;
    });
    Mode25D = AbortRequested = false;
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = 3; });
    SetFrequency(5);

    const double h3 = HLayer[3];
    for (int p = 0; p < 3; ++p) {
      auto c = std::make_unique<TElListaJx>();
      c->Infx = (2 + p) * 1e-3, c->Supx = (3 + p) * 1e-3, c->Sup2x = (4 + p) * 1e-3;
      c->l1x = c->l2x = 1e-3;
      c->infz = 3.5e-3, c->supz = 4.5e-3, c->lz = 1e-3;
      c->SQRTvolume = std::sqrt(2e-3 * 1e-3 * h3);
      c->resistivity1 = c->resistivity2 = 1e-7;
      c->scalingResFact1 = c->scalingResFact2 = 1;
      c->mDLayer = 3;
      jx_.push_back(std::move(c));
    }
    auto half = std::make_unique<TElListaSpecialJx>();
    half->Infx = 5e-3, half->Supx = half->Sup2x = 6e-3, half->l1x = 1e-3, half->l2x = 0;
    half->infz = 3.5e-3, half->supz = 4.5e-3, half->lz = 1e-3, half->halfLeft = true;
    half->SQRTvolume = std::sqrt(1e-3 * 1e-3 * h3);
    half->resistivity = 1e-7, half->scalingResFact = 1, half->mDLayer = 3;
    sjx_.push_back(std::move(half));
    auto z = std::make_unique<TElListaJz>();
    z->Infx = 5e-3, z->Supx = 6e-3, z->lx = 1e-3;
    z->infz = 2.5e-3, z->supz = 3.5e-3, z->Sup2z = 4.5e-3, z->l1z = z->l2z = 1e-3;
    z->SQRTvolume = std::sqrt(2e-3 * 1e-3 * h3);
    z->resistivity1 = z->resistivity2 = 1e-7;
    z->scalingResFact1 = z->scalingResFact2 = 1;
    z->mDLayer = 3;
    jz_.push_back(std::move(z));
    auto via = std::make_unique<TElListaJy>();
    via->Infx = 2e-3, via->Supx = 3e-3, via->lx = 1e-3, via->infz = 3.5e-3, via->supz = 4.5e-3,
    via->lz = 1e-3;
    via->SQRTvolume = std::sqrt(1e-3 * 1e-3 * h3);
    via->resistivity = 1e-7, via->scalingResFact = 1, via->mDLayer = 3;
    jy_.push_back(std::move(via));

    cells_.ListaJx = &jx_, cells_.ListaSpecialJx = &sjx_, cells_.ListaJy = &jy_;
    cells_.ListaJz = &jz_, cells_.ListaSpecialJz = &sjz_;
    cells_.VDimx[0] = 4, cells_.VNdimx[0] = 3, cells_.VDimY[0] = 1, cells_.VDimz[0] = 1, cells_.VNDimz[0] = 1;
    levels_ = ProgramLevelTables();
    const int n = CountUnknowns(cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.UnknownOffsetX,
                                num_.UnknownOffsetY, num_.UnknownOffsetZ, ProgramLevelTables());
    UnknownBlockOffsets(4, 1, 1, cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.CellOffsetX, num_.CellOffsetY,
                        num_.CellOffsetZ, ProgramLevelTables());
    UnknownOffsets(cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz, num_.ListOffsetJx,
                   num_.ListOffsetJy, num_.ListOffsetJz, num_.ListOffsetSpecialJx, num_.ListOffsetSpecialJz,
                   ProgramLevelTables());
    Make(n);
    coefficients_.assign(6, 0.0);
    rq_.cells = &cells_, rq_.levels = &levels_, rq_.numbering = &num_;
    rq_.cancel = &cancel_; // the abort button of these tests
    rq_.N = n, rq_.numX = 4, rq_.numY = 1, rq_.numZ = 1;
    rq_.NMax = rq_.MMax = 8, rq_.NMaxApp = rq_.MMaxApp = 3;
    rq_.a = 10e-3, rq_.b = 8e-3;
    rq_.CellModeCoefficients = coefficients_;
  }
  void TearDown() override {
    SetProcessMessagesHook({});
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = stack_.nSubs, NumConductorLevels = stack_.levels, ls.EpsLayer = stack_.eps,
      ls.MuLayer = stack_.mu;
      ls.HLayer = stack_.h, ls.NfyLayer = stack_.nfy, ls.NfFactorLayer = stack_.nf;
    });
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.TopWallClosed = flags_[0], ew.BottomWallClosed = flags_[1], ew.TopWallPMC = flags_[2];
      ew.BottomWallPMC = flags_[3], ew.TopWallOpen = flags_[4], ew.BottomWallOpen = flags_[5];
    });
    Mode25D = flags_[6], AbortRequested = flags_[7];
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = evanescent_; });
    TailTest::TearDown();
  }

  // The driver's per-frequency values; the basis functions keep the wavenumber of fAsymp.
  void SetFrequency(double f, double fAsymp = 0) {
    fs_ = FrequencyStateAt(RunSettings, f);
    rq_.frequency = &fs_;
    rq_.K0 = fs_.k0, rq_.K0Squared = fs_.k0Squared;
    rq_.K0Asymp = K0PerGHz * (fAsymp > 0 ? fAsymp : f);
    rq_.K0AsympSquared = rq_.K0Asymp * rq_.K0Asymp;
  }

  std::vector<Complesso> Fill(TFillResult* result = nullptr) {
    ZeroComplexMatrix(z_, n_, n_);
    const TFillResult r = FillGreenMatrix(z_, AsymMatrices[AsymMainM1], AsymMatrices[AsymMainM2],
                                          AsymMatrices[AsymMainM3], rq_, observer_);
    if (result != nullptr) *result = r;
    std::vector<Complesso> out;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j)
        out.push_back(z_[i][j]);
    return out;
  }

  // The middle rooftop carries a controlled current along x, controlled from level 1.
  void AddActiveBrick() {
    TElListaJx& brick = *jx_[1];
    brick.MActive1 = true, brick.HorizChan1 = true, brick.gm1 = 50, brick.tau1 = 5e-12;
    brick.ctrlLayer1 = 1, brick.ctrlPlane1 = 3.5e-3;
    ActiveBrickPresent = true; // the run's storage holds M3 for it
    rq_.activeTerms = true;
    active_.assign(6, 0.0), delays_.assign(static_cast<std::size_t>(n_), 0.0), activeFlags_.assign(6, 0);
    MarkActiveCells(activeFlags_, cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz,
                    num_.CellOffsetX, num_.CellOffsetY, num_.CellOffsetZ, jx_, sjx_, jy_, jz_, sjz_, levels_);
    FillUnknownDelays(delays_, cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz,
                      num_.ListOffsetJx, num_.ListOffsetJy, num_.ListOffsetJz, num_.ListOffsetSpecialJx,
                      num_.ListOffsetSpecialJz, jx_, sjx_, jy_, jz_, sjz_, levels_, num_.UnknownOffsetX,
                      num_.UnknownOffsetY, num_.UnknownOffsetZ);
    rq_.CellActiveCoefficients = active_;
    rq_.ActiveCellFlags = activeFlags_;
    rq_.UnknownDelays = delays_;
  }

  static double MaxRelativeDifference(const std::vector<Complesso>& a, const std::vector<Complesso>& b) {
    double scale = 0, diff = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      scale = std::max(scale, std::abs(C(a[k])));
      diff = std::max(diff, std::abs(C(a[k]) - C(b[k])));
    }
    return diff / scale;
  }

  struct Stack {
    int nSubs, levels;
    LayerComplexArray eps, mu;
    LayerRealArray h;
    LayerIntArray nfy;
    LayerRealArray nf;
  } stack_{};
  std::array<bool, 8> flags_{};
  double evanescent_ = 0;
  TFrequencyState fs_;
  TJxList jx_;
  TSpecialJxList sjx_;
  TJyList jy_;
  TJzList jz_;
  TSpecialJzList sjz_;
  TStructureCells cells_;
  TUnknownNumbering num_;
  TLevelTables levels_{};
  std::vector<double> coefficients_, active_, delays_;
  std::vector<std::uint8_t> activeFlags_;
  TFillRequest rq_;
  const TCancel cancel_{AbortRequested};
  RecordingObserver observer_;
};

TEST_F(FillTest, EstimateReproducesTheFullSumAtItsOwnFrequencyAndZIsSymmetric) {
  TFillResult result;
  const std::vector<Complesso> exact = Fill(&result);
  EXPECT_TRUE(result.modesComplete);
  EXPECT_FALSE(result.tailComputed);
  EXPECT_EQ(result.stackStatus, StackStatus::Ok);
  EXPECT_EQ(observer_.progressMax, 8);
  EXPECT_EQ(observer_.steps, 8);
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j)
      ASSERT_EQ(exact[i * n_ + j], exact[j * n_ + i]) << i << "," << j;
  for (const Complesso& z : exact)
    ASSERT_TRUE(std::isfinite(z.Re) && std::isfinite(z.Im));

  // The pass that computes the tail: 8 x 8 modes, those beyond 3 x 3 diverted and re-added.
  rq_.asymptoticOn = true;
  PrepareAsymptoticStorage(ProjectTailCache, {.n = n_, .activeBricks = ActiveBrickPresent});
  const std::vector<Complesso> first = Fill(&result);
  EXPECT_TRUE(result.tailComputed && result.tailAdded && result.modesComplete);
  EXPECT_LT(MaxRelativeDifference(first, exact), 1e-9);
  ProjectTailCache.AsymptoticAvailable =
      ConcludeAsymptoticPass(ProjectTailCache, result.modesComplete && result.tailComputed);
  ASSERT_TRUE(AsymptoticAvailable);
  rq_.asymptoticAvailable = true;

  // A later pass at the same frequency sums 3 x 3 modes and adds the stored tail.
  observer_ = RecordingObserver();
  const std::vector<Complesso> later = Fill(&result);
  EXPECT_FALSE(result.tailComputed);
  EXPECT_TRUE(result.tailAdded);
  EXPECT_EQ(observer_.progressMax, 3);
  EXPECT_EQ(observer_.steps, 3);
  EXPECT_LT(MaxRelativeDifference(later, exact), 1e-9);
  // Without the tail those modes alone are visibly different.
  rq_.asymptoticOn = rq_.asymptoticAvailable = false;
  rq_.NMax = rq_.MMax = 3;
  EXPECT_GT(MaxRelativeDifference(Fill(), exact), 1e-6);
}

TEST_F(FillTest, ActiveBrickMatrixIsUnsymmetricAndItsTailIsRestoredWithTheDelays) {
  AddActiveBrick();
  ASSERT_EQ(activeFlags_[1], 1);

  const std::vector<Complesso> exact = Fill();
  // Row 1 (the brick) differs from its column; rows of passive cells pair up.
  EXPECT_GT(std::abs(C(exact[1 * n_ + 0]) - C(exact[0 * n_ + 1])), 1e-6 * std::abs(C(exact[0 * n_ + 1])));
  EXPECT_EQ(exact[2 * n_ + 0], exact[0 * n_ + 2]);

  rq_.asymptoticOn = true;
  PrepareAsymptoticStorage(ProjectTailCache, {.n = n_, .activeBricks = ActiveBrickPresent});
  TFillResult result;
  const std::vector<Complesso> first = Fill(&result);
  EXPECT_TRUE(result.tailComputed);
  EXPECT_LT(MaxRelativeDifference(first, exact), 1e-9);
  rq_.asymptoticAvailable = true;
  EXPECT_LT(MaxRelativeDifference(Fill(), exact), 1e-9);
}

// The driver's sequence: the pass at 5 GHz computes the tail and concludes (packing M1 and M2),
// the pass at 7 GHz re-adds it. Packed or full, both fills must give that later Z bit for bit,
// with and without active bricks (whose rows read M1 and M2 left of the diagonal at (j, i)).
TEST_F(FillTest, LaterPassReaddsThePackedTailBitForBit) {
  struct Restore {
    bool pack = ProjectTailCache.PackAsymptoticMatrices;
    ~Restore() { ProjectTailCache.PackAsymptoticMatrices = pack; }
  } restore;
  rq_.asymptoticOn = true;
  for (const bool active : {false, true}) {
    if (active) AddActiveBrick();
    for (const bool fast : {false, true}) {
      std::vector<Complesso> later[2];
      for (const bool pack : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "active " << active << " fast " << fast << " packed " << pack);
        rq_.tuning.fast = fast;
        ProjectTailCache.PackAsymptoticMatrices = pack;
        ProjectTailCache.AsymptoticAvailable = rq_.asymptoticAvailable = false;
        SetFrequency(5);
        PrepareAsymptoticStorage(ProjectTailCache, {.n = n_, .activeBricks = ActiveBrickPresent});
        TFillResult result;
        Fill(&result);
        ASSERT_TRUE(result.tailComputed && result.modesComplete);
        // Written straight into the packed form: never a full matrix to pack.
        EXPECT_EQ(AsymMatrices[AsymMainM1].Packed(), pack);
        const std::size_t fullBytes =
            static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_) * sizeof(Complesso);
        ProjectTailCache.AsymptoticAvailable = ConcludeAsymptoticPass(ProjectTailCache, true);
        EXPECT_EQ(AsymMatrices[AsymMainM1].Packed(), pack);
        EXPECT_EQ(AsymMatrices[AsymMainM2].Packed(), pack);
        EXPECT_EQ(AsymMatrices[AsymMainM3].Packed(), false);
        rq_.asymptoticAvailable = AsymptoticAvailable;
        if (pack) {
          EXPECT_LT(AsymMatrices[AsymMainM1].BytesHeld(), fullBytes);
        }
        SetFrequency(7, 5);
        later[pack] = Fill(&result);
        EXPECT_TRUE(result.tailAdded && !result.tailComputed);
      }
      ASSERT_EQ(later[0].size(), later[1].size());
      EXPECT_EQ(std::memcmp(later[0].data(), later[1].data(), later[0].size() * sizeof(Complesso)), 0)
          << "active " << active << " fast " << fast;
    }
  }
}

template <typename Cell> void Hold1(Cell& c, const TCellMaterialValues& v) {
  c.resistivity1 = v.resistivity, c.epsr1 = v.epsr, c.tand1 = v.tand, c.gm1 = v.gm, c.tau1 = v.tau;
}
template <typename Cell> void Hold2(Cell& c, const TCellMaterialValues& v) {
  c.resistivity2 = v.resistivity, c.epsr2 = v.epsr, c.tand2 = v.tand, c.gm2 = v.gm, c.tau2 = v.tau;
}
template <typename Cell> void HoldOnly(Cell& c, const TCellMaterialValues& v) {
  c.resistivity = v.resistivity, c.epsr = v.epsr, c.tand = v.tand, c.gm = v.gm, c.tau = v.tau;
}

// A frequency's evaluated material values reach every term the records' values reach: the fill
// that reads them from the request gives, bit for bit, the matrix of records that hold them, and
// each value changes Z. Both fills, with an active brick (its gm, resistivity and delay) and a
// dielectric vertical cell (epsr, tand).
TEST_F(FillTest, FrequencyMaterialValuesStandInForTheRecordsBitForBit) {
  AddActiveBrick();
  jy_[0]->MDielectric = true, jy_[0]->epsr = 4, jy_[0]->tand = 0.01, jy_[0]->resistivity = 1e3;
  std::vector<TElListaJx> rooftops;
  for (const auto& r : jx_)
    rooftops.push_back(*r);
  const TElListaJy via = *jy_[0];
  const TElListaJz z = *jz_[0];
  const TElListaSpecialJx half = *sjx_[0];
  struct Case {
    const char* name;
    void (*change)(TCellMaterialValues&);
  };
  const Case cases[] = {
      {"resistivity", [](TCellMaterialValues& v) { v.resistivity *= 3; }},
      {"epsr", [](TCellMaterialValues& v) { v.epsr += 2; }},
      {"tand", [](TCellMaterialValues& v) { v.tand += 0.05; }},
      {"gm", [](TCellMaterialValues& v) { v.gm *= 2; }},
      {"tau", [](TCellMaterialValues& v) { v.tau += 7e-12; }},
  };
  for (const Case& c : cases) {
    // The values at this frequency: the records' with one value changed in every set.
    TCellMaterials m;
    const auto changed = [&](TCellMaterialValues v) {
      c.change(v);
      return v;
    };
    for (std::size_t i = 0; i < jx_.size(); ++i) {
      m.jx1.push_back(changed(CellMaterial(nullptr, *jx_[i], i, 1)));
      m.jx2.push_back(changed(CellMaterial(nullptr, *jx_[i], i, 2)));
    }
    m.specialJx.push_back(changed(CellMaterial(nullptr, *sjx_[0], 0)));
    m.jy.push_back(changed(CellMaterial(nullptr, *jy_[0], 0)));
    m.jz1.push_back(changed(CellMaterial(nullptr, *jz_[0], 0, 1)));
    m.jz2.push_back(changed(CellMaterial(nullptr, *jz_[0], 0, 2)));
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << " fast " << fast);
      rq_.tuning.fast = fast;
      rq_.materials = nullptr;
      const std::vector<Complesso> own = Fill();
      rq_.materials = &m;
      const std::vector<Complesso> evaluated = Fill();
      for (std::size_t i = 0; i < jx_.size(); ++i)
        Hold1(*jx_[i], m.jx1[i]), Hold2(*jx_[i], m.jx2[i]);
      HoldOnly(*sjx_[0], m.specialJx[0]);
      HoldOnly(*jy_[0], m.jy[0]);
      Hold1(*jz_[0], m.jz1[0]), Hold2(*jz_[0], m.jz2[0]);
      rq_.materials = nullptr;
      const std::vector<Complesso> held = Fill();
      for (std::size_t i = 0; i < jx_.size(); ++i)
        *jx_[i] = rooftops[i];
      *jy_[0] = via, *jz_[0] = z, *sjx_[0] = half;
      EXPECT_EQ(std::memcmp(evaluated.data(), held.data(), held.size() * sizeof(Complesso)), 0);
      EXPECT_GT(MaxRelativeDifference(evaluated, own), 1e-12) << "the value must reach Z";
    }
  }
}

TEST_F(FillTest, PlanarVariantFillsAFiniteSymmetricMatrix) {
  Mode25D = levels_.Mode25D = true;
  TFillResult result;
  const std::vector<Complesso> z = Fill(&result);
  EXPECT_TRUE(result.modesComplete);
  EXPECT_EQ(result.stackStatus, StackStatus::Ok);
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j) {
      ASSERT_TRUE(std::isfinite(z[i * n_ + j].Re) && std::isfinite(z[i * n_ + j].Im));
      ASSERT_EQ(z[i * n_ + j], z[j * n_ + i]);
    }
}

TEST_F(FillTest, ShortWorkVectorIsRefusedBeforeTheFill) {
  coefficients_.resize(5);
  rq_.CellModeCoefficients = coefficients_;
  EXPECT_THROW(Fill(), std::invalid_argument);
}

TEST_F(FillTest, TailThatDoesNotFitTheStructureIsNotUsed) {
  const std::vector<Complesso> exact = Fill();
  rq_.asymptoticOn = rq_.asymptoticAvailable = true;
  AsymMatrices[AsymMainM1].Allocate(n_ + 1); // from another mesh
  AsymMatrices[AsymMainM2].Allocate(n_ + 1);
  TFillResult result;
  const std::vector<Complesso> z = Fill(&result);
  EXPECT_FALSE(result.tailAdded);
  EXPECT_EQ(observer_.progressMax, 8); // every mode summed instead
  EXPECT_LT(MaxRelativeDifference(z, exact), 1e-12);
}

TEST_F(FillTest, AbortEndsTheModeLoopsButKeepsClosedFormTermsAndTheMirror) {
  int pumps = 0;
  SetProcessMessagesHook([&] {
    if (++pumps == 1) AbortRequested = true; // the user presses Abort during the first mode
  });
  TFillResult result;
  const std::vector<Complesso> z = Fill(&result);
  EXPECT_EQ(pumps, 1); // loops 2 and 3 were not entered
  EXPECT_EQ(observer_.steps, 0);
  EXPECT_FALSE(result.modesComplete);
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j)
      EXPECT_EQ(z[i * n_ + j], z[j * n_ + i]);

  // Aborted before the first mode: only the closed-form terms, mirrored.
  pumps = 0;
  AbortRequested = true;
  const std::vector<Complesso> none = Fill(&result);
  EXPECT_EQ(pumps, 0);
  ZeroComplexMatrix(z_, n_, n_);
  AddClosedFormTerms(z_, cells_, num_, NumConductorLevels, fs_, rq_.K0Asymp, false);
  SymmetrizeMatrix(z_, n_, false);
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j)
      EXPECT_EQ(none[i * n_ + j], z_[i][j]);
  EXPECT_NE(none[0].Re, 0.0);
}

TEST_F(FillTest, HiddenAutomationHostCanTerminateBetweenModes) {
  observer_.servingHost = true;
  observer_.terminateAtQuestion = 5;
  TFillResult result;
  Fill(&result);
  EXPECT_EQ(observer_.hostQuestions, 5);
  EXPECT_FALSE(result.modesComplete);
  EXPECT_TRUE(AbortRequested);
}

TEST_F(FillTest, MagneticSideWallVisitsOddIndicesOnlyAndSkipsTheAxialXLoop) {
  rq_.rightWallPMC = true;
  rq_.NMax = rq_.MMax = 3;
  int pumps = 0;
  SetProcessMessagesHook([&] { ++pumps; });
  TFillResult result;
  Fill(&result);
  EXPECT_EQ(pumps, 3 + 3 * 3); // loop 2 (i = 1, 3, 5) and loop 3; no kx = 0 modes
  EXPECT_EQ(observer_.progressMax, 3);
  EXPECT_EQ(observer_.steps, 3);
  EXPECT_TRUE(result.modesComplete);
}

} // namespace
} // namespace quelmar
