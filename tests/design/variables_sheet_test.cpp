#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "design_fixture.h"
#include "layer_stack_edit.h"
#include "platform/files.h"

namespace quelmar {
namespace {

using VariablesSheetTest = DesignTest;

TEST_F(VariablesSheetTest, RowsEvaluateTopToBottomAndAnErrorStopsAtItsRow) {
  Rows({"a=1", "b=a*2"});
  VariablesSheet.UpdateVariables();
  EXPECT_EQ(EvaluateExpression("A"), 1);
  EXPECT_EQ(EvaluateExpression("B"), 2);
  EXPECT_EQ(FmOptimizer.GridVariables.size(), 3u);
  EXPECT_EQ(FmOptimizer.GridVariables[2][0], "b");
  EXPECT_EQ(FmOptimizer.GridVariables[2][1], "N");
  EXPECT_EQ(FmOptimizer.GridVariables[2][4], "N");

  ExprParser.ClearVariables();
  Rows({"b=a*2", "a=1"});
  EXPECT_THROW(VariablesSheet.UpdateVariables(), EExpressionError);
  EXPECT_FALSE(ExprParser.VariableExists("a"));
}

// A script setting many variables one by one applies the sheet after each: an apply evaluates
// only the rows whose value can differ from the last apply's, so the whole costs a number of
// evaluations linear in the calls, and every variable still holds what a full apply gives.
TEST_F(VariablesSheetTest, ApplyingAfterEachOfManyNewVariablesEvaluatesOnlyWhatChanged) {
  Rows({"w=2", "a=1", "len=w*3", "A=9"});
  VariablesSheet.UpdateVariables();
  constexpr int calls = 2000;
  std::size_t evaluated = 0;
  for (int k = 0; k < calls; ++k) {
    VariablesSheet.SetRowExpression("v" + std::to_string(k), std::to_string(k) + ".5");
    VariablesSheet.UpdateVariables();
    evaluated += VariablesSheet.RowsEvaluated;
  }
  // The new row and the row that reads a variable, each time.
  EXPECT_EQ(evaluated, 2u * calls);
  EXPECT_EQ(EvaluateExpression("V1234"), 1234.5);
  EXPECT_EQ(FmOptimizer.GridVariables.size(), calls + 5u);
  EXPECT_EQ(FmOptimizer.GridVariables[calls + 4][0], "v1999");
  // A changed value reaches the rows that read it, and the duplicates of its name.
  VariablesSheet.SetRowExpression("w", "5");
  VariablesSheet.SetRowExpression("a", "3");
  VariablesSheet.UpdateVariables();
  EXPECT_EQ(EvaluateExpression("LEN"), 15);
  EXPECT_EQ(EvaluateExpression("A"), 3);
  EXPECT_EQ(VariablesSheet.RowsEvaluated, 4u);
  // A variable changed elsewhere: the next apply evaluates every row again.
  ExprParser.SetVar("v7", 99);
  VariablesSheet.UpdateVariables();
  EXPECT_EQ(EvaluateExpression("V7"), 7.5);
  EXPECT_EQ(VariablesSheet.RowsEvaluated, calls + 4u);
  // So does a sheet whose rows were replaced.
  Rows({"w=1", "len=w*3"});
  VariablesSheet.UpdateVariables();
  EXPECT_EQ(EvaluateExpression("LEN"), 3);
  EXPECT_EQ(VariablesSheet.RowsEvaluated, 2u);
}

TEST_F(VariablesSheetTest, DuplicateNamesEvaluateTheFirstRowAndAreReportedOnce) {
  Rows({"w=1", "W=2", "=7", "x="});
  VariablesSheet.BUpdateClick();
  EXPECT_EQ(EvaluateExpression("W"), 1);
  EXPECT_FALSE(ExprParser.VariableExists("x"));
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"Caution: variable W is duplicated"});
  EXPECT_FALSE(FmVariables.VariableModified);
  EXPECT_EQ(FmVariables.ValueListEditor2, FmVariables.ValueListEditor1);
}

TEST_F(VariablesSheetTest, ReservedFrequencyRowIsNoticedAndStillSet) {
  Rows({"f=1e9"});
  VariablesSheet.UpdateVariables();
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{ReservedFrequencyText});
  EXPECT_EQ(EvaluateExpression("F"), 1e9);
}

TEST_F(VariablesSheetTest, IncludesVariablesMatchesRowNamesCaseSensitiveAndParserNamesWhole) {
  Rows({"width=1"});
  ExprParser.SetVar("held", 3);
  const struct {
    const char* text;
    bool expected;
  } cases[] = {{"2*width", true}, {"2*Width", false}, {"HELD", true}, {"held+1", false}, {"3.5", false}};
  for (const auto& c : cases)
    EXPECT_EQ(VariablesSheet.IncludesVariables(c.text), c.expected) << c.text;
  Rows({"w=1"});
  EXPECT_TRUE(VariablesSheet.IncludesVariables("pow"));
}

