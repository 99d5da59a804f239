// Closed-form physics checks of the whole solver chain (mesher, fill, solve, de-embedding): a
// lossless microstrip through line between two wall ports, and an open stub, must behave as a
// transmission line whose impedance and effective permittivity are those of the Hammerstad-Jensen
// formulas.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/layout_services.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "netdata/deembedding.h"
#include "netdata/line_param_window.h"
#include "netdata/network_store.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "fake_run_store.h"
#include "layer_stack_edit.h"
#include "meshed_structures.h"
#include "run_verdict.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

constexpr double mm = 1e-3;
constexpr double Pi = 3.141592653589793;

// The store of the run, which here takes only the left and right standards of two ports each.
class CapturingStore : public CopyingRunStore {
public:
  void InsertDeembedMatrix(double f, int index, PComplexMatrix Yd, int n, int side) override {
    ASSERT_EQ(n, 2);
    ASSERT_TRUE(side == 0 || side == 1);
    CopyingRunStore::InsertDeembedMatrix(f, index, Yd, n, side);
  }
};

cd At(const OwnedComplexMatrix& m, int i, int j) {
  return {m[i][j].Re, m[i][j].Im};
}

// Hammerstad-Jensen quasi-static microstrip of width w on a substrate of height h: the effective
// permittivity and the characteristic impedance [ohm] (accurate to about 1% for these ratios).
struct Microstrip {
  double epsEff, z0;
};
Microstrip HammerstadJensen(double w, double h, double epsR) {
  const double u = w / h;
  const double a = 1 + std::log((std::pow(u, 4) + std::pow(u / 52, 2)) / (std::pow(u, 4) + 0.432)) / 49 +
                   std::log(1 + std::pow(u / 18.1, 3)) / 18.7;
  const double b = 0.564 * std::pow((epsR - 0.9) / (epsR + 3), 0.053);
  const double epsEff = (epsR + 1) / 2 + (epsR - 1) / 2 * std::pow(1 + 10 / u, -a * b);
  const double fu = 6 + (2 * Pi - 6) * std::exp(-std::pow(30.666 / u, 0.7528));
  const double z0Air = 60 * std::log(fu / u + std::sqrt(1 + 4 / (u * u)));
  return {epsEff, z0Air / std::sqrt(epsEff)};
}

// A microstrip of width 2 mm on 1 mm of eps 4.4 (48.7 ohm) from the left wall of a 10 x 10 mm box,
// under a lid 5 mm above the strip, with an edge port at each wall it reaches and a de-embedding
// plane 1 mm from that wall; meshed by the layout's own generator and swept (by default at 1, 3
// and 5 GHz: below the shorted through line's half-wave resonance near 8 GHz and far below the box
// resonances) with the asymptotic estimate, as a user's run would do.
class MicrostripPhysicsTest : public ::testing::Test {
protected:
  static constexpr double Width = 2 * mm, Substrate = 1 * mm, Lid = 5 * mm, Length = 10 * mm;
  static constexpr double StubLength = 5 * mm;
  static constexpr double EpsR = 4.4, PlaneDistance = 1 * mm;

