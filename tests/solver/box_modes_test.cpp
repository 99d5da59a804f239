#include "solver/box_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "layout/state.h"
#include "numerics/physical_constants.h"
#include "solver/basis_transforms.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Composite Simpson rule; the integrands here are smooth on each interval.
double Simpson(const std::function<double(double)>& f, double lo, double hi, int n = 4000) {
  const double h = (hi - lo) / n;
  double s = f(lo) + f(hi);
  for (int i = 1; i < n; ++i)
    s += f(lo + i * h) * (i % 2 ? 4.0 : 2.0);
  return s * h / 3.0;
}

double Mode(bool cosine, double k, double L, double x) {
  return std::sqrt(2.0 / L) * (cosine ? std::cos(k * x) : std::sin(k * x));
}

class BoxModesTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverDefaults();
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = ew.LowerWallPMC = false;
      ew.TopWallOpen = ew.BottomWallOpen = false;
    });
  }
  void TearDown() override { InitSolverDefaults(); }
};

// f(m, n) = c' / 2 sqrt((m/a)^2 + (n/b)^2) with c' = 1 / sqrt(1.112626454195361e-17)
// = 299 795 637.7 m/s: (1,0) = c' / 0.02 m = 14.98978188 GHz, (0,1) and (2,0) = c' / 0.01 m
// = 29.97956377 GHz, (1,1) = c' / 2 * sqrt(100^2 + 200^2) = 33.51817126 GHz; (3,0) = 44.97 and
// (0,2) = 59.96 GHz lie above 40 GHz.
TEST_F(BoxModesTest, CutoffListOfTenByFiveMillimetreBox) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 40; });
  std::vector<double> list;
  BuildCutoffList(0.010, 0.005, list);
  const std::vector<double> expected{14.98978188, 29.97956377, 29.97956377, 33.51817126};
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    EXPECT_NEAR(list[i], expected[i], 1e-8) << i;

  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMaxGHz = 14.9; // below the lowest cutoff
  });
  BuildCutoffList(0.010, 0.005, list);
  EXPECT_TRUE(list.empty());
}

TEST_F(BoxModesTest, CompareCutoffsIsTolerantByOneNanoGigahertz) {
  EXPECT_EQ(CompareCutoffs(2.0, 1.0), 1);
  EXPECT_EQ(CompareCutoffs(1.0, 1.0 + 5e-10), 0);
  EXPECT_EQ(CompareCutoffs(1.0, 2.0), -1);
}

TEST_F(BoxModesTest, CutoffListComparisonOfEnclosureAndStandard) {
  BoxDimX = 0.010;
  BoxDimZ = 0.005;
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 40; });
  double cutoff = -1;
  // A closed cavity has no waveguide modes: equal whatever the standard.
  EXPECT_TRUE(CompareCutoffLists(0.0123, cutoff, true));
  EXPECT_EQ(cutoff, -1);

  EditEnclosureWalls([&](TEnclosureWalls& ew) {
    ew.TopWallClosed = false;
    ew.TopWallOpen = true;
  });
  EXPECT_TRUE(CompareCutoffLists(0.005, cutoff, true));   // 0.010 x 0.005: the same box
  EXPECT_TRUE(CompareCutoffLists(0.0025, cutoff, false)); // 0.005 x 0.010: the same modes
  // 0.008 x 0.005 has its first cutoff at 18.74 GHz: the lists differ at once, at the smaller.
  EXPECT_FALSE(CompareCutoffLists(0.004, cutoff, true));
  EXPECT_NEAR(cutoff, 14.98978188, 1e-8);

  // A standard 5e-6 wider: each cutoff within the 1e-5 tolerance, but at 29.9795 GHz the
  // standard's (2,0) mode (29.97941 GHz) is already in, the enclosure's (29.97956 GHz) not yet.
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 29.9795; });
  EXPECT_FALSE(CompareCutoffLists(0.005 * (1 + 5e-6), cutoff, true));
  EXPECT_NEAR(cutoff, 29.97956377 / (1 + 5e-6), 1e-8);

  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMaxGHz = 10; // both lists empty
  });
  EXPECT_TRUE(CompareCutoffLists(0.004, cutoff, true));
}

