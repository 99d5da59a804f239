#include "platform/message_log.h"
#include "project/deembed_standards.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "../layout/layout_fixture.h"
#include "../layout/shape_builders.h"
#include "layout/mesh_structure.h"
#include "solver/simulation_driver.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;
constexpr int kLevel1 = 3; // DLayer of conductor level 1 in the fixture's five-layer stack

TMyShape& AddRect(double x, double z, double dx, double dz) {
  return AddMeshRect(x, z, dx, dz, kLevel1, {0.5 * mm, 0.5 * mm, 20});
}

TMyShape& AddPolygon(std::vector<TRealPoint> pts) {
  auto s = std::make_unique<TMyShape>();
  s->SetShape(TNewShapeType::stNPolygon);
  s->RPoints = pts;
  s->SPoints.assign(pts.size(), TExpPoint{});
  s->SetnumPoints(static_cast<int>(pts.size()));
  double x0 = 1e9, x1 = -1e9, z0 = 1e9, z1 = -1e9;
  for (const TRealPoint& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    z0 = std::min(z0, p.y);
    z1 = std::max(z1, p.y);
  }
  s->Posx = x0;
  s->Posy = z0;
  s->Dimx = x1 - x0;
  s->Dimz = z1 - z0;
  s->BorderxL = x0;
  s->BorderxR = x1;
  s->BorderyT = z0;
  s->BorderyB = z1;
  s->FracLambdax = s->FracLambdaz = 0.5 * mm;
  s->BorderRatiox = s->BorderRatioz = 20;
  s->DLayer = kLevel1;
  ListaOggetti.push_back(std::move(s));
  return *ListaOggetti.back();
}

int NewPort() {
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  return static_cast<int>(ListaPorte.size()) - 1;
}

template <class List> double MinZ(const List& l) {
  double v = 1e9;
  for (const auto& c : l)
    v = std::min(v, c->infz);
  return v;
}
double MaxZ(const TJxList& l) {
  double v = -1e9;
  for (const auto& c : l)
    v = std::max(v, c->supz);
  return v;
}

// The x lines (ends of every rooftop) of the x rooftops in the first row of cells, and the z lines
// of the rows, each sorted once.
std::vector<double> Sorted(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return std::abs(a - b) < 1e-12; }),
          v.end());
  return v;
}
std::vector<double> XLines(const TJxList& l) {
  std::vector<double> x;
  const double row = MinZ(l);
  for (const auto& c : l)
    if (std::abs(c->infz - row) < 1e-12) x.insert(x.end(), {c->Infx, c->Supx, c->Sup2x});
  return Sorted(x);
}
std::vector<double> ZLines(const TJxList& l) {
  std::vector<double> z;
  for (const auto& c : l)
    z.insert(z.end(), {c->infz, c->supz});
  return Sorted(z);
}

// A strip across the 10 mm box along x (or z) with a port at its start, de-embedded over
// `distance` (or not): the suggested count of modes along it.
int& LineWithStandard(double distance, bool alongZ, bool deembedding) {
  ListaOggetti.clear();
  ListaPorte.clear();
  if (alongZ)
    AddRect(4.5 * mm, 0, 1 * mm, 10 * mm).PortT = NewPort();
  else
    AddRect(0, 4.5 * mm, 10 * mm, 1 * mm).PortL = NewPort();
  DeEmbDistance = {alongZ ? 0 : distance, 0, alongZ ? distance : 0, 0};
  EditSolverOptions([&](TSolverOptions& o) { o.DeembedOn = deembedding; });
  return alongZ ? SuggestedModesZ : SuggestedModesX;
}

// Every cell of the structure and of the left and right standards, by its corners, and the cells
// each port and plane port names.
std::vector<std::vector<double>> MeshAndStandardCells() {
  std::vector<std::vector<double>> cells;
  const auto jx = [&](const auto& list) {
    for (const auto& c : list)
      cells.push_back({c->Infx, c->Supx, c->Sup2x, c->infz, c->supz});
    cells.push_back({}); // the list's end
  };
  const auto jz = [&](const auto& list) {
    for (const auto& c : list)
      cells.push_back({c->Infx, c->Supx, c->infz, c->supz, c->Sup2z});
    cells.push_back({});
  };
  const auto ports = [&](const TPortList& list) {
    for (const auto& p : list)
      cells.push_back(std::vector<double>(p->ListaIndici.begin(), p->ListaIndici.end()));
    cells.push_back({});
  };
  jx(ListaJx), jx(ListaSpecialJx), jz(ListaJz), jz(ListaSpecialJz), ports(ListaPorte);
  for (const auto& c : ListaJy)
    cells.push_back({c->Infx, c->Supx, c->infz, c->supz});
  for (int side : {0, 1}) {
    const TStandardLists l = StandardListsOf(side);
    jx(l.Jx), jx(l.SpecialJx), jz(l.Jz), jz(l.SpecialJz), ports(l.Ports), ports(l.PlanePorts);
  }
  return cells;
}

} // namespace

