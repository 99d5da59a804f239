#include <cmath>
#include <memory>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/mesh_cleanup.h"
#include "layout/mesh_lines.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "layout_services_scope.h"
#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "run_verdict.h"
#include "shape_builders.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

// A conductor rectangle with a 1 mm target cell and no edge refinement.
TMyShape& AddRect(double x, double z, double dx, double dz, int dLayer) {
  return AddMeshRect(x, z, dx, dz, dLayer, {1 * mm, 1 * mm, 20, 1.7e-8});
}

int AddPort(TPortList& ports) {
  ports.push_back(std::make_unique<TEdgePort>());
  return static_cast<int>(ports.size()) - 1;
}

int At(const NfyType& counts, int level) {
  return counts[static_cast<std::size_t>(level - 1)];
}

} // namespace

class MeshTest : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    TRunVerdictForTests::SetResultsValid(false);
  }
};

TEST_F(MeshTest, SortMeshLinesDropsTheLowerOfTwoCloseLines) {
  TMeshLines lines{{0, 1e-7, 1}, {5}};
  int nx = 2, nz = 0;
  SortMeshLines(lines, nx, nz, 1e-6, 1e-6);
  EXPECT_EQ(nx, 1);
  EXPECT_EQ(lines.x[0], 1e-7);
  EXPECT_EQ(lines.x[1], 1);
  EXPECT_EQ(lines.x[2], MergedMeshLine);
  EXPECT_EQ(NearestMeshLine(lines, 2, 0, 0.9), 1 - 0.9);
  EXPECT_EQ(NearestMeshLine(lines, 0, 0, 0.9), 1e10);
}

// A 10 mm line across a 10 mm box on interface 3 (level 5 - 3 - 1 = 1), 1 mm wide, cells 1 mm.
// x lines: 0..9 mm every 1 mm, then the last interval halved: 9.5, 10 -> 12 lines (m = 11).
// z lines: 4.5, 5 (the single 1 mm interval halved), 5.5 -> n = 2.
// x rooftops 2 rows x 10; a half at each wall per row; vertical cells 11 x 2; z rooftops 1 x 11.
TEST_F(MeshTest, MicrostripWithTwoEdgePortsMeshesToTheExpectedCounts) {
  TMyShape& line = AddRect(0, 4.5 * mm, 10 * mm, 1 * mm, 3);
  line.PortL = AddPort(ListaPorte);
  line.PortR = AddPort(ListaPorte);
  MeshLayout();

  EXPECT_EQ(At(VNdimx, 1), 20);
  EXPECT_EQ(At(VDimx, 1), 24);
  EXPECT_EQ(At(VDimY, 1), 22);
  EXPECT_EQ(At(VDimz, 1), 11);
  EXPECT_EQ(At(VNDimz, 1), 11);
  EXPECT_EQ(ListaJx.size(), 20u);
  EXPECT_EQ(ListaSpecialJx.size(), 4u);
  EXPECT_EQ(ListaJy.size(), 22u);
  EXPECT_EQ(ListaJz.size(), 11u);
  EXPECT_TRUE(ListaSpecialJz.empty());
  EXPECT_FALSE(EmptyLayer[0]);

  // Row by row the left wall half comes first, then the right wall half.
  const TEdgePort& left = *ListaPorte[0];
  const TEdgePort& right = *ListaPorte[1];
  EXPECT_EQ(left.ListaIndici, (std::vector<int>{0, 2}));
  EXPECT_EQ(right.ListaIndici, (std::vector<int>{1, 3}));
  EXPECT_TRUE(left.Horizontal);
  EXPECT_TRUE(left.Orientation);
  EXPECT_FALSE(right.Orientation);
  EXPECT_EQ(left.kind, TKindPort::kEdge);
  EXPECT_EQ(right.Layer, 1);

  const TElListaSpecialJx& atRight = *ListaSpecialJx[1];
  EXPECT_TRUE(atRight.halfLeft);
  EXPECT_DOUBLE_EQ(atRight.Infx, 9.5 * mm);
  EXPECT_EQ(atRight.Supx, 10 * mm);
  EXPECT_EQ(atRight.Sup2x, 10 * mm);
  EXPECT_EQ(atRight.l2x, 0.0);
  const TElListaSpecialJx& atLeft = *ListaSpecialJx[0];
  EXPECT_EQ(atLeft.Infx, 0.0);
  EXPECT_EQ(atLeft.Supx, 0.0);
  EXPECT_EQ(atLeft.l1x, 0.0);
  // Last rooftop of a row: cells of 0.5 mm and 0.5 mm over a 0.5 mm strip, layer 3 is 10 nm thick.
  const TElListaJx& last = *ListaJx[9];
  EXPECT_DOUBLE_EQ(last.Supx, 9.5 * mm);
  EXPECT_DOUBLE_EQ(last.SQRTvolume, std::sqrt(1 * mm * 0.5 * mm * 1e-8));
  EXPECT_EQ(last.resistivity1, 1.7e-8);
  EXPECT_EQ(last.scalingResFact2, 1.0);
  // Smallest cells 0.5 mm in a 10 mm box: 20 modes, no hint.
  EXPECT_EQ(SuggestedModesX, 20);
  EXPECT_EQ(SuggestedModesZ, 20);
  EXPECT_TRUE(FmEvents.Memo1.Lines.All().empty());
  EXPECT_EQ(LayoutRecord.StatusText, "Editing mode");
}

