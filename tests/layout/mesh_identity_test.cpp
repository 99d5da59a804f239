// The meshes of varied structures, recorded: every cell, its order, its bits and the ports' cell
// positions of each structure are held by one digest taken when the mesher's lookups and clean-up
// were first made linear. Any change to what the mesher makes shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "mesh_digest.h"
#include "shape_builders.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

int NewPort(TKindPort kind = TKindPort::kEdge, double posInHost = 0) {
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaPorte.back()->kind = kind;
  ListaPorte.back()->PosInHostCond = posInHost;
  return static_cast<int>(ListaPorte.size()) - 1;
}

// A rectangle in millimetres with cells of `cell` mm along x and `cellZ` mm along z (0: as x);
// edge lines one box / 40 inside each edge when `border`.
TMyShape& Rect(double x, double z, double dx, double dz, int dLayer, double cell, bool border = false,
               double cellZ = 0) {
  TMyShape& s = AddMeshRect(x * mm, z * mm, dx * mm, dz * mm, dLayer,
                            {cell * mm, (cellZ > 0 ? cellZ : cell) * mm, 40, 1.7e-8});
  s.DrawBorderx = s.DrawBorderz = border ? 1 : 0;
  return s;
}

TMyShape& Polygon(std::vector<TRealPoint> pts, int dLayer, double cell, bool border = false) {
  auto s = std::make_unique<TMyShape>();
  s->SetShape(TNewShapeType::stNPolygon);
  for (TRealPoint& p : pts)
    p = {p.x * mm, p.y * mm};
  s->AssignRPoints(pts.data(), static_cast<int>(pts.size()), 1e5, 1e5);
  s->SetFittingRect();
  s->BorderxL = s->Posx;
  s->FracLambdax = s->FracLambdaz = cell * mm;
  s->BorderRatiox = s->BorderRatioz = 40;
  s->DrawBorderx = s->DrawBorderz = border ? 1 : 0;
  s->Resistivity = 1.7e-8;
  s->DLayer = dLayer;
  ListaOggetti.push_back(std::move(s));
  return *ListaOggetti.back();
}

// 2.5D, seven layers: levels 1 (interface 5) and 3 (interface 3) carry conductors, level 2
// (interface 4) the vias.
void TwoAndAHalfD() {
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = 7;
    ls.HLayer = {0, 1000, 0.635e-3, 1e-8, 0.635e-3, 1e-8, 3e-3, 1000};
  });
  NumConductorLevels = 3;
  Mode25D = true;
}

// Line along x wall to wall with edge ports, fine cells and edge lines.
void BorderedLine() {
  TMyShape& s = Rect(0, 4, 10, 2, 3, 0.3, true);
  s.PortL = NewPort();
  s.PortR = NewPort();
}

void CoarseRectangle() {
  Rect(2, 3, 6, 4, 3, 1.3, false, 0.7);
}

// Touching rectangles whose grids do not line up along their common edges, an internal port.
void TouchingMisaligned() {
  TMyShape& a = Rect(0, 4, 5, 2, 3, 0.25, true);
  Rect(5, 3.5, 5, 3, 3, 0.4);
  Rect(2, 6, 1, 3, 3, 0.3);
  Rect(3.5, 1, 1.2, 3, 3, 0.45, true);
  a.InternalPortH = NewPort(TKindPort::kInternal, 1.7 * mm);
  a.PortL = NewPort();
}

// Squares side by side in rows from wall to wall: halves at every junction join.
void TiledSquares() {
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 6; ++j)
      Rect(i * 1.25, 1 + j * 1.2, 1.25, 1.2, 3, (i + j) % 3 == 0 ? 0.3 : 0.5);
}

void Polygons() {
  Polygon({{1, 1}, {4.5, 1}, {5, 1}, {5, 3}, {3, 3}, {3, 5}, {1, 5}}, 3, 0.4, true);
  TMyShape& u = Polygon({{5.5, 5.5}, {9, 5.5}, {9, 9}, {7, 9.5}, {5.5, 8}}, 3, 0.5);
  u.UniformMesh = true;
  u.numCellx = 37;
  u.numCellz = 29;
  Polygon({{1, 6}, {4, 9}, {1, 9}}, 3, 0.35);
}

// Two equal polygons on one interface: each vertical cell twice, merged.
void OverlappingPolygons() {
  Polygon({{2, 2}, {6, 2}, {6, 5}, {4, 7}, {2, 5}}, 3, 0.45);
  Polygon({{2, 2}, {6, 2}, {6, 5}, {4, 7}, {2, 5}}, 3, 0.45);
  Polygon({{3, 3}, {5, 3}, {5, 4}, {3, 4}}, 3, 1.5);
}

