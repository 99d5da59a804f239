#include "solver/stack_green.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "layer_stack_edit.h"
#include "numerics/physical_constants.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

using cd = std::complex<double>;

cd C(Complesso z) {
  return {z.Re, z.Im};
}

void ExpectNearRel(Complesso got, cd want, double rel, const std::string& what) {
  EXPECT_LE(std::abs(C(got) - want), rel * std::abs(want)) << what << ": got " << C(got) << " want " << want;
}

constexpr double BoxPiForTests = 3.141592653589793;

// Gauss-Legendre rule of 24 points on [lo, hi]; nodes by Newton's method on P_24, once.
struct GaussRule {
  static constexpr int n = 24;
  double x[n], w[n];
  GaussRule() {
    for (int i = 0; i < n; ++i) {
      double t = std::cos(BoxPiForTests * (i + 0.75) / (n + 0.5));
      double dp = 1.0;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1.0, p1 = t;
        for (int k = 2; k <= n; ++k) {
          const double p2 = ((2.0 * k - 1.0) * t * p1 - (k - 1.0) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = n * (t * p1 - p0) / (t * t - 1.0);
        const double dt = p1 / dp;
        t -= dt;
        if (std::fabs(dt) < 1e-16) break;
      }
      x[i] = t;
      w[i] = 2.0 / ((1.0 - t * t) * dp * dp);
    }
  }
};

cd Integrate(const std::function<cd(double)>& f, double lo, double hi) {
  static const GaussRule rule;
  cd sum = 0.0;
  for (int i = 0; i < GaussRule::n; ++i)
    sum += rule.w[i] * f(0.5 * (hi - lo) * rule.x[i] + 0.5 * (hi + lo));
  return 0.5 * (hi - lo) * sum;
}

// Double integral over two sections; the inner one is split at the outer point, where the
// line's Green's function has its kink.
cd Integrate2(const std::function<cd(double, double)>& g, double a0, double a1, double b0, double b1) {
  return Integrate(
      [&](double y) {
        auto inner = [&](double yp) { return g(y, yp); };
        if (y > b0 && y < b1) return Integrate(inner, b0, y) + Integrate(inner, y, b1);
        return Integrate(inner, b0, b1);
      },
      a0, a1);
}

class StackTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverDefaults();
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.TopWallOpen = ew.BottomWallOpen = false; });
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = 3; });
  }
  void TearDown() override { InitSolverDefaults(); }

  // A homogeneous stack of n layers with relative permittivity eps between conductor walls.
  void Homogeneous(int n, Complesso eps, const std::vector<double>& h) {
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = n;
      for (int i = 1; i <= n; ++i) {
        ls.EpsLayer[i] = eps;
        ls.MuLayer[i] = {1, 0};
        ls.HLayer[i] = h[i - 1];
        ls.NfyLayer[i] = 1;
        ls.NfFactorLayer[i] = 1;
      }
    });
  }
  void SetFrequency(double f) { fs_ = FrequencyStateAt(RunSettings, f); }
  // The run's level tables of the program's stack with n conductor levels.
  void UseLevels(int n) { levels_ = LevelTablesOf(LayerStack, n, false); }

  TFrequencyState fs_;
  TLevelTables levels_;

  ImmittanceTable ZupTM{}, ZdnTM{}, ZupTE{}, ZdnTE{}, ZTM{}, ZTE{}, ZpTM{}, ZpTE{}, gamma{};
  TransferRatioTable R_TM{}, R_TE{};
};

// Transfer matrices and scratch space as the fill allocates them.
struct TransferMatrices {
  explicit TransferMatrices(int n) : tm(n, nullptr), te(n, nullptr) {
    for (int i = 0; i < n; ++i) {
      AllocComplexMatrix(tm[i], 2, 2);
      AllocComplexMatrix(te[i], 2, 2);
    }
    AllocComplexMatrix(s1, 2, 2);
    AllocComplexMatrix(s2, 2, 2);
  }
  ~TransferMatrices() {
    for (std::size_t i = 0; i < tm.size(); ++i) {
      FreeComplexMatrix(tm[i], 2, 2);
      FreeComplexMatrix(te[i], 2, 2);
    }
    FreeComplexMatrix(s1, 2, 2);
    FreeComplexMatrix(s2, 2, 2);
  }
  std::vector<PComplexMatrix> tm, te;
  PComplexMatrix s1 = nullptr, s2 = nullptr;
};

