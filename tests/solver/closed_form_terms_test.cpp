#include "solver/closed_form_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "numerics/physical_constants.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

constexpr double K = K0PerGHz; // K0Asymp at 1 GHz [rad/m]
constexpr double H = 1e-6;     // conductor level's layer thickness [m]

// One conductor level on layer 3 of a five-layer stack, with the structure's cells built per
// test; restores every global it changes.
class ClosedFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = {NSubs, NumConductorLevels, HLayer, NfyLayer, NfFactorLayer, EpsLayer};
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 5; });
    NumConductorLevels = 1;
    EditLayerStack([&](TLayerStack& ls) {
      ls.HLayer[3] = H;
      ls.NfyLayer[3] = 1;
      ls.NfFactorLayer[3] = 1;
      ls.EpsLayer[3] = {1, 0};
    });
    cells_.ListaJx = &jx_;
    cells_.ListaSpecialJx = &sjx_;
    cells_.ListaJy = &jy_;
    cells_.ListaJz = &jz_;
    cells_.ListaSpecialJz = &sjz_;
  }
  void TearDown() override {
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = saved_.nSubs; });
    NumConductorLevels = saved_.levels;
    EditLayerStack([&](TLayerStack& ls) {
      ls.HLayer = saved_.h;
      ls.NfyLayer = saved_.nfy;
      ls.NfFactorLayer = saved_.nf;
      ls.EpsLayer = saved_.eps;
    });
    if (z_ != nullptr) FreeComplexMatrix(z_, n_, n_);
  }

  // x rooftop over [x0, x1, x2] x [z0, z0 + lz] with resistivities rho1, rho2.
  void AddJx(double x0, double x1, double x2, double z0, double lz, double rho1, double rho2) {
    auto c = std::make_unique<TElListaJx>();
    c->Infx = x0, c->Supx = x1, c->Sup2x = x2, c->l1x = x1 - x0, c->l2x = x2 - x1;
    c->infz = z0, c->supz = z0 + lz, c->lz = lz;
    c->SQRTvolume = std::sqrt((x2 - x0) * lz * H / NfyLayer[3]);
    c->resistivity1 = rho1, c->resistivity2 = rho2, c->scalingResFact1 = c->scalingResFact2 = 1;
    c->mDLayer = 3;
    jx_.push_back(std::move(c));
  }

  // Numbers the cells (one level) and runs the terms into a zero matrix.
  void Fill() {
    const int m = NfyLayer[3];
    cells_.VDimx[0] = static_cast<int>(jx_.size() + sjx_.size());
    cells_.VNdimx[0] = static_cast<int>(jx_.size());
    cells_.VDimY[0] = static_cast<int>(jy_.size());
    cells_.VDimz[0] = static_cast<int>(jz_.size() + sjz_.size());
    cells_.VNDimz[0] = static_cast<int>(jz_.size());
    num_.UnknownOffsetX[0] = 0;
    num_.UnknownOffsetY[0] = m * cells_.VDimx[0];
    num_.UnknownOffsetZ[0] = m * (cells_.VDimx[0] + cells_.VDimY[0]);
    n_ = m * (cells_.VDimx[0] + cells_.VDimY[0] + cells_.VDimz[0]);
    AllocComplexMatrix(z_, n_, n_);
    ZeroComplexMatrix(z_, n_, n_);
    AddClosedFormTerms(z_, cells_, num_, NumConductorLevels, FrequencyStateAt(RunSettings, 1), K,
                       activeTerms_, nullptr, buckets_);
  }

  struct Saved {
    int nSubs, levels;
    LayerRealArray h;
    LayerIntArray nfy;
    LayerRealArray nf;
    LayerComplexArray eps;
  } saved_{};
  bool activeTerms_ = false;
  bool buckets_ = true; // the rooftop pairs by coordinate buckets, else by the reference scan
  TJxList jx_;
  TSpecialJxList sjx_;
  TJyList jy_;
  TJzList jz_;
  TSpecialJzList sjz_;
  TStructureCells cells_;
  TUnknownNumbering num_;
  PComplexMatrix z_ = nullptr;
  int n_ = 0;
};

// Squared rooftop profile over a half of length l, times t w / V: the self integral.
double Self(double t, double w, double l, double v) {
  const double x = K * l;
  return t * w * (x - std::sin(x) * std::cos(x)) / (2 * K * std::sin(x) * std::sin(x)) / v;
}