// A line typed from wall to wall whose ends lie on the walls by the wall tolerance only (round-off
// of a typed position, a box typed in mil) is meshed as the line typed exactly from wall to wall
// in its box: a half rooftop on each wall, its ports on them, on either side of either wall.
TEST_F(MeshTest, LineOnTheWallsByTheirToleranceIsMeshedFromTheWalls) {
  const struct {
    const char* name;
    double x0, x1, box; // [m]
    int rooftops;       // per row: 1 mm cells, the last split in two
  } cases[] = {
      {"exactly wall to wall", 0, 10 * mm, 10 * mm, 10},
      {"left edge at -1e-18 m", -1e-18, 10 * mm, 10 * mm, 10},
      {"left edge at 0.3 - 0.1 - 0.2 m", 0.3 - 0.1 - 0.2, 10 * mm, 10 * mm, 10},
      {"left edge 1e-18 m inside", 1e-18, 10 * mm, 10 * mm, 10},
      {"right edge 5e-12 m beyond", 0, 10 * mm + 5e-12, 10 * mm, 10},
      // As a line typed across the 9.99998 mm box: nine whole cells, the last 0.99998 mm split.
      {"box typed as 393.7 mil", 0, 10 * mm, 393.7 * 2.54e-5, 9},
      {"line 1e-6 of the box too long", 0, 10 * mm * (1 + 1e-6), 10 * mm, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMeshCells();
    ListaOggetti.clear();
    ListaPorte.clear();
    BoxDimX = c.box;
    TMyShape& line = AddRect(c.x0, 4.5 * mm, c.x1 - c.x0, 1 * mm, 3);
    line.PortL = AddPort(ListaPorte);
    line.PortR = AddPort(ListaPorte);
    MeshLayout();
    EXPECT_EQ(At(VNdimx, 1), 2 * c.rooftops);
    EXPECT_EQ(At(VDimx, 1), 2 * c.rooftops + 4);
    EXPECT_EQ(ListaPorte[0]->ListaIndici, (std::vector<int>{0, 2}));
    EXPECT_EQ(ListaPorte[1]->ListaIndici, (std::vector<int>{1, 3}));
    ASSERT_EQ(ListaSpecialJx.size(), 4u);
    EXPECT_EQ(ListaSpecialJx[0]->Infx, 0);
    EXPECT_EQ(ListaSpecialJx[1]->Sup2x, BoxDimX);
  }
}

// Two touching lines of one interface: the right half at the end of the first and the left half
// at the start of the second share the peak x = 5 mm and become one rooftop per row, inserted at
// the start of the level; the wall ports' positions follow the removals.
TEST_F(MeshTest, HalfRooftopsOfTouchingShapesJoinAndPortsFollow) {
  TMyShape& a = AddRect(0, 4.5 * mm, 5 * mm, 1 * mm, 3);
  TMyShape& b = AddRect(5 * mm, 4.5 * mm, 5 * mm, 1 * mm, 3);
  a.PortL = AddPort(ListaPorte);
  b.PortR = AddPort(ListaPorte);
  MeshLayout();

  // Each line: x lines 0,1,2,3,4,4.5,5 -> 5 rooftops per row, 2 rows; 2 joins.
  EXPECT_EQ(At(VNdimx, 1), 22);
  EXPECT_EQ(At(VDimx, 1), 26);
  ASSERT_EQ(ListaSpecialJx.size(), 4u);
  EXPECT_EQ(ListaPorte[0]->ListaIndici, (std::vector<int>{0, 1}));
  EXPECT_EQ(ListaPorte[1]->ListaIndici, (std::vector<int>{2, 3}));
  for (int k = 0; k < 2; ++k) {
    const TElListaJx& joined = *ListaJx[static_cast<std::size_t>(k)];
    EXPECT_DOUBLE_EQ(joined.Infx, 4.5 * mm);
    EXPECT_DOUBLE_EQ(joined.Supx, 5 * mm);
    EXPECT_DOUBLE_EQ(joined.Sup2x, 6 * mm);
    EXPECT_NEAR(joined.l1x, 0.5 * mm, 1e-15);
    EXPECT_NEAR(joined.l2x, 1 * mm, 1e-15);
  }
  EXPECT_DOUBLE_EQ(ListaJx[0]->infz, 5 * mm); // the second row's join went in last, at the front
  EXPECT_DOUBLE_EQ(ListaJx[1]->infz, 4.5 * mm);
  EXPECT_EQ(At(VDimz, 1), 12);
  EXPECT_EQ(At(VDimY, 1), 24);
}

// In a 2.5D stack of 7 layers, interfaces 5 and 3 carry planar levels 1 and 3 and interface 4
// the vertical level 2. A 0.5 mm via on level 2 under two identical lines becomes one vertical
// cell, and its outline places mesh lines at x = 4.75 and 5.25 mm in both lines, so the lines'
// cells meet the via's edges.
TEST_F(MeshTest, ViaJoinsTwoPlanarLevels) {
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 7; });
  NumConductorLevels = 3;
  Mode25D = true;
  EditLayerStack([&](TLayerStack& ls) {
    for (int l = 1; l <= 7; ++l)
      ls.HLayer[static_cast<std::size_t>(l)] = 1 * mm;
  });
  AddRect(0, 4.5 * mm, 10 * mm, 1 * mm, 5);
  TMyShape& via = AddRect(4.75 * mm, 4.75 * mm, 0.5 * mm, 0.5 * mm, 4);
  AddRect(0, 4.5 * mm, 10 * mm, 1 * mm, 3);
  via.ViaPort = AddPort(ListaPorte);
  MeshLayout();

  // x lines 0,1,2,3,3.875,4.75,5.25,6.25,7.25,8.25,9.125,10 (m = 11); z lines 4.5,4.75,5.25,5.5.
  for (int level : {1, 3}) {
    EXPECT_EQ(At(VNdimx, level), 30) << level;
    EXPECT_EQ(At(VDimx, level), 36) << level;
    EXPECT_EQ(At(VNDimz, level), 22) << level;
    EXPECT_EQ(At(VDimY, level), 0) << level;
  }
  EXPECT_EQ(At(VDimY, 2), 1);
  EXPECT_EQ(At(VDimx, 2), 0);
  EXPECT_EQ(At(VDimz, 2), 0);
  ASSERT_EQ(ListaJy.size(), 1u);
  EXPECT_DOUBLE_EQ(ListaJy[0]->Infx, 4.75 * mm);
  EXPECT_DOUBLE_EQ(ListaJy[0]->Supx, 5.25 * mm);
  EXPECT_EQ(ListaJy[0]->FromWhichShape, 1);
  const TEdgePort& vp = *ListaPorte[0];
  EXPECT_EQ(vp.ListaIndici, (std::vector<int>{0}));
  EXPECT_EQ(vp.kind, TKindPort::kVia);
  EXPECT_EQ(vp.Layer, 2);
  // Both planar levels have a rooftop peak on each via edge, in the via's z strip.
  for (int dLayer : {5, 3})
    for (double peak : {4.75 * mm, 5.25 * mm}) {
      bool found = false;
      for (const auto& r : ListaJx)
        if (r->mDLayer == dLayer && std::abs(r->Supx - peak) < 1e-12 &&
            std::abs(r->infz - 4.75 * mm) < 1e-12 && std::abs(r->supz - 5.25 * mm) < 1e-12)
          found = true;
      EXPECT_TRUE(found) << dLayer << " " << peak;
    }
  // No no-mesh warning on the vertical level, where rooftops are not due.
  EXPECT_TRUE(FmEvents.Memo1.Lines.All().empty());
  EXPECT_FALSE(EmptyLayer[0] || EmptyLayer[1] || EmptyLayer[2]);
}