  void SetUp() override {
    folder = temp.Dir();
    InitSolverDefaults();
    ProjectFileName = (folder / "line.kvx").string();
    DataFileName = (folder / "line.dat").string();
    SetMicrostripStack(Substrate, Lid);
    EditLayerStack([&](TLayerStack& ls) { ls.EpsLayer[2].Re = EpsR; });
    NumConductorLevels = 1;
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = 1;
      fp.FMaxGHz = 5;
      fp.NStep = 3;
      fp.UserFrequencyList.clear();
    });
    // The mesh's smallest cells are 0.25 mm: the modes must resolve them (pi / kmax <= 0.17 mm),
    // or the wall ports' discontinuities stop matching their standards'.
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = mc.MMax = 60;
      mc.NMaxApp = mc.MMaxApp = 10;
    });
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
    ProjectTailCache.AsymptoticAvailable = false;
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    StartPlainMeshedRun();
    BoxDimX = Length;
    BoxDimZ = 10 * mm;
    SetDialogService(&dialogs);
    SetUnattended(false);
    RunServices = TRunServices{};
    RunServices.Store = &store;
  }
  void TearDown() override {
    SetDialogService(nullptr);
    RunServices = TRunServices{};
    ClearMeshedStructures();
    ReleaseTailMatrices();
    SideHasPorts = {};
    StdLength = {};
  }

  // A line from the left wall, `length` long, with an edge port on the left wall and, when it
  // reaches the right wall, one there; and each such side's standard: a piece of the line twice
  // the plane distance long, with ports at both ends (the wall port first) and a plane port in
  // its middle, meshed as the standard generation does.
  void MeshLine(double length) {
    const bool through = length >= BoxDimX;
    store.ports = through ? 2 : 1;
    ListaOggetti.clear();
    ListaPorte.clear();
    auto line = std::make_unique<TMyShape>();
    line->Posx = 0;
    line->Posy = (BoxDimZ - Width) / 2;
    line->Dimx = length;
    line->Dimz = Width;
    line->BorderxL = 0;
    line->BorderxR = length;
    line->BorderyT = (BoxDimZ - Width) / 2;
    line->BorderyB = (BoxDimZ + Width) / 2;
    line->FracLambdax = line->FracLambdaz = 0.5 * mm;
    line->BorderRatiox = line->BorderRatioz = 20;
    line->Resistivity = 0; // a perfect conductor: the line is lossless
    line->DLayer = 3;
    line->AssignItsRect();
    for (int p = 0; p < store.ports; ++p)
      ListaPorte.push_back(std::make_unique<TEdgePort>());
    line->PortL = 0;
    line->PortR = through ? 1 : -1;
    ListaOggetti.push_back(std::move(line));
    MeshLayout();
    ASSERT_FALSE(ListaJx.empty());

    TPortList* walls[2] = {&ListaPorteDL, &ListaPorteDR};
    TPortList* planes[2] = {&ListaPortePlaneDL, &ListaPortePlaneDR};
    for (int s = 0; s < store.ports; ++s) {
      walls[s]->clear();
      planes[s]->clear();
      TMyShape copy;
      CutStandardPiece(copy, *ListaOggetti[0], 2 * PlaneDistance);
      walls[s]->push_back(std::make_unique<TEdgePort>());
      walls[s]->push_back(std::make_unique<TEdgePort>());
      copy.PortL = s == 0 ? 0 : 1;
      copy.PortR = s == 0 ? 1 : 0;
      planes[s]->push_back(std::make_unique<TEdgePort>());
      TContactLists contacts;
      BuildPolygonContactLists(ListaOggetti, contacts, true);
      MeshSideStandard(s, copy, contacts, 2 * PlaneDistance, 0, 0);
    }
    SideHasPorts = {true, through, false, false};
    StdLength = {2 * PlaneDistance, through ? 2 * PlaneDistance : 0, 0, 0};
    StdUseMainModes = {false, false, false, false};
  }

  // Y of frequency q with each side's de-embedding correction added, as the network-data store
  // applies it for the de-embedded results.
  OwnedComplexMatrix Deembedded(std::size_t q) const {
    const bool through = store.ports == 2;
    DeembedSetup setup;
    setup.n = store.ports;
    setup.StandardPortCounts = {2, through ? 2 : 0, 0, 0};
    setup.Shapes = {ShapePorts{0, through ? 1 : -1}};
    setup.SideHasPorts = {true, through, false, false};
    setup.AutoDeEmb = setup.SideHasPorts;
    const StandardMatrices ystd = {store.standards[0][q].Get(),
                                   through ? store.standards[1][q].Get() : nullptr, nullptr, nullptr};
    OwnedComplexMatrix y = OwnedComplexMatrix::CopyOf(store.raw[q].Get(), store.ports, store.ports);
    DeembedFromStandards(y.Get(), ystd, setup, false, store.freqs[q], y.Get());
    return y;
  }

  TempFolder temp;
  fs::path folder;
  CapturingStore store;
  HeadlessDialogs dialogs;
};