TEST_F(ClosedFormTest, ResistiveRooftopSelfAndSharedHalfMatchTheRooftopResistance) {
  // Rooftops A [0, 1, 2.5] mm and B [1, 2.5, 3] mm on one strip, C on another strip.
  AddJx(0, 1e-3, 2.5e-3, 0, 2e-4, 1e-5, 2e-5);
  AddJx(1e-3, 2.5e-3, 3e-3, 0, 2e-4, 3e-5, 4e-5);
  AddJx(0, 1e-3, 2.5e-3, 5e-4, 2e-4, 1e-5, 2e-5);
  Fill();
  const double va = 2.5e-3 * 2e-4 * H; // SQRTvolume^2 of A and C
  const double vb = 2e-3 * 2e-4 * H;
  // Self: -(rho1 S(l1) + rho2 S(l2)); for small k l the profile is triangular and S tends to
  // t w l / 3 / V, the resistance of a rooftop current of unit total.
  const double self = -(1e-5 * Self(H, 2e-4, 1e-3, va) + 2e-5 * Self(H, 2e-4, 1.5e-3, va));
  EXPECT_NEAR(z_[0][0].Re, self, 1e-12 * std::abs(self));
  EXPECT_NEAR(z_[0][0].Re, -(1e-5 * H * 2e-4 * 1e-3 / 3 + 2e-5 * H * 2e-4 * 1.5e-3 / 3) / va,
              1e-3 * std::abs(self));
  EXPECT_EQ(z_[0][0].Im, 0);
  // B starts at A's peak: the shared half is B's first half with B's first material,
  // tending to rho t w l / 6 / (sqrt(Va) sqrt(Vb)).
  const double x = K * 1.5e-3;
  const double shared = -3e-5 * H * 2e-4 * (std::sin(x) - x * std::cos(x)) /
                        (2 * K * std::sin(x) * std::sin(x)) / (std::sqrt(va) * std::sqrt(vb));
  EXPECT_NEAR(z_[0][1].Re, shared, 1e-12 * std::abs(shared));
  EXPECT_NEAR(z_[0][1].Re, -3e-5 * H * 2e-4 * 1.5e-3 / 6 / std::sqrt(va * vb), 1e-3 * std::abs(shared));
  // Symmetric fill: the lower triangle is left to the mirror; other strips do not couple.
  EXPECT_EQ(z_[1][0], ComplexZero);
  EXPECT_EQ(z_[0][2], ComplexZero);
  EXPECT_EQ(z_[1][2], ComplexZero);
}

TEST_F(ClosedFormTest, ActiveBricksWriteBothTrianglesAndStandardsStaySymmetric) {
  AddJx(0, 1e-3, 2.5e-3, 0, 2e-4, 1e-5, 2e-5);
  AddJx(1e-3, 2.5e-3, 3e-3, 0, 2e-4, 3e-5, 4e-5);
  activeTerms_ = true; // the main structure with active bricks
  Fill();
  // Seen from B, A's second half is shared and it is B's first half: the same term.
  EXPECT_NE(z_[1][0], ComplexZero);
  EXPECT_EQ(z_[1][0], z_[0][1]);
  FreeComplexMatrix(z_, n_, n_);
  activeTerms_ = false; // a standard
  Fill();
  EXPECT_EQ(z_[1][0], ComplexZero);
}

