#include "solver/block_accumulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "layer_stack_edit.h"
#include "program_level_tables.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

using cd = std::complex<double>;

cd C(Complesso a) {
  return {a.Re, a.Im};
}
Complesso Q(cd a) {
  return {a.real(), a.imag()};
}

enum class Fam { X, Y, Z };

// One unknown in the solver's order, listed straight from the numbering rule: family, level,
// sub-level, cell.
struct Unknown {
  Fam fam;
  int level, sub, cell, cellIndex, globalSub;
};

// Two conductor levels: level 1 with two sub-levels (1 x rooftop + 1 half x, 1 vertical,
// 1 z rooftop), level 2 with one (1 x rooftop, 1 vertical, 1 z rooftop + 1 half z). Twelve
// unknowns, eight cells, three global sub-levels. Green's values are distinct and unsymmetric.
class BlockTest : public ::testing::Test {
protected:
  static constexpr int S = 3;
  void SetUp() override {
    saved_ = {NSubs, NumConductorLevels, NfyLayer};
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 6; });
    NumConductorLevels = 2;
    EditLayerStack([&](TLayerStack& ls) {
      ls.NfyLayer[4] = 2;
      ls.NfyLayer[3] = 1;
    });

    for (int i = 0; i < 2; ++i)
      jx_.push_back(std::make_unique<TElListaJx>());
    sjx_.push_back(std::make_unique<TElListaSpecialJx>());
    for (int i = 0; i < 2; ++i)
      jy_.push_back(std::make_unique<TElListaJy>());
    for (int i = 0; i < 2; ++i)
      jz_.push_back(std::make_unique<TElListaJz>());
    sjz_.push_back(std::make_unique<TElListaSpecialJz>());
    cells_.ListaJx = &jx_, cells_.ListaSpecialJx = &sjx_, cells_.ListaJy = &jy_;
    cells_.ListaJz = &jz_, cells_.ListaSpecialJz = &sjz_;
    cells_.VDimx = {2, 1}, cells_.VNdimx = {1, 1};
    cells_.VDimY = {1, 1};
    cells_.VDimz = {1, 2}, cells_.VNDimz = {1, 1};

    CumulativeLevelCounts(subStart_, LayerStack, NumConductorLevels);
    n_ = CountUnknowns(cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.UnknownOffsetX, num_.UnknownOffsetY,
                       num_.UnknownOffsetZ, ProgramLevelTables());
    UnknownBlockOffsets(3, 2, 3, cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.CellOffsetX, num_.CellOffsetY,
                        num_.CellOffsetZ, ProgramLevelTables());
    UnknownOffsets(cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz, num_.ListOffsetJx,
                   num_.ListOffsetJy, num_.ListOffsetJz, num_.ListOffsetSpecialJx, num_.ListOffsetSpecialJz,
                   ProgramLevelTables());

    levels_.NumConductorLevels = 2;
    levels_.NfyLevel = {2, 1};
    levels_.NfFactorLevel = {0.5, 1};
    levels_.HLevel = {1e-4, 2e-4};
    levels_.OmegaEpsLevel[0] = {0.3, -0.01}, levels_.OmegaEpsLevel[1] = {0.11, 0};
    for (int i = 0; i < 2; ++i)
      levels_.InvJOmegaEpsLevel[i] = Q(1.0 / (cd(0, 1) * C(levels_.OmegaEpsLevel[i])));

    for (int i = 0; i < 8; ++i)
      t_.push_back(0.3 + 0.1 * i), a_.push_back(1 + 0.5 * i), flags_.push_back(0);
    for (int g = 0; g < 5; ++g) {
      AllocComplexMatrix(g_[g], S, S);
      for (int i = 0; i < S; ++i)
        for (int j = 0; j < S; ++j)
          g_[g][i][j] = {g + 1 + 0.1 * i + 0.01 * j, 0.2 * g - 0.03 * i + 0.05 * j};
    }
    for (PComplexMatrix* m : {&z_, &m1_, &m2_, &m3_}) {
      AllocComplexMatrix(*m, n_, n_);
      ZeroComplexMatrix(*m, n_, n_);
    }

    in_.mode = {3, 9, 4, 16, 25};
    in_.green = {g_[0], g_[1], g_[2], g_[3], g_[4]};
    in_.levels = &levels_;
    in_.freqGHz = 2;
    in_.levelSubStart = &subStart_;
    in_.numbering = &num_;
    in_.cells = &cells_;
    in_.CellModeCoefficients = t_.data();
    in_.CellActiveCoefficients = a_.data();
    in_.ActiveCellFlags = flags_.data();

    // Unknowns listed by the numbering rule.
    int cellIndex = 0;
    for (Fam fam : {Fam::X, Fam::Y, Fam::Z}) {
      const NfyType& dim = fam == Fam::X ? cells_.VDimx : fam == Fam::Y ? cells_.VDimY : cells_.VDimz;
      int firstCell = cellIndex;
      for (int l = 1; l <= 2; ++l) {
        for (int s = 0; s < levels_.NfyLevel[l - 1]; ++s)
          for (int c = 0; c < dim[l - 1]; ++c)
            unknowns_.push_back({fam, l, s, c, firstCell + c, subStart_[l - 1] + s});
        firstCell += dim[l - 1];
      }
      cellIndex = firstCell;
    }
  }
  void TearDown() override {
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = saved_.nSubs; });
    NumConductorLevels = saved_.levels;
    EditLayerStack([&](TLayerStack& ls) { ls.NfyLayer = saved_.nfy; });
    for (PComplexMatrix& g : g_)
      FreeComplexMatrix(g, S, S);
    for (PComplexMatrix* m : {&z_, &m1_, &m2_, &m3_})
      FreeComplexMatrix(*m, n_, n_);
  }

  void AccumulateAll() {
    AccumulateXX(z_, m1_, m2_, m3_, in_);
    AccumulateXY(z_, m1_, m3_, in_);
    AccumulateXZ(z_, m1_, m3_, in_);
    AccumulateYY(z_, m1_, in_);
    AccumulateYZ(z_, m1_, m3_, in_);
    AccumulateZZ(z_, m1_, m2_, m3_, in_);
  }

  cd G(int which, int i, int j) const { return C(g_[which - 1][i][j]); }
  cd E(int level) const { return C(levels_.OmegaEpsLevel[level - 1]); }

  // The ordinary term of unknowns (r, k), r before k, written out per block.
  cd Ordinary(int r, int k) const {
    const Unknown& u = unknowns_[r];
    const Unknown& v = unknowns_[k];
    const double kx = 3, kz = 4, kt2 = 25, tt = t_[u.cellIndex] * t_[v.cellIndex];
    const int i = u.globalSub, j = v.globalSub;
    if (u.fam == Fam::X && v.fam == Fam::X) return -(9.0 * G(1, i, j) + 16.0 * G(5, i, j)) * tt / kt2;
    if (u.fam == Fam::Z && v.fam == Fam::Z) return -(16.0 * G(1, i, j) + 9.0 * G(5, i, j)) * tt / kt2;
    if (u.fam == Fam::X && v.fam == Fam::Y) return kx * G(2, i, j) / (E(u.level) * E(v.level)) * -tt;
    if (u.fam == Fam::X && v.fam == Fam::Z) return G(3, i, j) * (-tt * kz * kx / kt2);
    if (u.fam == Fam::Y && v.fam == Fam::Z) return G(2, j, i) * (-tt * kz) / (E(u.level) * E(v.level));
    // y-y, with the section term on the same sub-level of the same level
    cd d = 0;
    if (u.level == v.level && u.sub == v.sub) {
      const int i = u.level - 1;
      d = levels_.HLevel[i] * levels_.NfFactorLevel[i] *
          C(levels_.InvJOmegaEpsLevel[i]); // both levels have outer sub-levels only
    }
    return (-kt2 * G(4, i, j) - d) * tt;
  }

  struct Saved {
    int nSubs, levels;
    LayerIntArray nfy;
  } saved_{};
  TJxList jx_;
  TSpecialJxList sjx_;
  TJyList jy_;
  TJzList jz_;
  TSpecialJzList sjz_;
  TStructureCells cells_;
  TUnknownNumbering num_;
  NfyType subStart_{};
  TLevelValues levels_;
  std::vector<double> t_, a_;
  std::vector<std::uint8_t> flags_;
  PComplexMatrix g_[5] = {};
  PComplexMatrix z_ = nullptr, m1_ = nullptr, m2_ = nullptr, m3_ = nullptr;
  TBlockInputs in_;
  std::vector<Unknown> unknowns_;
  int n_ = 0;
};

