// Drawing rectangles with the pointer, placing pending shapes and copied groups, and the
// clipboard: what a paste places after the copied shapes were deleted, cut or undone.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/edit_shape_window.h"
#include "editor_fixture.h"
#include "layer_stack_edit.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

constexpr double kCellX = 31.25e-6; // 1 mm in 32 cells
constexpr const char* kBuried =
    "Please be careful when inserting an object completely into another object and in "
    "the same layer; If two items are completely overlapped, mesher may have problems";

class PlacementTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    FmEditShape.SetPanelSize(645, 650); // a 640 x 640 picture: grid cells of 20 pixels, 31.25 um
  }
  static void Click(int x, int z) {
    FmEditShape.Image1MouseMove(x, z);
    FmEditShape.Image1Click();
  }
  static void Select(std::initializer_list<TMyShape*> shapes) {
    FmEditShape.Image1Click(); // clears the selection
    for (TMyShape* s : shapes) {
      TFmEditShape::SetShapeSelected(*s, true);
      FmEditShape.GroupOfShapes.ListofShapes().push_back(s);
    }
  }
};

TEST_F(PlacementTest, RectangleToolDrawsOnTheGridWithTheDefaults) {
  TFmEditShape& e = FmEditShape;
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 10; });
  CellsPerWavelength = 3;
  EditLayerStack([&](TLayerStack& ls) {
    ls.EpsLayer.fill({1, 0});
    ls.EpsLayer[2] = {4, 0};
    ls.EpsLayer[static_cast<std::size_t>(CurrentDLayer)] = {2.2, 0};
  });
  LengthUnit = 1e-3;
  e.ToolBConductorClick();
  EXPECT_TRUE(e.Control("ToolBConductor").Checked);
  Click(105, 101);
  e.Image1MouseMove(219, 165);
  ASSERT_TRUE(e.RubberBand);
  Click(219, 165);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  const TMyShape& s = *ListaOggetti[0];
  EXPECT_DOUBLE_EQ(s.Posx, 5 * 31.25e-6); // corner snapped to pixel 100 = 5 cells
  EXPECT_DOUBLE_EQ(s.Posy, 5 * 31.25e-6);
  EXPECT_DOUBLE_EQ(s.Dimx, 5 * 31.25e-6); // to pixel 200
  EXPECT_DOUBLE_EQ(s.Dimz, 3 * 31.25e-6); // to pixel 160
  EXPECT_DOUBLE_EQ(s.BorderxR, s.Posx + s.Dimx);
  EXPECT_EQ(s.DLayer, CurrentDLayer);
  EXPECT_EQ(s.Material, -2);
  EXPECT_DOUBLE_EQ(s.epsr, 2.2);
  EXPECT_EQ(s.Brush().Style, TBrushStyle::bsBDiagonal); // the first tab's hatch
  EXPECT_EQ(s.numPoints(), 4);
  EXPECT_EQ(s.PortL, -1);
  // Default cell: 2.997925e8 / (10e9 x 3 x 4 x 1e-3) mm, the permittivity not square-rooted.
  EXPECT_EQ(FmMeshOption.Ex, "2.49827083333333");
  EXPECT_EQ(FmMeshOption.Ez, FmMeshOption.Ex);
  EXPECT_NEAR(s.FracLambdax, 2.49827083333333e-3, 1e-15);
  EXPECT_FALSE(e.RectangleTool);
  EXPECT_FALSE(e.Control("ToolBConductor").Checked);
  EXPECT_TRUE(ProjectModified());
  EXPECT_EQ(e.Undo.Count(), 1);
  EXPECT_TRUE(dialogs_.Texts().empty());

  // The same rectangle again lies inside the first: a warning, and it is added anyway.
  e.ToolBConductorClick();
  Click(100, 100);
  Click(200, 160);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{kBuried});
  EXPECT_EQ(ListaOggetti.size(), 2u);
}

TEST_F(PlacementTest, RectangleToolRefusesAndClampsAsTheEnclosureDemands) {
  TFmEditShape& e = FmEditShape;
  struct Case {
    bool grid, sense;
    int x0, z0, x1, z1;
    const char* message; // nullptr: none
    bool created, modified;
  };
  const Case cases[] = {
      {true, false, 100, 100, 100, 200, "Rectangle has vanishing size!", false, false},
      {true, false, 200, 200, 100, 100, nullptr, false, true}, // dragged up and left
      {true, true, 100, 100, 200, 200, "Cannot add objects in the sense layer", false, false},
      {false, false, 600, 100, 643, 150, nullptr, true, true}, // past the right edge: cut there
  };
  for (const Case& c : cases) {
    ListaOggetti.clear();
    dialogs_.Clear();
    ClearProjectModified();
    FitInGrid = c.grid;
    SenseLayerOn = c.sense;
    e.ToolBConductorClick();
    Click(c.x0, c.z0);
    Click(c.x1, c.z1);
    SenseLayerOn = false;
    EXPECT_EQ(dialogs_.Texts().empty(), c.message == nullptr) << c.x0;
    if (c.message && !dialogs_.Texts().empty()) {
      EXPECT_EQ(dialogs_.Texts()[0], c.message);
    }
    EXPECT_EQ(ListaOggetti.size(), c.created ? 1u : 0u) << c.x0;
    EXPECT_EQ(ProjectModified(), c.modified) << c.x0;
    EXPECT_FALSE(e.RectangleTool);
    if (c.created) {
      EXPECT_DOUBLE_EQ(ListaOggetti[0]->Posx, 600.0 / 640 * 1e-3);
      EXPECT_DOUBLE_EQ(ListaOggetti[0]->Posx + ListaOggetti[0]->Dimx, BoxDimX);
    }
  }
}

