// Current density from a solved run: rooftop shapes, the per-level and per-slice coefficient
// indexing, half-open cell tests, the displayed scalar, the loads superposition, time synthesis
// and the colour map, on small hand-built runs.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "fieldviews/field_evaluation.h"
#include "platform/message_log.h"

namespace quelmar {
namespace {

constexpr double mm = 1e-3;

TEST(SinusoidalRooftop, RisesAndFallsOverItsHalves) {
  const double k = 300; // rad/m, k l = 0.3 on 1 mm halves
  struct Case {
    double a, Inf, Sup, Sup2, l1, l2, expected;
  } cases[] = {
      {0.25 * mm, 0, 1 * mm, 2 * mm, 1 * mm, 1 * mm, std::sin(0.075) / std::sin(0.3)}, // rising
      {1 * mm, 0, 1 * mm, 2 * mm, 1 * mm, 1 * mm, 1.0},                                // peak
      {1.5 * mm, 0, 1 * mm, 2 * mm, 1 * mm, 1 * mm, std::sin(0.15) / std::sin(0.3)},   // falling
      {0.5 * mm, 1 * mm, 1 * mm, 2 * mm, 0, 1 * mm, std::sin(0.45) / std::sin(0.3)},   // l1 = 0
      {0.5 * mm, 0, 1 * mm, 1 * mm, 0, 0, 0.0},                                        // no half
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SinusoidalRooftop(c.a, c.Inf, c.Sup, c.Sup2, k, c.l1, c.l2), c.expected, 1e-12) << c.a;
  // Zero wavenumber: the static (linear) rooftop rather than 0/0.
  EXPECT_DOUBLE_EQ(SinusoidalRooftop(0.25 * mm, 0, 1 * mm, 2 * mm, 0, 1 * mm, 1 * mm), 0.25);
  EXPECT_DOUBLE_EQ(SinusoidalRooftop(1.5 * mm, 0, 1 * mm, 2 * mm, 0, 1 * mm, 1 * mm), 0.5);
}

// Level 1 (two slices): a regular x rooftop [0, 2] mm, a half x rooftop [2, 3] mm, both over
// z [0, 1] mm; a vertical cell [0, 1] x [1, 2] mm; a z rooftop x [0, 1], z [1, 3] mm. Level 2
// (one slice): a regular x rooftop over [0, 2] x [0, 1] mm. Unknowns: x of level 1 at 0..3
// (slice 0: regular 0, half 1; slice 1: 2, 3), x of level 2 at 4, y of level 1 at 5, 6, z of
// level 1 at 7, 8. Coefficient i is i + 1.
TSolvedRunData TwoLevelRun() {
  TSolvedRunData d;
  d.ListaJx = {{0, 1 * mm, 2 * mm, 1 * mm, 1 * mm, 0, 1 * mm, 2},
               {0, 1 * mm, 2 * mm, 1 * mm, 1 * mm, 0, 1 * mm, 1}};
  d.ListaSpecialJx = {{2 * mm, 3 * mm, 3 * mm, 1 * mm, 0, 0, 1 * mm, 4}};
  d.ListaJy = {{0, 1 * mm, 1 * mm, 2 * mm, 8}};
  d.ListaJz = {{0, 1 * mm, 1 * mm, 2 * mm, 3 * mm, 1 * mm, 1 * mm, 2}};
  d.VDimx[0] = 2;
  d.VNdimx[0] = 1;
  d.VDimY[0] = 1;
  d.VDimz[0] = 1;
  d.VNDimz[0] = 1;
  d.VDimx[1] = 1;
  d.VNdimx[1] = 1;
  d.UnknownOffsetX = {0, 4};
  d.UnknownOffsetY = {5, 7};
  d.UnknownOffsetZ = {7, 9};
  d.ListOffsetJx = {0, 1};
  d.ListOffsetJy = {0, 1};
  d.ListOffsetJz = {0, 1};
  d.ListOffsetSpecialJx = {0, 1};
  d.ListOffsetSpecialJz = {0, 0};
  d.NumUnknowns = 9;
  d.NumConductorLevels = 2;
  return d;
}

std::vector<Complesso> Ramp(int n) {
  std::vector<Complesso> c;
  for (int i = 0; i < n; ++i)
    c.push_back({i + 1.0, 0});
  return c;
}

TEST(LevelField, IndexesLevelsAndSlicesWithHalfOpenCells) {
  const TSolvedRun run(TwoLevelRun());
  const std::vector<Complesso> c = Ramp(9);
  // Zero wavenumber: linear rooftops, values by hand (coefficient / SQRTvolume * shape).
  struct Case {
    int level, slice;
    double x, z;
    TFieldComponent which;
    double jx, jy, jz;
  } cases[] = {
      {1, 0, 0.5 * mm, 0.5 * mm, TFieldComponent::Total, 1.0 / 2 * 0.5, 0, 0},
      {1, 1, 0.5 * mm, 0.5 * mm, TFieldComponent::Total, 3.0 / 2 * 0.5, 0, 0},
      {1, 0, 1.0 * mm, 0.5 * mm, TFieldComponent::Total, 1.0 / 2, 0, 0},
      {1, 0, 2.5 * mm, 0.5 * mm, TFieldComponent::Total, 2.0 / 4 * 0.5, 0, 0}, // half rooftop
      {1, 1, 2.5 * mm, 0.5 * mm, TFieldComponent::Total, 4.0 / 4 * 0.5, 0, 0},
      {1, 0, 0.5 * mm, 1.5 * mm, TFieldComponent::Total, 0, 6.0 / 8, 8.0 / 2 * 0.5},
      {1, 1, 0.5 * mm, 1.5 * mm, TFieldComponent::Total, 0, 7.0 / 8, 9.0 / 2 * 0.5},
      {1, 0, 0.5 * mm, 2.5 * mm, TFieldComponent::Total, 0, 0, 8.0 / 2 * 0.5}, // falling z half
      {1, 0, 0.5 * mm, 1.5 * mm, TFieldComponent::Jy, 0, 6.0 / 8, 0},          // only Jy asked
      {1, 0, 0.5 * mm, 1.0 * mm, TFieldComponent::Total, 0, 6.0 / 8, 0},       // z = supz of Jx: out
      {1, 0, 3.0 * mm, 0.5 * mm, TFieldComponent::Total, 0, 0, 0},             // upper x bound: out
      {2, 0, 0.5 * mm, 0.5 * mm, TFieldComponent::Total, 5.0 / 1 * 0.5, 0, 0},
      {2, 0, 0.5 * mm, 1.5 * mm, TFieldComponent::Total, 0, 0, 0}, // level 1's cells only
      {1, 0, 5.0 * mm, 5.0 * mm, TFieldComponent::Total, 0, 0, 0},
  };
  for (const Case& t : cases) {
    const TLevelField field(run, t.level, t.slice);
    const TCurrentComponents J = field.At(t.x, t.z, c, 0, 1, t.which);
    EXPECT_NEAR(J.Jx.Re, t.jx, 1e-12) << t.level << "/" << t.slice << " at " << t.x << "," << t.z;
    EXPECT_NEAR(J.Jy.Re, t.jy, 1e-12) << t.level << "/" << t.slice << " at " << t.x << "," << t.z;
    EXPECT_NEAR(J.Jz.Re, t.jz, 1e-12) << t.level << "/" << t.slice << " at " << t.x << "," << t.z;
  }
  // A short vector (a stale run) reads as zero coefficients rather than past its end.
  EXPECT_EQ(TLevelField(run, 1, 1).At(0.5 * mm, 1.5 * mm, Ramp(5), 0, 1, TFieldComponent::Total).Jz.Re, 0);
}

TEST(LevelField, SineRooftopsOfAStripSumToTheStaticProfile) {
  // A strip of 40 x rooftops, each 0.1 mm half, 1 mm wide, level 1; every coefficient 1 and
  // SQRTvolume 1: at k -> 0 the overlapping rooftops sum to 1 between the end peaks, and the
  // bins must find every rooftop a point lies in.
  TSolvedRunData d;
  const int n = 40;
  const double h = 0.1 * mm;
  for (int i = 0; i < n; ++i)
    d.ListaJx.push_back({i * h, (i + 1) * h, (i + 2) * h, h, h, 0, 1 * mm, 1});
  d.VDimx[0] = d.VNdimx[0] = n;
  d.NumUnknowns = n;
  const TSolvedRun run(std::move(d));
  const TLevelField field(run, 1, 0);
  const std::vector<Complesso> c(n, Complesso{1, 0});
  for (double x = 1.0 * h; x < n * h; x += 0.37 * h)
    for (double z : {0.0, 0.5 * mm, 0.999 * mm})
      EXPECT_NEAR(field.At(x, z, c, 1e-6, 1, TFieldComponent::Jx).Jx.Re, 1.0, 1e-9) << x << "," << z;
  EXPECT_FALSE(field.InAnyCell(0.5 * mm, 1 * mm));
  EXPECT_TRUE(field.InAnyCell(0, 0));
}

TEST(DisplayedScalar, MagnitudePhaseAndTotal) {
  const TCurrentComponents J{{3, 4}, {0, 2}, {-1, 0}};
  const double halfPi = std::acos(0.0);
  struct Case {
    TFieldComponent which;
    TFieldDisplay display;
    double phi, F, expected;
  } cases[] = {
      {TFieldComponent::Jx, TFieldDisplay::Frequency, 0, 1, 5},
      {TFieldComponent::Total, TFieldDisplay::Frequency, 0, 1, std::sqrt(25.0 + 4 + 1)},
      {TFieldComponent::Jx, TFieldDisplay::OverPhase, 0, 1, 3},
      {TFieldComponent::Jx, TFieldDisplay::OverPhase, halfPi, 1, -4}, // Re((3 + 4j) j) signed
      {TFieldComponent::Total, TFieldDisplay::OverPhase, halfPi, 1, std::sqrt(16.0 + 4 + 0)},
      {TFieldComponent::Jz, TFieldDisplay::Frequency, 0, 0.5, 0.5}, // sense-layer factor
  };
  for (const Case& c : cases)
    EXPECT_NEAR(DisplayedScalar(J, c.which, c.display, c.phi, c.F), c.expected, 1e-12);
}

TEST(FieldFactor, SenseLayerShowsElectricFieldOnItsFirstEntryOnly) {
  TSolvedRunData d;
  d.SenseLayerOn = true;
  d.SenseLayerResistivity = 0.25;
  const TSolvedRun withSense(d);
  EXPECT_EQ(FieldFactor(withSense, 0), 0.25);
  EXPECT_EQ(FieldUnit(withSense, 0), " V/m");
  EXPECT_EQ(FieldFactor(withSense, 1), 1.0);
  EXPECT_EQ(FieldUnit(withSense, 1), " A/m^2");
  d.SenseLayerOn = false;
  EXPECT_EQ(FieldFactor(TSolvedRun(d), 0), 1.0);
}

TEST(FieldWavenumber, FollowsTheSelectedFrequencyUnlessAsymptotic) {
  TSolvedRunData d;
  d.Frequencies = {1, 2};
  EXPECT_NEAR(FieldWavenumber(TSolvedRun(d), 1), 2 * 20.958447283302906, 1e-12);
  d.AsymptoticAvailable = true;
  d.FAsymp = 3;
  EXPECT_NEAR(FieldWavenumber(TSolvedRun(d), 1), 3 * 20.958447283302906, 1e-12);
}

// Three ports, one unknown each: port q's vector is the unit vector e_q, so the superposed
// vector reads back the port voltages.
TSolvedRunData ThreePortRun(const Complesso (&Y)[3][3]) {
  TSolvedRunData d;
  d.Frequencies = {1};
  d.NumUnknowns = 3;
  d.RawY.push_back({});
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      d.RawY[0].push_back(Y[r][c]);
  d.PortJ.resize(3);
  for (int q = 0; q < 3; ++q) {
    std::vector<Complesso> e(3);
    e[static_cast<std::size_t>(q)] = {1, 0};
    d.PortJ[static_cast<std::size_t>(q)].push_back(e);
  }
  d.Ports.resize(3);
  return d;
}

TEST(SuperposeLoads, SolvesTheLoadedCircuitWithTheCurrentRowsOfY) {
  // A non-reciprocal Y (I = Y V, row = current, column = excitation); port 0 driven at 1 V,
  // ports 1 and 2 loaded with 2 ohm and 1 ohm. The voltages solve
  //   I1 = Y10 + Y11 V1 + Y12 V2 = -V1 / 2,  I2 = Y20 + Y21 V1 + Y22 V2 = -V2 / 1.
  const Complesso Y[3][3] = {{{1, 0}, {0, 0}, {0, 0}}, {{1, 0}, {1, 0}, {0, 0}}, {{0, 0}, {2, 0}, {1, 0}}};
  TSolvedRunData d = ThreePortRun(Y);
  d.Ports[1].Zo = {2, 0};
  d.Ports[2].Zo = {1, 0};
  std::vector<Complesso> J;
  ASSERT_TRUE(SuperposeLoads(TSolvedRun(d), 0, 0, J));
  // 1 + 1.5 V1 = 0 -> V1 = -2/3; 2 V1 + 2 V2 = 0 -> V2 = 2/3.
  EXPECT_NEAR(J[0].Re, 1, 1e-12);
  EXPECT_NEAR(J[1].Re, -2.0 / 3, 1e-12);
  EXPECT_NEAR(J[2].Re, 2.0 / 3, 1e-12);

  // Opposite polarity of port 2 turns the signs of its couplings.
  d.Ports[2].Orientation = true;
  ASSERT_TRUE(SuperposeLoads(TSolvedRun(d), 0, 0, J));
  EXPECT_NEAR(J[2].Re, -2.0 / 3, 1e-12);

  // A zero load is a short: that port's voltage is 0 and nothing divides by zero.
  d.Ports[2].Orientation = false;
  d.Ports[1].Zo = {0, 0};
  ASSERT_TRUE(SuperposeLoads(TSolvedRun(d), 0, 0, J));
  EXPECT_EQ(J[1].Re, 0);
  EXPECT_NEAR(J[2].Re, 0, 1e-12); // I2 = Y20 + Y22 V2 = -V2 -> V2 = 0

  // Load from an expression of the frequency (f in Hz): 2e-9 * f = 2 ohm at 1 GHz.
  d.Ports[1].Zo = {0, 0};
  d.Ports[1].ZoExpRe = "2e-9*f";
  ASSERT_TRUE(SuperposeLoads(TSolvedRun(d), 0, 0, J));
  EXPECT_NEAR(J[1].Re, -2.0 / 3, 1e-12);
}

TEST(SuperposeLoads, SingularSystemLogsAndGivesZeroCurrents) {
  // Port 1 with Y11 = -1/Zo: the loaded system has no solution.
  const Complesso Y[3][3] = {
      {{1, 0}, {1, 0}, {0, 0}}, {{1, 0}, {-0.02, 0}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}}};
  TSolvedRunData d = ThreePortRun(Y);
  FmEvents.Memo1.Lines.Clear();
  std::vector<Complesso> J;
  EXPECT_FALSE(SuperposeLoads(TSolvedRun(d), 0, 0, J));
  ASSERT_EQ(J.size(), 3u);
  for (const Complesso& v : J)
    EXPECT_EQ(v, Complesso{});
  ASSERT_FALSE(FmEvents.Memo1.Lines.Count() == 0);
  EXPECT_EQ(FmEvents.Memo1.Lines[FmEvents.Memo1.Lines.Count() - 1],
            "Error while computing currents in the terminated circuit");
}

TEST(SuperposeLoads, OnePortIsItsOwnVector) {
  TSolvedRunData d;
  d.Frequencies = {1};
  d.NumUnknowns = 2;
  d.RawY = {{{0.02, 0}}};
  d.PortJ = {{{{1, 2}, {3, 4}}}};
  d.Ports.resize(1);
  std::vector<Complesso> J;
  ASSERT_TRUE(SuperposeLoads(TSolvedRun(d), 0, 0, J));
  EXPECT_EQ(J, (std::vector<Complesso>{{1, 2}, {3, 4}}));
}

TEST(SynthesiseTime, KeepsConductorPointsWhoseFirstSampleVanishes) {
  // One rooftop, coefficient 1 at 1 and 2 GHz, t = 0.25 ns, Kaiser off: the 1 GHz phasor is in
  // quadrature, the 2 GHz one gives -1; the mean is -0.5 at the rooftop's peak (not 0).
  TSolvedRunData d;
  d.ListaJx = {{0, 1 * mm, 2 * mm, 1 * mm, 1 * mm, 0, 1 * mm, 1}};
  d.VDimx[0] = d.VNdimx[0] = 1;
  d.NumUnknowns = 1;
  d.Frequencies = {1, 2};
  d.PortJ = {{{{1, 0}}, {{1, 0}}}};
  d.Ports.resize(1);
  const TSolvedRun run(std::move(d));
  const TLevelField field(run, 1, 0);
  TTimeSynthesis s;
  s.tNs = 0.25;
  const std::vector<double> v =
      SynthesiseTime(run, field, 0, TFieldComponent::Jx, {1 * mm, 5 * mm}, {0.5 * mm, 0.5 * mm}, s, 1, 1);
  EXPECT_NEAR(v[0], -0.5, 1e-9);
  EXPECT_EQ(v[1], 0); // outside every cell
}

TEST(FindMaxInCurrents, SamplesCellCornersOnEveryLevelOfItsSearch) {
  // Box 10 x 10 mm: parts of 0.2 mm. Vertical cells (coefficient / SQRTvolume 1): level 1 (the
  // sense layer when on) [0, 1] x [0, 1] mm carrying 3, level 2 [2, 3] x [0, 1] mm carrying 4.
  // An x rooftop on level 2 rises over [2, 3] mm carrying 5: at the last corner x = 2.8 mm it
  // gives 4 (near-static wavenumber), its peak at 3 mm is no sample.
  TSolvedRunData d;
  d.BoxDimX = d.BoxDimZ = 10 * mm;
  d.NSubs = 4; // level = NSubs - layer - 1
  d.NumConductorLevels = 2;
  d.ListaJx = {{2 * mm, 3 * mm, 4 * mm, 1 * mm, 1 * mm, 0, 1 * mm, 1, 1 * mm, 1}};
  d.ListaJy = {{0, 1 * mm, 0, 1 * mm, 1, 1 * mm, 1 * mm, 2},
               {2 * mm, 3 * mm, 0, 1 * mm, 1, 1 * mm, 1 * mm, 1}};
  d.VDimx[1] = d.VNdimx[1] = 1;
  d.VDimY[0] = d.VDimY[1] = 1;
  d.UnknownOffsetX = {0, 0};
  d.UnknownOffsetY = {1, 2};
  d.UnknownOffsetZ = {3, 3};
  d.ListOffsetJy = {0, 1};
  d.NumUnknowns = 3;
  d.Frequencies = {1e-6};
  d.PortJ = {{{{5, 0}, {3, 0}, {4, 0}}}};
  d.Ports.resize(1);
  const TSolvedRun plain(d);
  d.SenseLayerOn = true;
  const TSolvedRun sensed(d);

  using C = TFieldComponent;
  using D = TFieldDisplay;
  struct Case {
    const TSolvedRun* run;
    C which;
    D display;
    bool efield;
    double pmin, pmax;
  } cases[] = {
      {&plain, C::Total, D::Frequency, false, 0, std::sqrt(32.0)},
      {&plain, C::Jy, D::Frequency, false, 0, 4},
      {&plain, C::Jx, D::OverPhase, false, -4, 4},
      {&plain, C::Jy, D::Time, false, 0, 4},
      {&sensed, C::Total, D::Frequency, false, 0, std::sqrt(32.0)},
      {&sensed, C::Jy, D::Frequency, true, 0, 3},
      {&sensed, C::Jx, D::Frequency, true, 0, 0},
  };
  for (const Case& t : cases) {
    TExtremeSearch search;
    search.which = t.which;
    search.display = t.display;
    double pmin = 1, pmax = 1;
    EXPECT_TRUE(FindMaxInCurrents(*t.run, search, t.efield, pmin, pmax));
    EXPECT_NEAR(pmin, t.pmin, 1e-6) << int(t.which) << " " << int(t.display) << " " << t.efield;
    EXPECT_NEAR(pmax, t.pmax, 1e-6) << int(t.which) << " " << int(t.display) << " " << t.efield;
  }
  // A quit before the first row leaves the range empty and says so.
  double pmin = 1, pmax = 1;
  EXPECT_FALSE(FindMaxInCurrents(plain, {}, false, pmin, pmax, [] { return false; }));
  EXPECT_EQ(pmax, 0);
}

TEST(KaiserWeights, UnitWhenOffAndBesselRatioWhenOn) {
  EXPECT_EQ(KaiserWeights(3, 5, false), (std::vector<double>{1, 1, 1}));
  const std::vector<double> w = KaiserWeights(2, 5, true);
  EXPECT_DOUBLE_EQ(w[0], 1.0);
  EXPECT_GT(w[1], 0.0); // i/N = 1/2, the last weight is not zero
  EXPECT_LT(w[1], 1.0);
}

TEST(FieldColor, GaussianChannelsOverTheRange) {
  // Top of the range: red full; green at exp(-3 * 4 / ...) etc.; a zero span maps to white.
  EXPECT_EQ(FieldColor(1, 1, 1), 255u + 256u * 255u + 65536u * 255u);
  EXPECT_EQ(FieldColor(4, 0, 4) & 0xFF, 255u);
  EXPECT_EQ((FieldColor(2, 0, 4) >> 8) & 0xFF, 255u);
  EXPECT_EQ((FieldColor(1, 0, 4) >> 16) & 0xFF, 255u);
  EXPECT_EQ(FieldColor(-100, 0, 4), 0u); // far below fades to black
}

} // namespace
} // namespace quelmar