TEST_F(ClosedFormTest, MaterialImpedanceCases) {
  TFrequencyState fs = FrequencyStateAt(RunSettings, 1);
  fs.omegaMuLayer[3] = {OmegaMu0PerGHz, 0}; // omega mu0 at 1 GHz
  const double rho = 1e-5;
  const double skin = std::sqrt(2 * rho / OmegaMu0PerGHz); // about 50 um
  struct Case {
    const char* name;
    TMaterialSet set;
    Complesso expected;
  };
  const Case cases[] = {
      {"lossless conductor", {0, 1, false, false, 0, 0, 3}, {0, 0}},
      {"scaled resistivity", {rho, 4, false, false, 0, 0, 3}, {rho / 4, 0}},
      // the 1 um layer is thinner than the skin: R = rho / scale still
      {"skin deeper than conductor", {rho, 2, true, false, 0, 0, 3}, {rho / 2, 0}},
      // a 0.2 m thick scaled conductor carries current in the skin only
      {"skin thinner than conductor", {rho, 2e5, true, false, 0, 0, 3}, {rho * H / skin, 0}},
      // a brick of the layer's own permittivity is just its resistance
      {"dielectric equal to layer", {rho, 1, false, true, 1, 0, 3}, {rho, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Complesso zm = MaterialImpedance(c.set, 1, fs);
    EXPECT_NEAR(zm.Re, c.expected.Re, 1e-12 * std::abs(c.expected.Re) + 1e-300);
    EXPECT_NEAR(zm.Im, c.expected.Im, 1e-300);
  }
  // Brick of epsr 3 (1 - 0.1 j) in a layer of 1: 1 / (1/R + j omega eps0 (2 - 0.3 j)).
  const Complesso zm = MaterialImpedance({1.0, 1, false, true, 3, 0.1, 3}, 1, fs);
  const double we = OmegaEps0PerGHz;
  const double re = 1 + 0.3 * we, im = 2 * we;
  EXPECT_NEAR(zm.Re, re / (re * re + im * im), 1e-14);
  EXPECT_NEAR(zm.Im, -im / (re * re + im * im), 1e-14);
}

TEST_F(ClosedFormTest, SubLevelThicknessesAndVerticalWeights) {
  // Three sub-levels with outer fraction 0.25: q = 2 (1 - 0.5) + 1 * 0.25 = 1.25,
  // A = 0.25 * 3 * 1.25 / (3 * 0.5) = 0.625, B = 3 * 0.5 * 1.25 / (3 * 0.25) = 2.5,
  // so t = 0.15625 h outside and 1.25 h inside; vertical weights 0.75 outside, 1.5 inside.
  EditLayerStack([&](TLayerStack& ls) {
    ls.NfyLayer[3] = 3;
    ls.NfFactorLayer[3] = 0.25;
  });
  AddJx(0, 1e-3, 2e-3, 0, 2e-4, 1e-5, 1e-5);
  auto via = std::make_unique<TElListaJy>();
  via->resistivity = 2e-5;
  via->scalingResFact = 1;
  jy_.push_back(std::move(via));
  Fill(); // unknowns: x on sub-levels 0..2, then y on sub-levels 0..2
  const double vx = 2e-3 * 2e-4 * H / 3;
  const double outer = -2 * 1e-5 * Self(0.15625 * H, 2e-4, 1e-3, vx);
  const double inner = -2 * 1e-5 * Self(1.25 * H, 2e-4, 1e-3, vx);
  EXPECT_NEAR(z_[0][0].Re, outer, 1e-12 * std::abs(outer));
  EXPECT_NEAR(z_[1][1].Re, inner, 1e-12 * std::abs(inner));
  EXPECT_NEAR(z_[2][2].Re, outer, 1e-12 * std::abs(outer));
  EXPECT_DOUBLE_EQ(z_[3][3].Re, -2e-5 * 0.75);
  EXPECT_DOUBLE_EQ(z_[4][4].Re, -2e-5 * 1.5);
  EXPECT_DOUBLE_EQ(z_[5][5].Re, -2e-5 * 0.75);
  EXPECT_EQ(z_[3][4], ComplexZero);

  // Uniform slicing (f = 1/m): every sub-level is h/m thick and the vertical weight is 1.
  FreeComplexMatrix(z_, n_, n_);
  EditLayerStack([&](TLayerStack& ls) { ls.NfFactorLayer[3] = 1.0 / 3; });
  Fill();
  EXPECT_NEAR(z_[1][1].Re, -2 * 1e-5 * Self(H / 3, 2e-4, 1e-3, vx), 1e-12 * 1e-5);
  EXPECT_DOUBLE_EQ(z_[4][4].Re, -2e-5);
}

TEST_F(ClosedFormTest, ZRooftopsAndHalfCellsUseTheirOwnLengthsAndSets) {
  // A z rooftop [0, 1, 3] mm along z over x [0, 0.4] mm (second half scaled by 2), and a half
  // z cell [1, 3] mm (halfTop) that starts at the rooftop's peak and shares its second half.
  auto z = std::make_unique<TElListaJz>();
  z->Infx = 0, z->Supx = 4e-4, z->lx = 4e-4;
  z->infz = 0, z->supz = 1e-3, z->Sup2z = 3e-3, z->l1z = 1e-3, z->l2z = 2e-3;
  z->SQRTvolume = std::sqrt(3e-3 * 4e-4 * H);
  z->resistivity1 = 1e-5, z->resistivity2 = 3e-5;
  z->scalingResFact1 = 1, z->scalingResFact2 = 2;
  jz_.push_back(std::move(z));
  auto half = std::make_unique<TElListaSpecialJz>();
  half->Infx = 0, half->Supx = 4e-4, half->lx = 4e-4;
  half->infz = 1e-3, half->supz = 3e-3, half->Sup2z = 3e-3, half->l1z = 2e-3, half->l2z = 0;
  half->halfTop = true;
  half->SQRTvolume = std::sqrt(2e-3 * 4e-4 * H);
  half->resistivity = 5e-5, half->scalingResFact = 1;
  sjz_.push_back(std::move(half));
  Fill();
  const double v = 3e-3 * 4e-4 * H;
  const double self = -(1e-5 * Self(H, 4e-4, 1e-3, v) + 1.5e-5 * Self(H, 4e-4, 2e-3, v));
  EXPECT_NEAR(z_[0][0].Re, self, 1e-12 * std::abs(self));
  const double halfSelf = -5e-5 * Self(H, 4e-4, 2e-3, 2e-3 * 4e-4 * H);
  EXPECT_NEAR(z_[1][1].Re, halfSelf, 1e-12 * std::abs(halfSelf));
  // The half's first (only) half is the rooftop's second half: the half cell's material.
  const double x = K * 2e-3;
  const double shared = -5e-5 * H * 4e-4 * (std::sin(x) - x * std::cos(x)) /
                        (2 * K * std::sin(x) * std::sin(x)) / (std::sqrt(v) * std::sqrt(2e-3 * 4e-4 * H));
  EXPECT_NEAR(z_[0][1].Re, shared, 1e-12 * std::abs(shared));
}

TEST_F(ClosedFormTest, BucketsFindTheScansPairsAtTheEdgesOfTheTolerance) {
  // Rooftops on a few strips and grid lines, each coordinate moved by a relative step just
  // inside or just outside the 1e-5 tolerance (or to a tiny value near zero), so that matching
  // pairs fall into neighbouring buckets and near misses share a bucket. mt19937 draws are the
  // same on every platform; the values are picked from them by hand.
  const double steps[] = {0, 0.99e-5, -0.99e-5, 1.01e-5, -1.01e-5, 0.5e-5, 3e-6, -2e-5};
  std::mt19937 draw(7);
  const auto pick = [&](int n) { return static_cast<int>(draw() % static_cast<std::uint32_t>(n)); };
  const auto jiggle = [&](double v) {
    if (v == 0) return pick(3) == 0 ? 5e-21 * (pick(2) == 0 ? 1 : -1) : 0.0;
    return v * (1 + steps[pick(8)]);
  };
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "whole rows" : "upper triangle");
    jx_.clear(), sjx_.clear();
    for (int n = 0; n < 160; ++n) {
      const int g = pick(6);
      const double x0 = g * 1e-3, x1 = (g + 1) * 1e-3, x2 = (g + 2) * 1e-3;
      const double z0 = pick(3) * 2e-4;
      if (n % 9 == 0) {
        auto h = std::make_unique<TElListaSpecialJx>();
        const bool left = pick(2) == 0;
        h->Infx = jiggle(x0), h->Supx = jiggle(x1), h->Sup2x = x2;
        h->l1x = left ? 1e-3 : 0, h->l2x = left ? 0 : 1e-3, h->halfLeft = left;
        h->infz = jiggle(z0), h->lz = 2e-4;
        h->SQRTvolume = std::sqrt(1e-3 * 2e-4 * H);
        h->resistivity = 1e-5 * (1 + n), h->scalingResFact = 1, h->mDLayer = 3;
        sjx_.push_back(std::move(h));
      } else {
        AddJx(jiggle(x0), jiggle(x1), x2, jiggle(z0), 2e-4, 1e-5 * (1 + n), 2e-5 * (1 + n));
        jx_.back()->Supx = jiggle(x1);
      }
    }
    ActiveBrickPresent = active;
    buckets_ = false;
    Fill();
    std::vector<Complesso> scan;
    for (int i = 0; i < n_; ++i)
      scan.insert(scan.end(), z_[i], z_[i] + n_);
    FreeComplexMatrix(z_, n_, n_);
    buckets_ = true;
    Fill();
    int shared = 0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j) {
        const Complesso& a = scan[static_cast<std::size_t>(i * n_ + j)];
        ASSERT_EQ(std::memcmp(&a, &z_[i][j], sizeof(Complesso)), 0) << i << ", " << j;
        if (i != j && a.Re != 0) ++shared;
      }
    EXPECT_GT(shared, 100);
    FreeComplexMatrix(z_, n_, n_);
    z_ = nullptr;
  }
}

} // namespace
} // namespace quelmar