void ExpectNear(Complesso actual, cd expected, const char* what) {
  const double tol = 1e-12 * (std::abs(expected) + 1e-300);
  EXPECT_NEAR(actual.Re, expected.real(), tol) << what;
  EXPECT_NEAR(actual.Im, expected.imag(), tol) << what;
}

TEST_F(BlockTest, EveryBlockFillsItsUpperTriangleWithTheSpectralTerms) {
  ASSERT_EQ(n_, 12);
  AccumulateAll();
  for (int r = 0; r < n_; ++r) {
    for (int k = 0; k < n_; ++k) {
      SCOPED_TRACE(::testing::Message() << "entry " << r << ", " << k);
      ExpectNear(z_[r][k], k >= r ? Ordinary(r, k) : cd(0), "Z");
      EXPECT_EQ(m1_[r][k], ComplexZero);
      EXPECT_EQ(m2_[r][k], ComplexZero);
    }
  }
  // A hand check of one x-x entry: x rooftop of level 1, sub-level 0 (cell 0, unknown 0) with
  // the x rooftop of level 2 (cell 2, unknown 4, global sub-level 2):
  // -(9 G1[0][2] + 16 G5[0][2]) 0.3 * 0.5 / 25, G1[0][2] = (1.02, 0.1), G5[0][2] = (5.02, 0.9).
  EXPECT_NEAR(z_[0][4].Re, -(9 * 1.02 + 16 * 5.02) * 0.15 / 25, 1e-13);
  EXPECT_NEAR(z_[0][4].Im, -(9 * 0.1 + 16 * 0.9) * 0.15 / 25, 1e-13);
}