// gamma = CSQRT(Re eps Re mu K0^2 - kt^2 + j Im eps K0^2). A lossy layer (Im eps < 0) below its
// cutoff has its argument just below the negative real axis, (-1, -0.02) here: the solver's
// branch (phase in [-pi/4, 3pi/4)) gives (-0.0099995, 1.00005), minus the principal root.
// Above cutoff both branches agree. Im mu never enters.
TEST_F(StackTest, LossyLayerPropagationTakesTheSolversRootBranch) {
  Complesso g;
  LayerPropagation({2.0, -0.02}, {1.0, 0.7}, 3.0, 0.0, 1.0, g);
  const cd principal = std::sqrt(cd(-1.0, -0.02));
  EXPECT_LT(principal.imag(), 0.0);
  EXPECT_NEAR(g.Re, -principal.real(), 1e-15);
  EXPECT_NEAR(g.Im, -principal.imag(), 1e-15);
  EXPECT_LT(g.Re, 0.0);
  EXPECT_GT(g.Im, 0.0);
  Complesso same;
  LayerPropagation({2.0, -0.02}, {1.0, 0.0}, 1.0, 2.0, 1.0, same);
  EXPECT_EQ(g, same);

  LayerPropagation({4.0, -0.02}, {1.0, 0.0}, 1.5, 1.5, 1.0, g); // above cutoff: (1, -0.02)
  EXPECT_NEAR(g.Re, std::sqrt(cd(1.0, -0.02)).real(), 1e-15);
  EXPECT_NEAR(g.Im, std::sqrt(cd(1.0, -0.02)).imag(), 1e-15);
}

// Start values at the stack ends, conductor before magnetic before open before material, and
// the line step from each: a short gives j Z0 tan(theta), the magnetic wall the open-circuit
// limit Z0 / (j tan(theta)), a matched load Z0 exactly.
TEST_F(StackTest, WallTerminationsAndTheirPrecedence) {
  Homogeneous(5, {2.2, 0}, {1, 1e-3, 1e-8, 1e-3, 1});
  EditLayerStack([&](TLayerStack& ls) {
    ls.EpsLayer[5] = {4.0, -0.3}; // lossy top layer: its immittance is complex
    ls.EpsLayer[1] = {3.0, 0.0};
  });
  SetFrequency(20);
  UseLevels(NumConductorLevels);
  StackImmittance25D(ZupTM, ZdnTM, ZupTE, ZdnTE, ZTM, ZTE, ZpTM, ZpTE, gamma, fs_, levels_, 1e5, 2e5);
  struct Case {
    bool closed, pmc, open;
    int kind;
    Complesso want;
  };
  Complesso ownTM, ownTE, ownBottom;
  LayerImmittance(0, gamma[5], fs_.omegaEpsLayer[5], fs_.omegaMuLayer[5], ownTM);
  LayerImmittance(1, gamma[5], fs_.omegaEpsLayer[5], fs_.omegaMuLayer[5], ownTE);
  ASSERT_NE(ownTM.Im, 0.0);
  const Case cases[] = {
      {true, true, true, 0, ComplexZero},
      {false, true, true, 1, {0, -1e100}},
      {false, false, true, 0, {377, 0}},
      {false, false, true, 1, {377, 0}},
      {false, false, false, 0, {ownTM.Re, -ownTM.Im}},
      {false, false, false, 1, {ownTE.Re, -ownTE.Im}},
  };
  for (const Case& c : cases) {
    fs_.walls.TopWallClosed = c.closed;
    fs_.walls.TopWallPMC = c.pmc;
    fs_.walls.TopWallOpen = c.open;
    Complesso Z;
    WallTermination(c.kind, true, gamma, fs_, Z);
    EXPECT_EQ(Z, c.want) << c.closed << c.pmc << c.open << c.kind;
  }
  // The bottom end reads its own flags and layer 1.
  fs_.walls.BottomWallClosed = false;
  Complesso Z;
  WallTermination(0, false, gamma, fs_, Z);
  LayerImmittance(0, gamma[1], fs_.omegaEpsLayer[1], fs_.omegaMuLayer[1], ownBottom);
  EXPECT_EQ(Z, (Complesso{ownBottom.Re, -ownBottom.Im}));

  const Complesso g{800.0, 0.0};
  const double d = 1e-3; // theta = 0.8
  Complesso Z0, Zin;
  LayerImmittance(0, g, fs_.omegaEpsLayer[2], fs_.omegaMuLayer[2], Z0);
  TransmissionLineStep(0, ComplexZero, g, d, fs_.omegaEpsLayer[2], fs_.omegaMuLayer[2], fs_.evanescentFactor,
                       Zin);
  ExpectNearRel(Zin, cd(0, 1) * C(Z0) * std::tan(0.8), 1e-14, "short");
  TransmissionLineStep(0, MagneticWallImmittance, g, d, fs_.omegaEpsLayer[2], fs_.omegaMuLayer[2],
                       fs_.evanescentFactor, Zin);
  ExpectNearRel(Zin, C(Z0) / (cd(0, 1) * std::tan(0.8)), 1e-14, "magnetic wall");
  TransmissionLineStep(0, Z0, g, d, fs_.omegaEpsLayer[2], fs_.omegaMuLayer[2], fs_.evanescentFactor, Zin);
  EXPECT_EQ(Zin, Z0);
}

