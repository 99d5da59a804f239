// The canvas pointer: grid snapping, the read-out, the order in which one click serves the armed
// tools, the plain click and group selection by a rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edit_shape_window.h"
#include "editor/pointer_tools.h"
#include "editor_fixture.h"
#include "layout/mesh_drawing.h"

namespace quelmar {
namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(SnapToGridTest, SnapsToTheLineAtOrBeforeThePointerAndToTheFarEdgeWithinFourPixels) {
  struct Case {
    int p, expected;
  };
  // 640 pixels in 32 cells of 20.
  for (const Case c :
       {Case{0, 0}, Case{19, 0}, Case{20, 20}, Case{39, 20}, Case{635, 620}, Case{636, 640}, Case{640, 640}})
    EXPECT_EQ(SnapToGrid(c.p, 640, 32), c.expected) << c.p;
  // Uneven cells (500 / 32 = 15.625): the line is rounded, the cell is not.
  EXPECT_EQ(SnapToGrid(47, 500, 32), 47); // Trunc(47 / 15.625) = 3 -> Round(46.875)
  EXPECT_EQ(SnapToGrid(46, 500, 32), 31); // 2 cells -> Round(31.25)
}

TEST_F(EditorTest, PointerSnapsAndReadsOutInDisplayUnitsRedrawingOnlyOnANewGridPoint) {
  TFmEditShape& e = FmEditShape;
  e.SetPanelSize(645, 650); // a 640 x 640 picture
  BoxDimX = BoxDimZ = 6.4e-3;
  LengthUnit = 1e-3;
  DLGBoxDim.ComboBox1ItemIndex = 2; // "mm"
  int moves = 0;
  e.PointerMoved = [&] { ++moves; };
  e.Image1MouseMove(39, 47);
  EXPECT_EQ(e.CursorX, 20);
  EXPECT_EQ(e.CursorY, 40);
  EXPECT_EQ(e.StatusPanel0, "x= 0.2 mm z= 0.4 mm");
  e.Image1MouseMove(25, 59); // the same grid point: nothing redrawn
  EXPECT_EQ(moves, 1);
  e.Image1MouseMove(637, 3);
  EXPECT_EQ(e.CursorX, 640);
  EXPECT_EQ(e.StatusPanel0, "x= 6.4 mm z= 0 mm");
  EXPECT_EQ(moves, 2);

  // Over a shape the point is relative to the shape's control, which sits on the scrolled panel.
  TMyShape& s = AddRect(1e-3, 1e-3, 1e-3, 1e-3, CurrentDLayer);
  e.Zoom2001Click();
  e.HScrollChange(5); // the picture 40 pixels to the left
  e.ShapeMouseMove(s, 5, 5);
  EXPECT_EQ(e.CursorX, SnapToGrid(s.Left + 40 + 5, e.Canvas.Width, GridX));
  e.PointerMoved = nullptr;
}

TEST_F(EditorTest, MeasureToolShowsTheDistanceAndDisarmsOnTheSecondClick) {
  TFmEditShape& e = FmEditShape;
  e.SetPanelSize(605, 610); // 600 x 600 pixels over 6 mm x 6 mm
  BoxDimX = BoxDimZ = 6e-3;
  LengthUnit = 1e-3;
  DLGBoxDim.ComboBox1ItemIndex = 2;
  FitInGrid = false;
  e.ToolBMeasureClick();
  EXPECT_TRUE(e.Control("ToolBMeasure").Checked);
  e.Image1MouseMove(100, 100);
  e.Image1Click();
  EXPECT_TRUE(e.MeasureStarted);
  e.Image1MouseMove(130, 140); // 0.3 mm right, 0.4 mm down
  ASSERT_TRUE(e.RubberBand);
  EXPECT_EQ(e.RubberBand->Kind, TRubberBand::TKind::Line);
  EXPECT_TRUE(EndsWith(e.StatusPanel0, " Distance= 0.5 mm")) << e.StatusPanel0;
  e.Image1Click();
  EXPECT_FALSE(e.MeasureTool);
  EXPECT_FALSE(e.MeasureStarted);
  EXPECT_FALSE(e.Control("ToolBMeasure").Checked);
  EXPECT_FALSE(e.RubberBand); // erased
  EXPECT_TRUE(EndsWith(e.StatusPanel0, " Distance= 0.5 mm"));
}

// Tools registered around the built-in ones record what served each click.
class DispatchTest : public EditorTest {
protected:
  void TearDown() override {
    for (const char* name : {"ProbeBeforeZoom", "ProbeRefusing", "ProbeFirst", "ProbeSecond"})
      FmEditShape.UnregisterCanvasTool(name);
    EditorTest::TearDown();
  }
  void Probe(const std::string& name, int order, bool exclusive, bool& armed, bool accept = true) {
    TCanvasTool t;
    t.Name = name;
    t.Order = order;
    t.Exclusive = exclusive;
    t.Armed = [&armed](const TFmEditShape&) { return armed; };
    t.Click = [this, name, accept](TFmEditShape&, const TClickSender&) {
      served_.push_back(name);
      return accept;
    };
    FmEditShape.RegisterCanvasTool(std::move(t));
  }
  std::vector<std::string> served_;
};

TEST_F(DispatchTest, OneClickServesPassThroughToolsInOrderThenOneExclusiveToolThenGroupSelection) {
  TFmEditShape& e = FmEditShape;
  bool before = true, first = true, second = true, refusing = false;
  Probe("ProbeBeforeZoom", ToolOrder::ZoomArea - 1, false, before);
  Probe("ProbeRefusing", ToolOrder::Rectangle - 1, true, refusing, false);
  Probe("ProbeFirst", ToolOrder::Rectangle + 1, true, first);
  Probe("ProbeSecond", ToolOrder::Rectangle + 2, true, second);
  e.ToolBMeasureClick();
  e.ZoomArea1Click();
  e.ToolBGroupSelectClick();
  e.Image1MouseMove(50, 60);
  e.Image1Click();
  // Measure and zoom both took their first point; one exclusive tool served; group selection
  // waits while the measure tool is armed.
  EXPECT_TRUE(e.MeasureStarted);
  EXPECT_TRUE(e.ZoomAreaStarted);
  EXPECT_EQ(served_, (std::vector<std::string>{"ProbeBeforeZoom", "ProbeFirst"}));
  EXPECT_FALSE(e.GroupSelectStarted);

  // A refusal ends the click: group selection does not take its corner.
  e.ToolBMeasureClick();
  e.ViewAllUnzoom1Click();
  served_.clear();
  before = false;
  refusing = true;
  e.Image1Click();
  EXPECT_EQ(served_, (std::vector<std::string>{"ProbeRefusing"}));
  EXPECT_FALSE(e.GroupSelectStarted);

  // No exclusive tool armed: the plain click, then group selection's first corner.
  refusing = first = second = false;
  served_.clear();
  e.Image1Click();
  EXPECT_TRUE(served_.empty());
  EXPECT_TRUE(e.GroupSelectStarted);

  // While a simulation runs a click serves group selection only.
  before = true;
  SetSimulationRunning(true);
  e.Image1MouseMove(400, 300);
  e.Image1Click();
  SetSimulationRunning(false);
  EXPECT_TRUE(served_.empty());
  EXPECT_FALSE(e.GroupSelectStarted);
  EXPECT_FALSE(e.GroupSelectTool);
}

TEST_F(EditorTest, PlainClickClearsTheSelectionAndDisarmsThePortTools) {
  TFmEditShape& e = FmEditShape;
  TMyShape& s = AddRect(1e-4, 1e-4, 2e-4, 2e-4, CurrentDLayer);
  e.DrawShapes(true);
  TFmEditShape::SetShapeSelected(s, true);
  e.GroupOfShapes.ListofShapes().push_back(&s);
  e.SetCopyCutEnabled(true);
  e.EdgePortTool = e.InternalHPortTool = true;
  e.Control("ToolBAddPort").Checked = true;

  e.Image1Click(TClickSender{&s, nullptr}); // after a shape's own press: nothing cleared
  EXPECT_EQ(s.Tag, 1);
  EXPECT_TRUE(e.EdgePortTool);

  e.Image1Click();
  EXPECT_EQ(s.Tag, 0);
  EXPECT_EQ(s.Pen().Width, 1);
  EXPECT_TRUE(e.GroupOfShapes.ListofShapes().empty());
  EXPECT_FALSE(e.Control("ToolBCopy").Enabled);
  EXPECT_FALSE(e.EdgePortTool || e.ViaPortTool || e.InternalVPortTool || e.InternalHPortTool);
  EXPECT_FALSE(e.Control("ToolBAddPort").Checked);
  EXPECT_TRUE(MeshDrawing.empty());

  // With real-time meshing the plain click meshes the layout afresh.
  s.BorderxL = s.Posx, s.BorderxR = s.Posx + s.Dimx, s.BorderyT = s.Posy, s.BorderyB = s.Posy + s.Dimz;
  s.FracLambdax = s.FracLambdaz = 0.05e-3;
  Mesh1Checked = true;
  e.Image1Click();
  Mesh1Checked = false;
  EXPECT_FALSE(MeshDrawing.empty());
}

TEST_F(EditorTest, GroupRectangleTakesShapesWhollyInsideOnTheCurrentLayer) {
  TFmEditShape& e = FmEditShape;
  FitInGrid = false;
  // 500 x 400 pixels over 1 mm x 1 mm.
  TMyShape& inside = AddRect(0.1e-3, 0.1e-3, 0.2e-3, 0.2e-3, CurrentDLayer);
  TMyShape& across = AddRect(0.5e-3, 0.1e-3, 0.4e-3, 0.2e-3, CurrentDLayer);
  TMyShape& below = AddRect(0.2e-3, 0.2e-3, 0.1e-3, 0.1e-3, CurrentDLayer - 1);
  struct Case {
    bool zoomed, showAll;
    std::vector<TMyShape*> expected;
  };
  for (const Case& c :
       {Case{false, false, {&inside}}, Case{true, false, {&inside}}, Case{false, true, {&inside, &below}}}) {
    e.ViewAllUnzoom1Click();
    if (c.zoomed) {
      e.Zoom2001Click();
      e.HScrollChange(2);
      e.VScrollChange(1);
    }
    if (c.showAll != ShowAlllayers1Checked) e.ShowAlllayers1Click();
    const double sx = e.Canvas.Width / 1e-3, sz = e.Canvas.Height / 1e-3;
    e.ToolBGroupSelectClick();
    EXPECT_FALSE(e.Control("Selectgroup1").Enabled);
    e.Image1MouseMove(static_cast<int>(0.05e-3 * sx), static_cast<int>(0.05e-3 * sz));
    e.Image1Click();
    e.Image1MouseMove(static_cast<int>(0.7e-3 * sx), static_cast<int>(0.35e-3 * sz));
    ASSERT_TRUE(e.RubberBand);
    e.Image1Click();
    EXPECT_EQ(e.GroupOfShapes.ListofShapes(), c.expected);
    EXPECT_EQ(across.Tag, 0);
    EXPECT_EQ(inside.Pen().Width, 3);
    EXPECT_TRUE(e.Control("ToolBCopy").Enabled);
    EXPECT_TRUE(e.Control("Selectgroup1").Enabled);
    EXPECT_FALSE(e.Control("ToolBGroupSelect").Checked);
    e.Image1Click(); // a plain click clears it again
  }
  // Dragged from right to left: nothing.
  e.ToolBGroupSelectClick();
  e.Image1MouseMove(300, 150);
  e.Image1Click();
  e.Image1MouseMove(10, 180);
  e.Image1Click();
  EXPECT_TRUE(e.GroupOfShapes.ListofShapes().empty());
  EXPECT_FALSE(e.Control("ToolBCopy").Enabled);
}

} // namespace
} // namespace quelmar