// With a magnetic wall at x = a the mode length is 2a: a pulse over [0, a] on i = 1
// (k = pi / 2a) gives sqrt(2 / 2a) (2a / pi) sin(pi / 2).
TEST_F(BoxModesTest, MagneticSideWallDoublesTheModeLength) {
  const double a = 0.01;
  const double L = ModeLength(a, true);
  EXPECT_EQ(L, 2 * a);
  EXPECT_NEAR(PulseProjection(a, 0, true, BoxPi / L, L), std::sqrt(1 / a) * 2 * a / BoxPi, 1e-15);
  EXPECT_EQ(ModeLength(0.005, false), 0.005);
}

// Every closed form against the integral of its profile times the mode function.
TEST_F(BoxModesTest, ProjectionsMatchNumericalQuadrature) {
  const double L = 0.02;
  const double q = K0PerGHz * 30; // profile wavenumber at 30 GHz
  struct Case {
    double x0, x1, x2;
    double k;
  };
  const Case cases[] = {{0.001, 0.0013, 0.0018, 3 * BoxPi / L},
                        {0.0, 0.0004, 0.0008, BoxPi / L},
                        {0.0117, 0.0125, 0.0128, 17 * BoxPi / L}};
  for (const Case& c : cases) {
    const double l1 = c.x1 - c.x0, l2 = c.x2 - c.x1;
    auto rise = [&](double x) { return std::sin(q * (x - c.x0)) / std::sin(q * l1); };
    auto fall = [&](double x) { return std::sin(q * (c.x2 - x)) / std::sin(q * l2); };
    for (bool cosine : {true, false}) {
      SCOPED_TRACE(testing::Message() << "x0 " << c.x0 << " cosine " << cosine);
      const double r = Simpson([&](double x) { return rise(x) * Mode(cosine, c.k, L, x); }, c.x0, c.x1);
      const double f = Simpson([&](double x) { return fall(x) * Mode(cosine, c.k, L, x); }, c.x1, c.x2);
      const double p = Simpson([&](double x) { return Mode(cosine, c.k, L, x); }, c.x0, c.x2);
      const double tol = 1e-9 * (c.x2 - c.x0) / std::sqrt(L);
      EXPECT_NEAR(RisingHalfProjection(c.x2, c.x1, c.x0, l1, l2, cosine, c.k, c.k * c.k, q, q * q, L), r,
                  tol);
      EXPECT_NEAR(FallingHalfProjection(c.x2, c.x1, c.x0, l1, l2, cosine, c.k, c.k * c.k, q, q * q, L), f,
                  tol);
      EXPECT_NEAR(RooftopProjection(c.x2, c.x1, c.x0, l1, l2, cosine, c.k, c.k * c.k, q, q * q, L), r + f,
                  tol);
      EXPECT_NEAR(PulseProjection(c.x2, c.x0, cosine, c.k, L), p, tol);
    }
    // k = 0: the mode is 1 / sqrt(L), not sqrt(2 / L).
    const double rm = Simpson(rise, c.x0, c.x1) / std::sqrt(L);
    const double fm = Simpson(fall, c.x1, c.x2) / std::sqrt(L);
    const double tol = 1e-9 * (c.x2 - c.x0) / std::sqrt(L);
    EXPECT_NEAR(RisingHalfMeanProjection(c.x2, c.x1, c.x0, l1, l2, q, q * q, L), rm, tol);
    EXPECT_NEAR(FallingHalfMeanProjection(c.x2, c.x1, c.x0, l1, l2, q, q * q, L), fm, tol);
    EXPECT_NEAR(RooftopMeanProjection(c.x2, c.x1, c.x0, l1, l2, q, q * q, L), rm + fm, tol);
    // Control weight: the sine mode at the control plane times the half profile's integral.
    const double plane = 0.0071;
    EXPECT_NEAR(RisingHalfControlWeight(c.x2, c.x1, c.x0, l1, l2, plane, c.k, c.k * c.k, q, q * q, L),
                Mode(false, c.k, L, plane) * Simpson(rise, c.x0, c.x1), tol);
    EXPECT_NEAR(FallingHalfControlWeight(c.x2, c.x1, c.x0, l1, l2, plane, c.k, c.k * c.k, q, q * q, L),
                Mode(false, c.k, L, plane) * Simpson(fall, c.x1, c.x2), tol);
  }
}

