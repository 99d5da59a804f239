#include <gtest/gtest.h>

#include "editor/edit_shape_window.h"
#include "editor/grid_window.h"
#include "editor_fixture.h"
#include "project/mesh_options.h"
#include "project/preferences.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

TEST_F(EditorTest, ZoomCommandsMagnifyAndScrollInEightPixelSteps) {
  TFmEditShape& e = FmEditShape;
  EXPECT_EQ(e.Canvas.Width, 500);
  EXPECT_EQ(e.Canvas.Height, 400);
  e.Zoom2001Click();
  EXPECT_EQ(e.Canvas.Width, 1005); // Round(2 x 505) - 5
  EXPECT_EQ(e.Canvas.Height, 810);
  EXPECT_EQ(e.Canvas.HScrollMax, 126); // ceil(1005 / 8)
  EXPECT_TRUE(e.Control("LowScroll").Visible);
  EXPECT_FALSE(e.Control("ToolBZoomArea").Enabled);
  EXPECT_EQ(Image1.Width, 1005);
  e.HScrollChange(3);
  EXPECT_EQ(e.Canvas.Left, -24);
  EXPECT_EQ(Image1.Left, -24);
  e.ZoomEditor4001Click();
  EXPECT_EQ(e.Canvas.Width, 2015);
  EXPECT_EQ(e.Canvas.Left, 0);
  e.Zoom2001Click(); // the zoom button at 400 % gives 200 %
  EXPECT_EQ(e.Canvas.Width, 1005);
  e.Zoom2001Click();
  EXPECT_EQ(e.Canvas.Width, 500);
  EXPECT_FALSE(e.Control("LowScroll").Visible);
}

TEST_F(EditorTest, ZoomAreaUsesTheDraggedRectanglesTopLeftCornerWhicheverWayItWasDragged) {
  struct Drag {
    int x0, z0, x1, z1;
  };
  for (const Drag d : {Drag{100, 50, 300, 200}, Drag{300, 200, 100, 50}, Drag{300, 50, 100, 200}}) {
    TFmEditShape& e = FmEditShape;
    e.ViewAllUnzoom1Click();
    e.ZoomArea1Click();
    e.ZoomAreaClick(d.x0, d.z0);
    e.ZoomAreaClick(d.x1, d.z1);
    EXPECT_TRUE(e.ZoomedToArea);
    EXPECT_FALSE(e.ZoomAreaTool);
    EXPECT_DOUBLE_EQ(e.Canvas.ZoomX, 2.5);         // 500 / 200
    EXPECT_DOUBLE_EQ(e.Canvas.ZoomZ, 400.0 / 150); // 400 / 150
    EXPECT_EQ(e.Canvas.Left, -250);                // -Round(100 x 2.5)
    EXPECT_EQ(e.Canvas.Top, -133);                 // -Round(50 x 2.667)
    EXPECT_FALSE(e.Control("ZoomArea1").Enabled);
  }
  // A huge magnification stops at CanvasScale; a click without a drag keeps 1.
  TFmEditShape& e = FmEditShape;
  e.ViewAllUnzoom1Click();
  e.ZoomArea1Click();
  e.ZoomAreaClick(10, 10);
  e.ZoomAreaClick(12, 10);
  EXPECT_DOUBLE_EQ(e.Canvas.ZoomX, 8);
  EXPECT_DOUBLE_EQ(e.Canvas.ZoomZ, 1);
  // After a zoom area, 200 % on and off keeps 2 until View All.
  e.Zoom2001Click();
  e.Zoom2001Click();
  EXPECT_DOUBLE_EQ(e.Canvas.ZoomX, 2);
  EXPECT_TRUE(e.Control("ZoomArea1").Enabled);
  e.ViewAllUnzoom1Click();
  EXPECT_DOUBLE_EQ(e.Canvas.ZoomX, 1);
  EXPECT_EQ(e.Canvas.Left, 0);
}

TEST_F(EditorTest, GridDotsNeedCellsOverThreePixelsAndSnappingNeedsOnePixel) {
  struct Case {
    int cells;
    bool dots, snapping;
  };
  TFmEditShape& e = FmEditShape;
  e.SetPanelSize(705, 410); // a 700-pixel picture
  for (const Case c : {Case{32, true, true}, Case{300, false, true}, Case{800, false, false}}) {
    GridX = c.cells;
    e.Panel1Resize();
    EXPECT_EQ(e.GridDotsShown(), c.dots) << c.cells;
    EXPECT_EQ(FitInGrid, c.snapping) << c.cells;
  }
  e.SetPanelSize(805, 410); // snapping comes back by itself
  EXPECT_TRUE(FitInGrid);
  EXPECT_EQ(e.Canvas.GridDotX(1, 32), 25); // Round(800 / 32)
  // While closing nothing is drawn, but the snapping rule still runs.
  e.closing = true;
  const int draws = e.DrawCount;
  e.SetPanelSize(705, 410);
  EXPECT_EQ(e.DrawCount, draws);
}