TEST_F(StackTest, EvanescentArgumentsAreClamped) {
  Complesso w, ref;
  ClampedSin(Complesso{0.4, 10.0}, 3.0, w);
  CSIN({0.4, 3.0}, ref);
  EXPECT_EQ(w, ref);
  ClampedCos(0.4, -10.0, 3.0, w);
  CCOS({0.4, -3.0}, ref);
  EXPECT_EQ(w, ref);
  ClampedCos(0.4, 2.5, 3.0, w);
  CCOS({0.4, 2.5}, ref);
  EXPECT_EQ(w, ref);
  ClampedSin(Complesso{0.4, -10.0}, 5.0, w); // the run's own limit
  CSIN({0.4, -5.0}, ref);
  EXPECT_EQ(w, ref);
}

// Sub-sections: Nfy = 1 with factor 1 is exactly the whole-layer step; Nfy = 3 with factor 1/3
// cascades three equal thirds, the same line up to rounding; sub-level 1 of a layer cut in two
// halves sits h F above the layer's bottom.
TEST_F(StackTest, SubSectionsCascadeLikeWholeLayers) {
  Homogeneous(6, {2.2, -0.01}, {1, 0.7e-3, 0.5e-3, 0.3e-3, 0.9e-3, 1});
  EditLayerStack([&](TLayerStack& ls) { ls.EpsLayer[3] = {6.0, -0.05}; });
  SetFrequency(30);
  NumConductorLevels = 2;
  for (int i = 1; i <= NSubs; ++i)
    LayerPropagation(EpsLayer[i], MuLayer[i], 2e5, 1e5, fs_.k0Squared, gamma[i]);
  auto cascade = [&](int kind, bool up, const std::vector<std::pair<int, double>>& sections) {
    Complesso Z;
    WallTermination(kind, up, gamma, fs_, Z);
    for (auto [layer, d] : sections)
      TransmissionLineStep(kind, Z, gamma[layer], d, fs_.omegaEpsLayer[layer], fs_.omegaMuLayer[layer],
                           fs_.evanescentFactor, Z);
    return Z;
  };
  for (int kind : {0, 1}) {
    Complesso Z;
    // Level 1 lies on top of layer 3; looking down: layers 2 and 3.
    SideImmittance(kind, gamma, NfFactorLayer, NfyLayer, fs_, false, 1, 0, Z);
    const Complesso whole = cascade(kind, false, {{2, 0.7e-3}, {3, 0.5e-3}});
    EXPECT_EQ(Z, whole);
    SideImmittance(kind, gamma, NfFactorLayer, NfyLayer, fs_, true, 1, 0, Z);
    EXPECT_EQ(Z, cascade(kind, true, {{5, 0.9e-3}, {4, 0.3e-3}}));

    EditLayerStack([&](TLayerStack& ls) {
      ls.NfyLayer[3] = 3;
      ls.NfFactorLayer[3] = 1.0 / 3.0;
    });
    SideImmittance(kind, gamma, NfFactorLayer, NfyLayer, fs_, false, 1, 0, Z);
    ExpectNearRel(Z, C(whole), 1e-12, "three thirds");

    EditLayerStack([&](TLayerStack& ls) {
      ls.NfyLayer[3] = 2;
      ls.NfFactorLayer[3] = 0.5;
    });
    SideImmittance(kind, gamma, NfFactorLayer, NfyLayer, fs_, false, 2, 1, Z);
    EXPECT_EQ(Z, cascade(kind, false, {{2, 0.7e-3}, {3, 0.25e-3}}));
    SideImmittance(kind, gamma, NfFactorLayer, NfyLayer, fs_, true, 2, 1, Z);
    EXPECT_EQ(Z, cascade(kind, true, {{5, 0.9e-3}, {4, 0.3e-3}, {3, 0.25e-3}}));
    EditLayerStack([&](TLayerStack& ls) {
      ls.NfyLayer[3] = 1;
      ls.NfFactorLayer[3] = 1;
    });
  }
}