// Two levels: level 1 holds an x rooftop, a left half x rooftop and a z rooftop; level 2 an
// x rooftop, a vertical cell and a lower half z rooftop. Cell numbering: x cells of level 1
// (0, 1), of level 2 (2); y cell (3); z cells of level 1 (4), of level 2 (5).
class TransformTest : public BoxModesTest {
protected:
  void SetUp() override {
    BoxModesTest::SetUp();
    NumConductorLevels = 2;
    VDimx = {2, 1};
    VNdimx = {1, 1};
    VDimY = {0, 1};
    VDimz = {1, 1};
    VNDimz = {1, 0};
    CellOffsetX = {0, 2};
    CellOffsetY = {3, 3};
    CellOffsetZ = {4, 5};
    jx.push_back(Jx(0.001, 0.0015, 0.0022, 0.002, 0.0024, 0.7));
    jx.push_back(Jx(0.004, 0.0045, 0.005, 0.001, 0.0013, 1.3));
    auto sx = std::make_unique<TElListaSpecialJx>();
    sx->Infx = 0.0062;
    sx->Supx = sx->Sup2x = 0.0066;
    sx->l1x = 0.0004;
    sx->infz = 0.003;
    sx->supz = 0.0034;
    sx->halfLeft = true;
    sx->SQRTvolume = 0.9;
    sjx.push_back(std::move(sx));
    auto y = std::make_unique<TElListaJy>();
    y->Infx = 0.002;
    y->Supx = 0.0024;
    y->infz = 0.001;
    y->supz = 0.0014;
    y->SQRTvolume = 1.1;
    jy.push_back(std::move(y));
    auto z = std::make_unique<TElListaJz>();
    z->Infx = 0.007;
    z->Supx = 0.0074;
    z->infz = 0.002;
    z->supz = 0.0025;
    z->Sup2z = 0.0031;
    z->l1z = 0.0005;
    z->l2z = 0.0006;
    z->SQRTvolume = 0.8;
    jz.push_back(std::move(z));
    auto sz = std::make_unique<TElListaSpecialJz>();
    sz->Infx = 0.008;
    sz->Supx = 0.0084;
    sz->infz = sz->supz = 0.004;
    sz->Sup2z = 0.0045;
    sz->l2z = 0.0005;
    sz->halfTop = false;
    sz->SQRTvolume = 1.2;
    sjz.push_back(std::move(sz));
  }
  static std::unique_ptr<TElListaJx> Jx(double x0, double x1, double x2, double z0, double z1, double vol) {
    auto c = std::make_unique<TElListaJx>();
    c->Infx = x0;
    c->Supx = x1;
    c->Sup2x = x2;
    c->l1x = x1 - x0;
    c->l2x = x2 - x1;
    c->infz = z0;
    c->supz = z1;
    c->SQRTvolume = vol;
    return c;
  }
  void Transform(std::vector<double>& out, double kx, double kz, bool axial) {
    out.assign(6, -99.0);
    const TModeProjection mode{kx, kx * kx, kz, kz * kz, q, q * q, a, b};
    if (axial)
      ModeTransformAxial(out, mode, Cells(), Numbering(), Levels());
    else
      ModeTransform(out, mode, Cells(), Numbering(), Levels());
  }
  TStructureCells Cells() const {
    return {&jx, &sjx, &jy, &jz, &sjz, VDimx, VDimY, VDimz, VNdimx, VNDimz, {}};
  }
  // Two levels, level 2 on two sub-levels with an outer fraction 0.5.
  static TLevelTables Levels() {
    TLevelTables t;
    t.NumConductorLevels = 2;
    t.NfyLevel = {1, 2};
    t.NfFactorLevel[0] = 1.0;
    t.NfFactorLevel[1] = 0.5;
    return t;
  }
  TUnknownNumbering Numbering() const {
    TUnknownNumbering n;
    n.CellOffsetX = CellOffsetX, n.CellOffsetY = CellOffsetY, n.CellOffsetZ = CellOffsetZ;
    return n;
  }
  const double a = 0.01, b = 0.005, q = K0PerGHz * 20;
  NfyType VDimx{}, VNdimx{}, VDimY{}, VDimz{}, VNDimz{}, CellOffsetX{}, CellOffsetY{}, CellOffsetZ{};
  TJxList jx;
  TSpecialJxList sjx;
  TJyList jy;
  TJzList jz;
  TSpecialJzList sjz;
};