// The left side's standard: a 2 mm piece of the line from the wall in a 2 mm long box, cell
// length box / edge ratio = 0.5 mm. x lines 0, 0.5, 0.75, 1 (the middle), 1.5, 1.75, 2 (m = 6);
// z lines 4.5, 5, 5.25, 5.5 (n = 3). The rooftops peaking at the middle feed the plane port.
TEST_F(MeshTest, StandardPathMeshesADeEmbeddingStandardWithItsPlanePort) {
  TMyShape& line = AddRect(0, 4.5 * mm, 10 * mm, 1 * mm, 3);
  DeEmbDistance[0] = 1 * mm; // a structure plane, which a standard does not mesh
  TMyShape copy;
  copy.Assign(line);
  copy.Dimx = 2 * mm;
  copy.BorderxR = 2 * mm;
  copy.AssignItsRect();
  copy.FracLambdax = BoxDimX / line.BorderRatiox;
  copy.FracLambdaz = BoxDimZ / line.BorderRatioz;
  copy.PortL = AddPort(ListaPorteDL);
  copy.PortR = AddPort(ListaPorteDL);
  const int plane = AddPort(ListaPortePlaneDL);
  TContactLists contacts;
  BuildPolygonContactLists(ListaOggetti, contacts, true);
  MeshRectangle(copy, ListaJxDL, ListaJyDL, ListaJzDL, ListaSpecialJxDL, ListaSpecialJzDL, contacts,
                ListaPorteDL, ListaPortePlaneDL, VDimxDL, VDimYDL, VDimzDL, VNdimxDL, VNDimzDL, true, true,
                2 * mm, BoxDimZ, 0, plane);

  EXPECT_EQ(At(VNdimxDL, 1), 15);
  EXPECT_EQ(At(VDimxDL, 1), 21);
  EXPECT_EQ(At(VDimYDL, 1), 18);
  EXPECT_EQ(At(VNDimzDL, 1), 12);
  EXPECT_EQ(At(VDimzDL, 1), 12);
  const TEdgePort& pp = *ListaPortePlaneDL[0];
  EXPECT_EQ(pp.ListaIndici, (std::vector<int>{2, 7, 12}));
  EXPECT_EQ(pp.kind, TKindPort::kInternal);
  EXPECT_TRUE(pp.Horizontal);
  EXPECT_FALSE(pp.Orientation);
  EXPECT_DOUBLE_EQ(ListaJxDL[2]->Supx, 1 * mm);
  EXPECT_EQ(ListaPorteDL[0]->ListaIndici, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(ListaPorteDL[1]->ListaIndici, (std::vector<int>{1, 3, 5}));
  EXPECT_TRUE(ListaJx.empty()); // the structure's lists are untouched
}

TEST_F(MeshTest, DriverRemovesNullShapesSizesTheCalibrationBoxAndFlagsEmptyLevels) {
  BoxDimX = 10 * mm;
  BoxDimZ = 4 * mm;
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 30; });
  RadioCalibrationIndex = 1; // automatic: quarter wavelength 2.498 mm, at least a third of the box
  NumConductorLevels = 3;
  TMyShape& flat1 = AddRect(1 * mm, 1 * mm, 0, 1 * mm, 3);
  TMyShape& flat2 = AddRect(2 * mm, 1 * mm, 1 * mm, 0, 3);
  TMyShape& brick = AddRect(0, 1 * mm, 2 * mm, 1 * mm, 3);
  flat1.PortL = AddPort(ListaPorte);
  flat2.PortR = AddPort(ListaPorte);
  brick.PortL = AddPort(ListaPorte);
  brick.SetActive(true);
  brick.gm = 0.05;
  brick.ctrlLayer = 3;
  struct : TLayoutServices {
    void ShapeRemoving(TMyShape* s) override { released.push_back(s); }
    std::vector<TMyShape*> released;
  } services;
  const LayoutServicesScope scope(services);
  MeshLayout();

  EXPECT_DOUBLE_EQ(HStdBoxSize, 10 * mm / 3);
  EXPECT_DOUBLE_EQ(VStdBoxSize, SpeedOfLight / 120e9);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(services.released.size(), 2u);
  ASSERT_EQ(ListaPorte.size(), 1u);
  EXPECT_EQ(ListaOggetti[0]->PortL, 0);
  EXPECT_EQ(ListaPorte[0]->Hint, "P 1");
  EXPECT_EQ(FmEvents.Memo1.Lines.All(), (std::vector<std::string>{NullSizeShapeText, NullSizeShapeText}));
  EXPECT_TRUE(ActiveBrickPresent);
  EXPECT_FALSE(EmptyLayer[0]); // cells
  EXPECT_TRUE(EmptyLayer[1]);  // nothing there
  EXPECT_FALSE(EmptyLayer[2]); // the active brick's control level

  // A rebuild of stored results meshes in the calibration box they were computed with.
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 60; });
  MeshLayout(/*rebuildingResults=*/true);
  EXPECT_DOUBLE_EQ(VStdBoxSize, SpeedOfLight / 120e9);
  MeshLayout();
  EXPECT_DOUBLE_EQ(VStdBoxSize, 4 * mm / 3);
}

