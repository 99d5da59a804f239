// Pressing shapes (Shift adds, a press outside a polygon falls through), dragging in drag mode,
// the tool bar's docking, and the keys that move, resize and delete the selection.
#include <gtest/gtest.h>

#include "editor/edit_shape_window.h"
#include "editor_fixture.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

constexpr int kLeft = 37, kUp = 38, kRight = 39, kDelete = 46, kA = 65, kX = 88;
constexpr unsigned kShift = TFmEditShape::ssShift, kCtrl = TFmEditShape::ssCtrl;
constexpr double kCell = 31.25e-6; // 1 mm in 32 cells

class SelectionTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    FmEditShape.SetPanelSize(645, 650); // 640 x 640: 20 pixels a cell
  }
  // A press at a panel point on whatever control lies there.
  static void Press(int x, int z, bool shift = false, bool left = true) {
    TFmEditShape& e = FmEditShape;
    const TClickSender at = e.ControlAt(x, z);
    const int left0 = at.Shape ? at.Shape->Left : 0, top0 = at.Shape ? at.Shape->Top : 0;
    e.OnClickDw(at, left, shift, x - left0, z - top0);
  }
  static TMyShape& AddTriangle(int dLayer) {
    auto s = std::make_unique<TMyShape>();
    s->SetShape(TNewShapeType::stNPolygon);
    s->RPoints = {{0, 0}, {0.5e-3, 0}, {0, 0.5e-3}};
    s->SetnumPoints(3);
    s->SPoints.assign(3, {});
    s->Posx = s->Posy = 0;
    s->Dimx = s->Dimz = 0.5e-3;
    s->DLayer = dLayer;
    ListaOggetti.push_back(std::move(s));
    return *ListaOggetti.back();
  }
};

TEST_F(SelectionTest, ShiftPressesBuildASelectionAndAPlainPressReplacesIt) {
  TFmEditShape& e = FmEditShape;
  TMyShape& a = AddRect(0, 0, 2 * kCell, 2 * kCell, CurrentDLayer);
  TMyShape& b = AddRect(4 * kCell, 0, 2 * kCell, 2 * kCell, CurrentDLayer);
  TMyShape& c = AddRect(8 * kCell, 0, 2 * kCell, 2 * kCell, CurrentDLayer);
  e.DrawShapes(true);
  Press(10, 10);
  Press(90, 10, true);
  Press(170, 10, true);
  EXPECT_EQ(e.GroupOfShapes.ListofShapes(), (std::vector<TMyShape*>{&a, &b, &c}));
  for (const TMyShape* s : {&a, &b, &c})
    EXPECT_EQ(s->Tag, 1);
  EXPECT_TRUE(e.Control("ToolBCopy").Enabled);
  EXPECT_EQ(e.StatusPanel0, "x= 250 um z= 0 um [Dimensions 62.5 62.5]");
  Press(90, 10);
  EXPECT_EQ(e.GroupOfShapes.ListofShapes(), std::vector<TMyShape*>{&b});
  EXPECT_EQ(a.Tag, 0);
  EXPECT_EQ(a.Pen().Width, 1);
  EXPECT_EQ(b.Pen().Width, 3);
}

TEST_F(SelectionTest, PressOutsideAPolygonFallsThroughToTheShapeBelow) {
  TFmEditShape& e = FmEditShape;
  TMyShape& below = AddRect(0.3e-3, 0.3e-3, 0.1e-3, 0.1e-3, CurrentDLayer);
  TMyShape& triangle = AddTriangle(CurrentDLayer); // its control covers the rectangle
  e.DrawShapes(true);
  EXPECT_EQ(e.ControlAt(220, 220).Shape, &triangle);
  Press(220, 220);
  EXPECT_TRUE(e.GroupOfShapes.ListofShapes().empty());
  EXPECT_EQ(e.ControlAt(220, 220).Shape, &below);
  Press(220, 220);
  EXPECT_EQ(e.GroupOfShapes.ListofShapes(), std::vector<TMyShape*>{&below});
  // Inside the triangle it is found again.
  Press(20, 20);
  EXPECT_EQ(e.GroupOfShapes.ListofShapes(), std::vector<TMyShape*>{&triangle});
  // Stacking: to the front it takes the press, to the back it lets the rectangle have it.
  e.BringtoFront1Click();
  EXPECT_EQ(e.ControlAt(220, 220).Shape, &triangle);
  e.SendToBack1Click();
  EXPECT_EQ(e.ControlAt(220, 220).Shape, &below);
  EXPECT_EQ(e.StackingOrder().front(), &triangle);
}