// Escape, or arming another tool, after the first corner: the outline goes, the button is
// released, and the next click draws nothing.
TEST_F(PlacementTest, EscapeOrAnotherToolLetsTheRectangleGo) {
  TFmEditShape& e = FmEditShape;
  struct Case {
    const char* how;
    void (*leave)(TFmEditShape&);
    const char* pressed; // the other tool's button, still pressed afterwards
  };
  const Case cases[] = {
      {"Escape", [](TFmEditShape& t) { t.FormKeyDown(27, 0); }, nullptr},
      {"edge port", [](TFmEditShape& t) { t.ToolBAddPortClick(); }, "ToolBAddPort"},
      {"measure", [](TFmEditShape& t) { t.ToolBMeasureClick(); }, "ToolBMeasure"},
      {"group select", [](TFmEditShape& t) { t.ToolBGroupSelectClick(); }, "ToolBGroupSelect"},
      {"zoom area", [](TFmEditShape& t) { t.ZoomArea1Click(); }, "ToolBZoomArea"},
  };
  for (const Case& c : cases) {
    ListaOggetti.clear();
    e.ToolBConductorClick();
    Click(100, 100);
    e.Image1MouseMove(200, 160);
    ASSERT_TRUE(e.RubberBand) << c.how;
    c.leave(e);
    EXPECT_FALSE(e.RectangleTool || e.RectangleStarted) << c.how;
    EXPECT_FALSE(e.Control("ToolBConductor").Checked) << c.how;
    EXPECT_FALSE(e.RubberBand) << c.how;
    if (c.pressed) {
      EXPECT_TRUE(e.Control(c.pressed).Checked) << c.how;
    }
    // Arming the rectangle again releases the other tool: one button looks pressed.
    e.ToolBConductorClick();
    if (c.pressed) {
      EXPECT_FALSE(e.Control(c.pressed).Checked) << c.how;
    }
    e.FormKeyDown(27, 0);
    Click(220, 180);
    EXPECT_TRUE(ListaOggetti.empty()) << c.how;
    e.DisarmPortTools();
    e.GroupSelectTool = false;
    e.Control("ToolBGroupSelect").Checked = false;
  }
}

TEST_F(PlacementTest, PastedShapeLandsInTheCurrentLayerAtTheClick) {
  TFmEditShape& e = FmEditShape;
  TMyShape& source = AddRect(0, 0, 62.5e-6, 31.25e-6, CurrentDLayer - 1);
  source.StdColor = 0x123456;
  e.DrawShapes(true);
  Select({&source});
  e.Copy1Click();
  EXPECT_TRUE(e.Control("ToolBPaste").Enabled);
  source.Dimx = 93.75e-6; // a paste copies the source as it is then
  source.AssignItsRect();
  e.DrawShapes(true);
  e.Paste1Click();
  EXPECT_TRUE(e.pastingCond);
  e.Image1MouseMove(47, 65);
  ASSERT_TRUE(e.RubberBand);
  EXPECT_EQ(e.RubberBand->X0, 40);
  e.Image1Click();
  EXPECT_FALSE(e.pastingCond);
  ASSERT_EQ(ListaOggetti.size(), 2u);
  const TMyShape& copy = *ListaOggetti[0]; // the current (higher) level sorts first
  EXPECT_EQ(copy.DLayer, CurrentDLayer);
  EXPECT_DOUBLE_EQ(copy.Posx, 2 * 31.25e-6);
  EXPECT_DOUBLE_EQ(copy.Posy, 3 * 31.25e-6);
  EXPECT_DOUBLE_EQ(copy.Dimx, 93.75e-6);
  EXPECT_EQ(copy.Brush().Color, 0x123456u);
  EXPECT_EQ(copy.Brush().Style, TBrushStyle::bsBDiagonal);
  EXPECT_EQ(e.Undo.Count(), 1);

  // In the sense layer the placement refuses and stays pending; on another layer it goes.
  e.Paste1Click();
  SenseLayerOn = true;
  Click(100, 100);
  EXPECT_TRUE(e.pastingCond);
  EXPECT_EQ(dialogs_.Texts().back(), "Cannot add objects in the sense layer");
  e.SelectLayerTab(1);
  Click(100, 100);
  SenseLayerOn = false;
  EXPECT_FALSE(e.pastingCond);
  EXPECT_EQ(ListaOggetti.size(), 3u);
}

