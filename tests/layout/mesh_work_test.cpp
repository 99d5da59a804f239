// The work of meshing grows with the cells it makes, not with their square: the cell pairs the
// lookups and the clean-up compare stay a few per cell when a structure grows fourfold. The
// structures are those that once went quadratic or worse: the via example with its 0.6 mm side
// drawn long (each vertical cell looked up among all made before it, then every pair compared for
// nesting, after each removal again), a field of touching conductors whose cells do not line up
// (halves joined pair by pair), and a coarse via over a fine one on one interface (many nested
// cells removed). Counted, not timed.
#include <gtest/gtest.h>

#include <cmath>

#include "layer_stack_edit.h"
#include "layout/cell_index.h"
#include "layout/cells.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "shape_builders.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

void Rect(double x, double z, double dx, double dz, int dLayer, double cell) {
  AddMeshRect(x * mm, z * mm, dx * mm, dz * mm, dLayer, {cell * mm, cell * mm, 40, 1.7e-8});
}

void TwoAndAHalfD() {
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = 7;
    ls.HLayer = {0, 1000, 0.635e-3, 1e-8, 0.635e-3, 1e-8, 3e-3, 1000};
  });
  NumConductorLevels = 3;
  Mode25D = true;
}

// The via example (box 10 x 8 mm, 0.4 mm cells), its via `length` mm long.
void LongVia(double length) {
  TwoAndAHalfD();
  BoxDimZ = 8 * mm;
  Rect(0, 3.7, 5, 0.6, 5, 0.4);
  Rect(4.4, 3.7, length, 0.6, 4, 0.4);
  Rect(4.4, 3.7, 5.6, 0.6, 3, 0.4);
}

// side x side squares of 1 mm, 0.1 and 0.13 mm cells in turn, in a 3D project.
void TouchingSquares(double side) {
  BoxDimX = BoxDimZ = side * mm;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      Rect(i, j, 1, 1, 3, (i + j) % 2 == 0 ? 0.1 : 0.13);
}

// A via of 0.6 mm cells over one of `cell` mm cells, `side` mm square, between two plates.
void NestedVias(double side) {
  TwoAndAHalfD();
  BoxDimX = BoxDimZ = (side + 2) * mm;
  Rect(0, 0, side + 2, side + 2, 5, 0.6);
  Rect(1, 1, side, side, 4, 0.6);
  Rect(1, 1, side, side, 4, 0.1);
  Rect(0, 0, side + 2, side + 2, 3, 0.6);
}

} // namespace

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
      ResultsValid = false;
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

} // namespace quelmar
