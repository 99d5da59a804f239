#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_polygon.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "platform/message_log.h"
#include "shape_builders.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

// A conductor polygon on interface 3 (level 1) from vertices in millimetres.
TMyShape& AddPolygon(std::vector<TRealPoint> pts, double cell) {
  return AddMeshPolygon(std::move(pts), 3, {cell, cell, 20, 1.7e-8});
}

struct Counts {
  int jx, halfJx, jy, jz, halfJz;
};

Counts Lists() {
  return {static_cast<int>(ListaJx.size()), static_cast<int>(ListaSpecialJx.size()),
          static_cast<int>(ListaJy.size()), static_cast<int>(ListaJz.size()),
          static_cast<int>(ListaSpecialJz.size())};
}

void ExpectCounts(const Counts& c, const Counts& want) {
  EXPECT_EQ(c.jx, want.jx);
  EXPECT_EQ(c.halfJx, want.halfJx);
  EXPECT_EQ(c.jy, want.jy);
  EXPECT_EQ(c.jz, want.jz);
  EXPECT_EQ(c.halfJz, want.halfJz);
}

} // namespace

class MeshPolygonTest : public LayoutTest {
protected:
  void Mesh() { MeshLayout(); }
};

// Vertex lines 1, 3, 5 mm both ways (the vertex at 4.5 mm lies on the straight bottom edge and
// places none); 2 mm cells halve each interval: a 4 x 4 grid of 1 mm cells. Inside: rows z < 3
// all four cells, rows z > 3 the first two -> 12 vertical cells. x rooftops 3 + 3 + 1 + 1 (none
// spans the notch), z rooftops likewise by column; no wall, no half cells.
TEST_F(MeshPolygonTest, LShapeLeavesItsMissingCornerEmpty) {
  AddPolygon({{1, 1}, {4.5, 1}, {5, 1}, {5, 3}, {3, 3}, {3, 5}, {1, 5}}, 2 * mm);
  Mesh();
  ExpectCounts(Lists(), {8, 0, 12, 8, 0});
  EXPECT_EQ(VNdimx[0], 8);
  EXPECT_EQ(VDimY[0], 12);
  EXPECT_EQ(VNDimz[0], 8);
  EXPECT_NEAR(ListaJy[3]->Infx, 4 * mm, 1e-12);
  for (const auto& r : ListaJx) {
    if (r->infz > 3 * mm - 1e-12) {
      EXPECT_NEAR(r->Sup2x, 3 * mm, 1e-12);
    }
  }
  EXPECT_TRUE(FmEvents.Memo1.Lines.All().empty());
}

// x lines 1, 5 (vertices), 2.5 (internal port 1.5 mm from the left end) and 7 (a left reference
// plane beyond the polygon, still placed); no subdivision by 20 mm cells. The cell 5..7 is
// outside; the one rooftop peaks on the port line and feeds it.
TEST_F(MeshPolygonTest, PlaneAndInternalPortLines) {
  TMyShape& s = AddPolygon({{1, 1}, {5, 1}, {5, 3}, {1, 3}}, 20 * mm);
  DeEmbDistance[0] = 7 * mm;
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaPorte[0]->kind = TKindPort::kInternal;
  ListaPorte[0]->PosInHostCond = 1.5 * mm;
  s.InternalPortH = 0;
  Mesh();
  ExpectCounts(Lists(), {1, 0, 2, 0, 0});
  EXPECT_NEAR(ListaJx[0]->Supx, 2.5 * mm, 1e-12);
  EXPECT_EQ(ListaPorte[0]->ListaIndici, std::vector<int>{0});
}

// Legs 1..5 mm, hypotenuse x + z = 6 mm; 1 mm cells: lines 1, 2, 3, 4, 4.5, 5 each way. Cell
// centres strictly below the hypotenuse per column: 4, 2, 1, 1, 0 (the centres (2.5, 3.5) and
// (3.5, 2.5) lie on it and are outside) -> 8 vertical cells; x rooftops per row 3, 1, 0, 0;
// z rooftops per column the same.
TEST_F(MeshPolygonTest, RightTriangleBecomesAStaircase) {
  AddPolygon({{1, 1}, {5, 1}, {1, 5}}, 1 * mm);
  Mesh();
  ExpectCounts(Lists(), {4, 0, 8, 4, 0});
  // Rows come out in z order: the last cell is the top of the staircase, x 1..2, z 4..4.5 mm.
  EXPECT_NEAR(ListaJy.back()->Supx, 2 * mm, 1e-12);
  EXPECT_NEAR(ListaJy.back()->supz, 4.5 * mm, 1e-12);
  EXPECT_EQ(SuggestedModesX, 20); // 0.5 mm cells in a 10 mm box
}

// Rectangle A 1..3 x 1..3 and B 3..5 x 2..4 touch along x = 3 for z in 2..3. Each takes the
// other's corner as contact lines: A's z lines 1, 2, 3 and B's 2, 3, 4, so the grids meet. A's
// rooftop of row 2..3 ends on B (right half), B's of the same row starts on A (left half); the
// driver joins the two halves into the rooftop 2..3..4 mm.
TEST_F(MeshPolygonTest, TouchingPolygonsShareGridLinesAndJoinTheirHalves) {
  AddPolygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 2 * mm);
  AddPolygon({{3, 2}, {5, 2}, {5, 4}, {3, 4}}, 2 * mm);
  Mesh();
  ExpectCounts(Lists(), {5, 0, 8, 4, 0});
  EXPECT_EQ(VDimx[0], 5);
  EXPECT_EQ(VNdimx[0], 5);
  const TElListaJx& joined = *ListaJx[0];
  EXPECT_NEAR(joined.Infx, 2 * mm, 1e-12);
  EXPECT_NEAR(joined.Supx, 3 * mm, 1e-12);
  EXPECT_NEAR(joined.Sup2x, 4 * mm, 1e-12);
  EXPECT_NEAR(joined.infz, 2 * mm, 1e-12);
  EXPECT_NEAR(joined.supz, 3 * mm, 1e-12);
}

