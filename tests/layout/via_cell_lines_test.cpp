#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/mesh_structure.h"
#include "layout_fixture.h"
#include "shape_builders.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

// Seven layers as a 2.5D project counts them: a strip on interface 5 (level 1), the vias on
// interface 4 (level 2), a pad on interface 3 (level 3).
constexpr int kStrip = 5, kVia = 4, kPad = 3;

TMyShape& AddPolygonShape(std::vector<TRealPoint> pts, int dLayer, double cell) {
  return AddMeshPolygon(std::move(pts), dLayer, {cell, cell, 20});
}

TMyShape& AddRect(double x, double z, double dx, double dz, int dLayer, double cell) {
  return AddMeshRect(x * mm, z * mm, dx * mm, dz * mm, dLayer, {cell * mm, cell * mm, 20});
}

bool StrictlyInside(double v, double lo, double hi) {
  const double tol = 1e-12;
  return v > lo + tol && v < hi - tol;
}

bool Overlap(double a0, double a1, double b0, double b1) {
  return std::min(a1, b1) - std::max(a0, b0) > 1e-12;
}

// Rooftops of interface dLayer that cut the vertical cell: an edge of one of their cells runs
// through the vertical cell's inside where the two overlap.
int RooftopsCutting(const TElListaJy& v, int dLayer) {
  int cuts = 0;
  for (const auto& r : ListaJx) {
    if (r->mDLayer != dLayer || !Overlap(r->Infx, r->Sup2x, v.Infx, v.Supx) ||
        !Overlap(r->infz, r->supz, v.infz, v.supz))
      continue;
    const bool cut = StrictlyInside(r->Infx, v.Infx, v.Supx) || StrictlyInside(r->Supx, v.Infx, v.Supx) ||
                     StrictlyInside(r->Sup2x, v.Infx, v.Supx) || StrictlyInside(r->infz, v.infz, v.supz) ||
                     StrictlyInside(r->supz, v.infz, v.supz);
    cuts += cut ? 1 : 0;
  }
  for (const auto& r : ListaJz) {
    if (r->mDLayer != dLayer || !Overlap(r->Infx, r->Supx, v.Infx, v.Supx) ||
        !Overlap(r->infz, r->Sup2z, v.infz, v.supz))
      continue;
    const bool cut = StrictlyInside(r->Infx, v.Infx, v.Supx) || StrictlyInside(r->Supx, v.Infx, v.Supx) ||
                     StrictlyInside(r->infz, v.infz, v.supz) || StrictlyInside(r->supz, v.infz, v.supz) ||
                     StrictlyInside(r->Sup2z, v.infz, v.supz);
    cuts += cut ? 1 : 0;
  }
  return cuts;
}

class ViaCellLinesTest : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = 7;
      ls.HLayer = {0, 1000, 0.635e-3, 1e-8, 0.635e-3, 1e-8, 3e-3, 1000};
    });
    NumConductorLevels = 3;
    Mode25D = true;
  }
  void TearDown() override {
    Mode25D = false;
    LayoutTest::TearDown();
  }
};

} // namespace

