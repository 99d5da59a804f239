/*
 * Checks that the tuner's panel, its slider and the variables sheet stay in step. The fixture puts
 * x=5 in the sheet and one panel over 0 to 10, so slider position p stands for the value p/10. The
 * tests call the handlers that a user's action would reach, then read the outcome from the sheet's
 * expression text, the panel's fields or the expression evaluator.
 */
#include <gtest/gtest.h>

#include "design_fixture.h"

namespace quelmar {
namespace {

class TunerTest : public DesignTest {
protected:
  // Variable x in the sheet, tuned between the grid's bounds 0 and 10.
  void SetUp() override {
    // The order matters: x is applied to the sheet first, then row 1 of the grid gets its bounds,
    // and the Y in column 4 comes last because that mark creates the panel.
    DesignTest::SetUp();
    Rows({"x=5"});
    VariablesSheet.BUpdateClick();
    FmOptimizer.GridVariables[1][2] = "0";
    FmOptimizer.GridVariables[1][3] = "10";
    OptimizerWindow.GridVariablesSetEditText(4, 1, "Y");
  }
  std::string X() { return VariablesSheet.ExpressionOf("x"); }
};

TEST_F(TunerTest, PositionAndValueMapOntoTheRange) {
  // The position is a percentage cut down to a whole number: 2.57 in 0 to 10 is 25.7% and gives
  // 25. Values outside the range stop at 0 or 100, and a range of no width, 3 to 3, gives 0.
  const struct {
    double value, min, max;
    int position;
  } cases[] = {{2, 1, 3, 50},    {2.57, 0, 10, 25}, {0, 0, 10, 0}, {10, 0, 10, 100},
               {11, 0, 10, 100}, {-1, 0, 10, 0},    {3, 3, 3, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(TFmTuner::PositionFromValue(c.value, c.min, c.max), c.position) << c.value;
  EXPECT_EQ(TFmTuner::ValueFromPosition(0, 1, 3), 1);
  EXPECT_EQ(TFmTuner::ValueFromPosition(100, 1, 3), 3);
  EXPECT_EQ(TFmTuner::ValueFromPosition(25, 0, 10), 2.5);
}

TEST_F(TunerTest, SliderWritesTheSheetAndAppliesIt) {
  FmTuner.TrackBar1Change(0, 25);
  EXPECT_EQ(X(), "2.5");
  EXPECT_EQ(FmTuner.Panels[0].ENom, "2.5");
  EXPECT_EQ(EvaluateExpression("x"), 2.5);
  FmTuner.TrackBar1Change(0, 100);
  EXPECT_EQ(X(), "10");
  EXPECT_FALSE(FmTuner.CbMacroModelVisible);
}

// While a run goes the sheet is not written: the slider goes back to the sheet's value.
TEST_F(TunerTest, NoSliderWritesTheSheetWhileARunGoes) {
  SetSimulationRunning(true);
  FmTuner.TrackBar1Change(0, 25);
  FmTuner.CbAutoUpdateClick(false);
  FmTuner.TrackBar1Change(0, 30);
  FmTuner.BManualUpdateClick();
  SetSimulationRunning(false);
  EXPECT_EQ(X(), "5");
  EXPECT_EQ(FmTuner.Panels[0].Position, 50);
  EXPECT_FALSE(FmVariables.VariableModified);
}

TEST_F(TunerTest, RefreshFollowsTheSheetWithoutRewritingIt) {
  VariablesSheet.SetRowExpression("x", "2.57");
  VariablesSheet.UpdateCLICK();
  EXPECT_EQ(FmTuner.Panels[0].Position, 25);
  EXPECT_EQ(X(), "2.57"); // never rounded to the slider's grid
  VariablesSheet.SetRowExpression("x", "15");
  VariablesSheet.UpdateCLICK();
  EXPECT_EQ(FmTuner.Panels[0].EMax, "15"); // the range widens
  EXPECT_EQ(FmTuner.Panels[0].Position, 100);
}

TEST_F(TunerTest, ManualModeAppliesOnlyOnUpdate) {
  FmTuner.CbAutoUpdateClick(false);
  EXPECT_TRUE(FmTuner.BManualUpdateEnabled);
  FmTuner.TrackBar1Change(0, 30);
  EXPECT_EQ(X(), "5");
  EXPECT_EQ(FmTuner.Panels[0].ENom, "3");
  FmTuner.BManualUpdateClick();
  EXPECT_EQ(X(), "3");
}

TEST_F(TunerTest, BadFieldTextsAreRefusedAsWrongFormat) {
  FmTuner.Panels[0].ENom = "abc";
  FmTuner.Enom1Exit(0);
  // The handler of the maximum field checks the minimum's text too: the comma in "1,5" draws the
  // second refusal.
  FmTuner.Panels[0].EMin = "1,5";
  FmTuner.EMax1Exit(0);
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{"Wrong Format", "Wrong Format"}));
  EXPECT_EQ(X(), "5");
  FmTuner.Panels[0].EMin = "0";
  FmTuner.Panels[0].ENom = "7";
  FmTuner.Enom1Exit(0);
  EXPECT_EQ(X(), "7");
  EXPECT_EQ(FmTuner.Panels[0].Position, 70);
}

TEST_F(TunerTest, RevertRestoresTheLastAppliedSheet) {
  // Position 10 writes 1 to the sheet, so the revert has to bring back both the text 5 and
  // position 50.
  FmTuner.TrackBar1Change(0, 10);
  FmTuner.BRevertClick();
  EXPECT_EQ(X(), "5");
  EXPECT_EQ(FmTuner.Panels[0].Position, 50);
}

} // namespace
} // namespace quelmar
