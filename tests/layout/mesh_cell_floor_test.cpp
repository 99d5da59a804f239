// Before any cell is made the mesher counts, from the shapes' lines, the cells the mesh is sure to
// hold, and a check may refuse the structure on that count. The count must never exceed what
// meshing keeps (or a structure that fits would be refused), and must come close where one shape
// makes most of the cells (or the refusal would come only after meshing).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "layout/cell_index.h"
#include "layout/cells.h"
#include "layout/mesh_cell_floor.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "mesh_structures.h"
#include "platform/dialogs.h"
#include "run_verdict.h"

namespace quelmar {

using namespace mesh_structures;

class MeshCellFloorTest : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    TRunVerdictForTests::SetResultsValid(false);
  }
  void TearDown() override {
    Mode25D = false;
    LayoutTest::TearDown();
  }
};

namespace {

double Sum(const std::array<double, MaxLevels>& a) {
  double s = 0;
  for (double v : a)
    s += v;
  return s;
}

} // namespace

TEST_F(MeshCellFloorTest, TheFloorNeverExceedsTheCellsMeshingKeeps) {
  struct Row {
    const char* name;
    std::function<void()> build;
    bool magneticWalls;
    double share; // of the cells meshing keeps, what the floor reaches at least
  };
  const Row rows[] = {
      {"bordered line", BorderedLine, false, 0.9},
      {"bordered line, magnetic walls", BorderedLine, true, 0.9},
      {"coarse rectangle", CoarseRectangle, false, 1},
      {"touching, misaligned", TouchingMisaligned, false, 0},
      {"tiled squares", TiledSquares, false, 0},
      {"polygons", Polygons, false, 0},
      {"overlapping polygons", OverlappingPolygons, false, 0},
      {"vias lined up", ViasLinedUp, false, 0.9},
      {"vias nested", ViasNested, false, 0},
      {"far via", FarVia, false, 0.4}, // lines closer than the lookups tell apart
      {"long via", [] { LongVia(400); }, false, 0.95},
      {"touching squares", [] { TouchingSquares(4); }, false, 0}, // the largest square only
      {"nested vias", [] { NestedVias(3); }, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TearDown();
    SetUp();
    DisableMeshWarnings1Checked = true;
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = ew.LowerWallPMC = row.magneticWalls; });
    row.build();
    // Refusing the first count has the polygons' inside cells counted for the second.
    std::vector<TMeshCellFloor> seen;
    const TMeshCellCheck check = [&](const TMeshCellFloor& f) {
      seen.push_back(f);
      return seen.size() == 1 ? std::string("count the polygons' cells") : std::string();
    };
    const TMeshResult r = MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ, {}, false, check);
    ASSERT_EQ(r.Refusal, "");
    ASSERT_EQ(seen.size(), 2u);
    const TMesh& m = r.Mesh;
    double cells = 0;
    for (std::size_t k = 0; k < MaxLevels; ++k) {
      EXPECT_LE(seen[1].Jx[k], m.VDimx[k]) << "level " << k + 1;
      EXPECT_LE(seen[1].Jy[k], m.VDimY[k]) << "level " << k + 1;
      EXPECT_LE(seen[1].Jz[k], m.VDimz[k]) << "level " << k + 1;
      EXPECT_GE(seen[0].Jx[k], seen[1].Jx[k]);
      EXPECT_GE(seen[0].Jy[k], seen[1].Jy[k]);
      EXPECT_GE(seen[0].Jz[k], seen[1].Jz[k]);
      cells += m.VDimx[k] + m.VDimY[k] + m.VDimz[k];
    }
    const double floor = Sum(seen[1].Jx) + Sum(seen[1].Jy) + Sum(seen[1].Jz);
    EXPECT_GE(floor, row.share * cells);
  }
}

// The via example with its 0.6 mm side typed as 51 (metres): some 227,000 vertical cells. A check
// that refuses them does so before the first cell is made: no cell, no lookup, no question about
// the many cells (which unattended runs answer with Ignore), only the refusal in its error box.
TEST_F(MeshCellFloorTest, AStructureRefusedOnItsFloorMakesNoCellAndAsksNothing) {
  LongVia(51000);
  HeadlessDialogs dialogs;
  SetDialogService(&dialogs);
  dialogs.QueueAnswer(mrIgnore);
  double verticals = 0;
  MeshComparisons() = 0;
  MeshLayout(false, [&](const TMeshCellFloor& f) {
    verticals = f.Jy[1]; // level 2
    return f.Jy[1] > 1e5 ? std::string("too many cells") : std::string();
  });
  SetDialogService(nullptr);
  EXPECT_GT(verticals, 1.4e5);
  EXPECT_TRUE(AbortRequested);
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"too many cells"}));
  EXPECT_EQ(MeshComparisons(), 0u);
  EXPECT_TRUE(ListaJx.empty() && ListaJy.empty() && ListaJz.empty());
}

// A circle of 2,000 vertices whose lines do not merge (each x and z but the extremes twice): a grid
// of a million cells over it, half of them inside. A check that refuses a tenth of a million cells
// refuses it once a part of the grid is counted: the floor it last sees holds at most a few times
// its limit, not the 499,000 a count of the whole grid finds (which cost the grid's cells times
// the vertices).
TEST_F(MeshCellFloorTest, AGridFarTooLargeIsRefusedOnAPartOfItsCells) {
  BandMax = 10000000;
  DisableMeshWarnings1Checked = true;
  std::vector<TRealPoint> circle;
  for (int k = 0; k < 2000; ++k)
    circle.push_back(
        {5 + 4 * std::cos(k * 3.141592653589793 / 1000), 5 + 4 * std::sin(k * 3.141592653589793 / 1000)});
  Polygon(circle, 3, 0.5);
  double seen = 0;
  const TMeshResult r =
      MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ, nullptr, false, [&](const TMeshCellFloor& f) {
        seen = Sum(f.Jy);
        return seen > 1e5 ? std::string("too many cells") : std::string();
      });
  EXPECT_EQ(r.Refusal, "too many cells");
  EXPECT_GT(seen, 1e5);
  EXPECT_LT(seen, 3e5);
}

} // namespace quelmar
