#include <memory>
#include <string>
#include <vector>

#include "layout/mesh_legacy.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "platform/message_log.h"
#include "shape_builders.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

TMyShape& AddRect(double x, double z, double dx, double dz, double cellX, double cellZ) {
  return AddMeshRect(x, z, dx, dz, 3, {cellX, cellZ, 4, 1.7e-8});
}

// The x lines of the first row of vertical cells, in millimetres.
std::vector<double> FirstRowXLines() {
  std::vector<double> out;
  for (const auto& c : ListaJy) {
    if (c->infz != ListaJy[0]->infz) break;
    out.push_back(c->Infx / mm);
  }
  if (!ListaJy.empty()) out.push_back(ListaJy[out.size() - 1]->Supx / mm);
  return out;
}

} // namespace

class MeshLegacyTest : public LayoutTest {
protected:
  void Mesh() { MeshLayout(); }
  // A case of a table starts without shapes, cells, logged lines or the shown-warning flag.
  void StartCase(int version) {
    ListaOggetti.clear();
    ClearMeshCells();
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    MeshWarningShown = false;
    FileVersion = version;
  }
};

TEST_F(MeshLegacyTest, XLinesOfEachGeneration) {
  struct Case {
    const char* what;
    int version;
    double x, dx, cell; // [mm]
    bool border;        // ratio 4: version 4 at a quarter of the width, version 6 at 2.5 mm
    double ownLeft;     // [mm] BorderxL of a stretched conductor; < 0 = its edge
    double leftPlane;   // [mm]
    std::vector<double> lines;
  };
  const Case cases[] = {
      {"v4 border", 3, 1, 8, 20, true, -1, 0, {1, 3, 7, 9}},
      {"v6 border", 6, 1, 8, 20, true, -1, 0, {1, 3.5, 6.5, 9}},
      {"v1 stretched left end", 1, 1, 8, 20, true, 2, 0, {1, 2, 7.25, 9}},
      {"v4 2.5 cells: remainder last", 4, 1, 2.5, 1, false, -1, 0, {1, 2, 3, 3.5}},
      {"v6 2.5 cells: two equal ends", 6, 1, 2.5, 1, false, -1, 0, {1, 2, 2.75, 3.5}},
      {"v4 exactly 3 cells", 2, 1, 3, 1, false, -1, 0, {1, 2, 3, 4}},
      {"v6 exactly 3 cells", 5, 1, 3, 1, false, -1, 0, {1, 2, 3, 3.5, 4}},
      {"shorter than a cell", 4, 1, 0.5, 1, false, -1, 0, {1, 1.5}},
      {"left plane beyond the conductor", 4, 1, 2, 20, false, -1, 8, {1, 3, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListaOggetti.clear();
    ClearMeshCells();
    FileVersion = c.version;
    DeEmbDistance[0] = c.leftPlane * mm;
    TMyShape& s = AddRect(c.x * mm, 2 * mm, c.dx * mm, 1 * mm, c.cell * mm, 20 * mm);
    s.DrawBorderx = c.border ? 1 : 0;
    if (c.ownLeft >= 0) s.BorderxL = c.ownLeft * mm;
    Mesh();
    const std::vector<double> got = FirstRowXLines();
    ASSERT_EQ(got.size(), c.lines.size());
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], c.lines[k], 1e-9) << k;
  }
}

// Two identical conductors 1..5 x 2..4 mm with 1 mm cells. Version 4 tests no existence: every
// rooftop twice (x lines 1..5, z lines 2, 3, 4); the driver's merge of nested vertical cells then
// keeps one of each equal pair. Version 6 (x lines 1, 2, 3, 4, 4.5, 5; z lines 2, 3,
// 3.5, 4) makes them once, and the second conductor gets both no-mesh warnings and a red outline.
TEST_F(MeshLegacyTest, CoincidingShapesDuplicateCellsOnlyInVersion4) {
  struct Case {
    int version;
    std::size_t jx, jy, jz;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {4, 12, 8, 8, {}},
      {6,
       12,
       15,
       10,
       {"Warning: the current mesh options for the highlighted conductor  produce no mesh for Jx",
        "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    StartCase(c.version);
    AddRect(1 * mm, 2 * mm, 4 * mm, 2 * mm, 1 * mm, 1 * mm);
    AddRect(1 * mm, 2 * mm, 4 * mm, 2 * mm, 1 * mm, 1 * mm);
    Mesh();
    EXPECT_EQ(ListaJx.size(), c.jx);
    EXPECT_EQ(ListaJy.size(), c.jy);
    EXPECT_EQ(ListaJz.size(), c.jz);
    EXPECT_EQ(FmEvents.Memo1.Lines.All(), c.log);
    EXPECT_EQ(ListaOggetti[1]->Pen().Color == clRed, c.version == 6);
  }
}

// A conductor across the box (x 0..10 mm, 5 mm cells) on an even level of a 2.5D project.
// Version 4: lines 0, 5, 10, one rooftop per row touching both walls, only the right half.
// Version 6: lines 0, 5, 7.5, 10, a left half from the first rooftop and a right one from the
// last. No z rooftops: version 4 writes its "(s)" text.
TEST_F(MeshLegacyTest, WallHalvesAndTheVersion4Text) {
  struct Case {
    int version;
    std::size_t jx, halves;
    const char* log;
  };
  const Case cases[] = {
      {4, 1, 1, "Warning: the current mesh options for the highlighted conductor(s)  produce no mesh for Jz"},
      {6, 2, 2, "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jz"},
  };
  Mode25D = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    StartCase(c.version);
    AddRect(0, 2 * mm, 10 * mm, 1 * mm, 5 * mm, 20 * mm).DLayer = 2; // level 2
    Mesh();
    EXPECT_EQ(ListaJx.size(), c.jx);
    ASSERT_EQ(ListaSpecialJx.size(), c.halves);
    const TElListaSpecialJx& right = *ListaSpecialJx[c.halves - 1];
    EXPECT_TRUE(right.halfLeft);
    EXPECT_EQ(right.Sup2x, 0.0);
    EXPECT_NEAR(right.Supx, 10 * mm, 1e-15);
    if (c.halves == 2) {
      EXPECT_FALSE(ListaSpecialJx[0]->halfLeft);
      EXPECT_EQ(ListaSpecialJx[0]->Infx, 0.0);
    }
    EXPECT_EQ(FmEvents.Memo1.Lines.All(), std::vector<std::string>{c.log});
  }
}

} // namespace quelmar