TEST_F(SelectionTest, PressSetsGrabOffsetMaterialCommandAndStartsADragOnlyWithTheLeftButton) {
  TFmEditShape& e = FmEditShape;
  TMyShape& s = AddRect(2 * kCell, 2 * kCell, 4 * kCell, 2 * kCell, NSubs - 2);
  e.DrawShapes(true);
  e.DragMode1Click();
  SenseLayerOn = true;
  Press(40 + 27, 45, false, false); // right button: selects, no drag, no snapshot
  SenseLayerOn = false;
  EXPECT_FALSE(e.Control("Resistivity1").Enabled);
  EXPECT_EQ(s.INIx, 20); // 27 pixels in, cut down to the grid
  EXPECT_EQ(s.INIy, 0);
  EXPECT_EQ(e.DragSource, nullptr);
  EXPECT_EQ(e.Undo.Count(), 0);
  Press(40 + 27, 45);
  EXPECT_TRUE(e.Control("Resistivity1").Enabled);
  EXPECT_EQ(e.DragSource, &s);
  EXPECT_EQ(e.Undo.Count(), 1); // the state before the drag
  // The shape's left edge follows the pointer one grid line left of the line under it.
  e.Image1DragOver(205, 125);
  EXPECT_EQ(s.Left, 180);
  EXPECT_DOUBLE_EQ(s.Posx, 9 * kCell);
  EXPECT_DOUBLE_EQ(s.Posy, 6 * kCell);
  e.EndDrag();
  EXPECT_EQ(e.Undo.Count(), 2); // and the state after it
}

// Undo takes a drag back and Redo brings it again, one step each; a press that moves nothing
// adds no step.
TEST_F(SelectionTest, UndoAndRedoOfADragMoveOneDragEach) {
  TFmEditShape& e = FmEditShape;
  AddRect(2 * kCell, 2 * kCell, 4 * kCell, 2 * kCell, CurrentDLayer);
  e.DrawShapes(true);
  e.PushListeOggetti(); // the shape's placement
  AddRect(20 * kCell, 20 * kCell, 2 * kCell, 2 * kCell, CurrentDLayer);
  e.DrawShapes(true);
  e.PushListeOggetti(); // a second shape
  e.DragMode1Click();
  auto drag = [&](int x0, int z0, int x1, int z1) {
    Press(x0, z0);
    e.Image1DragOver(x1, z1);
    e.EndDrag();
  };
  const auto first = [] { return std::pair{ListaOggetti.at(0)->Posx, ListaOggetti.at(0)->Posy}; };
  const auto placed = first();
  Press(60, 50); // a press without a move
  e.EndDrag();
  drag(60, 50, 220, 130);
  const auto moved = first();
  ASSERT_NE(moved, placed);

  e.Undo1Click();
  EXPECT_EQ(first(), placed);
  EXPECT_EQ(ListaOggetti.size(), 2u);
  e.Redo1Click();
  EXPECT_EQ(first(), moved);
  e.Undo1Click();
  EXPECT_EQ(first(), placed);
  e.Undo1Click(); // the next Undo takes back the second shape, not a step of the drag
  EXPECT_EQ(ListaOggetti.size(), 1u);
  e.Redo1Click();
  EXPECT_EQ(ListaOggetti.size(), 2u);
  EXPECT_EQ(first(), placed);
  e.Redo1Click();
  EXPECT_EQ(first(), moved);
}