// Reference model of a homogeneous stack between conductor walls at y = U above level 1 and
// y = -D below it: one TM and one TE line with propagation constant g. The Green's values are
// the line's responses integrated over the current's extent along y:
// - horizontal current = shunt current source; voltage V(y, y') =
//   j Z0 sin(g (y< + D)) sin(g (U - y>)) / sin(g (U + D)) (shorts at both ends);
//   G1 = integral of V with Z0 = ZTM, G5 with ZTE; a thin sheet at height Y weighs h.
// - vertical current = series voltage source in the TM line; line current
//   Iv(y, y') = cos(g (y< + D)) cos(g (U - y>)) / (j Z0 sin(g (U + D))); G4 = Z0^2 / g^2 times
//   the double integral of Iv.
// - horizontal source, vertical observer: line current of the shunt source,
//   Ii = -(1 / (j g Z0)) dV/dy; G2 = j omega eps times its integral.
struct HomogeneousLine {
  cd g, ZTM, ZTE, omegaEps;
  double U, D;
  cd V(cd Z0, double y, double yp) const {
    const double a = std::min(y, yp), b = std::max(y, yp);
    return cd(0, 1) * Z0 * std::sin(g * (a + D)) * std::sin(g * (U - b)) / std::sin(g * (U + D));
  }
  cd Iv(double y, double yp) const {
    const double a = std::min(y, yp), b = std::max(y, yp);
    return std::cos(g * (a + D)) * std::cos(g * (U - b)) / (cd(0, 1) * ZTM * std::sin(g * (U + D)));
  }
  cd Ii(double y, double yp) const {
    const cd K = cd(0, 1) * ZTM * g / std::sin(g * (U + D));
    const cd dV = y < yp ? K * std::cos(g * (y + D)) * std::sin(g * (U - yp))
                         : -K * std::sin(g * (yp + D)) * std::cos(g * (U - y));
    return -dV / (cd(0, 1) * g * ZTM);
  }
};

// Extent of a current along y: [lo, hi], or a thin sheet at lo = hi of weight `sheet`.
struct Extent {
  double lo, hi, sheet = 0.0;
};

cd Over(const Extent& a, const Extent& b, const std::function<cd(double, double)>& f) {
  if (a.sheet > 0 && b.sheet > 0) return f(a.lo, b.lo) * a.sheet * b.sheet;
  if (a.sheet > 0) return a.sheet * Integrate([&](double yp) { return f(a.lo, yp); }, b.lo, b.hi);
  return Integrate2(f, a.lo, a.hi, b.lo, b.hi);
}

