/*
 * Drives the editor's circle, ring, spiral, curve and slanting-line tools from the click to the
 * result, with handlers standing in for the modal dialogs. A tool test first installs its handler
 * through AnswerCircle or AnswerSlanting and then calls the click function; the handler records
 * the dialog as prepared, types into its fields and returns a modal result. The outcome is read
 * from global state: a shape in ListaOggetti or a pending one behind ClipboardShape, with the undo
 * count, the message texts and the validity of the results. Because the dialogs and the parser's
 * variables are global too, the fixture resets them around the tests.
 */
#include "editor/shape_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "editor/circle_window.h"
#include "editor/shape_generators.h"
#include "editor/slanting_window.h"
#include "editor_fixture.h"
#include "platform/message_log.h"
#include "program_services_scope.h"
#include "project/project_services.h"
#include "run_verdict.h"

namespace quelmar {
namespace {

// The editor with the tools' dialogs answered by the test: each fills the fields as a user would
// and presses OK (the dialog's own checks run) or Cancel.
class ShapeToolTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    // Fresh dialog objects, so that text typed by an earlier test cannot pass for a default
    // prepared by the tool.
    FmCircleDLG = TFmCircleDLG{};
    FmSlantingDialog = TFmSlantingDialog{};
    ExprParser.SetVar("r1", 40);
    FmEvents.ClearWindow1Click();
    FmEditShape.pastingCond = false;
    FmEditShape.ClipboardShape = nullptr;
  }
  // The handlers sit in global dialogs and would outlive the test, so they are dropped here, as is
  // r1 with the other variables.
  void TearDown() override {
    FmCircleDLG.ShowModal = nullptr;
    FmSlantingDialog.ShowModal = nullptr;
    ExprParser.ClearVariables();
    EditorTest::TearDown();
  }
  // With ok false the handler cancels without running the dialog's checks. A refusal by OKBtnClick
  // also comes back as mrCancel, so the tool cannot tell it from a user's Cancel; the message
  // texts can. An empty fill accepts the prepared values.
  void AnswerCircle(std::function<void(TFmCircleDLG&)> fill, bool ok = true) {
    FmCircleDLG.ShowModal = [fill, ok](TFmCircleDLG& d) {
      // Copied before fill runs; afterwards the tool's own defaults would be overwritten by the
      // test's entries.
      seen = d;
      if (fill) fill(d);
      if (!ok) return mrCancel;
      return d.OKBtnClick() ? mrOk : mrCancel;
    };
  }
  // Returns mrOk without any check by the dialog, so a bad size typed here reaches the tool.
  void AnswerSlanting(std::function<void(TFmSlantingDialog&)> fill) {
    FmSlantingDialog.ShowModal = [fill](TFmSlantingDialog& d) {
      seenSlanting = d;
      if (fill) fill(d);
      return mrOk;
    };
  }
  // Static, so the handlers can write to it without capturing the fixture. The value stays until
  // the next handler runs.
  static inline TFmCircleDLG seen;              // the dialog as the tool prepared it
  static inline TFmSlantingDialog seenSlanting; // likewise
  // The variable sheet knows "r1".
  struct : TProjectServices {
    // A plain substring search: "r1*10" counts as naming a variable, "300" does not.
    bool IncludesVariables(const std::string& t) override { return t.find("r1") != std::string::npos; }
  } variables_;
  // Must stay declared after variables_: members are destroyed in reverse order, so the scope ends
  // while the services it was given still exist.
  const ProgramServicesScope scope_{variables_};
};