// Reference: a lossless line of length l with the Hammerstad-Jensen Z0 and eps_eff between the
// two wall ports: Y11 = Y22 = -j cot(beta l) / Z0, Y21 = j / (Z0 sin(beta l)); in a 50 ohm system
// S21 = -2 Y0 Y21 / ((Y0 + Y11)(Y0 + Y22) - Y12 Y21), which is exp(-j beta l) for a matched line
// and keeps that phase closely for a line of 48.7 ohm. The solver agrees within 2% on every value
// (the lid, the side walls and dispersion move Z0 and eps_eff by about 1%); the bounds are 10% on
// the admittances and 3% on the electrical length, from the solved Y (cos(beta l) = -Y11 / Y21)
// and from the phase of S21. The run takes the program's start-up settings apart from the
// structure, as a user's first run does.
TEST_F(MicrostripPhysicsTest, DeembeddedThroughLineMatchesTheClosedFormLine) {
  MeshLine(Length);
  RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
  ASSERT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
  ASSERT_EQ(store.freqs, (std::vector<double>{1.0, 3.0, 5.0}));
  ASSERT_EQ(store.standards[0].size(), 3u);
  ASSERT_EQ(store.standards[1].size(), 3u);
  // The run hands the store its solved run: the store's frequencies and Y on the run's mesh.
  const TSolvedRun& solved = store.solved;
  EXPECT_EQ(solved->Frequencies, store.freqs);
  ASSERT_EQ(solved.PortCount(), 2);
  EXPECT_EQ(solved->ListaJx.size(), ListaJx.size());
  EXPECT_EQ(solved.Y(2, 1, 0).Im, store.raw[2][1][0].Im);

  const Microstrip ms = HammerstadJensen(Width, Substrate, EpsR);
  // w/h = 2, eps 4.4: eps_eff 3.344 and Z0 48.72 ohm (Hammerstad's simpler fit gives 48.9).
  ASSERT_NEAR(ms.epsEff, 3.344, 0.001);
  ASSERT_NEAR(ms.z0, 48.72, 0.01);
  for (std::size_t q = 0; q < store.freqs.size(); ++q) {
    const double f = store.freqs[q];
    SCOPED_TRACE(testing::Message() << f << " GHz");
    const double betaL = K0PerGHz * f * std::sqrt(ms.epsEff) * Length;
    const cd y11Line = cd(0, -1) / (std::tan(betaL) * ms.z0);
    const cd y21Line = cd(0, 1) / (std::sin(betaL) * ms.z0);

    const OwnedComplexMatrix y = Deembedded(q);
    const cd y11 = At(y, 0, 0), y12 = At(y, 0, 1), y21 = At(y, 1, 0), y22 = At(y, 1, 1);
    EXPECT_LE(std::abs(y11 - y11Line), 0.10 * std::abs(y11Line)) << y11 << " line " << y11Line;
    EXPECT_LE(std::abs(y22 - y11Line), 0.10 * std::abs(y11Line)) << y22 << " line " << y11Line;
    EXPECT_LE(std::abs(y21 - y21Line), 0.10 * std::abs(y21Line)) << y21 << " line " << y21Line;
    EXPECT_LE(std::abs(y12 - y21), 1e-9 * std::abs(y21));
    // Lossless conductor and substrate: pure susceptances.
    EXPECT_LT(std::abs(y11.real()), 1e-6 * std::abs(y11));
    EXPECT_LT(std::abs(y21.real()), 1e-6 * std::abs(y21));

    EXPECT_NEAR(std::acos((-y11 / y21).real()), betaL, 0.03 * betaL);
    const cd y0 = 1.0 / 50.0;
    const cd s21 = -2.0 * y0 * y21 / ((y0 + y11) * (y0 + y22) - y12 * y21);
    EXPECT_NEAR(std::arg(s21), -betaL, 0.03 * betaL);
    EXPECT_NEAR(std::abs(s21), 1.0, 0.01);
  }
}