class DeEmbedStandardsTest : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    AutoDeEmb.fill(false);
    StdUseMainModes.fill(true);
    StdLength.fill(0);
  }
};

// A 10 mm through line with planes 1 mm from both walls: each side's standard is a 2 mm copy with
// its wall port, far-end port and plane port, all linked to cells; top and bottom stay empty.
// Meshing the standards leaves the box's walls as they are.
TEST_F(DeEmbedStandardsTest, ThroughLineGivesLeftAndRightStandardsWithLinkedPorts) {
  TMyShape& line = AddRect(0, 4.5 * mm, 10 * mm, 1 * mm);
  line.PortL = NewPort();
  line.PortR = NewPort();
  DeEmbDistance = {1 * mm, 1 * mm, 0, 0};
  EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.LowerWallPMC = true; });
  SuggestedModesX = 1;
  SuggestedModesZ = 100000;
  GenerateDeEmbedStd(ListaOggetti, false);

  // The standards' cells raise the structure's suggested mode counts, never lower them.
  EXPECT_GT(SuggestedModesX, 1);
  EXPECT_EQ(SuggestedModesZ, 100000);
  EXPECT_TRUE(LowerWallPMC);
  EXPECT_FALSE(RightWallPMC);
  EXPECT_EQ(SideHasPorts, (std::array<bool, 4>{true, true, false, false}));
  EXPECT_EQ(AutoDeEmb, (std::array<bool, 4>{false, false, false, false}));
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    TStandardLists l = StandardListsOf(side);
    EXPECT_DOUBLE_EQ(StdLength[side], 2 * mm);
    ASSERT_EQ(l.Ports.size(), 2u);
    ASSERT_EQ(l.PlanePorts.size(), 1u);
    for (const auto& p : l.Ports)
      EXPECT_FALSE(p->ListaIndici.empty());
    EXPECT_FALSE(l.PlanePorts[0]->ListaIndici.empty());
    EXPECT_EQ(l.PlanePorts[0]->kind, TKindPort::kInternal);
    EXPECT_EQ(l.Ports[0]->Layer, NSubs - kLevel1 - 1);
    EXPECT_FALSE(l.Jx.empty());
    for (const auto& c : l.Jx)
      EXPECT_LE(c->Sup2x, 2 * mm + 1e-12);
    EXPECT_FALSE(l.EmptyLayer[0]);
    EXPECT_FALSE(StdUseMainModes[side]);
  }
  for (int side : {2, 3}) {
    TStandardLists l = StandardListsOf(side);
    EXPECT_TRUE(l.Jx.empty() && l.Jz.empty() && l.Ports.empty());
    EXPECT_TRUE(l.EmptyLayer[0]);
  }
  // The original shape is untouched.
  EXPECT_DOUBLE_EQ(line.Dimx, 10 * mm);
  EXPECT_EQ(line.PortL, 0);
}

// A standard ends in a conductor at its far end whatever the box's wall there: with either lateral
// wall magnetic, every standard keeps the far-end half rooftops it has between conducting walls.
TEST_F(DeEmbedStandardsTest, StandardsEndInAConductorWhateverTheBoxWall) {
  AddRect(0, 4.5 * mm, 10 * mm, 1 * mm).PortL = NewPort();
  ListaOggetti.back()->PortR = NewPort();
  AddRect(4.5 * mm, 0, 1 * mm, 10 * mm).PortT = NewPort();
  ListaOggetti.back()->PortB = NewPort();
  DeEmbDistance = {1 * mm, 1 * mm, 1 * mm, 1 * mm};
  const auto halves = [&](bool right, bool lower) {
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = right, ew.LowerWallPMC = lower; });
    GenerateDeEmbedStd(ListaOggetti, false);
    std::array<std::size_t, 8> n{};
    for (int side = 0; side < 4; ++side) {
      const TStandardLists l = StandardListsOf(side);
      n[static_cast<std::size_t>(2 * side)] = l.SpecialJx.size();
      n[static_cast<std::size_t>(2 * side + 1)] = l.SpecialJz.size();
    }
    return n;
  };
  const std::array<std::size_t, 8> conducting = halves(false, false);
  EXPECT_GT(conducting[0], 0u); // the left standard's far end
  EXPECT_GT(conducting[5], 0u); // the top standard's far end
  EXPECT_EQ(halves(true, false), conducting);
  EXPECT_EQ(halves(false, true), conducting);
  EXPECT_EQ(halves(true, true), conducting);
  EXPECT_TRUE(RightWallPMC);
  EXPECT_TRUE(LowerWallPMC);
  EditEnclosureWalls([](TEnclosureWalls& ew) { ew.RightWallPMC = ew.LowerWallPMC = false; });
}

