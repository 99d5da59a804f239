// The typed dimension and position of a rectangle, the Action menu's enabling, real-time
// meshing and the contact highlight.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "editor/edit_shape_window.h"
#include "editor_fixture.h"
#include "layout/mesh_drawing.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

constexpr TColor clAqua = 0xFFFF00;

class ConductorTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    BoxDimX = BoxDimZ = 10e-3;
    LengthUnit = 1e-3;
    DLGBoxDim.ComboBox1ItemIndex = 2;
  }
  void TearDown() override {
    FmEditShape.ShowShapeDialog = nullptr;
    EditorTest::TearDown();
  }
  // Each pass of the dialog types its fields and presses a button.
  struct Pass {
    const char *x, *z, *w, *d;
    int result;
  };
  void Answer(std::deque<Pass> passes) {
    FmEditShape.ShowShapeDialog = [passes = std::move(passes), this](TDLGBoxDim& d) mutable {
      ++shown_;
      if (passes.empty()) return mrCancel;
      const Pass p = passes.front();
      passes.pop_front();
      d.Eposx.SetText(p.x);
      d.Eposy.SetText(p.z);
      d.Ea.SetText(p.w);
      d.Eb.SetText(p.d);
      return p.result;
    };
  }
  int shown_ = 0;
};

TEST_F(ConductorTest, DimensionDialogRoundsClampsAndRefusesAnEmptyRectangle) {
  TFmEditShape& e = FmEditShape;
  TMyShape& s = AddRect(1e-3, 1e-3, 1e-3, 1e-3, CurrentDLayer);
  TFmEditShape::SetShapeSelected(s, true);
  struct Case {
    Pass pass;
    double x, w, d; // [mm] afterwards
    bool refused;
  };
  const Case cases[] = {
      {{"1", "1", "3.4", "2.6", mrRoundDim}, 1, 3, 3, false}, // whole units
      {{"1", "1", "0.2", "0.2", mrRoundDim}, 1, 1, 1, false}, // at least one unit
      {{"-1", "1", "2", "2", mrOk}, 0, 2, 2, false},          // never left of the box
      {{"8", "1", "5", "2", mrOk}, 8, 2, 2, false},           // cut at the right wall
      {{"10", "1", "2", "2", mrOk}, 8, 2, 2, true},           // no room left: refused
      {{"1", "1", "-2", "2", mrOk}, 8, 2, 2, true},           // negative width: refused
  };
  for (const Case& c : cases) {
    dialogs_.Clear();
    shown_ = 0;
    Answer({c.pass});
    e.xdimension1Click();
    EXPECT_NEAR(s.Posx, c.x * 1e-3, 1e-15) << c.pass.x << " " << c.pass.w;
    EXPECT_NEAR(s.Dimx, c.w * 1e-3, 1e-15) << c.pass.x << " " << c.pass.w;
    EXPECT_NEAR(s.Dimz, c.d * 1e-3, 1e-15);
    EXPECT_DOUBLE_EQ(s.BorderxR, s.Posx + s.Dimx);
    EXPECT_EQ(dialogs_.Texts().size(), c.refused ? 1u : 0u);
    // Apply and Round Dim show the dialog again, and so does a refusal.
    EXPECT_EQ(shown_, c.pass.result == mrOk && !c.refused ? 1 : 2);
  }
  EXPECT_EQ(DLGBoxDim.Caption, "Conductor Dimensions");
  EXPECT_EQ(DLGBoxDim.LabRightx, "Right  x: 10");
}