// Quasi-static limit: a 5 mm open stub from the left wall port is a capacitor. Its admittance is
// that of the line lengthened by the open end's fringing field (Hammerstad-Bekkadal:
// dl = 0.412 h (eps_eff + 0.3) / (eps_eff - 0.258) (w/h + 0.264) / (w/h + 0.8) = 0.39 mm), that is
// j tan(beta (l + dl)) / Z0, about j omega C' (l + dl) with C' = sqrt(eps_eff) / (c Z0) = 125 pF/m:
// j 4.30 mS at 1 GHz. The solver agrees within 2%; the bound is 5%.
TEST_F(MicrostripPhysicsTest, DeembeddedOpenStubIsTheLinesCapacitance) {
  MeshLine(StubLength);
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 0.5;
    fp.FMaxGHz = 1.5;
  });
  RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
  ASSERT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
  ASSERT_EQ(store.freqs, (std::vector<double>{0.5, 1.0, 1.5}));
  ASSERT_EQ(store.standards[0].size(), 3u);

  const Microstrip ms = HammerstadJensen(Width, Substrate, EpsR);
  const double u = Width / Substrate;
  const double endExtension =
      0.412 * Substrate * (ms.epsEff + 0.3) / (ms.epsEff - 0.258) * (u + 0.264) / (u + 0.8);
  ASSERT_NEAR(endExtension, 0.393 * mm, 0.001 * mm);
  for (std::size_t q = 0; q < store.freqs.size(); ++q) {
    const double f = store.freqs[q];
    SCOPED_TRACE(testing::Message() << f << " GHz");
    const double betaL = K0PerGHz * f * std::sqrt(ms.epsEff) * (StubLength + endExtension);
    const cd stub = cd(0, 1) * std::tan(betaL) / ms.z0;
    const cd y11 = At(Deembedded(q), 0, 0);
    EXPECT_LE(std::abs(y11 - stub), 0.05 * std::abs(stub)) << y11 << " line " << stub;
    EXPECT_LT(std::abs(y11.real()), 1e-6 * std::abs(y11));
  }
}

// The feeding-line window reads the same run's standards (2 mm pieces, 1 mm to the plane): Zo and
// an effective permittivity near the closed form's, the permittivity rising with frequency
// (dispersion); the text export carries the plotted values. Measured at this mesh: Zo 46.1 ohm
// (5.5% low) and Eeff 3.63 to 3.65 (9% high), both a mesh refinement of the line leaves
// unchanged; the bounds are 8% and 12%. The wall port's end fields reach a near plane: at 0.5, 1,
// 2 and 4 mm Zo reads 25%, 5.5%, 1.3% and 0.3% low and Eeff +71%, +9%, +0.4% and -2.6% off (a
// higher lid changes neither).
TEST_F(MicrostripPhysicsTest, FeedingLineWindowShowsTheStandardsLine) {
  MeshLine(Length);
  RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
  ASSERT_EQ(store.standards[0].size(), 3u);
  FrequencyList = store.freqs;
  for (int side = 0; side < 2; ++side) {
    StdYMatrices[static_cast<std::size_t>(side)].clear();
    for (const OwnedComplexMatrix& m : store.standards[static_cast<std::size_t>(side)])
      StdYMatrices[static_cast<std::size_t>(side)].push_back(OwnedComplexMatrix::CopyOf(m.Get(), 2, 2));
  }
  const std::array<double, 4> distances = DeEmbDistance;
  DeEmbDistance = {PlaneDistance, PlaneDistance, 0, 0};
  // The window reads the run's standards as those of the planes it is given here: results of the
  // project as it now stands.
  TRunVerdictForTests::SetResultsValid(true);
  TFmPlotLineParam w;
  ASSERT_TRUE(w.UpdateWalls());
  EXPECT_EQ(w.ComboPortItems, (std::vector<std::string>{"Left Port", "Right Port"}));
  EXPECT_FALSE(w.GrModeVisible);
  const Microstrip ms = HammerstadJensen(Width, Substrate, EpsR);
  ASSERT_EQ(w.X, store.freqs);
  for (const double z0 : w.Y)
    EXPECT_NEAR(z0, ms.z0, 0.08 * ms.z0);
  w.ComboTypeParamChange(1);
  EXPECT_EQ(w.Legend, "Eeff");
  ASSERT_EQ(w.Y.size(), 3u);
  for (std::size_t q = 0; q < w.Y.size(); ++q) {
    EXPECT_NEAR(w.Y[q], ms.epsEff, 0.12 * ms.epsEff) << store.freqs[q] << " GHz";
    if (q > 0) {
      EXPECT_GT(w.Y[q], w.Y[q - 1]);
    }
  }
  const std::string file = (folder / "eeff.txt").string();
  w.BSaveClick([&](const std::string&) { return std::optional<std::string>(file); });
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, RealText23(1.0) + " " + RealText23(w.Y[0]) + " " + RealText23(0.0) + "\r");
  DeEmbDistance = distances;
  for (auto& list : StdYMatrices)
    list.clear();
  FrequencyList.clear();
}

} // namespace
} // namespace quelmar