TEST_F(EditorTest, GridDialogRefusesCountsBelowOneAndAboveThePicture) {
  GridForm1.EGridx.UserEdit("0");
  EXPECT_FALSE(GridForm1.EGridxExit(500));
  EXPECT_EQ(GridForm1.EGridx.Text, "32");
  GridForm1.EGridz.UserEdit("401");
  EXPECT_FALSE(GridForm1.EGridzExit(400));
  EXPECT_EQ(GridForm1.EGridz.Text, "32");
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{
                                  "Invalid value", "Cannot set the number of z cells to the specified value; "
                                                   "value too large"}));
  GridForm1.EGridx.UserEdit("-3");
  GridForm1.BOkClick(); // OK does not close on a count below one
  EXPECT_EQ(GridForm1.ModalResult, 0);
  GridForm1.EGridx.UserEdit("abc");
  EXPECT_THROW(GridForm1.EGridxExit(500), std::exception);
}

TEST_F(EditorTest, GridCommandAppliesOkOnlyAndRaisesEdgeMeshDistancesOfAnEmptyLayout) {
  TFmEditShape& e = FmEditShape;
  FmMeshOption.Erx = "16";
  FmMeshOption.Erz = "100";
  const int draws = e.DrawCount;
  e.ShowGridDialog = [](TGridForm1& d) {
    d.EGridx.UserEdit("64");
    return mrCancel;
  };
  e.Grid1Click();
  EXPECT_EQ(GridX, 32);
  EXPECT_EQ(e.DrawCount, draws); // a cancelled grid dialog does not redraw
  e.ShowGridDialog = [](TGridForm1& d) {
    d.CkFit = false;
    d.EGridx.UserEdit("64");
    d.EGridz.UserEdit("20");
    d.BOkClick();
    return d.ModalResult;
  };
  e.Grid1Click();
  EXPECT_EQ(GridX, 64);
  EXPECT_EQ(GridZ, 20);
  EXPECT_FALSE(FitInGridChoice);
  EXPECT_EQ(FmMeshOption.Erx, "32");  // 64 / (64 div 50 + 1)
  EXPECT_EQ(FmMeshOption.Erz, "100"); // already larger than 20
  EXPECT_GT(e.DrawCount, draws);
}

// While a computation goes the grid, which the project's file keeps, is not changed: the dialog
// does not open.
TEST_F(EditorTest, GridCommandIsRefusedWhileAComputationGoes) {
  TFmEditShape& e = FmEditShape;
  int opened = 0;
  e.ShowGridDialog = [&opened](TGridForm1& d) {
    ++opened;
    d.EGridx.UserEdit("16");
    d.BOkClick();
    return d.ModalResult;
  };
  e.DisableModify();
  e.Grid1Click();
  e.EnableModify();
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(GridX, 32);
  e.Grid1Click();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(GridX, 16);
}

TEST_F(EditorTest, BackgroundColourRedrawsWhetherChosenOrNot) {
  TFmEditShape& e = FmEditShape;
  const int draws = e.DrawCount;
  e.ChooseColor = [](TColor&) { return false; };
  e.Backgroundcolor1Click();
  EXPECT_EQ(e.BackgroundColor, clBtnFace);
  EXPECT_GT(e.DrawCount, draws);
  e.ChooseColor = [](TColor& c) {
    c = 0x123456;
    return true;
  };
  e.Backgroundcolor1Click();
  EXPECT_EQ(e.BackgroundColor, 0x123456u);
}

TEST_F(EditorTest, ThePreferencesFileSetsTheCanvasColourAndTheUnit) {
  const TempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  PreferenceValues.EditorBackColor = 0x123456;
  PreferenceValues.metricType = 1; // imperial
  PreferenceValues.metricIndex = 1;
  ASSERT_EQ(SavePreferences(), 0);
  PreferenceValues = TPreferenceValues{};
  LoadPreferences();
  EXPECT_EQ(FmEditShape.BackgroundColor, 0x123456u);
  EXPECT_DOUBLE_EQ(LengthUnit, 0.0254);
  EXPECT_EQ(DLGBoxDim.UnitName(), "inch");
  // A colour chosen later is what the file keeps next time.
  FmEditShape.ChooseColor = [](TColor& c) {
    c = 0x00FF00;
    return true;
  };
  FmEditShape.Backgroundcolor1Click();
  EXPECT_EQ(PreferenceValues.EditorBackColor, 0x00FF00u);
}

// The start-up gives the canvas the dark olive default before it reads the preferences: a first
// start, with no file yet, shows it too; a file's colour replaces it.
TEST_F(EditorTest, StartupCanvasIsDarkOliveUnlessThePreferencesFileSaysOtherwise) {
  const TempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  FmEditShape.LoadStartupPreferences();
  EXPECT_EQ(FmEditShape.BackgroundColor, 0x404000u);
  PreferenceValues.EditorBackColor = 0x123456;
  ASSERT_EQ(SavePreferences(), 0);
  FmEditShape.LoadStartupPreferences();
  EXPECT_EQ(FmEditShape.BackgroundColor, 0x123456u);
  unsetenv("QUELMAR_CONFIG_DIR");
}

} // namespace
} // namespace quelmar