// The status bar's read-out names the position a key moved the shape to; Undo and Redo, which put
// the layout back without that selection, take it off.
TEST_F(SelectionTest, UndoAndRedoTakeTheMovedShapesReadOutOff) {
  TFmEditShape& e = FmEditShape;
  TMyShape& s = AddRect(4 * kCell, 0, 2 * kCell, kCell, CurrentDLayer);
  e.DrawShapes(true);
  e.PushListeOggetti();
  TFmEditShape::SetShapeSelected(s, true);
  e.FormKeyDown(kRight, 0);
  ASSERT_EQ(e.StatusPanel0, "x= 156.25 um z= 0 um [Dimensions 62.5 31.25]");
  e.Undo1Click();
  EXPECT_NEAR(ListaOggetti.at(0)->Posx, 4 * kCell, 1e-15);
  EXPECT_EQ(e.StatusPanel0, "");
  e.StatusPanel0 = "x= 125 um z= 0 um";
  e.Redo1Click();
  EXPECT_NEAR(ListaOggetti.at(0)->Posx, 5 * kCell, 1e-15);
  EXPECT_EQ(e.StatusPanel0, "");
}

TEST_F(SelectionTest, DragModeButtonDropsResultsMenuItemOnlySwitches) {
  TFmEditShape& e = FmEditShape;
  e.DragMode1Click();
  e.DragMode1Click();
  EXPECT_FALSE(ProjectModified());
  EXPECT_FALSE(e.DragModeOn);
  e.ToolBMeasureClick();
  e.ToolBMoveShpClick();
  EXPECT_TRUE(e.DragModeOn);
  EXPECT_FALSE(e.MeasureTool); // drag mode disarms the measure tool
  e.ToolBMoveShpClick();
  EXPECT_FALSE(e.DragModeOn);
  EXPECT_TRUE(ProjectModified());
  EXPECT_FALSE(ResultsValid());

  struct Drop {
    int x, y;
    TFmEditShape::TDock dock;
  };
  for (const Drop d :
       {Drop{3, 300, TFmEditShape::TDock::alLeft}, Drop{790, 10, TFmEditShape::TDock::alRight},
        Drop{400, 450, TFmEditShape::TDock::alBottom}, Drop{400, 100, TFmEditShape::TDock::alTop}}) {
    e.FormDragDrop(d.x, d.y, 800, 600, 23);
    EXPECT_EQ(e.ToolBarDock, d.dock) << d.x;
  }
}

TEST_F(SelectionTest, ArrowKeysMoveAndResizeOneShapeWithinTheEnclosure) {
  TFmEditShape& e = FmEditShape;
  struct Case {
    double x, w;
    int key;
    unsigned shift;
    double x1, w1;
  };
  const Case cases[] = {
      {30 * kCell, kCell, kRight, 0, 31 * kCell, kCell}, // touches the wall: still accepted
      {31 * kCell, kCell, kRight, 0, 31 * kCell, kCell}, // at the wall: stays
      {0, kCell, kLeft, 0, 0, kCell},                    // at x = 0: stays
      {4 * kCell, 2 * kCell, kLeft, 0, 3 * kCell, 2 * kCell},
      {4 * kCell, kCell, kLeft, kShift, 4 * kCell, kCell}, // never below one cell
      {4 * kCell, 2 * kCell, kRight, kShift, 4 * kCell, 3 * kCell},
      {30 * kCell, 2 * kCell, kRight, kShift, 30 * kCell, 2 * kCell}, // stops at the wall
  };
  for (const Case& c : cases) {
    ListaOggetti.clear();
    TMyShape& s = AddRect(c.x, 0, c.w, kCell, CurrentDLayer);
    s.PosxExp = "x0";
    TFmEditShape::SetShapeSelected(s, true);
    e.FormKeyDown(c.key, c.shift);
    EXPECT_NEAR(s.Posx, c.x1, 1e-15) << c.x / kCell << " key " << c.key;
    EXPECT_NEAR(s.Dimx, c.w1, 1e-15) << c.x / kCell << " key " << c.key;
    EXPECT_NEAR(s.RPoints[1].x, c.x1 + c.w1, 1e-15);
    EXPECT_EQ(s.PosxExp.empty(), c.shift == 0); // a move unties x from its variable
    EXPECT_TRUE(ProjectModified());
  }
  // Grid off: a key without meaning re-derives the geometry from the control's pixels.
  ListaOggetti.clear();
  TMyShape& s = AddRect(0.1e-3, 0.1e-3, 0.2e-3, 0.2e-3, CurrentDLayer);
  e.DrawShapes(true);
  TFmEditShape::SetShapeSelected(s, true);
  FitInGrid = false;
  s.Left = 100;
  e.FormKeyDown(kA, 0);
  EXPECT_DOUBLE_EQ(s.Posx, 100.0 / 640 * 1e-3);
  e.FormKeyDown(kUp, 0);
  EXPECT_DOUBLE_EQ(s.Posy, (64.0 - 1) / 640 * 1e-3);
}