// The mesh brings its calibration box and the sense layer's resistivity (interface NSubs - 2 = 3);
// only MeshLayout puts them into the settings, and a mesh without a sense-layer shape keeps the
// resistivity set before. Its suggested mode counts reach the program's mesh only when installed.
TEST_F(MeshTest, MeshCarriesItsCalibrationBoxAndSenseResistivityAndTheInstallSetsThem) {
  for (const bool senseShape : {true, false}) {
    SetUp();
    if (senseShape) AddRect(0, 4.5 * mm, 10 * mm, 1 * mm, 3);
    SenseLayerResistivity = 5;
    SuggestedModesX = SuggestedModesZ = 7;
    TMeshResult r = MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ);
    EXPECT_EQ(SuggestedModesX + SuggestedModesZ, 14);
    EXPECT_EQ(r.Mesh.SuggestedModesZ > 0, senseShape);
    EXPECT_DOUBLE_EQ(r.Mesh.HStdBoxSize, 10 * mm);
    EXPECT_DOUBLE_EQ(r.Mesh.VStdBoxSize, 10 * mm);
    EXPECT_EQ(r.Mesh.SenseLayerResistivity.has_value(), senseShape);
    EXPECT_EQ(HStdBoxSize, 0.0); // the settings are the caller's
    EXPECT_EQ(SenseLayerResistivity, 5.0);
    MeshLayout();
    EXPECT_DOUBLE_EQ(HStdBoxSize, 10 * mm);
    EXPECT_DOUBLE_EQ(VStdBoxSize, 10 * mm);
    EXPECT_DOUBLE_EQ(SenseLayerResistivity, senseShape ? 1.7e-8 : 5.0);
    EXPECT_EQ(SuggestedModesZ, r.Mesh.SuggestedModesZ);
    TearDown();
  }
}