// A 1..5 and B 3..7 (z 1..2) overlap over 3..5. A's lines 1..5 every mm: rooftops ending at 3, 4
// and 5 all end on or in B and each gets a right half, not only the last of the row; the rooftop
// starting at 3 gets a left half.
TEST_F(MeshPolygonTest, HalfCellsAppearAnywhereInARowWhereShapesOverlap) {
  AddPolygon({{1, 1}, {5, 1}, {5, 2}, {1, 2}}, 2 * mm);
  AddPolygon({{3, 1}, {7, 1}, {7, 2}, {3, 2}}, 2 * mm);
  TContactLists contacts;
  BuildPolygonContactLists(ListaOggetti, contacts, false);
  MeshPolygon(*ListaOggetti[0], ListaJx, ListaJy, ListaJz, ListaSpecialJx, ListaSpecialJz, contacts,
              ListaPorte, ListaPortePlaneDL, VDimx, VDimY, VDimz, VNdimx, VNDimz, false, true, BoxDimX,
              BoxDimZ, 0, 0);
  ASSERT_EQ(ListaJx.size(), 3u);
  ASSERT_EQ(ListaSpecialJx.size(), 4u);
  int right = 0;
  for (const auto& h : ListaSpecialJx)
    right += h->halfLeft ? 1 : 0;
  EXPECT_EQ(right, 3);
  EXPECT_EQ(VDimx[0], 7);
  EXPECT_EQ(VNdimx[0], 3);
}

// Uniform 1 mm grid from the corner (10 cells in a 10 mm box), no vertex line at 4.5 mm and no
// subdivision by the 0.5 mm target: the column centred on 4.5 mm lies on the edge and is out.
// Rows z 1..2 and 2..3, three cells each: 6 vertical cells, 2 x 2 x rooftops, 3 z rooftops.
TEST_F(MeshPolygonTest, UniformMeshIgnoresVerticesAndTargetLength) {
  TMyShape& s = AddPolygon({{1, 1}, {4.5, 1}, {4.5, 3}, {1, 3}}, 0.5 * mm);
  s.UniformMesh = true;
  s.numCellx = s.numCellz = 10;
  Mesh();
  ExpectCounts(Lists(), {4, 0, 6, 3, 0});
  EXPECT_NEAR(ListaJy[2]->Supx, 4 * mm, 1e-12);
}

// bw = 1: intervals of 5, 2.5, 1.5 and 0.9 bw between lines 0, 5, 7.5, 9, 9.9. The current rule
// skips intervals with L / 2 below bw / 2.1 and needs a gap of bw between its two lines; the
// version-7 rule refines every interval and needs only 1e-9.
TEST(MeshRefinement, EdgeRefinementTable) {
  struct Case {
    double minHalf, farGap;
    std::vector<double> added;
  };
  const Case cases[] = {{1 / 2.1, 1, {1, 4, 6, 8.25}}, {-1, 1e-9, {1, 4, 6, 6.5, 8.25, 9.45}}};
  for (const Case& c : cases) {
    std::vector<double> lines{0, 5, 7.5, 9, 9.9};
    int last = 4;
    RefineMeshIntervals(lines, last, 1.0, c.minHalf, c.farGap);
    ASSERT_EQ(last, 4 + static_cast<int>(c.added.size()));
    for (std::size_t k = 0; k < c.added.size(); ++k)
      EXPECT_NEAR(lines[5 + k], c.added[k], 1e-12);
  }
  // Exactly 2 bw: one line at the middle under the version-7 rule.
  std::vector<double> two{0, 2};
  int last = 1;
  RefineMeshIntervals(two, last, 1.0, -1, 1e-9);
  EXPECT_EQ(two, (std::vector<double>{0, 2, 1}));
  // An end a rounding off a length the rules meet exactly (3 bw: the far line lies bw from the
  // near one; 2 bw / 2.1: the interval is refined) is that length: its lines are the same.
  const double third = 2 / 2.1;
  for (const auto& [hi, added] :
       {std::pair{3.0, std::vector<double>{0, 3, 1}},
        std::pair{std::nextafter(3.0, 4.0), std::vector<double>{0, 3, 1}},
        std::pair{std::nextafter(3.0, 2.0), std::vector<double>{0, 3, 1}},
        std::pair{third, std::vector<double>{0, third, third / 2}},
        std::pair{std::nextafter(third, 0.0), std::vector<double>{0, third, third / 2}}}) {
    SCOPED_TRACE(hi);
    std::vector<double> lines{0, hi};
    last = 1;
    RefineMeshIntervals(lines, last, 1.0, 1 / 2.1, 1);
    ASSERT_EQ(lines.size(), added.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_NEAR(lines[k], added[k], 1e-12) << k;
  }
}

} // namespace quelmar
