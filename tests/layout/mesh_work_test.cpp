// The work of meshing grows with the cells it makes, not with their square: the cell pairs the
// lookups and the clean-up compare stay a few per cell when a structure grows fourfold. The
// structures are those that once went quadratic or worse: the via example with its 0.6 mm side
// drawn long (each vertical cell looked up among all made before it, then every pair compared for
// nesting, after each removal again), a field of touching conductors whose cells do not line up
// (halves joined pair by pair), and a coarse via over a fine one on one interface (many nested
// cells removed). Counted, not timed.
#include <gtest/gtest.h>

#include <cmath>

#include "layout/cell_index.h"
#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "mesh_structures.h"
#include "run_verdict.h"

namespace quelmar {

using namespace mesh_structures;

class MeshWorkTest : public LayoutTest {
protected:
  void TearDown() override {
    Mode25D = false;
    LayoutTest::TearDown();
  }
};

TEST_F(MeshWorkTest, CellPairsComparedStayAFewPerCellAsTheStructureGrows) {
  struct Row {
    const char* name;
    void (*build)(double);
    double small, large; // the structure's size parameter, once and about four times the cells
  };
  const Row rows[] = {
      {"long via", LongVia, 400, 1600},
      {"touching squares", TouchingSquares, 4, 8},
      {"nested vias", NestedVias, 3, 6},
  };
  for (const Row& row : rows) {
    for (const double size : {row.small, row.large}) {
      SCOPED_TRACE(std::string(row.name) + " " + std::to_string(size));
      TearDown();
      SetUp();
      TRunVerdictForTests::SetResultsValid(false);
      DisableMeshWarnings1Checked = true;
      row.build(size);
      MeshComparisons() = 0;
      const TMeshResult r = MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ);
      const TMesh& m = r.Mesh;
      const double cells = static_cast<double>(m.ListaJx.size() + m.ListaJy.size() + m.ListaJz.size() +
                                               m.ListaSpecialJx.size() + m.ListaSpecialJz.size());
      ASSERT_GT(cells, 1000);
      EXPECT_LT(static_cast<double>(MeshComparisons()) / cells, 10) << cells << " cells";
    }
  }
}

// Placing the lines grows with the lines, vertices and shapes times their logarithm, not with their
// square, before any cell is made: a via metres long in a box whose side was typed in metres (one
// long run of lines closer than the merging gap, which the bubble sort took pass by pass), a
// staircase outline of vertices a micrometre apart, and shapes drawn over each other (each of
// which listed all the others as contacts, and met each of them to be stretched). The pairs of lines,
// vertices and shapes compared per line, vertex or shape grow by less than half when the structure grows
// fourfold (their logarithm's share; their square's would be fourfold).
TEST_F(MeshWorkTest, PairsComparedBeforeTheCellsStayFewPerLineVertexOrShape) {
  struct Row {
    const char* name;
    void (*build)(double);
    double small, large; // lines, vertices or shapes
  };
  const Row rows[] = {
      {"tall via", TallVia, 2000, 8000},
      {"staircase outline", StaircaseOutline, 2000, 8000},
      {"shapes drawn over each other", ShapesDrawnOverEachOther, 250, 1000},
      {"shapes drawn over each other, stretched",
       [](double copies) {
         CbAutoresizeChecked = true;
         ShapesDrawnOverEachOther(copies);
       },
       250, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double per[2] = {};
    for (int k = 0; k < 2; ++k) {
      const double size = k == 0 ? row.small : row.large;
      TearDown();
      SetUp();
      TRunVerdictForTests::SetResultsValid(false);
      row.build(size);
      MeshPlacementComparisons() = 0;
      const TMeshResult r = MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ);
      EXPECT_EQ(r.Refusal, "");
      per[k] = static_cast<double>(MeshPlacementComparisons()) / size;
    }
    EXPECT_LT(per[1], 1.5 * per[0]) << per[0] << " and " << per[1] << " per line, vertex or shape";
  }
}

// Shapes drawn over each other share one contact entry per run: the lists do not grow with the
// square of the shapes.
TEST_F(MeshWorkTest, ShapesDrawnOverEachOtherShareTheirContactEntries) {
  ShapesDrawnOverEachOther(400);
  TContactLists lists;
  BuildPolygonContactLists(ListaOggetti, lists, false);
  std::size_t entries = 0;
  for (const TContactList& l : lists)
    entries += l.size();
  EXPECT_LT(static_cast<double>(entries) / static_cast<double>(ListaOggetti.size()), 6);
}

} // namespace quelmar