TEST_F(BlockTest, TailModesGoIntoTheAsymptoticMatricesWithTheirFrequencyScaling) {
  in_.tail = true;
  AccumulateAll();
  const double f = in_.freqGHz;
  for (int r = 0; r < n_; ++r) {
    for (int k = 0; k < n_; ++k) {
      SCOPED_TRACE(::testing::Message() << "entry " << r << ", " << k);
      EXPECT_EQ(z_[r][k], ComplexZero);
      // M1 / f + M2 f restores the summed term at the frequency the tail is computed at.
      const cd restored = C(m1_[r][k]) / f + C(m2_[r][k]) * f;
      ExpectNear(Q(restored), k >= r ? Ordinary(r, k) : cd(0), "M1/f + M2 f");
      const bool sameHorizontal = unknowns_[r].fam == unknowns_[k].fam && unknowns_[r].fam != Fam::Y;
      if (!sameHorizontal) {
        EXPECT_EQ(m2_[r][k], ComplexZero);
      }
    }
  }
  // x-x entry (0, 4): the TM part goes to M1 times f, the TE part to M2 over f.
  ExpectNear(m1_[0][4], 9.0 * G(1, 0, 2) * (-f * 0.15 / 25), "M1 TM part");
  ExpectNear(m2_[0][4], 16.0 * G(5, 0, 2) * (-0.15 / (f * 25)), "M2 TE part");
}

class ActiveBlockTest : public BlockTest {
protected:
  void SetUp() override {
    BlockTest::SetUp();
    in_.activeTerms = true;
    // x rooftop of level 1 (cell 0) controlled from level 2; the half x of level 1 (cell 1)
    // controlled from level 1 through its only set; the half z of level 2 (cell 7) from level 1.
    jx_[0]->MActive1 = true, jx_[0]->ctrlLayer1 = 2, jx_[0]->tau1 = 1e-11;
    sjx_[0]->ctrlLayer = 1, sjx_[0]->tau = 3e-11;
    sjz_[0]->ctrlLayer = 1, sjz_[0]->tau = 2e-11;
    flags_[0] = flags_[1] = flags_[7] = 1;
  }

  cd Delay(double tau) const { return std::exp(cd(0, -6283185307.179586 * in_.freqGHz * tau)); }

  // Control sum at a horizontal other cell o from control level lc.
  cd HorizontalP(int lc, const Unknown& o) const {
    cd p = 0;
    for (int c = 0; c < levels_.NfyLevel[lc - 1]; ++c)
      p += G(2, o.globalSub, subStart_[lc - 1] + c);
    return p * (o.fam == Fam::X ? 3.0 : 4.0) / (E(lc) * E(o.level));
  }
  // ... and at a vertical other cell.
  cd VerticalP(int lc, const Unknown& o) const {
    cd p = 0;
    const int i = lc - 1;
    for (int c = 0; c < levels_.NfyLevel[i]; ++c) {
      cd term = -25.0 * G(4, subStart_[lc - 1] + c, o.globalSub);
      if (c == o.sub && lc == o.level)
        term -= levels_.HLevel[i] * levels_.NfFactorLevel[i] * C(levels_.InvJOmegaEpsLevel[i]);
      p += term;
    }
    return p;
  }
};