TEST_F(SelectionTest, AGroupMovesAsABlockAndDeletesWhatIsNotInTheSenseLayer) {
  TFmEditShape& e = FmEditShape;
  TMyShape& a = AddRect(0, 0, kCell, kCell, NSubs - 3); // below the sense layer
  TMyShape& b = AddRect(0.5e-3, 0, kCell, kCell, NSubs - 3);
  e.DrawShapes(true);
  TFmEditShape::SetShapeSelected(a, true);
  TFmEditShape::SetShapeSelected(b, true);
  e.FormKeyDown(kLeft, 0); // a's edge would leave the enclosure: neither moves
  EXPECT_DOUBLE_EQ(a.Posx, 0);
  EXPECT_DOUBLE_EQ(b.Posx, 0.5e-3);
  e.FormKeyDown(kRight, kShift); // Shift moves a group, never resizes it
  EXPECT_DOUBLE_EQ(a.Posx, kCell);
  EXPECT_DOUBLE_EQ(b.Posx, 0.5e-3 + kCell);
  EXPECT_DOUBLE_EQ(b.Dimx, kCell);

  // Delete: the sense-layer conductor stays with one message, the other goes, one snapshot.
  TMyShape& sense = AddRect(0.8e-3, 0.8e-3, kCell, kCell, NSubs - 2);
  TFmEditShape::SetShapeSelected(sense, true);
  TFmEditShape::SetShapeSelected(b, false);
  SenseLayerOn = true;
  const int snapshots = e.Undo.Count();
  e.FormKeyDown(kDelete, 0);
  SenseLayerOn = false;
  EXPECT_EQ(dialogs_.Texts().size(), 1u);
  ASSERT_EQ(ListaOggetti.size(), 2u);
  EXPECT_EQ(e.Undo.Count(), snapshots + 1);

  // One sense-layer shape alone: the message, and the key ends there: no snapshot, and a
  // selected port stays.
  for (auto& s : ListaOggetti)
    TFmEditShape::SetShapeSelected(*s, s.get() == &sense);
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  TFmEditShape::SetPortSelected(*ListaPorte.back(), true);
  SenseLayerOn = true;
  e.FormKeyDown(kDelete, 0);
  SenseLayerOn = false;
  EXPECT_EQ(e.Undo.Count(), snapshots + 1);
  EXPECT_EQ(ListaOggetti.size(), 2u);
  EXPECT_EQ(ListaPorte.size(), 1u);
  EXPECT_EQ(dialogs_.Texts().size(), 2u);
}

TEST_F(SelectionTest, CtrlXCutsTheWholeSelectionReadyForOnePaste) {
  TFmEditShape& e = FmEditShape;
  for (int i = 0; i < 3; ++i)
    TFmEditShape::SetShapeSelected(AddRect(i * 4 * kCell, 0, kCell, kCell, CurrentDLayer), true);
  AddRect(0.6e-3, 0.6e-3, kCell, kCell, CurrentDLayer);
  e.DrawShapes(true);
  e.FormKeyDown(kX, kCtrl);
  EXPECT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(e.BufGroupOfShapes.ListofShapes().size(), 3u);
  e.FormKeyDown(86, kCtrl); // Ctrl+V with nothing selected arms the paste
  EXPECT_TRUE(e.PastingGroup);
}

TEST_F(SelectionTest, EscapeStepsOutOfTheRunningTools) {
  TFmEditShape& e = FmEditShape;
  e.ToolBMeasureClick();
  e.Image1Click();
  e.ZoomArea1Click();
  e.Image1Click();
  e.ViaPortTool = true;
  e.FormKeyDown(27, 0);
  EXPECT_FALSE(e.MeasureTool || e.MeasureStarted || e.ZoomAreaStarted || e.ViaPortTool);
  EXPECT_FALSE(e.Control("ToolBMeasure").Checked);
}

} // namespace
} // namespace quelmar