TEST_F(MeshTest, NestedVerticalCellsKeepTheInnerOrTheOuterByVersion) {
  for (bool v10 : {false, true}) {
    TJyList jy;
    for (double w : {2 * mm, 1 * mm}) { // outer first, then inner
      auto c = std::make_unique<TElListaJy>();
      c->Supx = c->supz = w;
      c->mDLayer = 3;
      jy.push_back(std::move(c));
    }
    TPortList ports;
    AddPort(ports);
    ports[0]->kind = TKindPort::kVia;
    ports[0]->ListaIndici = {0, 1};
    NfyType vDimY{};
    vDimY[0] = 2;
    if (v10)
      MergeJyCellsV10(jy, ports, vDimY);
    else
      MergeJyCells(jy, ports, vDimY);
    ASSERT_EQ(jy.size(), 1u);
    EXPECT_EQ(jy[0]->Supx, v10 ? 1 * mm : 2 * mm);
    EXPECT_EQ(vDimY[0], 1);
    EXPECT_EQ(ports[0]->ListaIndici, (std::vector<int>{0}));
  }
}

TEST_F(MeshTest, TooShortConductorWarnsOnceAndAbortLeavesTheShapeUnmeshed) {
  TMyShape& stub = AddRect(1 * mm, 1 * mm, 0.9 * mm, 3 * mm, 3);
  MeshLayout();
  // Two x lines only: no x rooftop, but vertical cells and z rooftops (z lines 1,2,3,3.5,4 mm).
  EXPECT_EQ(At(VDimx, 1), 0);
  EXPECT_EQ(At(VDimY, 1), 4);
  EXPECT_EQ(At(VNDimz, 1), 3);
  EXPECT_EQ(FmEvents.Memo1.Lines.All(),
            (std::vector<std::string>{
                "Warning: the current mesh options for the highlighted conductor  produce no mesh "
                "for Jx"}));
  EXPECT_EQ(LayoutRecord.HelpTopics, (std::vector<int>{2500}));
  EXPECT_EQ(stub.Pen().Color, clRed);
  EXPECT_TRUE(MeshWarningShown);
  EXPECT_FALSE(MeshHelpPending);
  MeshLayout();
  EXPECT_EQ(FmEvents.Memo1.Lines.All().size(), 1u);

  stub.FracLambdaz = 0.01 * mm; // 300 cells along z: the question comes, Abort stops the shape
  HeadlessDialogs dialogs;
  SetDialogService(&dialogs);
  dialogs.QueueAnswer(mrAbort);
  MeshLayout();
  SetDialogService(nullptr);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{TooManyCellsText}));
  ASSERT_EQ(dialogs.Records().size(), 1u);
  EXPECT_TRUE(dialogs.Records()[0].buttons == (TMsgDlgButtons{mbAbort, mbIgnore}));
  EXPECT_TRUE(AbortRequested);
  EXPECT_TRUE(ListaJy.empty());
}

