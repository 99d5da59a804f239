#include "editor/polygon_tool.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/polygon_window.h"
#include "editor_fixture.h"
#include "program_services_scope.h"
#include "project/project_services.h"
#include "run_verdict.h"

namespace quelmar {
namespace {

class PolygonToolTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    FitInGrid = FitInGridChoice = false; // vertices are the clicked pixels over the scale: 0.002 mm per pixel
    DlgPolygon = TDlgPolygon{};
    AddPolygonalCond1Caption = AddPolygonalCaption;
  }
  void TearDown() override {
    DlgPolygon.ShowModal = nullptr;
    EditorTest::TearDown();
  }
  // A click on the bare picture at a pixel, through the canvas's dispatch.
  static void ClickAt(int x, int z) {
    FmEditShape.CursorX = x;
    FmEditShape.CursorY = z;
    FmEditShape.Image1Click();
  }
  // Mouse mode: the question answered Yes, the clicks, the closing command.
  void Click(const std::vector<TPoint>& clicks) {
    dialogs_.QueueAnswer(mrYes);
    ToolBPolygonClick(FmEditShape);
    for (const TPoint& p : clicks)
      ClickAt(p.X, p.Y);
    ToolBPolygonClick(FmEditShape);
  }
};

TEST_F(PolygonToolTest, ClickedOutlinesBecomePolygonsRectanglesOrNothing) {
  struct Case {
    const char* name;
    std::vector<TPoint> clicks;
    int shapes;
    TNewShapeType kind;
    int vertices;
  };
  const Case cases[] = {
      {"triangle", {{100, 100}, {200, 100}, {150, 300}}, 1, TNewShapeType::stNPolygon, 3},
      {"closed on the first point",
       {{100, 100}, {200, 100}, {150, 300}, {100, 100}},
       1,
       TNewShapeType::stNPolygon,
       3},
      {"axis-parallel rectangle",
       {{100, 100}, {200, 100}, {200, 150}, {100, 150}, {100, 100}},
       1,
       TNewShapeType::stNRectangle,
       4},
      {"collinear", {{100, 100}, {200, 200}, {300, 300}}, 0, TNewShapeType::stNPolygon, 0},
      {"two points", {{100, 100}, {200, 200}}, 0, TNewShapeType::stNPolygon, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListaOggetti.clear();
    Click(c.clicks);
    EXPECT_FALSE(FmEditShape.PolygonByMouse);
    EXPECT_FALSE(FmEditShape.Control("DeleteLastPointDEL1").Enabled);
    EXPECT_EQ(AddPolygonalCond1Caption, AddPolygonalCaption);
    ASSERT_EQ(static_cast<int>(ListaOggetti.size()), c.shapes);
    if (c.shapes == 0) continue;
    const TMyShape& s = *ListaOggetti[0];
    EXPECT_EQ(s.Shape(), c.kind);
    EXPECT_EQ(static_cast<int>(s.RPoints.size()), c.vertices);
    EXPECT_NEAR(s.RPoints[0].x, 200e-6, 1e-15); // pixel 100 of 500 across 1 mm
    EXPECT_NEAR(s.Posy, 250e-6, 1e-15);         // pixel 100 of 400 down 1 mm
    EXPECT_DOUBLE_EQ(s.BorderxL, s.Posx);
    EXPECT_TRUE(ProjectModified());
  }
}

TEST_F(PolygonToolTest, MouseModeItemsAndDeletingTheLastPoints) {
  dialogs_.QueueAnswer(mrYes);
  ToolBPolygonClick(FmEditShape);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{PolygonByMouseQuestion});
  EXPECT_TRUE(FmEditShape.PolygonByMouse);
  EXPECT_EQ(AddPolygonalCond1Caption, ClosePolygonCaption);
  for (const char* item : {"ClosePolygonESC1", "ClosePolygonESC2", "DeleteLastPointDEL1", "DeleteLastPoint1"})
    EXPECT_TRUE(FmEditShape.Control(item).Enabled) << item;
  ClickAt(10, 20);
  ClickAt(30, 40);
  DeleteLastPointDEL1Click(FmEditShape);
  EXPECT_EQ(FmEditShape.ListaPunti.size(), 1u);
  EXPECT_EQ(FmEditShape.AnchorX, 10);
  EXPECT_EQ(FmEditShape.AnchorY, 20);
  DeleteLastPointDEL1Click(FmEditShape); // none left: mouse mode ends without a shape
  EXPECT_FALSE(FmEditShape.PolygonByMouse);
  EXPECT_TRUE(ListaOggetti.empty());
  // The sense level takes no polygon.
  SenseLayerOn = true;
  CurrentDLayer = NSubs - 2;
  dialogs_.Clear();
  ToolBPolygonClick(FmEditShape);
  SenseLayerOn = false;
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{SenseLayerRefusalText});
  EXPECT_FALSE(FmEditShape.PolygonByMouse);
}

