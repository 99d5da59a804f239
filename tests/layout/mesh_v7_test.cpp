#include <memory>
#include <vector>

#include "layout/cells.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "platform/message_log.h"
#include "shape_builders.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

// Edge cells 1 mm in the 10 mm box.
TMyShape& AddShape(double x, double z, double dx, double dz, double cell, bool polygon) {
  TMyShape& s = AddMeshRect(x, z, dx, dz, 3, {cell, cell, 10, 1.7e-8});
  if (polygon) s.SetShape(TNewShapeType::stNPolygon);
  return s;
}

} // namespace

class MeshV7Test : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    FileVersion = 7;
  }
  void Mesh() { MeshLayout(); }
};

// A conductor 2.5 edge cells wide (2..4.5 mm): version 7 puts border lines 1 mm inside each edge
// (lines 2, 3, 3.5, 4.5: three columns); the current rule one line in the middle (two columns).
TEST_F(MeshV7Test, BorderLinesNeedOnlyTwoEdgeCellsOfWidth) {
  for (const auto& [version, columns] : {std::pair{7, 3}, std::pair{15, 2}}) {
    ListaOggetti.clear();
    FileVersion = version;
    AddShape(2 * mm, 2 * mm, 2.5 * mm, 1 * mm, 10 * mm, false).DrawBorderx = 1;
    Mesh();
    EXPECT_EQ(static_cast<int>(ListaJy.size()), columns) << version;
    EXPECT_EQ(static_cast<int>(ListaJx.size()), columns - 1) << version;
  }
}

// A line across the box (x lines 0, 5, 7.5, 10 mm) on an even level of a 2.5D project, with a
// magnetic right wall: rooftops and vertical cells are all made, both wall halves exist (the
// right one with Sup2x = 0), and no cell carries the active flag or the expressions.
TEST_F(MeshV7Test, WallHalvesLevelsAndMaterialFollowTheOlderRules) {
  Mode25D = true;
  EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = true; });
  TMyShape& s = AddShape(0, 2 * mm, 10 * mm, 1 * mm, 5 * mm, false);
  s.DLayer = 2; // level 5 - 2 - 1 = 2
  s.SetActive(true);
  s.ResistivityExp = "rho";
  Mesh();
  ASSERT_EQ(ListaJx.size(), 2u);
  EXPECT_EQ(ListaJy.size(), 3u);
  EXPECT_EQ(VNdimx[1], 2);
  ASSERT_EQ(ListaSpecialJx.size(), 2u);
  const TElListaSpecialJx& left = *ListaSpecialJx[0];
  const TElListaSpecialJx& right = *ListaSpecialJx[1];
  EXPECT_FALSE(left.halfLeft);
  EXPECT_EQ(left.Infx, 0.0);
  EXPECT_NEAR(left.Sup2x, 5 * mm, 1e-15);
  EXPECT_TRUE(right.halfLeft);
  EXPECT_NEAR(right.Supx, 10 * mm, 1e-15);
  EXPECT_EQ(right.Sup2x, 0.0);
  EXPECT_FALSE(ListaJx[0]->MActive1 || ListaJx[0]->MActive2 || ListaJy[0]->MActive || right.MActive);
  EXPECT_EQ(ListaJx[0]->ResistivityExp1, "");
  EXPECT_EQ(ListaJy[0]->ResistivityExp, "");
  EXPECT_EQ(ListaJy[0]->resistivity, 1.7e-8);
  EXPECT_EQ(SuggestedModesX, 4); // from the vertical cells only: round(10 / 2.5)
}

// A polygon 0.9 edge cells wide: its vertex interval gets a middle line (1, 1.45, 1.9 mm) although
// the current rule leaves such an interval alone; the uniform-mesh option and the internal port
// are not read.
TEST_F(MeshV7Test, PolygonRefinesEveryVertexIntervalAndIgnoresUniformAndInternalPorts) {
  TMyShape& s = AddShape(1 * mm, 1 * mm, 0.9 * mm, 2 * mm, 10 * mm, true);
  s.DrawBorderx = 1;
  s.UniformMesh = true;
  s.numCellx = s.numCellz = 10;
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaPorte[0]->kind = TKindPort::kInternal;
  ListaPorte[0]->PosInHostCond = 0.3 * mm;
  s.InternalPortH = 0;
  Mesh();
  ASSERT_EQ(ListaJy.size(), 2u);
  EXPECT_NEAR(ListaJy[0]->Supx, 1.45 * mm, 1e-15);
  EXPECT_EQ(ListaJx.size(), 1u);
  EXPECT_TRUE(ListaJz.empty());
  EXPECT_TRUE(ListaPorte[0]->ListaIndici.empty());
  EXPECT_EQ(FmEvents.Memo1.Lines.All(),
            (std::vector<std::string>{
                "Warning: the current mesh options for the highlighted conductor  produce no mesh "
                "for Jz"}));
}

} // namespace quelmar
