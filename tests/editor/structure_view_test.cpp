#include "editor/structure_view.h"

#include <gtest/gtest.h>

#include "solver_settings/expression.h"

namespace quelmar {
namespace {

constexpr double mm = 1e-3;

T3DShape Box(TKindShape kind, double x, double y, double dx, double dz, double z, double t) {
  T3DShape s;
  s.Posx = x, s.Posy = y, s.Dimx = dx, s.Dimz = dz, s.posToGround = z, s.t = t, s.kind = kind;
  return s;
}

// A 1 mm x 2 mm box with two levels 0.5 mm apart: ground and the lower plane at the bottom, the
// upper (active) plane, a 10 um strip on it, and a via from the bottom to the upper level.
// Height range 0 .. 0.51 mm.
T3DView TwoLayersWithVia() {
  T3DView view;
  view.SetSize(400, 300);
  view.AddConductor(Box(TKindShape::kGround, 0, 0, 1 * mm, 2 * mm, 0, 0));                              // 0
  view.AddConductor(Box(TKindShape::kDLayer, 0, 0, 1 * mm, 2 * mm, 0, 0));                              // 1
  view.AddConductor(Box(TKindShape::kActiveDLayer, 0, 0, 1 * mm, 2 * mm, 0.5 * mm, 0));                 // 2
  view.AddConductor(Box(TKindShape::kConductor, 0.2 * mm, 0, 0.2 * mm, 2 * mm, 0.5 * mm, 0.01 * mm));   // 3
  view.AddConductor(Box(TKindShape::kConductor, 0.25 * mm, 0.9 * mm, 0.1 * mm, 0.2 * mm, 0, 0.5 * mm)); // 4
  return view;
}

std::vector<int> Order(const T3DView& view) {
  std::vector<int> order;
  for (const T3DPrism& p : view.Prisms())
    order.push_back(p.ShapeIndex);
  return order;
}

TEST(StructureView, PrismsOfTwoLayersAndAViaAreScaledIntoTheUnitBox) {
  T3DView view = TwoLayersWithVia();
  view.PrepareView();
  ASSERT_EQ(view.Prisms().size(), 5u);
  const T3DPrism* via = nullptr;
  for (const T3DPrism& p : view.Prisms())
    if (p.ShapeIndex == 4) via = &p;
  ASSERT_NE(via, nullptr);
  ASSERT_EQ(via->VertexCount, 4);
  ASSERT_EQ(via->PrismPoints.size(), 8u);
  // Each extent spans 100: 100 per mm across, 50 per mm in depth, 100 per 0.51 mm in height.
  const double top = 100 * 0.5 / 0.51;
  const T3DPoint expected[] = {{25, 45, 0}, {25, 45, top}, {25, 55, 0}, {25, 55, top},
                               {35, 55, 0}, {35, 55, top}, {35, 45, 0}, {35, 45, top}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(via->PrismPoints[i].X, expected[i].X, 1e-9) << i;
    EXPECT_NEAR(via->PrismPoints[i].Y, expected[i].Y, 1e-9) << i;
    EXPECT_NEAR(via->PrismPoints[i].Z, expected[i].Z, 1e-9) << i;
  }
  // The centroid comes to the middle of the control.
  const TPoint centre = view.ProjectToScreen(view.Centroid());
  EXPECT_EQ(centre.X, 200);
  EXPECT_EQ(centre.Y, 150);
}

TEST(StructureView, SortPutsTheNearestFirstByHeightThenHorizontalDistance) {
  const struct {
    int phi;
    std::vector<int> order;
  } cases[] = {
      // From above: the upper level first (its plane reaches nearer than the strip on it), then
      // the bottom: ground and plane tie and keep their order, the via's foot lies farther out.
      {300, {2, 3, 0, 1, 4}},
      // From below the bottom level is nearest.
      {60, {0, 1, 4, 2, 3}},
  };
  for (const auto& c : cases) {
    T3DView view = TwoLayersWithVia();
    view.SetPhi(c.phi);
    view.PrepareView();
    EXPECT_EQ(Order(view), c.order) << c.phi;
    // Painted far to near; a view percentage leaves out the nearest.
    EXPECT_EQ(view.PaintOrder(), (std::vector<std::size_t>{4, 3, 2, 1, 0}));
    view.SetViewPercentage(60);
    EXPECT_EQ(view.PaintOrder(), (std::vector<std::size_t>{4, 3, 2}));
  }
}

TEST(StructureView, RatioMagnificationAndFlatStructures) {
  T3DView view = TwoLayersWithVia();
  view.SetKeepRatio(true); // the smallest scale, 50 per mm, for all three axes
  view.SetMagFactz(2);
  view.SetMagFactx(-1); // stored as 1e-4
  view.PrepareView();
  const T3DPrism& any = view.Prisms().front();
  double maxZ = 0, maxX = 0;
  for (const T3DPrism& p : view.Prisms())
    for (const T3DPoint& v : p.PrismPoints)
      maxZ = std::max(maxZ, v.Z), maxX = std::max(maxX, v.X);
  EXPECT_NEAR(maxZ, 50 * 0.51 * 2, 1e-9);
  EXPECT_NEAR(maxX, 50 * 1e-4, 1e-12);
  EXPECT_EQ(any.ProjectedPoints.size(), any.PrismPoints.size());
  EXPECT_DOUBLE_EQ(view.MagFactx(), 1e-4);

  // Planes only: no height, nothing built; a single prism is not sorted and still drawn.
  T3DView flat;
  flat.AddConductor(Box(TKindShape::kDLayer, 0, 0, 1 * mm, 1 * mm, 0, 0));
  flat.PrepareView();
  EXPECT_TRUE(flat.Prisms().empty());
  T3DView one;
  one.AddConductor(Box(TKindShape::kConductor, 0, 0, 1 * mm, 1 * mm, 0, 1 * mm));
  one.PrepareView();
  EXPECT_EQ(one.PaintOrder(), (std::vector<std::size_t>{0}));
}

TEST(StructureView, AnglesZoomAndDragsStayInRange) {
  T3DView view;
  view.SetSize(200, 100);
  EXPECT_EQ(view.Theta(), 60);
  EXPECT_EQ(view.Phi(), 300);
  view.SetTheta(370);
  view.SetPhi(-30);
  EXPECT_EQ(view.Theta(), 10);
  EXPECT_EQ(view.Phi(), 330);
  view.SetZoomX(11);
  view.SetZoomY(3.5);
  EXPECT_EQ(view.ZoomX(), 10);
  EXPECT_EQ(view.ZoomY(), 3);
  view.SetZoomX(0);
  view.SetZoomY(-1);
  EXPECT_EQ(view.ZoomX(), 0.1);
  EXPECT_EQ(view.ZoomY(), 0.1);

  view.MouseControl = TMouseControl::mcRotate;
  view.MouseDown({100, 50});
  EXPECT_TRUE(view.MouseMove({110, 60})); // theta - 10 * 180 / 200, phi + 10 * 180 / 100
  EXPECT_EQ(view.Theta(), 1);
  EXPECT_EQ(view.Phi(), 348);
  EXPECT_FALSE(view.MouseMove({-1, 60})); // outside the control: no step
  EXPECT_TRUE(view.MouseUp());            // leaving ends the drag like a release
  EXPECT_FALSE(view.MouseMove({120, 70}));
  EXPECT_FALSE(view.MouseUp());
  view.MouseControl = TMouseControl::mcNone;
  view.MouseDown({0, 0});
  EXPECT_FALSE(view.MouseMove({5, 5}));
}

} // namespace
} // namespace quelmar