TEST_F(ActiveBlockTest, ActiveRowsGetDelayedTermsAndBothTrianglesOfTheirPairs) {
  AccumulateAll();
  // Unknowns: x 0..4 (level 1 sub 0: cells 0, 1; sub 1: cells 0, 1; level 2: cell 2),
  // y 5..7 (level 1 sub 0, sub 1, level 2), z 8..11 (level 1 sub 0, sub 1; level 2: cells 6, 7).
  const std::vector<Unknown>& u = unknowns_;
  const double t = 0.3, tHalf = 0.4, aRoof = 1, aHalf = 1.5;

  // Two active x cells on one sub-level (0, 1): each direction gets its own delayed term on top
  // of the ordinary term.
  ExpectNear(z_[0][1], Ordinary(0, 1) + HorizontalP(2, u[1]) * (-aRoof * tHalf) * Delay(1e-11), "x-x (0,1)");
  ExpectNear(z_[1][0], Ordinary(0, 1) + HorizontalP(1, u[0]) * (-aHalf * t) * Delay(3e-11), "x-x (1,0)");
  // The active rooftop's self term.
  ExpectNear(z_[0][0], Ordinary(0, 0) + HorizontalP(2, u[0]) * (-aRoof * t) * Delay(1e-11), "x-x (0,0)");
  // Active rooftop (0) with the passive x of level 2 (unknown 4): delayed in row 0, plain mirror.
  ExpectNear(z_[0][4], Ordinary(0, 4) + HorizontalP(2, u[4]) * (-aRoof * t_[2]) * Delay(1e-11), "x-x (0,4)");
  ExpectNear(z_[4][0], Ordinary(0, 4), "x-x (4,0)");

  // x-y: the vertical control sum, delayed in the active row, the ordinary term mirrored.
  ExpectNear(z_[0][7], Ordinary(0, 7) + VerticalP(2, u[7]) * (aRoof * t_[4]) * Delay(1e-11), "x-y (0,7)");
  ExpectNear(z_[7][0], Ordinary(0, 7), "x-y (7,0)");
  // Control level 2 against a vertical cell on sub-level 0 of level 1: no section term.
  ExpectNear(z_[0][5], Ordinary(0, 5) + VerticalP(2, u[5]) * (aRoof * t_[3]) * Delay(1e-11), "x-y (0,5)");
  // Control level 1 and the vertical cell's own sub-level: the section term is taken off.
  ExpectNear(z_[1][6], Ordinary(1, 6) + VerticalP(1, u[6]) * (aHalf * t_[3]) * Delay(3e-11), "x-y (1,6)");

  // y-z: only the active z half (unknown 11) has a delayed term, in its own row.
  ExpectNear(z_[11][5], Ordinary(5, 11) + VerticalP(1, u[5]) * (a_[7] * t_[3]) * Delay(2e-11), "y-z (11,5)");
  ExpectNear(z_[5][11], Ordinary(5, 11), "y-z (5,11)");

  // x-z with both cells active: each row gets its delayed term.
  ExpectNear(z_[0][11], Ordinary(0, 11) + HorizontalP(2, u[11]) * (-aRoof * t_[7]) * Delay(1e-11),
             "x-z (0,11)");
  ExpectNear(z_[11][0], Ordinary(0, 11) + HorizontalP(1, u[0]) * (-a_[7] * t) * Delay(2e-11), "x-z (11,0)");
  // Passive pairs stay in the upper triangle.
  EXPECT_EQ(z_[9][8], ComplexZero);
  EXPECT_EQ(z_[6][5], ComplexZero);
}

TEST_F(ActiveBlockTest, TailModesPutActiveTermsIntoM3TimesFWithoutDelayOrMirror) {
  in_.tail = true;
  AccumulateAll();
  const std::vector<Unknown>& u = unknowns_;
  const double f = in_.freqGHz;
  ExpectNear(m3_[0][1], HorizontalP(2, u[1]) * (-1.0 * 0.4) * f, "M3 (0,1)");
  ExpectNear(m3_[1][0], HorizontalP(1, u[0]) * (-1.5 * 0.3) * f, "M3 (1,0)");
  ExpectNear(m3_[0][7], VerticalP(2, u[7]) * (1.0 * t_[4]) * f, "M3 (0,7)");
  ExpectNear(m3_[11][5], VerticalP(1, u[5]) * (a_[7] * t_[3]) * f, "M3 (11,5)");
  EXPECT_EQ(m3_[4][0], ComplexZero);
  for (int r = 0; r < n_; ++r)
    for (int k = 0; k < r; ++k) {
      EXPECT_EQ(z_[r][k], ComplexZero);
      EXPECT_EQ(m1_[r][k], ComplexZero);
    }
}

// A standard's fill carries no active terms, whatever its cells' records say.
TEST_F(ActiveBlockTest, StandardsIgnoreActiveCells) {
  in_.activeTerms = false;
  AccumulateAll();
  for (int r = 0; r < n_; ++r)
    for (int k = 0; k < n_; ++k)
      ExpectNear(z_[r][k], k >= r ? Ordinary(r, k) : cd(0), "Z");
}

} // namespace
} // namespace quelmar
