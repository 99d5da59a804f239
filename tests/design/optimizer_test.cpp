/*
 * Checks the optimiser from the text of a goal to the end of a run: goal lines are written and
 * parsed, matrix elements become cost terms, and whole runs are started as by a click. FakeStore
 * stands in for the solver, so a cost depends only on the matrix a test supplies, and its counter
 * shows whether a trial reached an analysis. A trial value travels from the optimiser's vector to
 * the variables sheet, and a matrix function that calls L() reads it back from there. The
 * optimiser window, its form and the sheet are globals shared with the code under test, so each
 * test sets the parts it relies on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

#include "design/optimizer_goals.h"
#include "design_fixture.h"

namespace quelmar {
namespace {

using cd = std::complex<double>;

// A store whose 2-port Y matrix at every frequency is a function of the sheet's variables, and a
// computation that only counts.
class FakeStore : public TOptimizerHost {
public:
  void Compute() override { ++computations; }
  int PortCount() const override { return ports; }
  // Frequencies are compared exactly, and one outside the list returns false with Y and n
  // untouched. The unnamed flag is ignored, so goals on raw and on de-embedded data read the same
  // matrix.
  bool GoalMatrix(double fGHz, bool, std::vector<cd>& Y, int& n) override {
    if (std::find(frequencies.begin(), frequencies.end(), fGHz) == frequencies.end()) return false;
    n = 2;
    Y = y();
    return true;
  }
  int computations = 0;
  int ports = 2;
  std::vector<double> frequencies{1, 2, 3, 5};
  // Called anew at each read, so a test can let the matrix follow the variables of the sheet.
  std::function<std::vector<cd>()> y = [] { return std::vector<cd>{1, 0, 0, 1}; };
};

class OptimizerTest : public DesignTest {
protected:
  // One variable L (grid row 1) marked for optimisation, optionally bounded.
  void OneVariable(const std::string& expression, const std::string& lower = "",
                   const std::string& upper = "") {
    Rows({"L=" + expression});
    VariablesSheet.BUpdateClick();
    // The grid is indexed row first: column 1 holds the mark, column 2 the lower and column 3 the
    // upper bound.
    FmOptimizer.GridVariables[1][1] = "Y";
    FmOptimizer.GridVariables[1][2] = lower;
    FmOptimizer.GridVariables[1][3] = upper;
  }
  // Read from the sheet, not from the optimiser's vector, so it shows what was really applied.
  double L() { return EvaluateExpression(VariablesSheet.ExpressionOf("L")); }
  FakeStore store;
};

TEST(OptimizerGoals, LinesAreWrittenAndParsedBack) {
  TGoalEditorFields g;
  g.ToPort = 1, g.FromPort = 1;
  // Only the ports were set, so the rest of the expected line spells out the defaults of the
  // fields.
  EXPECT_EQ(WriteGoalLine(g),
            "Current EM Simulation [0]: [MAG] [S] (1,1)>1.0, [$w=1.0, $Range 1, 2] [Deemb]");
  const struct {
    int quantity, matrix, op;
    bool db, deemb;
    int to, from;
    const char *goal, *weight, *range;
    std::vector<double> frequencies;
  } cases[] = {
      {0, 2, 0, false, true, 2, 1, "0.9", "1.0", "1, 2", {1, 2}},
      {1, 1, 2, false, false, 1, 1, "50", "2", "5", {5}},
      {2, 0, 1, true, true, 1, 2, "-20", "0.5", " 4.5 , 5,5.5", {4.5, 5, 5.5}},
      {3, 2, 2, false, false, 2, 2, "135", "1", "3", {3}},
  };
  for (const auto& c : cases) {
    TGoalEditorFields f;
    f.PartQuantityGroup = c.quantity, f.ComboTypeMatrix = c.matrix, f.RadioGoal = c.op, f.CheckDB = c.db;
    f.CkDeEmb = c.deemb, f.ToPort = c.to, f.FromPort = c.from, f.EGoal = c.goal, f.Eweight = c.weight;
    f.ERange = c.range;
    const std::string line = WriteGoalLine(f);
    const TGoalInfo info = ExtractMeasurementInfo(line);
    EXPECT_EQ(info.PartofMeasIndex, c.quantity) << line;
    EXPECT_EQ(info.MeasurementIndex, c.matrix) << line;
    EXPECT_EQ(info.OperationIndex, c.op) << line;
    EXPECT_EQ(info.DB, c.db) << line;
    EXPECT_EQ(info.calibrated, c.deemb) << line;
    // Ports count from 1 in the fields and from 0 in the parsed goal, and the names cross over:
    // ToPort 2 with FromPort 1 is read back as FromPort 1 and ToPort 0.
    EXPECT_EQ(info.FromPort, c.to - 1) << line; // the line's first number is the row
    EXPECT_EQ(info.ToPort, c.from - 1) << line;
    EXPECT_EQ(info.Goal, std::stod(c.goal)) << line;
    EXPECT_EQ(info.Weight, std::stod(c.weight)) << line;
    std::vector<double> f2;
    EXPECT_TRUE(ExtractFrequenciesInListOfFrequencies(line, f2)) << line;
    EXPECT_EQ(f2, c.frequencies) << line;
  }
}

TEST(OptimizerGoals, FrequencyListJoinsTheGoalsAndRefusesOneWithoutRange) {
  std::vector<double> list;
  EXPECT_TRUE(FrequencyListFromGoals(
      {"x [MAG] [S] (1,1)>1, [$w=1, $Range 2, 1]", "[S] (1,1)>1, [$w=1, $Range 2, 3]"}, list));
  // The ranges {2, 1} and {2, 3} merge into one ascending list in which 2 appears once.
  EXPECT_EQ(list, (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(FrequencyListFromGoals({"[S] (1,1)>1, [$w=1, $Range 2]", "[S] (1,1)>1, [$w=1]"}, list));
  EXPECT_FALSE(FrequencyListFromGoals({"[S] (1,1)>1, [$w=1, $Range 2, x]"}, list));
}

TEST(OptimizerGoals, TermsFollowTheOperatorAndTheGoalsSide) {
  // Operators 0, 1 and 2 are >, < and =. A goal that is met costs 0. A missed > costs 1/v^2 for a
  // positive goal and v^2 for a negative one, and a missed < the reverse, so the cost falls as the
  // value v nears the goal. An = costs the squared distance. The weight multiplies the term: 3 *
  // 4^2 = 48 and 2 * (48 - 50)^2 = 8.
  const struct {
    int op;
    double goal, weight, value, term;
  } cases[] = {
      {0, 0.9, 1, 0.8, 1 / 0.64}, {0, 0.9, 1, 0.95, 0},
      {0, -3, 1, -4, 16},         {1, -20, 1, -6.0206, 1 / (6.0206 * 6.0206)},
      {1, -20, 1, -25, 0},        {1, 2, 3, 4, 48},
      {2, 50, 2, 48, 8},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(GoalTerm(c.op, c.goal, c.weight, c.value), c.term, 1e-12) << c.op << " " << c.value;
}

TEST_F(OptimizerTest, CostReadsTheStoredMatricesAsTheGoalsAsk) {
  OneVariable("1");
  // Y = diag(1/150): S11 = (1/50 - 1/150) / (1/50 + 1/150) = 0.5 (-6.0206 dB), Z11 = 150 ohm.
  store.y = [] { return std::vector<cd>{1.0 / 150, 0, 0, 1.0 / 150}; };
  // S21 of a diagonal Y is 0, and the third cost, 2 / 1e-80, is 1 / (1e-40)^2 for each of its two
  // frequencies: a zero magnitude counts as 1e-40 instead of dividing by zero.
  const struct {
    const char* goal;
    double cost;
  } cases[] = {
      {"C [0]:[DB] [MAG] [S] (1,1)<-20, [$w=1, $Range 1] [Raw data]", 1 / std::pow(20 * std::log10(0.5), 2)},
      {"C [0]: [RE] [Z] (1,1)=50, [$w=2, $Range 1] [Raw data]", 2 * 100.0 * 100.0},
      {"C [0]: [MAG] [S] (2,1)>0.9, [$w=1, $Range 1, 2] [Raw data]", 2 / 1e-80},
      {"C [0]: [MAG] [Y] (1,1)=0, [$w=1, $Range 3] [Deemb]", 1.0 / 150 / 150},
  };
  // OptimizerCost is called without a run, so the test itself says that there is one variable and
  // that it sits in grid row 1; element 0 is unused.
  OptimizerWindow.NumOptiVars = 1;
  OptimizerWindow.OptiVector = {0, 1};
  for (const auto& c : cases) {
    FmOptimizer.ListGoals = {c.goal};
    // The tolerance is relative because the costs range from about 4e-5 to 2e80.
    EXPECT_NEAR(OptimizerWindow.OptimizerCost({0, 1}, store), c.cost, std::abs(c.cost) * 1e-9) << c.goal;
  }
  // The phase of an element of -135 degrees counts as 135.
  store.y = [] { return std::vector<cd>{std::polar(1.0, -0.75 * 3.141592653589793), 0, 0, 1}; };
  FmOptimizer.ListGoals = {"C [0]: [ANG] [Y] (1,1)=0, [$w=1, $Range 1] [Raw data]"};
  EXPECT_NEAR(OptimizerWindow.OptimizerCost({0, 1}, store), 135.0 * 135.0, 1e-6);
  EXPECT_EQ(OptimizerWindow.StatusText, "Cost= 18225");
  // Four table goals and the phase goal: one computation per cost, even for the goal with two
  // frequencies.
  EXPECT_EQ(store.computations, 5);
}

TEST_F(OptimizerTest, TrialsBeyondABoundCostTheirDistanceWithoutAnAnalysis) {
  OneVariable("1", "1", "4");
  FmOptimizer.ListGoals = {"C [0]: [RE] [Y] (1,1)=2, [$w=1, $Range 1] [Raw data]"};
  OptimizerWindow.NumOptiVars = 1;
  OptimizerWindow.OptiVector = {0, 1};
  EXPECT_EQ(OptimizerWindow.OptimizerCost({0, 1 - 1e-10}, store), 1); // within the 1e-9 tolerance
  EXPECT_EQ(store.computations, 1);
  // Beyond the tolerance the cost is 10000 times the distance to the bound: 1e-8 gives 1e-4, and
  // 4.5 against the bound 4 gives 5000.
  EXPECT_NEAR(OptimizerWindow.OptimizerCost({0, 1 - 1e-8}, store), 1e-4, 1e-12);
  EXPECT_NEAR(OptimizerWindow.OptimizerCost({0, 4.5}, store), 5000, 1e-9);
  EXPECT_EQ(store.computations, 1);
  EXPECT_EQ(L(), 4); // the clamped value reached the sheet
}

TEST_F(OptimizerTest, RunsEndOnTheBestPointEvaluatedWithEveryMethod) {
  // Re Y11 follows L; the goal Re Y11 = 50 pulls L to 50.
  store.y = [this] { return std::vector<cd>{L(), 0, 0, 1}; };
  for (int method : {0, 1, 2, 3}) {
    OneVariable("20", "0", "100");
    FmOptimizer.ListGoals = {"C [0]: [RE] [Y] (1,1)=50, [$w=1, $Range 5] [Raw data]"};
    FmOptimizer.KindOfOptimization = method;
    FmOptimizer.EMaxIter = 60;
    FmOptimizer.ETol = "1e-6";
    OptimizerWindow.BOptimizeClick(store);
    // The last trial need not be the best one, so the value left in the sheet is compared with the
    // least cost recorded. With weight 1 and one frequency that cost is (L - 50)^2.
    const auto best =
        std::min_element(OptimizerWindow.CostPlot.begin(), OptimizerWindow.CostPlot.end(),
                         [](const TCostPoint& a, const TCostPoint& b) { return a.Cost < b.Cost; });
    ASSERT_NE(best, OptimizerWindow.CostPlot.end()) << method;
    EXPECT_NEAR((L() - 50) * (L() - 50), best->Cost, 1e-9) << method;
    // Method 3, the one that insists on bounds, is held to a wider tolerance than the others.
    EXPECT_NEAR(L(), 50, method == 3 ? 0.5 : 1e-2) << method;
    EXPECT_EQ(OptimizerWindow.StatusText, "Optimization DONE");
    EXPECT_FALSE(Optimizing);
  }
  // The run took its frequency list from the goal's $Range.
  EXPECT_EQ(UserFrequencyList, std::vector<double>{5});
}

TEST_F(OptimizerTest, RefusalsEndTheRunBeforeAnyComputation) {
  const struct {
    bool marked;
    std::vector<std::string> goals;
    int method;
    const char* text;
  } cases[] = {
      {false, {"C [0]: [RE] [Y] (1,1)=1, [$w=1, $Range 1]"}, 0, NoVariableText},
      {true, {}, 0, NoGoalText},
      {true, {"C [0]: [RE] [Y] (1,1)=1, [$w=1]"}, 0, InvalidFrequencyListText},
      {true, {"C [0]: [RE] [Y] (1,1)=1, [$w=1, $Range 1]"}, 3, AnnealingBoundsText},
  };
  for (const auto& c : cases) {
    OneVariable("2");
    // A lower-case y marks the variable as well; otherwise the later rows would end with
    // NoVariableText.
    FmOptimizer.GridVariables[1][1] = c.marked ? "y" : "N";
    FmOptimizer.ListGoals = c.goals;
    FmOptimizer.KindOfOptimization = c.method;
    dialogs_.Clear();
    OptimizerWindow.BOptimizeClick(store);
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{c.text});
    EXPECT_FALSE(Optimizing);
    EXPECT_EQ(OptimizerWindow.StatusText, "Optimization DONE");
  }
  EXPECT_EQ(store.computations, 0);
  // While a run is going on, a click on the same button asks it to stop instead of starting
  // another.
  Optimizing = true;
  OptimizerWindow.BOptimizeClick(store);
  EXPECT_TRUE(OptimizerWindow.Quit);
}

TEST_F(OptimizerTest, GoalsBeyondThePortsOrTheStoredFrequenciesStopTheRun) {
  OneVariable("1");
  OptimizerWindow.NumOptiVars = 1;
  OptimizerWindow.OptiVector = {0, 1};
  // The first goal asks for row 3 of a 2-port, the second for 7 GHz, which FakeStore does not
  // hold.
  const char* const goals[] = {"C [0]: [RE] [Y] (3,1)=1, [$w=1, $Range 1]",
                               "C [0]: [RE] [Y] (1,1)=1, [$w=1, $Range 7]"};
  for (const char* goal : goals) {
    FmOptimizer.ListGoals = {goal};
    // The previous goal leaves Quit set, so it is cleared to show that this goal sets it by
    // itself.
    OptimizerWindow.Quit = false;
    dialogs_.Clear();
    OptimizerWindow.OptimizerCost({0, 1}, store);
    EXPECT_TRUE(OptimizerWindow.Quit) << goal;
    EXPECT_EQ(dialogs_.Texts().size(), 1u) << goal;
    EXPECT_TRUE(OptimizerWindow.CostPlot.empty()) << goal;
  }
}

TEST_F(OptimizerTest, TuneCellAddsAndRemovesTheVariablesPanel) {
  Rows({"a=2", "b=5"});
  VariablesSheet.BUpdateClick();
  FmOptimizer.GridVariables[2][3] = "4"; // an upper bound the value passes is widened
  // The arguments are column, then row, the reverse of the grid's own indexing: column 4 of row 1
  // is the tune cell of a.
  OptimizerWindow.GridVariablesSetEditText(4, 1, "Y");
  OptimizerWindow.GridVariablesSetEditText(4, 2, "y");
  ASSERT_EQ(FmTuner.Panels.size(), 2u);
  // A panel without usable bounds spans half to one and a half times the value: 1 to 3 for a = 2,
  // with the slider at 50 in the middle. For b = 5 the bound 4 is too low, so 7.5 replaces it.
  EXPECT_EQ(FmTuner.Panels[0].EMin, "1");
  EXPECT_EQ(FmTuner.Panels[0].EMax, "3");
  EXPECT_EQ(FmTuner.Panels[0].Position, 50);
  EXPECT_EQ(FmTuner.Panels[1].EMax, "7.5");
  OptimizerWindow.GridVariablesSetEditText(4, 1, "N");
  ASSERT_EQ(FmTuner.Panels.size(), 1u);
  // Removing the panel of a moves the panel of b up to index 0.
  EXPECT_EQ(FmTuner.Panels[0].Caption, "b");
}

} // namespace
} // namespace quelmar
