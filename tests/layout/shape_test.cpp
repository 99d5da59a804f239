#include <cmath>
#include <limits>
#include <memory>

#include "layer_stack_edit.h"
#include "layout/shape.h"
#include "layout_fixture.h"
#include "shape_builders.h"

namespace quelmar {

using ShapeTest = LayoutTest;

TEST_F(ShapeTest, NewShapeDefaultsAndRectangleOnEmptyShape) {
  GridX = 40;
  GridZ = 24;
  TMyShape s;
  EXPECT_FALSE(s.Visible);
  EXPECT_EQ(s.numPoints(), 0);
  EXPECT_EQ(s.Optdx, 1e12);
  EXPECT_EQ(s.numCellx, 40);
  EXPECT_EQ(s.numCellz, 24);
  EXPECT_EQ(s.ctrlLayer, 1);
  EXPECT_EQ(s.PortL, -1);
  EXPECT_EQ(s.InternalPortH, -1);
  EXPECT_EQ(s.Brush().Color, 0x00FF80u);
  EXPECT_EQ(s.Brush().Style, TBrushStyle::bsBDiagonal);
  EXPECT_EQ(s.UnselColor, 0x00FFFFu);
  // A shape without vertices turned into a rectangle gets all three arrays at four elements.
  s.Posx = 1e-3;
  s.Posy = 2e-3;
  s.Dimx = 3e-3;
  s.Dimz = 1e-3;
  s.AssignItsRect();
  ASSERT_EQ(s.numPoints(), 4);
  ASSERT_EQ(s.IPoints.size(), 4u);
  ASSERT_EQ(s.SPoints.size(), 4u);
  EXPECT_DOUBLE_EQ(s.RPoints[2].x, 4e-3);
  EXPECT_DOUBLE_EQ(s.RPoints[2].y, 3e-3);
  EXPECT_DOUBLE_EQ(s.RPoints[3].x, 1e-3);
}

TEST_F(ShapeTest, AssignRPointsKeepsExpressionsOnlyForTheSameCountAndFindsSlantSteps) {
  TMyShape s;
  const TRealPoint tri[3] = {{0, 0}, {0.002, 0.003}, {0, 0.003}};
  s.AssignRPoints(tri, 3, 1e5, 1e5);
  // Edge 0->1 is slanted by (2 mm, 3 mm); the others are axis-parallel.
  EXPECT_DOUBLE_EQ(s.Optdx, 0.002);
  EXPECT_DOUBLE_EQ(s.Optdy, 0.003);
  EXPECT_EQ(s.IPoints[1].X, 200);
  EXPECT_EQ(s.IPoints[1].Y, 300);
  s.SPoints[1].x = "w";
  s.AssignRPoints(tri, 3, 1e5, 1e5);
  EXPECT_EQ(s.SPoints[1].x, "w");
  const TRealPoint sq[4] = {{0, 0}, {1e-3, 0}, {1e-3, 1e-3}, {0, 1e-3}};
  s.AssignRPoints(sq, 4, 1e5, 1e5);
  EXPECT_EQ(s.numPoints(), 4);
  EXPECT_EQ(s.SPoints[1].x, "");
  EXPECT_EQ(s.Optdx, 1e12);
  EXPECT_EQ(s.Optdy, 1e12);
}

TEST_F(ShapeTest, MovesEmptyOnlyTheMovedAxisAndInvalidateResults) {
  auto s = MakeRectShape(1e-3, 2e-3, 2e-3, 1e-3);
  s->PosxExp = "a";
  s->PosyExp = "b";
  for (auto& e : s->SPoints)
    e = {"x", "z"};
  s->SetctrlPlane(2e-3); // z plane: HorizChan off
  // Moving to the same place keeps everything, results stay valid.
  s->MoveToNewSpacePos(1e-3, 2e-3);
  EXPECT_EQ(s->PosxExp, "a");
  EXPECT_EQ(ResultFrequencyCount, 7);
  EXPECT_TRUE(ResultsValid());
  // A pixel move in x only: image 1000 px over 10 mm, so pixel 300 is x = 3 mm.
  s->MoveToNewPos(300, 200, Image1);
  EXPECT_DOUBLE_EQ(s->Posx, 3e-3);
  EXPECT_DOUBLE_EQ(s->Posy, 2e-3);
  EXPECT_EQ(s->PosxExp, "");
  EXPECT_EQ(s->PosyExp, "b");
  EXPECT_EQ(s->SPoints[0].x, "");
  EXPECT_EQ(s->SPoints[0].y, "z");
  EXPECT_DOUBLE_EQ(s->RPoints[1].x, 5e-3);
  EXPECT_DOUBLE_EQ(s->BorderxR, 5e-3);
  EXPECT_DOUBLE_EQ(s->ctrlPlane(), 2e-3);
  EXPECT_EQ(ResultFrequencyCount, 0);
  EXPECT_FALSE(ResultsValid());
  EXPECT_TRUE(ProjectModified());
  // Snapping: grid of 100 cells of 10 px; pixel 347 falls in cell 34 -> x = 3.4 mm.
  FitInGrid = true;
  s->MoveToNewPos(347, 200, Image1);
  EXPECT_DOUBLE_EQ(s->Posx, 34 * 0.01 / 100);
  EXPECT_EQ(s->Left, 340);
}

TEST_F(ShapeTest, AssignCopiesModelButNotHighlightAndRecomputesSlantSteps) {
  auto src = MakeRectShape(1e-3, 1e-3, 2e-3, 1e-3);
  src->DLayer = 2;
  src->PortR = 3;
  src->SetActive(true);
  src->SetHorizChan(true);
  src->SetctrlPlane(1.5e-3);
  src->ResistivityExp = "r*2";
  src->SPoints[2] = {"p", "q"};
  src->SetHighlightVertex(true);
  src->INIx = 9;
  TMyShape copy;
  copy.Assign(*src);
  EXPECT_EQ(copy.DLayer, 2);
  EXPECT_EQ(copy.PortR, 3);
  EXPECT_TRUE(copy.Active());
  EXPECT_TRUE(copy.HorizChan());
  EXPECT_DOUBLE_EQ(copy.ctrlPlane(), 1.5e-3);
  EXPECT_EQ(copy.ResistivityExp, "r*2");
  EXPECT_EQ(copy.SPoints[2].x, "p");
  EXPECT_DOUBLE_EQ(copy.RPoints[2].x, 3e-3);
  EXPECT_FALSE(copy.HighlightVertex());
  EXPECT_EQ(copy.INIx, 0);
  EXPECT_EQ(copy.Optdx, 1e12);
}

TEST_F(ShapeTest, CtrlPlaneBelowOneNanometreIsNeitherStoredNorRepainted) {
  TMyShape s;
  s.SetctrlPlane(1e-3);
  const int repaints = s.RepaintCount;
  s.SetctrlPlane(1e-3 + 5e-10);
  EXPECT_EQ(s.ctrlPlane(), 1e-3);
  EXPECT_EQ(s.RepaintCount, repaints);
}

TEST_F(ShapeTest, FittingRectAndGroupRect) {
  auto a = MakeRectShape(1e-3, 2e-3, 2e-3, 1e-3);
  auto b = MakeRectShape(4e-3, 1e-3, 1e-3, 4e-3);
  const TPixelRect r = b->SetFittingRect();
  EXPECT_EQ(r.Left, 400);
  EXPECT_EQ(r.Bottom, 500);
  EXPECT_EQ(b->Height, 400);
  TGroupShape g;
  g.ListofShapes() = {a.get(), b.get()};
  g.SetShapeRect();
  EXPECT_DOUBLE_EQ(g.Posx, 1e-3);
  EXPECT_DOUBLE_EQ(g.Posy, 1e-3);
  EXPECT_DOUBLE_EQ(g.Dimx, 4e-3);
  EXPECT_DOUBLE_EQ(g.Dimz, 4e-3);
  EXPECT_EQ(g.Width, 400);
  g.RemoveShape(a.get());
  EXPECT_EQ(g.ListofShapes().size(), 1u);
}

TEST_F(ShapeTest, LayerHeights) {
  // Layers 2..4 of the default stack: 1 mm, 10 nm, 1 mm.
  EditLayerStack([&](TLayerStack& ls) {
    ls.HLayer[3] = 0.0; // a zero layer counts 1e-6 for the view but nothing for the mesher
  });
  EXPECT_EQ(GetLayerY(2), 0.0);
  EXPECT_DOUBLE_EQ(GetLayerY(5), 0.001 + 1e-6 + 0.001);
  EXPECT_DOUBLE_EQ(GetLayerYAll(5), 0.002);
  Mode25D = true; // only layers with NSubs - i odd: i = 2 and 4
  EXPECT_DOUBLE_EQ(GetLayerY(5), 0.002);
}

} // namespace quelmar

namespace quelmar {

// Pixels of a shape whose coordinates are not finite or absurdly large must not be undefined
// conversions nor overflow when a width is added: they pin to +-2^28, NaN to 0; halves still go
// to the even neighbour.
TEST(RoundHalfEvenTest, HalvesGoToEvenAndOutOfRangeValuesPin) {
  constexpr int kMax = 1 << 28;
  constexpr int kMin = -kMax;
  const struct {
    double v;
    int want;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {std::nan(""), 0},
      {HUGE_VAL, kMax},
      {-HUGE_VAL, kMin},
      {1e300, kMax},
      {-1e300, kMin},
      {2147483647.4, kMax},
      {-2147483648.4, kMin},
      {268435455.0, kMax - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(RoundHalfEven(c.v), c.want);
  }
}

} // namespace quelmar
