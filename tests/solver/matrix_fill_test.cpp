#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "layout/state.h"
#include "solver/asymptotic_tail.h"
#include "solver/state.h"

namespace quelmar {
namespace {

using cd = std::complex<double>;
cd C(Complesso a) { return {a.Re, a.Im}; }

// Saves and restores the flags these tests change.
class TailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = {AsymptoticOn, AsymptoticAvailable, ActiveBrickPresent, FillingStandard, DeembedOn,
              ProjectModified, SideHasPorts};
    AsymptoticOn = true;
    AsymptoticAvailable = false;
    ActiveBrickPresent = false;
    FillingStandard = false;
    DeembedOn = false;
  }
  void TearDown() override {
    AsymptoticOn = saved_.on;
    AsymptoticAvailable = saved_.available;
    ActiveBrickPresent = saved_.active;
    FillingStandard = saved_.standard;
    DeembedOn = saved_.deembed;
    ProjectModified = saved_.modified;
    SideHasPorts = saved_.sides;
    for (AsymptoticMatrix& m : AsymMatrices) m.Release();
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
    bool on, available, active, standard, deembed, modified;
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
  AddAsymptoticMatrices(z_, m1_, m2_, m3_, 4, f, oy, oz, {});
  const auto expect = [&](int i, int j, cd value) {
    EXPECT_NEAR(z_[i][j].Re, value.real(), 1e-14) << i << "," << j;
    EXPECT_NEAR(z_[i][j].Im, value.imag(), 1e-14) << i << "," << j;
  };
  expect(0, 1, C(m1_[0][1]) / f + C(m2_[0][1]) * f);  // x-x: both parts
  expect(3, 3, C(m1_[3][3]) / f + C(m2_[3][3]) * f);  // z-z
  expect(0, 3, C(m1_[0][3]) / f);                     // x-z: charge part only
  expect(2, 2, C(m1_[2][2]) / f);                     // y-y
  expect(1, 0, 0);                                    // symmetric: upper triangle only

  // Active bricks: whole rows; a lower entry already filled gets the upper M1 and M2 and its
  // own M3 with the row's delay; an empty lower entry is left to the mirror.
  ActiveBrickPresent = true;
  ZeroComplexMatrix(z_, 4, 4);
  z_[1][0] = {1e-3, 0};
  const std::vector<double> delays = {0, 2e-11, 0, 0};
  AddAsymptoticMatrices(z_, m1_, m2_, m3_, 4, f, oy, oz, delays);
  const cd delay = std::exp(cd(0, -6283185307.179586 * f * 2e-11));
  expect(1, 0, 1e-3 + C(m1_[0][1]) / f + C(m3_[1][0]) / f * delay + C(m2_[0][1]) * f);
  expect(2, 0, 0);
  expect(0, 2, C(m1_[0][2]) / f + C(m3_[0][2]) / f);

  // Estimator off: nothing.
  AsymptoticOn = false;
  ZeroComplexMatrix(z_, 4, 4);
  AddAsymptoticMatrices(z_, m1_, m2_, m3_, 4, f, oy, oz, delays);
  expect(0, 1, 0);
}

TEST_F(TailTest, SymmetrizeMirrorsTheUpperTriangleAndKeepsFilledLowerEntriesWithActiveBricks) {
  Make(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) z_[i][j] = {1.0 + i + 10 * j, 0};
  z_[2][0] = {7, 7};
  ActiveBrickPresent = true;
  SymmetrizeMatrix(z_, 3);
  EXPECT_EQ(z_[2][0], (Complesso{7, 7}));
  EXPECT_EQ(z_[1][0], z_[0][1]);
  EXPECT_EQ(z_[2][1], z_[1][2]);
  FillingStandard = true;  // standards are symmetric whatever the main structure holds
  SymmetrizeMatrix(z_, 3);
  EXPECT_EQ(z_[2][0], z_[0][2]);
}

TEST_F(TailTest, InformationThatDoesNotFitTheMeshIsDroppedWhateverTheFlags) {
  AsymptoticAvailable = true;
  AsymMatrices[AsymMainM1].Allocate(5);
  AsymMatrices[AsymMainM2].Allocate(5);
  AsymMatrices[AsymLeftM1].Allocate(3);  // left over from a run that de-embedded
  AsymMatrices[AsymLeftM2].Allocate(3);
  EXPECT_FALSE(DropAsymptoticInfoThatDoesNotFit(5, {0, 0, 0, 0}));
  EXPECT_TRUE(AsymptoticAvailable);

  DeembedOn = true;
  SideHasPorts = {true, false, false, false};
  EXPECT_TRUE(DropAsymptoticInfoThatDoesNotFit(5, {4, 0, 0, 0}));  // the left standard changed
  EXPECT_FALSE(AsymptoticAvailable);
  for (const AsymptoticMatrix& m : AsymMatrices) EXPECT_FALSE(m.Allocated());

  // Storage for the recomputation has the current orders.
  PrepareAsymptoticStorage(6, {4, 0, 0, 0});
  EXPECT_EQ(AsymMatrices[AsymMainM1].Order(), 6);
  EXPECT_EQ(AsymMatrices[AsymLeftM2].Order(), 4);
  EXPECT_FALSE(AsymMatrices[AsymRightM1].Allocated());
}

TEST_F(TailTest, OnlyACompleteTailBecomesAvailable) {
  PrepareAsymptoticStorage(2, {0, 0, 0, 0});
  AsymMatrices[AsymMainM1].M[0][1] = {1, 1};
  ConcludeAsymptoticPass(false);  // the fill was aborted: the partial tail is discarded
  EXPECT_FALSE(AsymptoticAvailable);
  EXPECT_EQ(AsymMatrices[AsymMainM1].M[0][1], ComplexZero);
  AsymMatrices[AsymMainM1].M[0][1] = {1, 1};
  ConcludeAsymptoticPass(true);
  EXPECT_TRUE(AsymptoticAvailable);
  EXPECT_EQ(AsymMatrices[AsymMainM1].M[0][1], (Complesso{1, 1}));
}

}  // namespace
}  // namespace quelmar