TEST_F(ShapeToolTest, SpiralIsAddedAtItsCentreWithItsStripCellsAndOneUndoRemovesIt) {
  AnswerCircle([](TFmCircleDLG& d) {
    d.ERadius.UserEdit("100");
    d.Ewidth.UserEdit("20");
    d.ESpacing.UserEdit("10");
  });
  const int snapshots = FmEditShape.Undo.Count();
  ToolBAddSpiralClick(FmEditShape);
  EXPECT_EQ(seen.Caption, "Circular Spiral");
  EXPECT_EQ(seen.HelpContext, 3510);
  EXPECT_EQ(seen.Ediv.Text, "20");
  EXPECT_EQ(seen.Ex.Text, "500"); // the middle of the 1000 um box
  EXPECT_EQ(seen.ERadius.Text, "31.25");
  EXPECT_TRUE(seen.CBSetCenter1 && seen.PanelSpiralVisible && seen.PanStripVisible && !seen.GAngleVisible);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  const TMyShape& s = *ListaOggetti[0];
  // The 122 points equal 2 x (60 + 1), as for two edges of 61 points each.
  EXPECT_EQ(s.RPoints.size(), 122u); // T = 3, d = 20: M = 60
  EXPECT_EQ(s.Shape(), TNewShapeType::stNPolygon);
  EXPECT_EQ(s.DLayer, CurrentDLayer);
  EXPECT_EQ(s.Material, -2);
  EXPECT_EQ(s.numCellx, 100); // 2 x 1000 um / 20 um
  EXPECT_EQ(s.numCellz, 100);
  EXPECT_DOUBLE_EQ(s.FracLambdax, 5e-6);
  EXPECT_TRUE(s.UniformMesh);
  // None of the typed fields names r1, so the vertices carry no expression texts.
  EXPECT_TRUE(s.SPoints.empty() || s.SPoints[0].x.empty());
  // Left edge of the last full outer turn (K = 3): 500 - (100 + 20 + 30 * 3) um.
  EXPECT_NEAR(s.BorderxL, 290e-6, 1e-15);
  EXPECT_DOUBLE_EQ(s.BorderyT, s.Posy);
  // With the centre set, the clipboard points at the shape in the layout itself; the ring below
  // leaves it on the tool's template instead.
  EXPECT_EQ(FmEditShape.ClipboardShape, &s);
  EXPECT_TRUE(ProjectModified());
  EXPECT_FALSE(ResultsValid());
  EXPECT_FALSE(FmEditShape.RefImageVisible);
  // Adding the spiral takes two snapshots, yet a single undo must already empty the layout.
  EXPECT_EQ(FmEditShape.Undo.Count(), snapshots + 2);
  FmEditShape.Undo1Click();
  EXPECT_TRUE(ListaOggetti.empty());
}

TEST_F(ShapeToolTest, RingWaitsForTheClickAndCarriesExpressionsWhenItNamesAVariable) {
  AnswerCircle([](TFmCircleDLG& d) {
    d.ERadius.UserEdit("r1");
    d.Ewidth.UserEdit("10");
    d.Ex.UserEdit("300");
    d.Ez.UserEdit("200");
  });
  ToolBRingClick(FmEditShape);
  EXPECT_FALSE(seen.CBSetCenter1);
  EXPECT_EQ(seen.Caption, "Ring");
  EXPECT_TRUE(ListaOggetti.empty()); // paste mode: nothing is in the layout before the click
  EXPECT_TRUE(FmEditShape.pastingCond);
  const TMyShape* t = FmEditShape.ClipboardShape;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, ToolTemplateShape());
  // 2 x (8 + 1) points for the 8 divisions that also appear in the vertex text below.
  EXPECT_EQ(t->RPoints.size(), 18u);
  EXPECT_EQ(t->Brush().Color, clRingGreen);
  EXPECT_EQ(t->SPoints[1].x, "300+r1*cos(1*2*pi/8)");
  EXPECT_NEAR(t->BorderxL, 250e-6, 1e-15); // 300 - (40 + 10)
  // A pending ring has not touched the layout, so the project stays unmodified.
  EXPECT_FALSE(ProjectModified());
}