// The editor's keys reach mouse mode: Delete takes the last vertex back, Escape closes the
// polygon as "Close Polygon (ESC)" does.
TEST_F(PolygonToolTest, DeleteAndEscapeKeysEditAndCloseTheClickedPolygon) {
  constexpr int kEscape = 27, kDelete = 46;
  dialogs_.QueueAnswer(mrYes);
  ToolBPolygonClick(FmEditShape);
  for (const TPoint& p : std::vector<TPoint>{{100, 100}, {200, 100}, {150, 300}, {400, 350}})
    ClickAt(p.X, p.Y);
  FmEditShape.FormKeyDown(kDelete, 0);
  ASSERT_EQ(FmEditShape.ListaPunti.size(), 3u);
  EXPECT_TRUE(FmEditShape.PolygonByMouse);
  FmEditShape.FormKeyDown(kEscape, 0);
  EXPECT_FALSE(FmEditShape.PolygonByMouse);
  EXPECT_EQ(AddPolygonalCond1Caption, AddPolygonalCaption);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(ListaOggetti[0]->Shape(), TNewShapeType::stNPolygon);
  EXPECT_EQ(ListaOggetti[0]->RPoints.size(), 3u);
}

// "Close Polygon (ESC)" from the pop-up takes the line to the pointer away at once, with the
// pointer still where it was.
TEST_F(PolygonToolTest, ClosingThePolygonLeavesNoLineToThePointer) {
  dialogs_.QueueAnswer(mrYes);
  ToolBPolygonClick(FmEditShape);
  for (const TPoint& p : std::vector<TPoint>{{100, 100}, {200, 100}, {150, 300}})
    ClickAt(p.X, p.Y);
  FmEditShape.Image1MouseMove(260, 320);
  ASSERT_TRUE(FmEditShape.RubberBand);
  EXPECT_EQ(FmEditShape.RubberBand->Kind, TRubberBand::TKind::Line);
  ToolBPolygonClick(FmEditShape);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_FALSE(FmEditShape.RubberBand);
}

TEST_F(PolygonToolTest, DialogModeAppliesIntoOnePolygonAndRefusesAnOutlineWithoutArea) {
  int shows = 0;
  DlgPolygon.ShowModal = [&shows](TDlgPolygon& d) {
    ++shows;
    if (shows == 1) {
      EXPECT_EQ(d.Count(), 3);
      EXPECT_FALSE(d.OKBtnClick()); // three vertices at the origin enclose nothing
      EXPECT_EQ(ListaOggetti.size(), 0u);
      const double xz[3][2] = {{100, 100}, {300, 100}, {200, 400}};
      for (int i = 0; i < 3; ++i) {
        d.SelectVertex(i);
        d.Ex.UserEdit(std::to_string(xz[i][0]));
        d.Ez.UserEdit(std::to_string(xz[i][1]));
        d.ExExit();
        d.EzExit();
      }
      EXPECT_TRUE(d.ApplyButtonClick());
    } else if (shows == 2) {
      EXPECT_EQ(ListaOggetti.size(), 1u); // already in the layout while the dialog is open
      d.SelectVertex(2);
      d.Ex.UserEdit("300");
      d.Ez.UserEdit("400"); // typed, then Apply without leaving the field
      d.ExExit();
      EXPECT_TRUE(d.ApplyButtonClick());
    } else {
      d.CancelBtnClick();
    }
    return d.ModalResult;
  };
  dialogs_.QueueAnswer(mrNo);
  ToolBPolygonClick(FmEditShape);
  EXPECT_EQ(shows, 3);
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{PolygonByMouseQuestion, PolygonDegenerateText}));
  ASSERT_EQ(ListaOggetti.size(), 1u);
  const TMyShape& s = *ListaOggetti[0];
  EXPECT_EQ(s.Shape(), TNewShapeType::stNPolygon);
  EXPECT_NEAR(s.RPoints[2].x, 300e-6, 1e-15);
  EXPECT_NEAR(s.RPoints[2].y, 400e-6, 1e-15);
  EXPECT_FALSE(FmEditShape.Control("ToolBPolygon").Checked);
  // Opened again: three vertices at the origin, no texts kept.
  DlgPolygon.ShowModal = [](TDlgPolygon& d) {
    EXPECT_EQ(d.Count(), 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(d.punti[i].x == 0 && d.PuntiExp[i].x.empty());
    d.CancelBtnClick();
    return d.ModalResult;
  };
  dialogs_.QueueAnswer(mrNo);
  ToolBPolygonClick(FmEditShape);
  EXPECT_EQ(ListaOggetti.size(), 1u);
}