TEST_F(DeEmbedStandardsTest, TwoPortShapesOnOneSideGiveFourEndPortsAndTwoPlanes) {
  AddRect(0, 1 * mm, 10 * mm, 1 * mm).PortL = NewPort();
  AddRect(0, 6 * mm, 10 * mm, 1 * mm).PortL = NewPort();
  DeEmbDistance = {1 * mm, 0, 0, 0};
  GenerateDeEmbedStd(ListaOggetti, false);
  EXPECT_EQ(ListaPorteDL.size(), 4u);
  EXPECT_EQ(ListaPortePlaneDL.size(), 2u);
  for (const auto& p : ListaPorteDL)
    EXPECT_FALSE(p->ListaIndici.empty());
  EXPECT_TRUE(ListaPorteDR.empty());
}

// The end ports a side's standard gets are known before anything is meshed, as its files are named
// by them: two per port shape with an edge on the wall, none for one meeting the wall at a vertex.
TEST_F(DeEmbedStandardsTest, EndPortCountIsKnownBeforeTheStandardsAreBuilt) {
  const struct {
    const char* name;
    std::function<void()> draw;
    std::array<int, 4> ends;
  } cases[] = {
      {"a line across the box",
       [] {
         AddRect(0, 4.5 * mm, 10 * mm, 1 * mm).PortL = NewPort();
         ListaOggetti.back()->PortR = NewPort();
       },
       {2, 2, 0, 0}},
      {"two lines into the left wall, one into the top",
       [] {
         AddRect(0, 1 * mm, 10 * mm, 1 * mm).PortL = NewPort();
         AddRect(0, 6 * mm, 10 * mm, 1 * mm).PortL = NewPort();
         AddRect(4.5 * mm, 0, 1 * mm, 3 * mm).PortT = NewPort();
       },
       {4, 0, 2, 0}},
      {"a trapezoid on its wall edge",
       [] {
         AddPolygon({{0, 3 * mm}, {6 * mm, 1 * mm}, {6 * mm, 8 * mm}, {0, 5 * mm}}).PortL = NewPort();
       },
       {2, 0, 0, 0}},
      {"a triangle meeting the wall at a vertex",
       [] {
         AddPolygon({{0, 4 * mm}, {3 * mm, 2 * mm}, {3 * mm, 6 * mm}}).PortL = NewPort();
       },
       {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListaOggetti.clear();
    ListaPorte.clear();
    c.draw();
    DeEmbDistance = {1 * mm, 1 * mm, 1 * mm, 1 * mm};
    std::array<int, 4> predicted{};
    for (int side = 0; side < 4; ++side)
      predicted[static_cast<std::size_t>(side)] = StandardEndPortCount(ListaOggetti, side);
    EXPECT_EQ(predicted, c.ends);
    GenerateDeEmbedStd(ListaOggetti, true);
    for (int side = 0; side < 4; ++side)
      EXPECT_EQ(static_cast<int>(StandardListsOf(side).Ports.size()),
                predicted[static_cast<std::size_t>(side)])
          << side;
  }
}

// A trapezoid whose edge on the left wall runs from z = 3 to z = 5 mm: the standard is the
// rectangle over that edge, whatever the polygon does further in.
TEST_F(DeEmbedStandardsTest, PolygonPortShapeIsCutToTheRectangleOverItsWallEdge) {
  TMyShape& p = AddPolygon({{0, 3 * mm}, {6 * mm, 1 * mm}, {6 * mm, 8 * mm}, {0, 5 * mm}});
  p.PortL = NewPort();
  DeEmbDistance = {1 * mm, 0, 0, 0};
  GenerateDeEmbedStd(ListaOggetti, false);
  ASSERT_FALSE(ListaJxDL.empty());
  EXPECT_NEAR(MinZ(ListaJxDL), 3 * mm, 1e-12);
  EXPECT_NEAR(MaxZ(ListaJxDL), 5 * mm, 1e-12);
  EXPECT_EQ(ListaPorteDL.size(), 2u);
}

// A ground strip along the left wall without a port is copied (no ports, no plane) when the side
// has a plane; it is not copied when the side is not built.
TEST_F(DeEmbedStandardsTest, GroundStripWithoutPortIsPartOfTheStandard) {
  AddRect(0, 0, 10 * mm, 1 * mm);
  DeEmbDistance = {1 * mm, 0, 0, 0};
  GenerateDeEmbedStd(ListaOggetti, true);
  EXPECT_FALSE(ListaJxDL.empty());
  EXPECT_TRUE(ListaPorteDL.empty());
  EXPECT_TRUE(ListaPortePlaneDL.empty());
  EXPECT_FALSE(SideHasPorts[0]);
  EXPECT_FALSE(AutoDeEmb[0]);
  // The strip touches the top wall too, but the top side has neither plane nor ports.
  EXPECT_TRUE(ListaJxDT.empty() && ListaJzDT.empty());
}

// A triangle that meets the left wall at one vertex counts as touching (Posx = 0) but has no
// edge there: it is left out of the standard instead of being cut to an undefined span.
TEST_F(DeEmbedStandardsTest, ShapeTouchingTheWallAtOneVertexIsSkipped) {
  AddPolygon({{0, 4 * mm}, {3 * mm, 2 * mm}, {3 * mm, 6 * mm}});
  DeEmbDistance = {1 * mm, 0, 0, 0};
  GenerateDeEmbedStd(ListaOggetti, false);
  EXPECT_TRUE(ListaJxDL.empty());
  EXPECT_TRUE(ListaJzDL.empty());
  EXPECT_TRUE(EmptyLayerDL[0]);
  double c1 = -7, c2 = -7, len = -7;
  EXPECT_FALSE(PolygonEdgeOnWallSpan(*ListaOggetti[0], 0, c1, c2, len));
  EXPECT_EQ(c1, -7);
}

// Edge mesh at 10 mm / 20 = 0.5 mm from the wall. A plane at 0.3 mm lies inside it: the copy keeps
// the shape's own ratio and the standard uses the structure's modes. At 2 mm it does not.
TEST_F(DeEmbedStandardsTest, PlaneInsideTheEdgeMeshUsesTheMainModes) {
  struct Case {
    double distance;
    bool mainModes;
  };
  for (const Case c : {Case{0.3 * mm, true}, Case{2 * mm, false}}) {
    SCOPED_TRACE(c.distance);
    ListaOggetti.clear();
    ListaPorte.clear();
    AddRect(0, 4.5 * mm, 10 * mm, 1 * mm).PortL = NewPort();
    DeEmbDistance = {c.distance, 0, 0, 0};
    GenerateDeEmbedStd(ListaOggetti, false);
    EXPECT_EQ(StdUseMainModes[0], c.mainModes);
    EXPECT_FALSE(StdUseMainModes[1]);
  }
}

// A through line drawn as a polygon with a uniform mesh, planes 2 mm from both walls: each side's
// standard has the line's own cells from the wall to the plane, mirrored about the plane, and the
// line's rows across it; on grids that meet the plane and one that does not, with and without edge
// lines. A line from inside the box to the right wall has its grid run on past the wall: the right
// standard takes none of the lines beyond it (mirrored in, they made cells of no length or a
// hair long, and 2^28 box modes).
TEST_F(DeEmbedStandardsTest, UniformPolygonsStandardHasTheLinesCellsMirroredAboutThePlane) {
  struct Case {
    int cellsX, cellsZ;
    bool edgeLines;
    double left = 0; // [m] the line's left edge
  };
  for (const Case c : {Case{20, 200, false}, Case{25, 100, false}, Case{30, 100, false}, Case{40, 200, false},
                       Case{50, 200, false}, Case{33, 100, false}, Case{25, 100, true},
                       Case{25, 100, false, 4.4 * mm}, Case{40, 200, true, 4.5 * mm}}) {
    SCOPED_TRACE(testing::Message() << c.cellsX << " cells from " << c.left / mm << " mm");
    ClearMeshCells();
    ListaOggetti.clear();
    ListaPorte.clear();
    TMyShape& line =
        AddPolygon({{c.left, 4.5 * mm}, {10 * mm, 4.5 * mm}, {10 * mm, 5.5 * mm}, {c.left, 5.5 * mm}});
    line.UniformMesh = true;
    line.numCellx = c.cellsX;
    line.numCellz = c.cellsZ;
    line.DrawBorderx = line.DrawBorderz = c.edgeLines ? 1 : 0;
    if (c.left == 0) line.PortL = NewPort();
    line.PortR = NewPort();
    DeEmbDistance = {2 * mm, 2 * mm, 0, 0};
    MeshLayout();
    const std::vector<double> lineX = XLines(ListaJx), lineZ = ZLines(ListaJx);
    double smallest = 1e9;
    for (std::size_t k = 1; k < lineX.size(); ++k)
      smallest = std::min(smallest, lineX[k] - lineX[k - 1]);
    GenerateDeEmbedStd(ListaOggetti, false);
    for (int side : {0, 1}) {
      if (side == 0 && c.left != 0) continue;
      SCOPED_TRACE(side);
      std::vector<double> expected{2 * mm};
      for (double x : lineX) {
        const double fromWall = side == 0 ? x : 10 * mm - x;
        if (fromWall < 2 * mm - 1e-9) expected.insert(expected.end(), {fromWall, 4 * mm - fromWall});
      }
      const TStandardLists l = StandardListsOf(side);
      const std::vector<double> standardX = XLines(l.Jx), want = Sorted(expected);
      ASSERT_EQ(standardX.size(), want.size());
      for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(standardX[k], want[k], 1e-12) << k;
      for (const auto& r : l.Jx)
        EXPECT_GE(std::min(r->Supx - r->Infx, r->Sup2x - r->Supx), smallest - 1e-12) << r->Infx;
      EXPECT_EQ(ZLines(l.Jx), lineZ);
      for (const auto& p : l.Ports)
        EXPECT_EQ(p->ListaIndici.size(), lineZ.size() - 1);
      EXPECT_EQ(l.PlanePorts[0]->ListaIndici.size(), lineZ.size() - 1);
    }
  }
}

// A 10 mm line from wall to wall whose ends lie on the walls by the wall tolerance only, a hair
// inside or beyond either wall, is meshed with its standards cell for cell as the line typed from
// wall to wall: as a rectangle, a polygon and a uniform polygon, with and without edge lines, on
// cells of 0.25, 0.4 and 0.7 mm (2 mm from a wall to its plane: eight or five cells, or two and a
// split remainder; a whole count turns into one fewer from an edge a hair short of the wall).
// Subdivided from the edge itself, a line 1e-10 m short of the right wall got one cell fewer there,
// and one 1e-10 m past the left wall a left standard one cell short at its far end: the
// de-embedded |S| moved by 0.04 and 9e-4.
TEST_F(DeEmbedStandardsTest, ALineOnTheWallsByTheirToleranceMeshesWithItsStandardsAsOneCutToTheBox) {
  const struct {
    const char* name;
    double left, right; // [m] the line's edges less the walls'
  } hairs[] = {
      {"left edge 1e-10 m inside", 1e-10, 0},       {"left edge 1e-10 m beyond", -1e-10, 0},
      {"right edge 1e-10 m short", 0, -1e-10},      {"right edge 1e-10 m beyond", 0, 1e-10},
      {"left edge 1e-8 m inside", 1e-8, 0},         {"left edge 1e-8 m beyond", -1e-8, 0},
      {"right edge 1e-8 m short", 0, -1e-8},        {"right edge 1e-8 m beyond", 0, 1e-8},
      {"both 1e-6 of the box beyond", -1e-8, 1e-8}, {"both 1e-6 of the box inside", 1e-8, -1e-8},
  };
  enum Kind { Rectangle, Polygon, UniformPolygon };
  // Met: the line, from 3.5 to 4.5 mm across, starts at 4.4 mm, and a rectangle from the left wall
  // to 5 mm overlaps its top 0.75 mm, three edge cells: the line's lines across take the points
  // where the two meet, computed from its outline and so a rounding away from where the line typed
  // to the wall has them, and the edge refinement of those 0.75 mm adds a line 0.25 mm from the
  // near end only (the far one would lie an edge cell from it, not more).
  const auto mesh = [](Kind kind, bool edgeLines, bool met, double cell, double left, double right) {
    ClearMeshCells();
    ListaOggetti.clear();
    ListaPorte.clear();
    const double x0 = met ? 4.4 * mm : left, x1 = 10 * mm + right, z0 = met ? 3.5 * mm : 4.5 * mm;
    TMyShape& line = kind == Rectangle
                         ? AddRect(x0, z0, x1 - x0, 1 * mm)
                         : AddPolygon({{x0, z0}, {x1, z0}, {x1, z0 + 1 * mm}, {x0, z0 + 1 * mm}});
    line.FracLambdax = line.FracLambdaz = cell;
    line.BorderRatiox = line.BorderRatioz = 40;
    line.DrawBorderx = line.DrawBorderz = edgeLines ? 1 : 0;
    line.UniformMesh = kind == UniformPolygon;
    line.numCellx = line.numCellz = static_cast<int>(std::lround(10 * mm / cell));
    line.PortR = NewPort();
    TMyShape& start = met ? AddRect(left, z0 + 0.25 * mm, 5 * mm - left, 0.75 * mm) : line;
    start.PortL = NewPort();
    DeEmbDistance = {2 * mm, 2 * mm, 0, 0};
    MeshLayout();
    GenerateDeEmbedStd(ListaOggetti, false);
    return MeshAndStandardCells();
  };
  for (const double cell : {0.25 * mm, 0.4 * mm, 0.7 * mm})
    for (const Kind kind : {Rectangle, Polygon, UniformPolygon})
      for (const bool edgeLines : {false, true})
        for (const bool met : {false, true}) {
          SCOPED_TRACE(testing::Message() << "cells " << cell / mm << " mm, shape kind " << kind
                                          << (edgeLines ? ", edge lines" : "") << (met ? ", met" : ""));
          const auto cut = mesh(kind, edgeLines, met, cell, 0, 0);
          for (const auto& hair : hairs) {
            SCOPED_TRACE(hair.name);
            const auto cells = mesh(kind, edgeLines, met, cell, hair.left, hair.right);
            ASSERT_EQ(cells.size(), cut.size());
            for (std::size_t k = 0; k < cells.size(); ++k) {
              ASSERT_EQ(cells[k].size(), cut[k].size()) << k;
              for (std::size_t j = 0; j < cells[k].size(); ++j)
                EXPECT_NEAR(cells[k][j], cut[k][j], 1e-15) << k << ", " << j;
            }
          }
        }
}

// A standard is solved with at least 16 modes along its line, scaled from the structure's: the
// structure's suggested count along the line rises until 16 are its own count per metre over the
// standard's length (40 for 4 mm of a 10 mm box, 80 for 2 mm; for 6 mm 27, whose 16.2 rounds to a
// spectrum 1.2 % short of the line's, so 30). A standard solved with the structure's own count, or
// no de-embedding, asks nothing.
TEST_F(DeEmbedStandardsTest, StandardsMinimumModesAskTheStructureForAsManyPerMetre) {
  struct Case {
    double distance;
    bool alongZ, deembedding;
    int along; // the suggested count along the line afterwards, from 20
  };
  for (const Case c :
       {Case{2 * mm, false, true, 40}, Case{1 * mm, false, true, 80}, Case{3 * mm, false, true, 30},
        Case{2 * mm, true, true, 40}, Case{0.3 * mm, false, true, 20}, // inside the edge mesh: the main modes
        Case{2 * mm, false, false, 20}}) {
    SCOPED_TRACE(c.distance);
    int& along = LineWithStandard(c.distance, c.alongZ, c.deembedding);
    int& across = c.alongZ ? SuggestedModesX : SuggestedModesZ;
    along = 20;
    across = 100;
    GenerateDeEmbedStd(ListaOggetti, false);
    EXPECT_EQ(along, c.along);
    EXPECT_EQ(across, 100);
  }
  EditSolverOptions([&](TSolverOptions& o) { o.DeembedOn = false; });
}

// A standard's count is the structure's scaled to its length and rounded: the suggestion rises to
// the first count that scales to a whole number, so that the standard's spectrum ends where its
// line's does (or within StandardSpectrumTolerance, searched up to a quarter more modes). In a
// 10 mm box: 4 mm standards take 41 x 0.4 = 16.4 -> 16, 2.4 % short, so 45 (18); 3 mm ones 54 x
// 0.3 = 16.2 -> 60 (18); 2.54 mm ones (0.254 = 127 / 500) 91 x 0.254 = 23.11 -> 23, 0.49 % short,
// so 110 (27.94 -> 28, 0.21 % beyond; no count between comes within 0.25 %). 40 for 4 mm is whole
// already; a standard solved with the structure's own count, or no de-embedding, asks nothing.
TEST_F(DeEmbedStandardsTest, SuggestedModesEndEachStandardsSpectrumWhereItsLinesEnds) {
  struct Case {
    double distance;
    bool alongZ, deembedding;
    int from, along; // the suggested count along the line before and after
  };
  for (const Case c : {Case{2 * mm, false, true, 41, 45}, Case{2 * mm, true, true, 41, 45},
                       Case{1.5 * mm, false, true, 54, 60}, Case{1.27 * mm, false, true, 91, 110},
                       Case{2 * mm, false, true, 40, 40}, Case{2 * mm, false, true, 30, 40},
                       Case{0.3 * mm, false, true, 41, 41}, // inside the edge mesh: the main modes
                       Case{2 * mm, false, false, 41, 41}}) {
    SCOPED_TRACE(testing::Message() << c.distance << " " << c.alongZ << " " << c.from);
    int& along = LineWithStandard(c.distance, c.alongZ, c.deembedding);
    along = c.from;
    GenerateDeEmbedStd(ListaOggetti, false);
    EXPECT_EQ(along, c.along);
  }
  EditSolverOptions([&](TSolverOptions& o) { o.DeembedOn = false; });
}

// A count kept against the suggestion is run as it is; the log says how far each standard's
// spectrum then ends from its line's (41 along a 10 mm box: 16 for a 4 mm standard, 2.4 % short;
// 42: 16.8 -> 17, 1.2 % beyond). The suggested count, or one that scales whole, is not remarked.
TEST_F(DeEmbedStandardsTest, ACountKeptAgainstTheSuggestionIsRemarkedWithItsMismatch) {
  AddRect(0, 4.5 * mm, 10 * mm, 1 * mm).PortL = NewPort();
  DeEmbDistance = {2 * mm, 0, 0, 0};
  EditSolverOptions([&](TSolverOptions& o) { o.DeembedOn = true; });
  SuggestedModesX = 41;
  GenerateDeEmbedStd(ListaOggetti, false);
  ASSERT_EQ(SuggestedModesX, 45);
  struct Case {
    int nMax;
    std::string remark; // "" for none
  };
  for (const Case& c :
       {Case{41, StandardSpectrumRemark("Left", 16, 0.024, true)},
        Case{42, StandardSpectrumRemark("Left", 17, 0.0119047619, false)}, Case{45, ""}, Case{50, ""}}) {
    SCOPED_TRACE(c.nMax);
    FmEvents.Memo1.Lines.Clear();
    TModeCounts modes = ModeCounts;
    modes.NMax = c.nMax;
    RemarkStandardSpectra(modes);
    EXPECT_EQ(FmEvents.Memo1.Lines.All(),
              c.remark.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.remark});
  }
  EXPECT_EQ(StandardSpectrumRemark("Left", 16, 0.024, true),
            "Remark: the Left de-embedding standard is solved with 16 modes along its length, which end its "
            "spectrum 2.4 % short of the structure's; the de-embedded results may be off by about a fifth of "
            "that (the suggested numbers of modes keep both on one spectrum)");
  EditSolverOptions([&](TSolverOptions& o) { o.DeembedOn = false; });
}

// "Automatic Deembed": a side with ports and no distance uses the calibration box length; a side
// without ports is not built and ends not automatic.
TEST_F(DeEmbedStandardsTest, AutomaticStandardOnlyOnSidesWithPorts) {
  AddRect(0, 4.5 * mm, 6 * mm, 1 * mm).PortL = NewPort();
  HStdBoxSize = 4 * mm;
  GenerateDeEmbedStd(ListaOggetti, true);
  EXPECT_EQ(AutoDeEmb, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_DOUBLE_EQ(StdLength[0], 4 * mm);
  EXPECT_EQ(ListaPorteDL.size(), 2u);
  EXPECT_TRUE(ListaPorteDR.empty());
  GenerateDeEmbedStd(ListaOggetti, false);
  EXPECT_TRUE(ListaPorteDL.empty());
  EXPECT_FALSE(AutoDeEmb[0]);
}

// The automatic standard (the plane at the wall, a 6 mm calibration box) of a 10 mm line has the
// line's own cell at each side's wall, the one its wall port's half rooftop spans, with or without
// edge lines. The line is subdivided from its left end, so its right wall keeps what is left of
// 10 mm; the standard's halves keep what is left of 3 mm: on 0.3 and 0.4 mm cells without edge
// lines the right standard ended in cells of 0.15 and 0.3 mm where the line has 0.2 mm, its plane
// moved, and the de-embedded S of such a line was off by 0.01 per GHz. The plane port stays on the
// standard's middle.
TEST_F(DeEmbedStandardsTest, AnAutomaticStandardHasTheLinesCellAtItsWall) {
  for (const double cell : {0.25 * mm, 0.3 * mm, 0.4 * mm, 0.7 * mm})
    for (const bool edgeLines : {false, true}) {
      SCOPED_TRACE(testing::Message() << "cells " << cell / mm << " mm" << (edgeLines ? ", edge lines" : ""));
      ClearMeshCells();
      ListaOggetti.clear();
      ListaPorte.clear();
      TMyShape& line = AddRect(0, 4.5 * mm, 10 * mm, 1 * mm);
      line.FracLambdax = line.FracLambdaz = cell;
      line.BorderRatiox = line.BorderRatioz = 40;
      line.DrawBorderx = line.DrawBorderz = edgeLines ? 1 : 0;
      line.PortL = NewPort();
      line.PortR = NewPort();
      DeEmbDistance = {0, 0, 0, 0};
      MeshLayout();
      HStdBoxSize = 6 * mm; // the mesh takes the settings' calibration box
      GenerateDeEmbedStd(ListaOggetti, true);
      ASSERT_TRUE(AutoDeEmb[0] && AutoDeEmb[1]);
      const std::vector<double> x = XLines(ListaJx);
      ASSERT_GE(x.size(), 3u);
      for (const int side : {0, 1}) {
        SCOPED_TRACE(side == 0 ? "left" : "right");
        const TStandardLists l = StandardListsOf(side);
        const std::vector<double> own = XLines(l.Jx);
        ASSERT_GE(own.size(), 3u);
        EXPECT_NEAR(own.back(), 6 * mm, 1e-15);
        if (side == 0)
          EXPECT_NEAR(own[1] - own[0], x[1] - x[0], 1e-15);
        else
          EXPECT_NEAR(own.back() - own[own.size() - 2], x.back() - x[x.size() - 2], 1e-15);
        EXPECT_TRUE(
            std::any_of(own.begin(), own.end(), [](double v) { return std::abs(v - 3 * mm) < 1e-15; }));
        ASSERT_EQ(l.PlanePorts.size(), 1u);
        EXPECT_FALSE(l.PlanePorts[0]->ListaIndici.empty());
      }
    }
  HStdBoxSize = 0;
}

// A line drawn as a polygon (no uniform mesh) is meshed by the polygon mesher, its standard's copy
// was meshed as a rectangle: on 0.8 mm cells a 0.6 mm strip had rows of 0.2 and 0.4 mm across in
// the line and two of 0.2 mm in its standard, and cells of 0.45 and 0.35 mm before a plane 4 mm in
// where the standard had 0.625 mm; the de-embedded S was 0.07 off without a word. Its standard has
// the line's own lines from the wall to the plane, mirrored about the plane, and its rows across,
// for planes inside and at the wall, with and without edge lines.
TEST_F(DeEmbedStandardsTest, APolygonLinesStandardHasTheLinesCellsFromTheWallToThePlane) {
  for (const double cell : {0.3 * mm, 0.4 * mm, 0.8 * mm})
    for (const bool edgeLines : {false, true})
      for (const double plane : {0.0, 4 * mm}) {
        SCOPED_TRACE(testing::Message() << "cells " << cell / mm << " mm" << (edgeLines ? ", edge lines" : "")
                                        << ", plane " << plane / mm << " mm");
        ClearMeshCells();
        ListaOggetti.clear();
        ListaPorte.clear();
        TMyShape& line = AddPolygon({{0, 3.7 * mm}, {10 * mm, 3.7 * mm}, {10 * mm, 4.3 * mm}, {0, 4.3 * mm}});
        line.FracLambdax = line.FracLambdaz = cell;
        line.BorderRatiox = line.BorderRatioz = 40;
        line.DrawBorderx = line.DrawBorderz = edgeLines ? 1 : 0;
        line.PortL = NewPort();
        line.PortR = NewPort();
        DeEmbDistance = {plane, plane, 0, 0};
        MeshLayout();
        HStdBoxSize = 6 * mm; // the mesh takes the settings' calibration box
        GenerateDeEmbedStd(ListaOggetti, true);
        const double half = plane > 0 ? plane : 3 * mm;
        const std::vector<double> x = XLines(ListaJx);
        for (const int side : {0, 1}) {
          SCOPED_TRACE(side == 0 ? "left" : "right");
          const TStandardLists l = StandardListsOf(side);
          // The line's lines within the piece, measured from the side's wall, and the standard's.
          std::vector<double> piece, own;
          for (const double v : x) {
            const double fromWall = side == 0 ? v : 10 * mm - v;
            if (fromWall < half - 1e-12) piece.push_back(fromWall);
          }
          for (const double v : XLines(l.Jx))
            if (v < half - 1e-12) own.push_back(v);
          std::sort(piece.begin(), piece.end());
          ASSERT_EQ(own.size(), piece.size());
          for (std::size_t k = 0; k < own.size(); ++k)
            EXPECT_NEAR(own[k], piece[k], 1e-12) << k;
          EXPECT_EQ(ZLines(l.Jx), ZLines(ListaJx));
          ASSERT_EQ(l.PlanePorts.size(), 1u);
          EXPECT_FALSE(l.PlanePorts[0]->ListaIndici.empty());
        }
      }
  HStdBoxSize = 0;
}

// Two active bricks at the left wall warn once; a shape ending before the plane is remarked once.
TEST_F(DeEmbedStandardsTest, RemarksAreLoggedOnce) {
  AddRect(0, 4.5 * mm, 10 * mm, 1 * mm).PortL = NewPort();
  AddRect(0, 1 * mm, 3 * mm, 1 * mm).SetActive(true);
  AddRect(0, 7 * mm, 3 * mm, 1 * mm).SetActive(true);
  AddRect(0.5 * mm, 3 * mm, 3 * mm, 0.5 * mm); // starts inside the standard's half length
  DeEmbDistance = {1 * mm, 0, 0, 0};
  GenerateDeEmbedStd(ListaOggetti, false);
  const auto& lines = FmEvents.Memo1.Lines.All();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ActiveBrickStandardWarning("Left")), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), DiscontinuityStandardRemark("Left")), 1);
}

} // namespace quelmar