TEST_F(ShapeToolTest, CircleDefaultsAndItsCellsFromTheMeshOptions) {
  FmMeshOption.Erx = "16.5";
  AnswerCircle([](TFmCircleDLG& d) {
    d.ERadius.UserEdit("100");
    d.Ex.UserEdit("500");
    d.Ez.UserEdit("r1*10");
    // Puts the circle into the layout at once instead of leaving it pending for a click.
    d.SetSetCenter(true);
  });
  ToolBAddCircleClick(FmEditShape);
  EXPECT_EQ(seen.Caption, "Circle");
  EXPECT_EQ(seen.LabRadius, "Radius");
  EXPECT_EQ(seen.LabUnit, "um");
  ASSERT_EQ(ListaOggetti.size(), 1u);
  const TMyShape& s = *ListaOggetti[0];
  EXPECT_EQ(s.RPoints.size(), 8u);
  // Vertex 0 lies at angle 0: 500 + 100 = 600 um.
  EXPECT_NEAR(s.RPoints[0].x, 600e-6, 1e-15);
  EXPECT_EQ(s.numCellx, 16); // 16.5 rounds half to even
  // The ratio keeps the unrounded 16.5; just the cell count is rounded.
  EXPECT_DOUBLE_EQ(s.BorderRatiox, 16.5);
  EXPECT_DOUBLE_EQ(s.FracLambdax, 50e-6); // R / max(8 div 4, 2)
  // Naming r1 in the z centre alone is enough to give the vertices texts. The typed expression
  // goes in with brackets around it.
  EXPECT_EQ(s.SPoints[2].y, "(r1*10)+100*sin(2*2*pi/8)");
}

// Calls the dialog's check directly, without a tool. A refused entry resets its own field and
// spares the other: with radius 100 and 3 divisions, the radius stays 100 and the divisions return
// to 8.
TEST_F(ShapeToolTest, CircleDialogRefusesRadiiAndDivisionsAndResetsTheField) {
  struct Case {
    const char *radius, *divisions, *message, *radiusAfter, *divisionsAfter;
  };
  const Case cases[] = {{"500", "8", nullptr, "500", "8"}, // half the box side fits
                        {"501", "8", CircleNotInBoxText, "31.25", "8"},
                        {"0", "8", RadiusInvalidText, "31.25", "8"},
                        {"100", "3", DivisionsInvalidText, "100", "8"},
                        {"100", "1001", DivisionsInvalidText, "100", "8"},
                        {"100", "1000", nullptr, "100", "1000"}};
  for (const Case& c : cases) {
    dialogs_.Clear();
    // A new dialog for each case, so a field reset by one refusal does not carry into the next.
    TFmCircleDLG d;
    d.ERadius.UserEdit(c.radius);
    d.Ediv.UserEdit(c.divisions);
    EXPECT_EQ(d.OKBtnClick(), c.message == nullptr) << c.radius << " " << c.divisions;
    EXPECT_EQ(dialogs_.Texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(d.ERadius.Text, c.radiusAfter);
    EXPECT_EQ(d.Ediv.Text, c.divisionsAfter);
  }
}

TEST_F(ShapeToolTest, SizesThatBreakTheCellsOrTheOutlineAreRefusedWithNothingChanged) {
  struct Case {
    void (*tool)(TFmEditShape&);
    std::function<void(TFmCircleDLG&)> fill;
    const char* message;
  };
  // Each case spoils one field and expects the message for that field, so a bad value must not
  // survive in the shared dialog into the next case. The 0.02 turns at the spiral's default 20
  // divisions make 0.4 of a segment, too little for an outline.
  const Case cases[] = {
      {ToolBAddSpiralClick, [](TFmCircleDLG& d) { d.Ewidth.UserEdit("0"); }, StripWidthInvalidText},
      {ToolBAddSpiralClick, [](TFmCircleDLG& d) { d.ESpacing.UserEdit("-1"); }, SpacingInvalidText},
      {ToolBAddSpiralClick, [](TFmCircleDLG& d) { d.ETurns.UserEdit("0.02"); }, TurnsInvalidText},
      {ToolBRingClick, [](TFmCircleDLG& d) { d.Ewidth.UserEdit("-5"); }, StripWidthInvalidText},
      {ToolBCurveClick, [](TFmCircleDLG& d) { d.EAngStop.UserEdit("0"); }, AnglesMustDifferText},
      {ToolBCurveClick, [](TFmCircleDLG& d) { d.Ewidth.UserEdit("0"); }, StripWidthInvalidText},
  };
  for (const Case& c : cases) {
    dialogs_.Clear();
    AnswerCircle(c.fill);
    const int snapshots = FmEditShape.Undo.Count();
    // Set to valid beforehand, so that a refused tool which invalidates the results is noticed.
    TRunVerdictForTests::SetResultsValid(true);
    c.tool(FmEditShape);
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(ListaOggetti.empty());
    EXPECT_FALSE(FmEditShape.pastingCond);
    EXPECT_FALSE(ProjectModified());
    EXPECT_TRUE(ResultsValid());
    EXPECT_EQ(FmEditShape.Undo.Count(), snapshots);
    EXPECT_FALSE(FmEditShape.RefImageVisible);
  }
  // The last cases ran the curve tool; its angle group must not stay visible in the dialog the
  // other tools share.
  EXPECT_FALSE(FmCircleDLG.GAngleVisible);
  for (const char* side : {"EDx", "EDz"}) {
    dialogs_.Clear();
    // The third character of the field's name picks the side to set to zero.
    AnswerSlanting([side](TFmSlantingDialog& d) { (side[2] == 'x' ? d.EDx : d.EDz).UserEdit("0"); });
    ToolBSlantingClick(FmEditShape);
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{SlantingSizeInvalidText});
    EXPECT_TRUE(ListaOggetti.empty());
  }
  // Cancel adds nothing either.
  AnswerCircle(nullptr, false);
  ToolBAddSpiralClick(FmEditShape);
  EXPECT_TRUE(ListaOggetti.empty());
  // Still null from SetUp: neither the refusals nor the cancel put a shape on the clipboard.
  EXPECT_EQ(FmEditShape.ClipboardShape, nullptr);
}