// "Dimension and Position" on a polygon opens the polygon dialog on its own vertices and applies OK,
// which drops the results; Cancel, or OK without an edit (a field only passed through, whose text
// shows 8 digits of a third of a millimetre), keeps them.
TEST_F(PolygonToolTest, DimensionCommandEditsAnExistingPolygon) {
  DlgPolygon.ShowModal = [](TDlgPolygon& d) {
    d.punti = {{100e-6, 100e-6}, {1e-3 / 3, 100e-6}, {200e-6, 400e-6}};
    d.PuntiExp.assign(3, TExpPoint{});
    return mrOk;
  };
  dialogs_.QueueAnswer(mrNo);
  ToolBPolygonClick(FmEditShape);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  TMyShape& s = *ListaOggetti[0];
  s.Tag = 1;
  int shows = 0;
  DlgPolygon.ShowModal = [&shows](TDlgPolygon& d) {
    ++shows;
    EXPECT_EQ(d.Count(), 3);
    EXPECT_NEAR(d.punti[2].y, 400e-6, 1e-15);
    d.punti[2].y = 500e-6;
    return mrOk;
  };
  TRunVerdictForTests::SetResultsValid(true);
  FmEditShape.xdimension1Click();
  EXPECT_EQ(shows, 1);
  EXPECT_NEAR(s.RPoints[2].y, 500e-6, 1e-15);
  EXPECT_NEAR(s.Posy + s.Dimz, 500e-6, 1e-12); // refitted to its vertices
  EXPECT_FALSE(ResultsValid());

  for (const int result : {mrOk, mrCancel}) {
    TRunVerdictForTests::SetResultsValid(true);
    ClearProjectModified();
    DlgPolygon.ShowModal = [result](TDlgPolygon& d) {
      d.SelectVertex(1);
      d.ExExit();
      d.EzExit();
      if (result == mrOk) return d.OKBtnClick() ? d.ModalResult : mrCancel;
      d.CancelBtnClick();
      return d.ModalResult;
    };
    FmEditShape.xdimension1Click();
    EXPECT_EQ(s.RPoints[1].x, 1e-3 / 3) << result;
    EXPECT_TRUE(ResultsValid()) << result;
    EXPECT_FALSE(ProjectModified()) << result;
  }
}

TEST_F(PolygonToolTest, DialogVertexOperations) {
  struct : TProjectServices {
    bool IncludesVariables(const std::string& t) override { return t.find('w') != std::string::npos; }
  } variables;
  const ProgramServicesScope scope(variables);
  ExprParser.SetVar("w", 50);
  TDlgPolygon& d = DlgPolygon;
  d.Reset();
  // Typed coordinates are clamped into the box; a variable's text is kept beside the value.
  d.Ex.UserEdit("-5");
  d.ExExit();
  d.Ez.UserEdit("2000");
  d.EzExit();
  EXPECT_EQ(d.punti[0].x, 0);
  EXPECT_DOUBLE_EQ(d.punti[0].y, BoxDimZ);
  d.SelectVertex(1);
  d.Ex.UserEdit("w*2+0.4");
  d.ExExit();
  d.Ez.UserEdit("10.6");
  d.EzExit();
  EXPECT_EQ(d.PuntiExp[1].x, "w*2+0.4");
  d.BRoundClick(); // only plain numbers round
  EXPECT_NEAR(d.punti[1].x, 100.4e-6, 1e-15);
  EXPECT_NEAR(d.punti[1].y, 11e-6, 1e-15);
  EXPECT_EQ(d.Ex.Text, "w*2+0.4");
  // Deleting below three vertices is refused.
  dialogs_.Clear();
  d.BDeleteClick();
  d.BEraseClick();
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{PolygonDeletePointText, PolygonDeletePointsText}));
  // A collinear middle vertex goes, the others keep their texts.
  d.BAddClick();
  EXPECT_EQ(d.CNumPointItems, (std::vector<std::string>{"1", "2", "3", "4"}));
  d.punti = {{0, 0}, {100e-6, 0}, {200e-6, 0}, {100e-6, 100e-6}};
  d.PuntiExp = {{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}};
  d.BDeleteCollinearClick();
  ASSERT_EQ(d.Count(), 3);
  EXPECT_EQ(d.PuntiExp[1].x, "c");
  EXPECT_EQ(d.PuntiExp[2].x, "d");
  EXPECT_EQ(d.Ex.Text, "0");
  // Points closer than the distance go; the closing edge is not tested.
  d.punti = {{0, 0}, {1e-6, 0}, {100e-6, 0}, {100e-6, 100e-6}, {0.5e-6, 0}};
  d.PuntiExp.assign(5, {});
  d.EDelx.SetText("2");
  d.BEraseClick();
  EXPECT_EQ(d.Count(), 4);
  EXPECT_EQ(d.CNumPointItems.size(), 4u);
  // Displacing moves every vertex in display units and drops the texts.
  d.PuntiExp[0] = {"w", "w"};
  d.Disx.SetText("10");
  d.BDisplaceClick();
  EXPECT_NEAR(d.punti[2].x, 110e-6, 1e-15);
  EXPECT_TRUE(d.PuntiExp[0].x.empty());
  // A unit change shows the vertex in the new unit.
  d.SelectVertex(2);
  d.ComboBox1ItemIndex = 2; // mm
  d.ComboBox1Change();
  EXPECT_DOUBLE_EQ(LengthUnit, 1e-3);
  EXPECT_EQ(d.Ex.Text, "0.11000");
  ExprParser.ClearVariables();
}

} // namespace
} // namespace quelmar