TEST_F(MeshTest, UnattendedRunsKeepANullShapeWithItsPortsButDoNotMeshIt) {
  for (bool* flag : {&Optimizing, &ZentrixRunning, &BatchRunning, &ParametricRunning, &TunerRunning}) {
    TearDown();
    SetUp();
    TMyShape& line = AddRect(1 * mm, 1 * mm, 4 * mm, 1 * mm, 3);
    TMyShape& flat = AddRect(6 * mm, 1 * mm, 0, 1 * mm, 3);
    flat.PortL = AddPort(ListaPorte);
    *flag = true;
    MeshLayout();
    *flag = false;
    ASSERT_EQ(ListaOggetti.size(), 2u);
    EXPECT_EQ(ListaPorte.size(), 1u);
    EXPECT_EQ(flat.PortL, 0);
    EXPECT_TRUE(ListaPorte[0]->ListaIndici.empty());
    EXPECT_GT(At(VDimx, 1), 0); // the other shape is meshed as usual
    EXPECT_EQ(&line, ListaOggetti[0].get());
    EXPECT_EQ(FmEvents.Memo1.Lines.All(), (std::vector<std::string>{NullSizeShapeSkippedText}));
  }
}

TEST_F(MeshTest, UniformMeshAsksOnlyWhenTheShapeSpansOverAHundredCells) {
  // Uniform cells are a fraction of the box: 1000 cells across a 10 mm box are 10 um wide.
  struct Case {
    double width; // [m]
    bool asks;
  };
  for (const Case c : {Case{0.5 * mm, false}, Case{2 * mm, true}}) {
    TearDown();
    SetUp();
    TMyShape& s = AddRect(1 * mm, 1 * mm, c.width, 1 * mm, 3);
    s.UniformMesh = true;
    s.numCellx = 1000;
    s.numCellz = 10;
    HeadlessDialogs dialogs;
    SetDialogService(&dialogs);
    dialogs.QueueAnswer(mrIgnore);
    MeshLayout();
    SetDialogService(nullptr);
    EXPECT_EQ(dialogs.Texts().size(), c.asks ? 1u : 0u) << c.width;
  }
}

} // namespace quelmar