// Each coefficient against the quadrature of its basis function: x currents take cos in x and
// sin in z, z currents sin in x and cos in z, vertical currents sin in both.
TEST_F(TransformTest, CoefficientsFollowCellNumberingAndModeFamilies) {
  const double kx = 2 * BoxPi / a, kz = 3 * BoxPi / b;
  std::vector<double> out;
  Transform(out, kx, kz, false);
  auto roof = [&](double x0, double x1, double x2, bool cosine, double k, double L) {
    return Simpson(
               [&](double x) {
                 return std::sin(q * (x - x0)) / std::sin(q * (x1 - x0)) * Mode(cosine, k, L, x);
               },
               x0, x1) +
           (x2 > x1 ? Simpson(
                          [&](double x) {
                            return std::sin(q * (x2 - x)) / std::sin(q * (x2 - x1)) * Mode(cosine, k, L, x);
                          },
                          x1, x2)
                    : 0.0);
  };
  auto pulse = [&](double lo, double hi, double k, double L) {
    return Simpson([&](double x) { return Mode(false, k, L, x); }, lo, hi);
  };
  const double tol = 1e-9;
  const auto& c0 = *jx[0];
  EXPECT_NEAR(out[0],
              roof(c0.Infx, c0.Supx, c0.Sup2x, true, kx, a) * pulse(c0.infz, c0.supz, kz, b) / c0.SQRTvolume,
              tol);
  const auto& s0 = *sjx[0];
  EXPECT_NEAR(out[1],
              roof(s0.Infx, s0.Supx, s0.Supx, true, kx, a) * pulse(s0.infz, s0.supz, kz, b) / s0.SQRTvolume,
              tol);
  const auto& c1 = *jx[1];
  EXPECT_NEAR(out[2],
              roof(c1.Infx, c1.Supx, c1.Sup2x, true, kx, a) * pulse(c1.infz, c1.supz, kz, b) / c1.SQRTvolume,
              tol);
  const auto& y = *jy[0];
  EXPECT_NEAR(out[3], pulse(y.Infx, y.Supx, kx, a) * pulse(y.infz, y.supz, kz, b) / y.SQRTvolume, tol);
  const auto& z = *jz[0];
  EXPECT_NEAR(out[4],
              pulse(z.Infx, z.Supx, kx, a) * roof(z.infz, z.supz, z.Sup2z, true, kz, b) / z.SQRTvolume, tol);
  // Lower half: the falling profile over [supz, Sup2z].
  const auto& sz = *sjz[0];
  const double fall = Simpson(
      [&](double x) { return std::sin(q * (sz.Sup2z - x)) / std::sin(q * sz.l2z) * Mode(true, kz, b, x); },
      sz.supz, sz.Sup2z);
  EXPECT_NEAR(out[5], pulse(sz.Infx, sz.Supx, kx, a) * fall / sz.SQRTvolume, tol);
}

TEST_F(TransformTest, AxialModesCoupleOnlyTheCurrentsAcrossThem) {
  std::vector<double> out;
  Transform(out, 0.0, 2 * BoxPi / b, true); // kx = 0: constant along x
  EXPECT_NE(out[0], 0.0);
  EXPECT_NE(out[1], 0.0);
  EXPECT_NE(out[2], 0.0);
  const auto& c0 = *jx[0];
  EXPECT_DOUBLE_EQ(out[0], RooftopMeanProjection(c0.Sup2x, c0.Supx, c0.Infx, c0.l1x, c0.l2x, q, q * q, a) *
                               PulseProjection(c0.supz, c0.infz, false, 2 * BoxPi / b, b) / c0.SQRTvolume);
  EXPECT_EQ(out[3], 0.0);
  EXPECT_EQ(out[4], 0.0);
  EXPECT_EQ(out[5], 0.0);

  Transform(out, BoxPi / a, 0.0, true); // kz = 0
  for (int i : {0, 1, 2, 3})
    EXPECT_EQ(out[i], 0.0) << i;
  EXPECT_NE(out[4], 0.0);
  EXPECT_NE(out[5], 0.0);
}