TEST_F(ShapeToolTest, SlantingLineDefaultsSquareCellsHatchAndContainmentWarning) {
  BoxDimZ = 0.002; // not square: the z count still follows x
  FmEditShape.SelectLayerTab(1);
  // Fills the whole box on the second tab's level, so the strip drawn next lies inside it and must
  // bring the warning. The tab is selected first because CurrentDLayer is read here.
  AddRect(0, 0, 0.001, 0.002, CurrentDLayer);
  AnswerSlanting(nullptr);
  ToolBSlantingClick(FmEditShape);
  EXPECT_EQ(seenSlanting.EDx.Text, "156.25"); // five grid cells
  EXPECT_EQ(seenSlanting.EDz.Text, "62.5");   // one cell of the 2 mm depth
  EXPECT_EQ(seenSlanting.Epx.Text, "250");
  EXPECT_EQ(seenSlanting.EAngle.Text, "45");
  EXPECT_EQ(seenSlanting.Labunit3, "um");
  ASSERT_EQ(ListaOggetti.size(), 2u);
  const TMyShape& s = *ListaOggetti[1];
  EXPECT_EQ(s.numCellx, 32); // 2 x 1000 / 62.5
  // Counting from the 2 mm depth would give 2 x 2000 / 62.5 = 64 instead.
  EXPECT_EQ(s.numCellz, 32);
  EXPECT_DOUBLE_EQ(s.BorderxL, 250e-6);
  EXPECT_EQ(s.Brush().Style, TBrushStyle::bsFDiagonal); // second layer tab
  // Rises to the upper right of its corner on the canvas.
  EXPECT_GT(s.RPoints[1].x, s.RPoints[0].x);
  EXPECT_LT(s.RPoints[1].y, s.RPoints[0].y);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{ContainedShapeWarning});
  // The same strip over a shape of another level is no warning.
  dialogs_.Clear();
  FmEditShape.SelectLayerTab(0);
  // The handler installed above is still in place and accepts the defaults again.
  ToolBSlantingClick(FmEditShape);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

TEST_F(ShapeToolTest, AVertexTextTooLongForTheFileLeavesPlainValuesAndARemark) {
  AnswerCircle([&](TFmCircleDLG& d) {
    d.ERadius.UserEdit("r1");
    std::string x = "300";
    for (int i = 0; i < 120; ++i)
      x += "+0";
    // Adding "+r1*cos(1*2*pi/8)", 17 characters, to these 243 already gives 260.
    d.Ex.UserEdit(x); // 243 characters: the vertex texts exceed 255
  });
  ToolBRingClick(FmEditShape);
  const TMyShape* t = FmEditShape.ClipboardShape;
  ASSERT_NE(t, nullptr);
  // One text over the limit drops them all, the short z texts included, while the ring itself is
  // still made.
  for (const TExpPoint& p : t->SPoints)
    EXPECT_TRUE(p.x.empty() && p.y.empty());
  EXPECT_EQ(FmEvents.Memo1.Lines.All().back(), VertexTextsDroppedRemark);
}

} // namespace
} // namespace quelmar