TEST_F(ConductorTest, ApplyPassesStayAfterCancelWithOneSnapshotAndWrongFormatKeepsEarlierFields) {
  TFmEditShape& e = FmEditShape;
  TMyShape& s = AddRect(1e-3, 1e-3, 1e-3, 1e-3, CurrentDLayer);
  TFmEditShape::SetShapeSelected(s, true);
  Answer({{"2", "2", "1", "1", mrApply}, {"3", "3", "1", "1", mrApply}});
  e.xdimension1Click();
  EXPECT_EQ(shown_, 3);
  EXPECT_DOUBLE_EQ(s.Posx, 3e-3);
  EXPECT_EQ(e.Undo.Count(), 1);

  // Position, then size: a width that does not evaluate keeps the position typed before it,
  // and the old width and depth.
  shown_ = 0;
  Answer({{"4", "5", "1+", "2", mrOk}});
  e.xdimension1Click();
  ASSERT_FALSE(dialogs_.Texts().empty());
  EXPECT_EQ(dialogs_.Texts().back().rfind("Wrong format ", 0), 0u);
  EXPECT_DOUBLE_EQ(s.Posx, 4e-3);
  EXPECT_DOUBLE_EQ(s.Posy, 5e-3);
  EXPECT_DOUBLE_EQ(s.Dimx, 1e-3);
  EXPECT_DOUBLE_EQ(s.Dimz, 1e-3);
  EXPECT_DOUBLE_EQ(s.BorderxL, 4e-3);
  EXPECT_DOUBLE_EQ(s.BorderyB, 6e-3);
  EXPECT_EQ(shown_, 1); // OK ends the command after the message
}

TEST_F(ConductorTest, ActionMenuEnablesTheShapeCommandsOnlyWithASelection) {
  TFmEditShape& e = FmEditShape;
  e.Addconductor1Click();
  EXPECT_FALSE(e.Control("Modifyconductor1").Enabled);
  EXPECT_FALSE(e.Control("Highlightcontactshapes2").Enabled);
  TFmEditShape::SetShapeSelected(AddRect(0, 0, 1e-3, 1e-3, CurrentDLayer), true);
  e.Addconductor1Click();
  EXPECT_TRUE(e.Control("Removeconductor1").Enabled);
  EXPECT_TRUE(e.Control("MeshOptions2").Enabled);

  // Real-time meshing switched on during a run only checks the item.
  SetSimulationRunning(true);
  e.Mesh1Click();
  SetSimulationRunning(false);
  EXPECT_TRUE(e.Control("Mesh1").Checked);
  EXPECT_TRUE(Mesh1Checked);
  e.Mesh1Click();
  EXPECT_FALSE(Mesh1Checked);
}

TEST_F(ConductorTest, ContactHighlightOutlinesTouchingShapesOnNeighbouringLayers) {
  TFmEditShape& e = FmEditShape;
  const int L = NSubs - 4;
  TMyShape& sel = AddRect(2e-3, 2e-3, 2e-3, 2e-3, L);
  TMyShape& edge = AddRect(4e-3, 2.5e-3, 1e-3, 1e-3, L);      // shares an edge
  TMyShape& corner = AddRect(4e-3, 4e-3, 1e-3, 1e-3, L + 1);  // only a corner, a layer above
  TMyShape& far = AddRect(2.5e-3, 2.5e-3, 1e-3, 1e-3, L - 2); // overlaps, two layers below
  TMyShape& apart = AddRect(7e-3, 7e-3, 1e-3, 1e-3, L);
  TMyShape& earlier = AddRect(0, 0, 1e-3, 1e-3, L);
  TFmEditShape::SetShapeSelected(earlier, true); // the last marked shape counts
  TFmEditShape::SetShapeSelected(sel, true);
  std::swap(ListaOggetti.front(), ListaOggetti.back()); // earlier first, sel last
  e.Highlightcontactshapes1Click();
  for (const TMyShape* s : {&edge, &corner})
    EXPECT_EQ(s->Pen().Color, clAqua);
  for (const TMyShape* s : {&sel, &far, &apart})
    EXPECT_NE(s->Pen().Color, clAqua);
  EXPECT_EQ(edge.Pen().Width, 3);
  EXPECT_TRUE(dialogs_.Texts().empty());

  // Only a shape two layers away touches: nobody is outlined, the message says so.
  ListaOggetti.clear();
  TMyShape& alone = AddRect(2e-3, 2e-3, 2e-3, 2e-3, L);
  AddRect(2.5e-3, 2.5e-3, 1e-3, 1e-3, L + 2);
  TFmEditShape::SetShapeSelected(alone, true);
  e.Highlightcontactshapes1Click();
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"No object is close (contact) to the selcted item"});
}

} // namespace
} // namespace quelmar