cd ExpectedG1(const HomogeneousLine& l, const Extent& a, const Extent& b) {
  return Over(a, b, [&](double y, double yp) { return l.V(l.ZTM, y, yp); });
}
cd ExpectedG5(const HomogeneousLine& l, const Extent& a, const Extent& b) {
  return Over(a, b, [&](double y, double yp) { return l.V(l.ZTE, y, yp); });
}
cd ExpectedG4(const HomogeneousLine& l, const Extent& a, const Extent& b) {
  return l.ZTM * l.ZTM / (l.g * l.g) * Over(a, b, [&](double y, double yp) { return l.Iv(y, yp); });
}
cd ExpectedG2(const HomogeneousLine& l, const Extent& hor, const Extent& vert) {
  return cd(0, 1) * l.omegaEps * Over(hor, vert, [&](double y, double yp) { return l.Ii(yp, y); });
}

constexpr double kxTest = BoxPiForTests / 0.01; // mode (1, 1) of a 10 mm x 5 mm box
constexpr double kzTest = BoxPiForTests / 0.005;

class GreenTest : public StackTest {
protected:
  HomogeneousLine Line(int layer, double U, double D) const {
    return {C(gamma[layer]), C(ZTM[layer]), C(ZTE[layer]), C(fs_.omegaEpsLayer[layer]), U, D};
  }
  void Fill25D() {
    StackImmittance25D(ZupTM, ZdnTM, ZupTE, ZdnTE, ZTM, ZTE, ZpTM, ZpTE, gamma, fs_, levels_, kxTest * kxTest,
                       kzTest * kzTest);
    StackTransfer25D(gamma, fs_, levels_, ZupTM, ZdnTM, ZupTE, ZdnTE, ZTM, ZTE, ZpTM, ZpTE, T.tm, T.te, T.s1,
                     T.s2, R_TM, R_TE);
  }
  void FillGeneral(int levels, const NfyType& NfyLevel, const NfyType& LSS, const LevelRealArray& F) {
    levels_.NumConductorLevels = levels;
    levels_.NfyLevel = NfyLevel;
    levels_.LevelSubStart = LSS;
    levels_.NfFactorLevel = F;
    StackImmittance(ZupTM, ZdnTM, ZupTE, ZdnTE, ZTM, ZTE, ZpTM, ZpTE, gamma, fs_, levels_, kxTest * kxTest,
                    kzTest * kzTest);
    StackTransfer(gamma, levels_, fs_, ZupTM, ZdnTM, ZupTE, ZdnTE, ZTM, ZTE, ZpTM, ZpTE, T.tm, T.te, T.s1,
                  T.s2, R_TM, R_TE);
  }
  struct Values {
    Complesso G1, G2, G3, G4, G5;
  };
  Values Green25D(int u, int v) {
    Values r;
    EXPECT_EQ(StackGreenFunction25D(gamma, fs_, levels_, ZTM, ZTE, ZupTM, ZdnTM, ZupTE, ZdnTE, ZpTM, ZpTE,
                                    R_TM, R_TE, u, v, r.G1, r.G2, r.G3, r.G4, r.G5),
              StackStatus::Ok);
    EXPECT_EQ(r.G3, (Complesso{r.G1.Re - r.G5.Re, r.G1.Im - r.G5.Im}));
    return r;
  }
  Values Green(int su, int sv, int u, int v, int iu, int iv, int ru, int rv) {
    Values r;
    EXPECT_EQ(StackGreenFunction(gamma, fs_, levels_, ZTM, ZTE, ZupTM, ZdnTM, ZupTE, ZdnTE, ZpTM, ZpTE, R_TM,
                                 R_TE, su, sv, u, v, iu, iv, ru, rv, r.G1, r.G2, r.G3, r.G4, r.G5),
              StackStatus::Ok);
    EXPECT_EQ(r.G3, (Complesso{r.G1.Re - r.G5.Re, r.G1.Im - r.G5.Im}));
    return r;
  }
  TransferMatrices T{MaxSubLevels};
};

constexpr double Rel = 1e-9;
// 10 GHz: every layer below cutoff of mode (1,1) (gamma ~ j 630 /m); 60 GHz: propagating
// (gamma ~ 1728 /m). Electrical lengths stay below EvanescentFactor, so no clamp acts.
constexpr double TestFrequencies[] = {10.0, 60.0};