// A via's vertical cells end on the rooftops of the conductors next to it. No edge of a
// conductor's cell may run through a via cell, whatever the two meshes ask for: a conductor whose
// lines miss some of the via's takes them (a via finer than its conductor refines it there), and
// then a via that still does not split the conductor's cells takes the conductor's lines (a via
// coarser than its conductor, or one between two conductors). Meshes that already fit stay as
// they are, and 3D projects are left alone. The via is 0.6 mm square at (4.7, 4.7) mm under a
// 0.6 mm strip along x (its lines 4.8, 4.9, ... 5.2, 5.25 in 0.1 mm cells); the pad is 2 mm square.
TEST_F(ViaCellLinesTest, ViaCellsLieWithinTheCellsOfTheConductorsTheyMeet) {
  enum class Via { Square, Octagon, HalfOff };
  enum class Strip { Rect, Polygon };
  struct Case {
    const char* name;
    double stripCell, viaCell; // [mm]
    Via via;
    Strip strip;
    double padCell; // [mm] a 2 mm pad under the via; 0: none
    bool mode25D;
    int viaCells;   // the via's vertical cells; -1: not checked
    bool stripKept; // the strip has the cells it has without the via
  };
  const Case cases[] = {
      // 4.85 ... 5.225 against 4.8 ... 5.25: the strip takes the via's lines, then the via the
      // strip's subdivisions (5.075 of 5.0-5.15): 8 x 8 cells.
      {"4 x 4 on 0.1 mm strip cells", 0.1, 0.15, Via::Square, Strip::Rect, 0, true, 64, false},
      {"2 x 2 on 0.1 mm strip cells", 0.1, 0.3, Via::Square, Strip::Rect, 0, true, 64, false},
      {"8 x 8 on 0.1 mm strip cells", 0.1, 0.075, Via::Square, Strip::Rect, 0, true, 81, false},
      {"3 x 3 on 0.1 mm strip cells", 0.1, 0.2, Via::Square, Strip::Rect, 0, true, 49, true},
      {"same cells", 0.1, 0.1, Via::Square, Strip::Rect, 0, true, 49, true},
      {"4 x 4 on 0.15 mm strip cells", 0.15, 0.15, Via::Square, Strip::Rect, 0, true, 25, true},
      {"4 x 4 on 0.3 mm strip cells", 0.3, 0.15, Via::Square, Strip::Rect, 0, true, 25, false},
      {"octagonal via", 0.1, 0.15, Via::Octagon, Strip::Rect, 0, true, -1, false},
      {"via on a polygon strip", 0.1, 0.15, Via::Square, Strip::Polygon, 0, true, -1, false},
      {"via half off the strip", 0.1, 0.15, Via::HalfOff, Strip::Rect, 0, true, -1, false},
      {"via between the strip and a pad", 0.1, 0.3, Via::Square, Strip::Rect, 0.15, true, -1, false},
      {"3D", 0.1, 0.15, Via::Square, Strip::Rect, 0, false, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mode25D = c.mode25D;
    // Two levels down, the via still places the lines of its outline on the strip, as before.
    const auto mesh = [&](int viaLayer) {
      ClearMeshCells();
      ListaOggetti.clear();
      if (c.strip == Strip::Rect)
        AddRect(0, 4.7, 10, 0.6, kStrip, c.stripCell);
      else
        AddPolygonShape({{0, 4.7}, {10, 4.7}, {10, 5.3}, {0, 5.3}}, kStrip, c.stripCell * mm);
      if (c.via == Via::Square)
        AddRect(4.7, 4.7, 0.6, 0.6, viaLayer, c.viaCell);
      else if (c.via == Via::HalfOff)
        AddRect(4.7, 4.4, 0.6, 0.6, viaLayer, c.viaCell);
      else
        AddPolygonShape({{4.85, 4.7},
                         {5.15, 4.7},
                         {5.3, 4.85},
                         {5.3, 5.15},
                         {5.15, 5.3},
                         {4.85, 5.3},
                         {4.7, 5.15},
                         {4.7, 4.85}},
                        viaLayer, c.viaCell * mm);
      if (c.padCell > 0 && viaLayer == kVia) AddRect(4, 4, 2, 2, kPad, c.padCell);
      MeshLayout();
    };
    // The strip's rooftops by their lines.
    const auto stripRooftops = [] {
      std::vector<std::vector<double>> r;
      for (const auto& x : ListaJx)
        if (x->mDLayer == kStrip) r.push_back({x->Infx, x->Supx, x->Sup2x, x->infz, x->supz});
      for (const auto& z : ListaJz)
        if (z->mDLayer == kStrip) r.push_back({z->Infx, z->Supx, z->infz, z->supz, z->Sup2z});
      return r;
    };
    mesh(kVia - 2);
    const auto before = stripRooftops();
    mesh(kVia);
    int viaCells = 0, cut = 0; // the via's vertical cells, and those a conductor's cell edge runs through
    for (const auto& v : ListaJy) {
      if (v->FromWhichShape != 1) continue;
      ++viaCells;
      if (RooftopsCutting(*v, kStrip) > 0 || (c.padCell > 0 && RooftopsCutting(*v, kPad) > 0)) ++cut;
    }
    if (c.mode25D) {
      EXPECT_EQ(cut, 0);
    }
    EXPECT_GT(viaCells, 0);
    if (c.viaCells >= 0) {
      EXPECT_EQ(viaCells, c.viaCells);
    }
    EXPECT_EQ(stripRooftops() == before, c.stripKept);
  }
}

} // namespace quelmar