TEST_F(PlacementTest, PastedGroupKeepsItsShapeOnUnevenGridCells) {
  TFmEditShape& e = FmEditShape;
  e.SetPanelSize(505, 410); // 500 x 400 pixels: cells of 15.625 and 12.5 pixels
  TMyShape& a = AddRect(2 * kCellX, 0, 4 * kCellX, kCellX, CurrentDLayer);
  TMyShape& b = AddRect(6 * kCellX, 0, 4 * kCellX, kCellX, CurrentDLayer);
  e.DrawShapes(true);
  Select({&a, &b});
  e.Copy1Click();
  for (const int node : {2, 3, 5, 7}) {
    e.Paste1Click();
    Click(e.Canvas.GridDotX(node, GridX) + 1, 200); // snaps onto the node's line
    const TMyShape& first = *ListaOggetti[ListaOggetti.size() - 2];
    const TMyShape& second = *ListaOggetti.back();
    EXPECT_NEAR(first.Posx, node * kCellX, 1e-15) << node;
    EXPECT_NEAR(second.Posx, first.Posx + first.Dimx, 1e-15) << node; // still touching
  }
}

TEST_F(PlacementTest, PastedGroupKeepsItsShapeAndTakesOneSnapshot) {
  TFmEditShape& e = FmEditShape;
  TMyShape& a = AddRect(62.5e-6, 62.5e-6, 31.25e-6, 31.25e-6, CurrentDLayer);
  TMyShape& b = AddRect(125e-6, 156.25e-6, 62.5e-6, 31.25e-6, CurrentDLayer - 1);
  e.DrawShapes(true);
  Select({&a, &b});
  e.Copy1Click();
  e.Paste1Click();
  EXPECT_TRUE(e.PastingGroup);
  const int snapshots = e.Undo.Count();
  Click(400, 300);
  EXPECT_FALSE(e.PastingGroup);
  ASSERT_EQ(ListaOggetti.size(), 4u);
  std::vector<const TMyShape*> copies;
  for (const auto& s : ListaOggetti)
    if (s.get() != &a && s.get() != &b) copies.push_back(s.get());
  ASSERT_EQ(copies.size(), 2u);
  for (const TMyShape* c : copies)
    EXPECT_EQ(c->DLayer, CurrentDLayer);
  const auto [minX, maxX] = std::minmax(copies[0]->Posx, copies[1]->Posx);
  const auto [minZ, maxZ] = std::minmax(copies[0]->Posy, copies[1]->Posy);
  EXPECT_DOUBLE_EQ(minX, 20 * 31.25e-6); // the group's corner at the click
  EXPECT_DOUBLE_EQ(minZ, 15 * 31.25e-6);
  EXPECT_NEAR(maxX - minX, b.Posx - a.Posx, 1e-15);
  EXPECT_NEAR(maxZ - minZ, b.Posy - a.Posy, 1e-15);
  EXPECT_EQ(e.Undo.Count(), snapshots + 1);
}

// The clipboard never reads a destroyed shape: after a delete, a cut, an undo or an opened
// layout a paste still places what was copied (run under ASan to see a stale read).
TEST_F(PlacementTest, PasteAfterDeleteCutAndUndoPlacesTheCopiedShapes) {
  TFmEditShape& e = FmEditShape;
  enum class Loss { Delete, Cut, Undo, Cleared };
  for (const Loss loss : {Loss::Delete, Loss::Cut, Loss::Undo, Loss::Cleared}) {
    for (auto& s : ListaOggetti)
      e.ShapeRemoving(s.get());
    ListaOggetti.clear();
    e.ResetListeOggetti();
    e.PushListeOggetti();
    TMyShape& a = AddRect(0, 0, 31.25e-6, 62.5e-6, CurrentDLayer);
    TMyShape& b = AddRect(62.5e-6, 0, 31.25e-6, 31.25e-6, CurrentDLayer);
    e.PushListeOggetti();
    e.DrawShapes(true);
    Select({&a, &b});
    if (loss == Loss::Cut) {
      e.Cut1Click();
    } else {
      e.Copy1Click();
      if (loss == Loss::Delete) e.FormKeyDown(46, 0);
      if (loss == Loss::Undo) e.Undo1Click();
      if (loss == Loss::Cleared) {
        for (auto& s : ListaOggetti)
          e.ShapeRemoving(s.get());
        ListaOggetti.clear();
      }
    }
    EXPECT_TRUE(e.GroupOfShapes.ListofShapes().empty());
    const std::size_t before = ListaOggetti.size();
    e.Paste1Click();
    ASSERT_TRUE(e.PastingGroup);
    Click(200, 200);
    ASSERT_EQ(ListaOggetti.size(), before + 2) << static_cast<int>(loss);
    EXPECT_DOUBLE_EQ(ListaOggetti.back()->Dimz + ListaOggetti[ListaOggetti.size() - 2]->Dimz, 93.75e-6);
  }
}

} // namespace
} // namespace quelmar