// 2.5D, six layers, two levels: level 1 (odd, horizontal sheet) on layer 3, level 2 (even,
// vertical currents through layer 3) on layer 2. Layers 2 and 4 lie above odd levels and have
// no electrical thickness, so the line is: top wall, h5, level 1, h3, level 2 = bottom wall.
// Level 2 is the last level: it borrows level 1's tables and measures from level 1 (e = -h).
TEST_F(GreenTest, TwoLevelStack25DMatchesTheLineModel) {
  const double h2 = 0.6e-3, h3 = 0.5e-3, h4 = 0.1e-3, h5 = 0.8e-3;
  Homogeneous(6, {2.2, 0}, {1, h2, h3, h4, h5, 1});
  UseLevels(2);
  for (double f : TestFrequencies) {
    SCOPED_TRACE(f);
    SetFrequency(f);
    Fill25D();
    const HomogeneousLine line = Line(3, h5, h3);
    const Extent sheet1{0, 0, h4}, vert2{-h3, 0};
    const Values g11 = Green25D(1, 1);
    ExpectNearRel(g11.G1, ExpectedG1(line, sheet1, sheet1), Rel, "G1(1,1)");
    ExpectNearRel(g11.G5, ExpectedG5(line, sheet1, sheet1), Rel, "G5(1,1)");
    EXPECT_EQ(g11.G4, ComplexZero);
    ExpectNearRel(Green25D(2, 2).G4, ExpectedG4(line, vert2, vert2), Rel, "G4(2,2)");
    ExpectNearRel(Green25D(1, 2).G2, ExpectedG2(line, sheet1, vert2), Rel, "G2(1,2)");
    EXPECT_EQ(Green25D(2, 1).G2, ComplexZero); // only an odd row with an even column
  }
}

// 2.5D, seven layers, three levels (sheets on levels 1 and 3, vertical currents on level 2):
// top wall, h6, level 1, h4, levels 2 and 3 (layer 3 has no electrical thickness), h2, bottom
// wall. Levels 1 and 3 are two apart: their coupling runs through the transfer ratio R.
TEST_F(GreenTest, ThreeLevelStack25DMatchesTheLineModel) {
  const double h2 = 0.6e-3, h3 = 0.2e-3, h4 = 0.5e-3, h5 = 0.1e-3, h6 = 0.8e-3;
  Homogeneous(7, {2.2, -0.01}, {1, h2, h3, h4, h5, h6, 1});
  UseLevels(3);
  for (double f : TestFrequencies) {
    SCOPED_TRACE(f);
    SetFrequency(f);
    Fill25D();
    const HomogeneousLine line = Line(4, h6, h4 + h2);
    const Extent sheet[4] = {{}, {0, 0, h5}, {}, {-h4, -h4, h3}};
    const Extent vert2{-h4, 0};
    for (int u : {1, 3})
      for (int v : {1, 3}) {
        const Values g = Green25D(u, v);
        const std::string pair = std::to_string(u) + std::to_string(v);
        ExpectNearRel(g.G1, ExpectedG1(line, sheet[u], sheet[v]), Rel, "G1 " + pair);
        ExpectNearRel(g.G5, ExpectedG5(line, sheet[u], sheet[v]), Rel, "G5 " + pair);
      }
    ExpectNearRel(Green25D(2, 2).G4, ExpectedG4(line, vert2, vert2), Rel, "G4(2,2)");
    ExpectNearRel(Green25D(1, 2).G2, ExpectedG2(line, sheet[1], vert2), Rel, "G2(1,2)");
    ExpectNearRel(Green25D(3, 2).G2, ExpectedG2(line, sheet[3], vert2), Rel, "G2(3,2)");
  }
}

// General variant: horizontal and vertical currents of a sub-level both fill the section above
// it. Every ordered pair of sub-levels is compared with the line model for all of G1 .. G5.
struct SubLevel {
  int L, s, row, r;
  Extent section;
};