TEST_F(VariablesSheetTest, RectanglesAreCutAtTheWallAndBadSizesReported) {
  TMyShape& wide = AddRect(2e-3, 1e-3, 1e-3, 1e-3);
  wide.PosxExp = "p";
  wide.DimxExp = "w";
  Rows({"p=-3", "w=20"});
  VariablesSheet.UpdateCLICK();
  EXPECT_EQ(wide.Posx, 0);
  EXPECT_DOUBLE_EQ(wide.Dimx, 10e-3); // cut to end exactly at the wall
  EXPECT_DOUBLE_EQ(wide.BorderxR, 10e-3);
  EXPECT_FALSE(ResultsValid());
  EXPECT_TRUE(ProjectModified());
  EXPECT_TRUE(dialogs_.Texts().empty());

  Rows({"p=0", "w=-1"});
  VariablesSheet.UpdateCLICK();
  EXPECT_DOUBLE_EQ(wide.Dimx, -1e-3);
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{OutOfEnclosureText, NegativeSizeText}));
}

TEST_F(VariablesSheetTest, VerticesHaveNoToleranceAtTheWallRectanglesHaveOne) {
  auto poly = std::make_unique<TMyShape>();
  poly->SetShape(TNewShapeType::stNPolygon);
  poly->RPoints = {{1e-3, 1e-3}, {2e-3, 1e-3}, {2e-3, 2e-3}};
  poly->SPoints = {{"x", ""}, {}, {}};
  poly->SetnumPoints(3);
  ListaOggetti.push_back(std::move(poly));
  TMyShape& rect = AddRect(0, 0, 1e-3, 1e-3);
  rect.DimxExp = "x";
  Rows({"x=10.0000000001"}); // 1e-13 m beyond the wall
  VariablesSheet.UpdateCLICK();
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{OutOfEnclosureText});
  EXPECT_DOUBLE_EQ(ListaOggetti[0]->RPoints[0].x, 10.0000000001e-3);
  EXPECT_EQ(ListaOggetti[0]->Posx, 2e-3); // bounding rectangle recomputed from the vertices
}

TEST_F(VariablesSheetTest, FailedApplyLeavesLayersShapesAndResultsAsTheyWere) {
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = 5;
    ls.HExpr[2] = "h";
  });
  const double h = HLayer[2];
  TMyShape& first = AddRect(1e-3, 1e-3, 1e-3, 1e-3);
  first.DimxExp = "w";
  TMyShape& second = AddRect(1e-3, 4e-3, 1e-3, 1e-3);
  second.DimzExp = "missing*2";
  Rows({"h=0.5", "w=3"});
  TRunVerdictForTests::SetResultsValid(true); // results of the project as set up
  EXPECT_THROW(VariablesSheet.UpdateCLICK(), EExpressionError);
  EXPECT_EQ(HLayer[2], h);
  EXPECT_EQ(first.Dimx, 1e-3);
  // The variables took their values before the shape failed, and the layer's expression reads h:
  // a run would now compute another stack, so the results are no longer current.
  EXPECT_FALSE(ResultsValid());
}

TEST_F(VariablesSheetTest, MaterialsChangeOnlyWhenTheirValueDoesAndSomeErrorsAreIgnored) {
  TMyShape& s = AddRect(1e-3, 1e-3, 1e-3, 1e-3);
  s.Resistivity = 2;
  s.ResistivityExp = "r";
  s.epsrExp = "nothing+1";
  Rows({"r=2"});
  VariablesSheet.UpdateVariables();
  EXPECT_FALSE(VariablesSheet.UpdateShapesOnVariables()); // same value, epsr error ignored
  Rows({"r=3"});
  VariablesSheet.UpdateVariables();
  EXPECT_TRUE(VariablesSheet.UpdateShapesOnVariables());
  EXPECT_EQ(s.Resistivity, 3);
}

TEST_F(VariablesSheetTest, ListFilesHoldTheRowsAsCrlfLines) {
  const std::string path = testing::TempDir() + "variables_list.txt";
  Rows({"w=1.2", "l=2*w+0.1"});
  VariablesSheet.Savevariablestofile1Click(path);
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(path, bytes), 0);
  EXPECT_EQ(bytes, "w=1.2\r\nl=2*w+0.1\r\n");

  ASSERT_EQ(SaveFileAtomically(path, "\xEF\xBB\xBFq=3\nno equals\r\n"), 0);
  FmVariables.VariableModified = false;
  VariablesSheet.Open1Click(path);
  EXPECT_EQ(FmVariables.ValueListEditor1, (std::vector<std::string>{"q=3", "=no equals"}));
  EXPECT_TRUE(FmVariables.VariableModified);
  EXPECT_THROW(VariablesSheet.Open1Click(path + ".missing"), std::runtime_error);
  EXPECT_EQ(FmVariables.ValueListEditor1.size(), 2u);
  std::filesystem::remove(path);
}

TEST_F(VariablesSheetTest, RemovedNamesAreOfferedForRemovalFromTheParser) {
  Rows({"a=1", "b=2"});
  VariablesSheet.BUpdateClick();
  VariablesSheet.FormActivate();
  Rows({"a=1"});
  dialogs_.QueueAnswer(mrOk);
  dialogs_.QueueAnswer(mrYes);
  VariablesSheet.BUpdateClick();
  EXPECT_FALSE(ExprParser.VariableExists("b"));
  ASSERT_EQ(dialogs_.Texts().size(), 2u);
  EXPECT_EQ(dialogs_.Texts()[1],
            "Should I remove reference to variable \" b \" also from memory to check existing "
            "errors now?");
}

} // namespace
} // namespace quelmar