namespace quelmar {
namespace {

TEST(StructureView, MagnificationFieldsAreAllCheckedBeforeAnyIsApplied) {
  ExprParser.SetVar("k", 3);
  TFmView3D window;
  window.SetMagnification(EvaluateMagnificationFactors("2", "k", "0"));
  // The dialog's y (height) is the view's Z, its z (depth) the view's Y; at least 0.01.
  EXPECT_EQ(window.View3DStructure.MagFactx(), 2);
  EXPECT_EQ(window.View3DStructure.MagFactz(), 3);
  EXPECT_EQ(window.View3DStructure.MagFacty(), 0.01);
  EXPECT_THROW(window.SetMagnification(EvaluateMagnificationFactors("5", "6", "1+")), std::exception);
  EXPECT_EQ(window.View3DStructure.MagFactx(), 2) << "a failing field leaves every factor as it was";
  EXPECT_EQ(MagnificationText(window.Magnification().My), "3");
  window.View3DStructure.SetZoomX(4);
  window.View3DStructure.SetTheta(45);
  window.AutoView1Click();
  EXPECT_EQ(window.View3DStructure.ZoomX(), 0.55);
  EXPECT_EQ(window.View3DStructure.MagFactz(), 1);
  EXPECT_EQ(window.View3DStructure.Theta(), 45) << "the angles stay";
  ExprParser.ClearVariable("k");
}

} // namespace
} // namespace quelmar