// Six layers, two levels; layer 3 (above level 2) cut into two halves (Nfy 2, F 0.5). Rows:
// 0 = (1, 0) over [0, h4]; 1 = (2, 0) over [-h3, -h3/2]; 2 = (2, 1) over [-h3/2, 0]. Table
// indices count down: 0, 2, 1. (2, 0) is the last level's base: shifted tables.
// Seven layers, three levels, one section each: (1, 0) over [0, h5], (2, 0) over [-h4, 0],
// (3, 0) over [-h4 - h3, -h4]; rows 1 and 3 are two apart.
TEST_F(GreenTest, GeneralVariantMatchesTheLineModelOnEveryPair) {
  for (int stack : {0, 1}) {
    std::vector<SubLevel> subs;
    NfyType NfyLevel{}, LSS{};
    LevelRealArray F{};
    int levels = 0;
    double U = 0, D = 0;
    if (stack == 0) {
      const double h2 = 0.6e-3, h3 = 0.4e-3, h4 = 0.3e-3, h5 = 0.8e-3;
      Homogeneous(6, {2.2, 0}, {1, h2, h3, h4, h5, 1});
      EditLayerStack([&](TLayerStack& ls) {
        ls.NfyLayer[3] = 2;
        ls.NfFactorLayer[3] = 0.5;
      });
      levels = 2;
      NfyLevel = {1, 2};
      LSS = {0, 1};
      F = {1, 0.5};
      subs = {{1, 0, 0, 0, {0, h4}}, {2, 0, 1, 2, {-h3, -h3 / 2}}, {2, 1, 2, 1, {-h3 / 2, 0}}};
      U = h4 + h5;
      D = h3 + h2;
    } else {
      const double h2 = 0.6e-3, h3 = 0.2e-3, h4 = 0.5e-3, h5 = 0.1e-3, h6 = 0.8e-3;
      Homogeneous(7, {2.2, -0.01}, {1, h2, h3, h4, h5, h6, 1});
      levels = 3;
      NfyLevel = {1, 1, 1};
      LSS = {0, 1, 2};
      F = {1, 1, 1};
      subs = {{1, 0, 0, 0, {0, h5}}, {2, 0, 1, 1, {-h4, 0}}, {3, 0, 2, 2, {-h4 - h3, -h4}}};
      U = h5 + h6;
      D = h4 + h3 + h2;
    }
    for (double f : TestFrequencies) {
      SCOPED_TRACE(testing::Message() << "stack " << stack << " f " << f);
      SetFrequency(f);
      FillGeneral(levels, NfyLevel, LSS, F);
      const HomogeneousLine line = Line(3, U, D);
      for (const SubLevel& a : subs)
        for (const SubLevel& b : subs) {
          const Values g = Green(a.s, b.s, a.L, b.L, a.row, b.row, a.r, b.r);
          const std::string pair = std::to_string(a.row) + std::to_string(b.row);
          ExpectNearRel(g.G1, ExpectedG1(line, a.section, b.section), Rel, "G1 " + pair);
          ExpectNearRel(g.G5, ExpectedG5(line, a.section, b.section), Rel, "G5 " + pair);
          ExpectNearRel(g.G4, ExpectedG4(line, a.section, b.section), Rel, "G4 " + pair);
          ExpectNearRel(g.G2, ExpectedG2(line, a.section, b.section), Rel, "G2 " + pair);
        }
    }
  }
}