TEST_F(TransformTest, CountsBeyondTheListsAreRefused) {
  VNdimx = {2, 1}; // claims three x rooftops, the list holds two
  VDimx = {3, 1};
  std::vector<double> out;
  EXPECT_THROW(Transform(out, BoxPi / a, BoxPi / b, false), std::out_of_range);
}

// Active bricks: |gm| must exceed 1e-9; the channel lies along x when HorizChan is set.
TEST_F(TransformTest, ActiveCellsDelaysAndControlWeights) {
  jx[0]->MActive1 = true;
  jx[0]->gm1 = 1e-9; // not active: the test is strictly greater
  jx[0]->HorizChan1 = true;
  jx[1]->MActive2 = true;
  jx[1]->gm2 = 0.02;
  jx[1]->HorizChan2 = true;
  jx[1]->tau2 = 3e-12;
  jx[1]->resistivity2 = 50;
  jx[1]->ctrlPlane2 = 0.0031;
  jz[0]->MActive1 = true;
  jz[0]->gm1 = 0.05;
  jz[0]->HorizChan1 = false; // channel along z
  jz[0]->tau1 = 7e-12;
  std::vector<std::uint8_t> flags(6, 0);
  MarkActiveCells(flags, VDimx, VDimY, VDimz, VNdimx, VNDimz, CellOffsetX, CellOffsetY, CellOffsetZ, jx, sjx,
                  jy, jz, sjz, Levels());
  EXPECT_EQ(flags, (std::vector<std::uint8_t>{0, 0, 1, 0, 1, 0}));

  // Unknowns with level 1 on one sub-level and level 2 on two: x 0..1 | 2..3, y 4..5,
  // z 6 | 7..8.
  const NfyType UX{0, 2}, UY{4, 4}, UZ{6, 7};
  const NfyType LJx{0, 1}, LJy{0, 0}, LJz{0, 1}, LSx{0, 1}, LSz{0, 0};
  std::vector<double> delays(9, -1.0);
  FillUnknownDelays(delays, VDimx, VDimY, VDimz, VNdimx, VNDimz, LJx, LJy, LJz, LSx, LSz, jx, sjx, jy, jz,
                    sjz, Levels(), UX, UY, UZ);
  // The delays ignore gm: cell 0's first half is a horizontal channel with tau1 = 0.
  EXPECT_EQ(delays, (std::vector<double>{0, 0, 3e-12, 3e-12, 0, 0, 7e-12, 0, 0}));

  std::vector<double> active(6, -99.0);
  const double kx = BoxPi / a, kz = 2 * BoxPi / b, K = K0PerGHz * 12;
  ModeTransformActive(active, {kx, kx * kx, kz, kz * kz, K, K * K, a, b}, Cells(), Numbering(), Levels());
  const auto& c1 = *jx[1];
  EXPECT_DOUBLE_EQ(active[2], FallingHalfControlWeight(c1.Sup2x, c1.Supx, c1.Infx, c1.l1x, c1.l2x,
                                                       c1.ctrlPlane2, kx, kx * kx, K, K * K, a) *
                                  0.02 * 50 * 0.5 * PulseProjection(c1.supz, c1.infz, false, kz, b) /
                                  c1.SQRTvolume);
  EXPECT_EQ(active[0], 0.0);
  EXPECT_EQ(active[1], 0.0);
  EXPECT_EQ(active[3], -99.0); // y cells are not written
  EXPECT_EQ(active[4], 0.0);   // resistivity1 of the z cell is 0
}

} // namespace
} // namespace quelmar
