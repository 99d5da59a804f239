// The meshes of varied structures, recorded: every cell, its order, its bits and the ports' cell
// positions of each structure are held by one digest taken when the mesher's lookups and clean-up
// were first made linear (those of close line runs, staircases, tall vias and shapes drawn over
// each other when the lines were still sorted pass by pass and every pair of shapes searched for
// contacts). Any change to what the mesher makes shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/cells.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "mesh_digest.h"
#include "mesh_structures.h"
#include "run_verdict.h"

namespace quelmar {

namespace {

using namespace mesh_structures;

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
      // The right column's last lines, 4e-18 m beyond the wall, meshed from the wall.
      {"tiled squares", TiledSquares, 15, false, 2218, 15507541445567951378u},
      {"tiled squares, magnetic walls", TiledSquares, 15, true, 2196, 9455266674282950299u},
      {"polygons", Polygons, 15, false, 766, 14068337717112302415u},
      {"polygons, version 7", Polygons, 7, false, 618, 3603314251547766647u},
      {"overlapping polygons", OverlappingPolygons, 15, false, 367, 17313506491150634588u},
      {"overlapping polygons, version 9", OverlappingPolygons, 9, false, 383, 10278267559259998192u},
      {"vias lined up", ViasLinedUp, 15, false, 2442, 10376714317603982938u},
      {"vias nested", ViasNested, 15, false, 4358, 8990258098604994859u},
      {"vias nested, version 9", ViasNested, 9, false, 4446, 12488326515485515356u},
      {"vias nested, version 5", ViasNested, 5, false, 2283, 1858115373323923128u},
      {"far via", FarVia, 15, false, 3917, 1056185866362262905u},
      {"close line runs", CloseLineRuns, 15, false, 355, 10786154058915632185u},
      {"close line runs, version 7", CloseLineRuns, 7, false, 672, 9276185138912828184u},
      {"staircase", [] { Staircase(300, 2, 30); }, 15, false, 16036, 16262292701357859490u},
      {"tall via", [] { TallVia(300); }, 15, false, 3, 3262716714339216952u},
      {"shapes drawn over each other", [] { ShapesDrawnOverEachOther(3); }, 15, false, 2301,
       17524543910978703455u},
      {"shapes drawn over each other, version 7", [] { ShapesDrawnOverEachOther(3); }, 7, false, 2058,
       5336169019563735043u},
      {"shapes drawn over each other, stretched",
       [] {
         CbAutoresizeChecked = true;
         ShapesDrawnOverEachOther(3);
       },
       15, false, 1613, 7615908855083214082u},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    TRunVerdictForTests::SetResultsValid(false);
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