// Heights are checked once before a fill; a stack that cannot be ordered gives the internal
// error text once, a sub-section count outside 1 .. 49 or too many sub-levels a clear refusal.
TEST_F(StackTest, KernelStackCheck) {
  Homogeneous(6, {2.2, 0}, {1, 1e-3, 1e-3, 1e-3, 1e-3, 1});
  NumConductorLevels = 3;
  std::string text;
  EXPECT_EQ(CheckKernelStack(text, LayerStack, NumConductorLevels, EvanescentFactor), StackStatus::Ok);
  EXPECT_TRUE(text.empty());
  EditLayerStack([&](TLayerStack& ls) {
    ls.HLayer[6] = std::numeric_limits<double>::quiet_NaN(); // an end layer's height never enters
  });
  EXPECT_EQ(CheckKernelStack(text, LayerStack, NumConductorLevels, EvanescentFactor), StackStatus::Ok);

  struct Case {
    int layer;
    double h;
    int nfy;
    int levels;
    StackStatus want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {3, nan, 1, 3, StackStatus::HeightsUnordered},
      {2, std::numeric_limits<double>::infinity(), 1, 3, StackStatus::HeightsUnordered},
      {4, -1e-3, 1, 3, StackStatus::HeightsUnordered},
      {4, 1e-3, 0, 3, StackStatus::BadSubSections},
      {4, 1e-3, -2, 3, StackStatus::BadSubSections},
      {4, 1e-3, 48, 3, StackStatus::BadSubSections}, // 48 + 1 + 1 = 50 sub-levels
      {4, 1e-3, 47, 3, StackStatus::Ok},             // 49 sub-levels
      {4, 1e-3, 50, 1, StackStatus::BadSubSections}, // more than one level can hold
      {4, 1e-3, 1, 4, StackStatus::BadLevels},       // level 4 would lie in the end layer
      {4, 1e-3, 1, 0, StackStatus::BadLevels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layer << " " << c.h << " " << c.nfy << " " << c.levels);
    const double oldH = HLayer[c.layer];
    EditLayerStack([&](TLayerStack& ls) {
      ls.HLayer[c.layer] = c.h;
      ls.NfyLayer[4] = c.nfy;
    });
    NumConductorLevels = c.levels;
    EXPECT_EQ(CheckKernelStack(text, LayerStack, NumConductorLevels, EvanescentFactor), c.want);
    if (c.want == StackStatus::HeightsUnordered) {
      EXPECT_EQ(text, "Internal Error 0001 ");
    }
    if (c.want == StackStatus::BadSubSections) {
      EXPECT_NE(text.find("Nfy"), std::string::npos);
    }
    // A count of its own out of range names its layer as the substrate window does: the stack's
    // layer 4 of 6 is "Layer 1" there.
    if (c.nfy < 1 || c.nfy > MaxSubLevels) {
      EXPECT_NE(text.find("(Nfy) of layer 1 must"), std::string::npos) << text;
    }
    EXPECT_EQ(text.empty(), c.want == StackStatus::Ok);
    EditLayerStack([&](TLayerStack& ls) { ls.HLayer[c.layer] = oldH; });
  }
  EditLayerStack([&](TLayerStack& ls) { ls.NfyLayer[4] = 1; });
  NumConductorLevels = 3;

  // The attenuation limit must lie strictly inside (0, 20): at 0 every evanescent section would
  // lose its electrical length and the run would give results off by orders of magnitude.
  for (const double limit : {0.0, -3.0, 20.0, nan}) {
    EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = limit; });
    EXPECT_EQ(CheckKernelStack(text, LayerStack, NumConductorLevels, EvanescentFactor),
              StackStatus::BadAttenuationLimit)
        << limit;
    EXPECT_NE(text.find("greater than zero and less than 20"), std::string::npos);
  }
  EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = 19.5; });
  EXPECT_EQ(CheckKernelStack(text, LayerStack, NumConductorLevels, EvanescentFactor), StackStatus::Ok);
  EditSolverOptions([&](TSolverOptions& so) { so.EvanescentFactor = 3; });
}

// Without the check, a height that cannot be ordered is reported by the pair routine (no
// message box per mode); the general variant gives NaN rather than an undefined value.
TEST_F(GreenTest, UnorderedHeightsAreReportedNotShown) {
  Homogeneous(6, {2.2, 0}, {1, 0.6e-3, 0.5e-3, 0.1e-3, 0.8e-3, 1});
  UseLevels(2);
  SetFrequency(10);
  Fill25D();
  fs_.hLayer[3] = std::numeric_limits<double>::quiet_NaN();
  Values r;
  EXPECT_EQ(StackGreenFunction25D(gamma, fs_, levels_, ZTM, ZTE, ZupTM, ZdnTM, ZupTE, ZdnTE, ZpTM, ZpTE, R_TM,
                                  R_TE, 2, 1, r.G1, r.G2, r.G3, r.G4, r.G5),
            StackStatus::HeightsUnordered);
  EXPECT_EQ(StackGreenFunction(gamma, fs_, levels_, ZTM, ZTE, ZupTM, ZdnTM, ZupTE, ZdnTE, ZpTM, ZpTE, R_TM,
                               R_TE, 0, 0, 1, 2, 0, 1, 0, 1, r.G1, r.G2, r.G3, r.G4, r.G5),
            StackStatus::HeightsUnordered);
  EXPECT_TRUE(std::isnan(r.G1.Re));
}

} // namespace
} // namespace quelmar
