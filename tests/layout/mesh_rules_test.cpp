#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_lines.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "platform/message_log.h"
#include "shape_builders.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

// Interface 3: level 1 of the default five-layer stack.
TMyShape& AddRect(double x, double z, double dx, double dz, double cell) {
  return AddMeshRect(x, z, dx, dz, 3, {cell, cell, 20});
}

int At(const NfyType& counts, int level) {
  return counts[static_cast<std::size_t>(level - 1)];
}

} // namespace

using MeshRulesTest = LayoutTest;

// Edge refinement, box 10 mm, ratio 20: bw = 0.5 mm; target cells longer than the conductor.
// Narrower than 3 bw both candidates fall on the middle (one line); at exactly 3 bw they stand
// bw from each edge.
TEST_F(MeshRulesTest, BorderLinesFollowTheThreeEdgeCellRule) {
  struct Case {
    double width;
    std::vector<double> peaks;
  } cases[] = {{1.4 * mm, {0.7 * mm}}, {1.5 * mm, {0.5 * mm, 1.0 * mm}}};
  for (const Case& c : cases) {
    ListaOggetti.clear();
    TMyShape& s = AddRect(0, 2 * mm, c.width, 1 * mm, 10 * mm);
    s.DrawBorderx = 1;
    MeshLayout();
    ASSERT_EQ(ListaJx.size(), c.peaks.size()) << c.width;
    for (std::size_t k = 0; k < c.peaks.size(); ++k)
      EXPECT_NEAR(ListaJx[k]->Supx, c.peaks[k], 1e-15) << c.width;
  }
}

// A left reference plane with a port on the left end: one message while a check is pending.
TEST_F(MeshRulesTest, ReferencePlaneMessages) {
  const std::string tooClose =
      "warning: the reference plane at the Left Hand Side should be placed after at least one "
      "mesh cell";
  const std::string raiseBorder =
      "Hint: Try by raising the Border Mesh ratio x and by checking \"Draw Border Ratio x\"";
  const std::string thinSubstrate =
      "Hint: as a rule of thumb [strictly valid for microstrips], in order to get reliable results "
      "the reference plane should be placed at a distance greater than the substrate thickness; "
      "check the Left Hand Side plane";
  struct Case {
    double plane;     // [m] from the left wall
    double substrate; // [m] thickness of layer 2, below interface 3
    bool pending;
    std::vector<std::string> log;
  } cases[] = {
      {0.3 * mm, 1 * mm, true, {tooClose, raiseBorder}}, // plane becomes line 1
      {1.5 * mm, 2 * mm, true, {thinSubstrate}},         // line 1 at 0.75 mm, substrate 2 mm
      {1.5 * mm, 1 * mm, true, {}},
      {0.3 * mm, 1 * mm, false, {}},
  };
  for (const Case& c : cases) {
    ListaOggetti.clear();
    ListaPorte.clear();
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    TMyShape& s = AddRect(0, 4.5 * mm, 10 * mm, 1 * mm, 1 * mm);
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    s.PortL = 0;
    DeEmbDistance = {c.plane, 1 * mm, 0, 0};
    EditLayerStack([&](TLayerStack& ls) { ls.HLayer[2] = c.substrate; });
    RefPlaneCheckPending = c.pending;
    MeshLayout();
    EXPECT_EQ(FmEvents.Memo1.Lines.All(), c.log) << c.plane;
    EXPECT_EQ(RefPlaneCheckPending, c.pending && c.log.empty()) << c.plane;
  }
}

// A 0.2 mm strip ending 1 mm inside a 2 mm pad of its layer, box 10 mm, the pad's edge ratio
// 100: with auto-resize the strip ends one edge cell (0.1 mm) inside the pad and its own right
// border records the pad's left edge; without it the layout stays as drawn.
TEST_F(MeshRulesTest, AutoResizeStretchesAStripOneEdgeCellIntoAPad) {
  for (bool resize : {false, true}) {
    ListaOggetti.clear();
    CbAutoresizeChecked = resize;
    TMyShape& strip = AddRect(0, 4.9 * mm, 6 * mm, 0.2 * mm, 1 * mm);
    TMyShape& pad = AddRect(5 * mm, 4 * mm, 2 * mm, 2 * mm, 1 * mm);
    pad.BorderRatiox = 100;
    MeshLayout();
    EXPECT_DOUBLE_EQ(strip.Dimx, resize ? 5.1 * mm : 6 * mm);
    EXPECT_DOUBLE_EQ(strip.BorderxR, resize ? 5 * mm : 6 * mm);
    EXPECT_DOUBLE_EQ(strip.RPoints[1].x, resize ? 5.1 * mm : 6 * mm);
  }
}