// A via under a strip on the strip's own grid, and one offset by a third of a cell.
void ViasLinedUp() {
  TwoAndAHalfD();
  Rect(0, 4.4, 10, 1.2, 5, 0.2);
  Rect(2, 4.6, 0.8, 0.8, 4, 0.2).ViaPort = NewPort();
  Rect(6.0667, 4.7, 0.6, 0.6, 4, 0.2).ViaPort = NewPort();
  Rect(1, 3, 8, 4, 3, 0.4);
}

// Vias finer and coarser than their conductors, and on one interface a coarse via over a fine
// one (nested vertical cells) and two side by side.
void ViasNested() {
  TwoAndAHalfD();
  Rect(0, 4, 10, 2, 5, 0.3, true);
  Rect(1, 4.2, 1.5, 1.5, 4, 0.7).ViaPort = NewPort();
  Rect(1.3, 4.5, 0.6, 0.6, 4, 0.1).ViaPort = NewPort();
  Rect(5, 4.3, 1, 1, 4, 0.15).ViaPort = NewPort();
  Rect(6, 4.3, 1, 1, 4, 0.5).ViaPort = NewPort();
  Rect(0.5, 3, 8, 4, 3, 0.6);
  Polygon({{8, 4.2}, {9, 4.2}, {9.4, 5}, {8, 5.6}}, 4, 0.2);
}

// A via far from the origin: its lines lie closer than the lookups' relative tolerance.
void FarVia() {
  TwoAndAHalfD();
  DisableMeshWarnings1Checked = true; // no question about its many cells
  BoxDimX = 40;
  BandMax = 10000000; // lines merge closer than 4 um
  Rect(30000, 4.4, 60, 0.8, 5, 0.4);
  Rect(30000, 4.4, 60, 0.8, 4, 0.1).ViaPort = NewPort();
}

struct Row {
  const char* name;
  std::function<void()> build;
  int fileVersion;
  bool magneticWalls;
  std::size_t cells;    // all cells of the five lists
  std::uint64_t digest; // taken when the lookups and the clean-up were made linear
};

} // namespace

class MeshIdentityTest : public LayoutTest {
protected:
  void TearDown() override {
    Mode25D = false;
    LayoutTest::TearDown();
  }
};

TEST_F(MeshIdentityTest, VariedStructuresMeshToTheirRecordedCells) {
  const Row rows[] = {
      {"bordered line", BorderedLine, 15, false, 790, 11296942023558197236u},
      {"coarse rectangle", CoarseRectangle, 15, false, 79, 17665496088911486757u},
      {"bordered line, magnetic walls", BorderedLine, 15, true, 782, 9055256499808607111u},
      {"touching, misaligned", TouchingMisaligned, 15, false, 1409, 4815585590189479373u},
      {"touching, misaligned, magnetic walls", TouchingMisaligned, 15, true, 1399, 11784635580163976406u},
      {"touching, misaligned, version 7", TouchingMisaligned, 7, false, 1486, 15455278545276979893u},
      {"touching, misaligned, version 5", TouchingMisaligned, 5, false, 1392, 13502156747777816138u},
      {"touching, misaligned, version 3", TouchingMisaligned, 3, false, 1271, 17300286802090061246u},
      {"tiled squares", TiledSquares, 15, false, 2218, 12021982082766389623u},
      {"tiled squares, magnetic walls", TiledSquares, 15, true, 2196, 2584520623226254500u},
      {"polygons", Polygons, 15, false, 766, 14068337717112302415u},
      {"polygons, version 7", Polygons, 7, false, 618, 3603314251547766647u},
      {"overlapping polygons", OverlappingPolygons, 15, false, 367, 17313506491150634588u},
      {"overlapping polygons, version 9", OverlappingPolygons, 9, false, 383, 10278267559259998192u},
      {"vias lined up", ViasLinedUp, 15, false, 2442, 10376714317603982938u},
      {"vias nested", ViasNested, 15, false, 4358, 8990258098604994859u},
      {"vias nested, version 9", ViasNested, 9, false, 4446, 12488326515485515356u},
      {"vias nested, version 5", ViasNested, 5, false, 2283, 1858115373323923128u},
      {"far via", FarVia, 15, false, 3917, 1056185866362262905u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    ResultsValid = false;
    FileVersion = row.fileVersion;
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = ew.LowerWallPMC = row.magneticWalls; });
    row.build();
    TMeshResult r = MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ);
    ASSERT_EQ(r.Refusal, "");
    const TMesh& m = r.Mesh;
    const std::size_t cells = m.ListaJx.size() + m.ListaJy.size() + m.ListaJz.size() +
                              m.ListaSpecialJx.size() + m.ListaSpecialJz.size();
    EXPECT_EQ(cells, row.cells);
    EXPECT_EQ(mesh_digest::Of(m, ListaPorte), row.digest);
  }
}

} // namespace quelmar