// The committed examples read back, mesh, and give each side with a plane its standard: two end
// ports and one plane port per port shape, every port linked to cells.
#include "platform/pascal_text.h"
#include "project/project_format.h"
#include "solver/settings_section.h"

namespace quelmar {

TEST_F(DeEmbedStandardsTest, ExamplesMeshWithTheirStandards) {
  for (const char* name : {"microstrip_through", "open_stub_notch", "via_two_layers"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(QUELMAR_TEST_DATA) + "/../../examples/" + name + ".kvx";
    PascalTextReader r = PascalTextReader::OpenFile(path);
    ASSERT_EQ(r.IOResult(), 0);
    const int version = FileVersionFromTag(r.ReadLine());
    ProjectGeometry g;
    ASSERT_EQ(ReadProjectGeometry(r, version, g), 0);
    ListaOggetti = std::move(g.Shapes);
    ListaPorte = std::move(g.Ports); // the section sets the ports' excitations
    SolverSectionData data;
    SolverSectionHost host;
    ReadSolverSection(r, path, data, host);
    ASSERT_EQ(FileErrorText, "");
    BoxDimX = g.Header.BoxDimX;
    BoxDimZ = g.Header.BoxDimZ;
    NumConductorLevels = NSubs - 3;
    ClearMeshCells();
    MeshLayout();
    for (const auto& p : ListaPorte)
      EXPECT_FALSE(p->ListaIndici.empty());
    GenerateDeEmbedStd(ListaOggetti, DeembedOn);
    for (int side : {0, 1}) {
      TStandardLists l = StandardListsOf(side);
      ASSERT_EQ(l.Ports.size(), 2u);
      ASSERT_EQ(l.PlanePorts.size(), 1u);
      EXPECT_FALSE(l.PlanePorts[0]->ListaIndici.empty());
      EXPECT_DOUBLE_EQ(StdLength[side], 4e-3);
    }
    if (std::string(name) == "via_two_layers") {
      EXPECT_GT(VDimY[1], 0); // via cells on level 2
    }
  }
}

} // namespace quelmar