// A 1 mm line (1 mm cells) butting into a 2 mm line (0.4 mm cells along z). The line's halves
// at x = 5 mm (rows 4.5-5 and 5-5.5) meet the wider line's halves (rows 4.5-4.9, 4.9-5.2,
// 5.2-5.5): three partial joins and one whole join give four rooftops peaking at 5 mm that tile
// z = 4.5..5.5 mm, each inserted at the start of the level.
TEST_F(MeshRulesTest, PartialJoinsTileTheJunction) {
  AddRect(0, 4.5 * mm, 5 * mm, 1 * mm, 1 * mm);
  TMyShape& wide = AddRect(5 * mm, 4 * mm, 5 * mm, 2 * mm, 1 * mm);
  wide.FracLambdaz = 0.4 * mm;
  MeshLayout();

  // 2 rows x 5 + 7 rows x 5 rooftops, 4 joins; halves left: 2 at x = 0, 7 at x = 10 mm.
  EXPECT_EQ(At(VNdimx, 1), 49);
  EXPECT_EQ(At(VDimx, 1), 58);
  EXPECT_EQ(ListaSpecialJx.size(), 9u);
  const double tiles[4][2] = {{5.2, 5.5}, {5.0, 5.2}, {4.9, 5.0}, {4.5, 4.9}};
  for (int k = 0; k < 4; ++k) {
    const TElListaJx& r = *ListaJx[static_cast<std::size_t>(k)];
    EXPECT_NEAR(r.Supx, 5 * mm, 1e-15) << k;
    EXPECT_NEAR(r.Infx, 4.5 * mm, 1e-15) << k;
    EXPECT_NEAR(r.Sup2x, 6 * mm, 1e-15) << k;
    EXPECT_NEAR(r.infz, tiles[k][0] * mm, 1e-12) << k;
    EXPECT_NEAR(r.supz, tiles[k][1] * mm, 1e-12) << k;
    EXPECT_NEAR(r.lz, (tiles[k][1] - tiles[k][0]) * mm, 1e-12) << k;
  }
  for (const auto& h : ListaSpecialJx)
    EXPECT_TRUE(h->Infx == 0.0 || std::abs(h->Sup2x - BoxDimX) < 1e-15);
}

// The finest cells of a mesh are counted with the rooftops the clean-up joins: a 1 mm line
// butting into a wider line whose cells along the junction are 0.4 mm (as above, along x and
// turned along z) is joined in rooftops 0.1 mm across (4.9-5.0 mm), which no generator made and
// the suggestion leaves out. With 0.5 mm cells along the junction the lines line up and the
// finest cells are those the suggestion has.
TEST_F(MeshRulesTest, FinestCellsCountTheRooftopsJoinedAcrossAJunction) {
  struct Case {
    const char* name;
    bool alongZ;          // the narrow line runs along z, into the wide line's upper edge
    double wideCell;      // the wide line's cells along the junction [mm]
    int modes, suggested; // across the junction
    double length;        // [mm]
  };
  const Case cases[] = {
      {"junction along z", false, 0.4, 100, 40, 0.1},
      {"junction along x", true, 0.4, 100, 40, 0.1},
      {"lines lined up", false, 0.5, 40, 40, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.alongZ) {
      AddRect(4.5 * mm, 0, 1 * mm, 5 * mm, 1 * mm);
      AddRect(4 * mm, 5 * mm, 2 * mm, 5 * mm, 1 * mm).FracLambdax = c.wideCell * mm;
    } else {
      AddRect(0, 4.5 * mm, 5 * mm, 1 * mm, 1 * mm);
      AddRect(5 * mm, 4 * mm, 5 * mm, 2 * mm, 1 * mm).FracLambdaz = c.wideCell * mm;
    }
    MeshLayout();
    const TFinestCells f = FinestCells(ProjectMesh, BoxDimX, BoxDimZ);
    EXPECT_EQ(c.alongZ ? f.modesX : f.modesZ, c.modes);
    EXPECT_EQ(c.alongZ ? SuggestedModesX : SuggestedModesZ, c.suggested);
    EXPECT_NEAR(c.alongZ ? f.lengthX : f.lengthZ, c.length * mm, 1e-12);
  }
}

// Cells of 0.09 mm end in two halves of 0.05 mm: round(10 / 0.05) = 200 box modes along x.
TEST_F(MeshRulesTest, ModeHintIsWrittenOnceHoweverOftenTheStructureIsMeshed) {
  TMyShape& s = AddRect(2 * mm, 2 * mm, 1 * mm, 1 * mm, 1 * mm);
  s.FracLambdax = 0.09 * mm;
  MeshLayout();
  MeshLayout();
  EXPECT_EQ(SuggestedModesX, 200);
  EXPECT_EQ(FmEvents.Memo1.Lines.All(), (std::vector<std::string>{ModesHintSlightlyLargeX}));
}

TEST_F(MeshRulesTest, ShapesWithoutALinkedGeneratorAreRefusedLoudly) {
  AddRect(0, 0, 1 * mm, 1 * mm, 1 * mm);
  FileVersion = 6;
  const TMeshGeneratorTable linked = MeshGenerators;
  MeshGenerators.V6 = nullptr;
  EXPECT_THROW(MeshLayout(), std::logic_error);
  MeshGenerators = linked;
}

} // namespace quelmar

namespace quelmar {
namespace {

// A cell size that is no positive number, or so small that the count of cells between two lines
// leaves int, subdivides nothing (the count used to be converted to int unchecked); an ordinary
// size makes its n - 1 lines and the halving line.
TEST(MeshLineSubdivision, CellSizesThatMakeNoCountAddNoLines) {
  struct Case {
    double cell; // [m]
    int added;
  };
  const Case cases[] = {{0.25e-3, 4}, {0.0, 0}, {-1e-3, 0}, {std::nan(""), 0}, {1e-300, 0}, {INFINITY, 0}};
  for (const Case& c : cases) {
    std::vector<double> half = {0.0, 1e-3};
    int last = 1;
    SubdivideMeshLines(half, last, c.cell);
    EXPECT_EQ(last - 1, c.added) << c.cell;
  }
}

} // namespace
} // namespace quelmar
