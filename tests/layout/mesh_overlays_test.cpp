#include <memory>
#include <string>
#include <vector>

#include "layout/mesh_overlays.h"
#include "layout_fixture.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;
using K = TOverlayCommand::TKind;

// One line per command: "R x0 z0 x1 z1" or "T x0 z0 text".
std::vector<std::string> Text(const TMeshOverlay& o) {
  std::vector<std::string> out;
  for (const TOverlayCommand& c : o)
    out.push_back(c.Kind == K::Rectangle
                      ? "R " + std::to_string(c.X0) + " " + std::to_string(c.Z0) + " " +
                            std::to_string(c.X1) + " " + std::to_string(c.Z1)
                      : "T " + std::to_string(c.X0) + " " + std::to_string(c.Z0) + " " + c.Text);
  return out;
}

void AddJx(int dLayer, double x0, double x2, bool active) {
  auto c = std::make_unique<TElListaJx>();
  c->Infx = x0;
  c->Supx = (x0 + x2) / 2;
  c->Sup2x = x2;
  c->infz = 1 * mm;
  c->supz = 2 * mm;
  c->MActive1 = c->MActive2 = active;
  c->mDLayer = dLayer;
  ListaJx.push_back(std::move(c));
}

void AddHalfJx(bool halfLeft, double x0, double x1) {
  auto c = std::make_unique<TElListaSpecialJx>();
  c->halfLeft = halfLeft;
  c->Infx = x0;
  c->Supx = halfLeft ? x1 : x0;
  c->Sup2x = x1;
  c->infz = 1 * mm;
  c->supz = 2 * mm;
  c->mDLayer = 3;
  ListaSpecialJx.push_back(std::move(c));
}

} // namespace

class MeshOverlaysTest : public LayoutTest {};

// 1000 px show the 10 mm box: 100 px per mm. The cell of another layer keeps its number 0 out
// of the picture; halves are numbered in their own list and labelled before they are drawn.
TEST_F(MeshOverlaysTest, XCellsOfTheCurrentLayerWithTheirListPositions) {
  CurrentDLayer = 3;
  AddJx(2, 0, 2 * mm, false);
  AddJx(3, 2 * mm, 4 * mm, true);
  AddJx(3, 4 * mm, 6 * mm, false);
  AddHalfJx(true, 9 * mm, 10 * mm); // at the right wall
  AddHalfJx(false, 0, 1 * mm);      // at the left wall
  EXPECT_EQ(
      Text(DumpMeshX()),
      (std::vector<std::string>{"R 200 100 400 200", "T 200 100 1 a1a2", "R 400 100 600 200", "T 400 100 2 ",
                                "T 900 100 L0", "R 900 100 1000 200", "T 0 100 R1", "R 0 100 100 200"}));
  ShowAlllayers1Checked = true;
  EXPECT_EQ(DumpMeshX().size(), 10u);
}

TEST_F(MeshOverlaysTest, VerticalAndZCellsCarryTheirOwnLabels) {
  CurrentDLayer = 3;
  auto y = std::make_unique<TElListaJy>();
  y->Supx = 1 * mm;
  y->supz = 1 * mm;
  y->MActive = true;
  y->mDLayer = 3;
  ListaJy.push_back(std::move(y));
  auto z = std::make_unique<TElListaJz>();
  z->Supx = 1 * mm;
  z->supz = 1 * mm;
  z->Sup2z = 2 * mm;
  z->mDLayer = 3;
  ListaJz.push_back(std::move(z));
  for (bool top : {true, false}) {
    auto h = std::make_unique<TElListaSpecialJz>();
    h->halfTop = top;
    h->Supx = 1 * mm;
    h->infz = top ? 9 * mm : 0;
    h->supz = top ? 10 * mm : 0;
    h->Sup2z = top ? 10 * mm : 1 * mm;
    h->mDLayer = 3;
    ListaSpecialJz.push_back(std::move(h));
  }
  EXPECT_EQ(Text(DumpMeshY()), (std::vector<std::string>{"R 0 0 100 100", "T 0 0 0 A"}));
  EXPECT_EQ(Text(DumpMeshZ()), (std::vector<std::string>{"R 0 0 100 200", "T 0 0 0 ", "T 0 900 HT0",
                                                         "R 0 900 100 1000", "T 0 0 HB1", "R 0 0 100 100"}));
}

} // namespace quelmar
