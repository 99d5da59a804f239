#include "solver/solver_unit.h"
#include "solver_settings/expression.h"

#include <gtest/gtest.h>

#include "layer_stack_edit.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "solver/asymptotic_matrices.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

std::string ErrorOf(const std::string& text) {
  try {
    EvaluateExpression(text);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

} // namespace

TEST(EvaluateExpression, UsesSharedVariablesAndFrequency) {
  InitSolverUnit();
  EXPECT_EQ(EvaluateExpression(""), 0);
  EXPECT_EQ(EvaluateExpression(" 2*3 "), 6);
  EXPECT_EQ(ErrorOf("2 * 3"), "Expression has blanks");
  // The component's predefined letters are gone: X is unknown until someone sets it.
  EXPECT_FALSE(ExprParser.VariableExists("X"));
  EXPECT_EQ(ErrorOf("w/2").rfind("Error parsing expression:", 0), 0u);
  ExprParser.SetVar("w", 0.5);
  ExprParser.SetVar("f", 2.5e9);
  EXPECT_EQ(EvaluateExpression("W/2+f/1e9"), 2.75);
  ExprParser.SetVar("x", 4);
  EXPECT_EQ(EvaluateExpression("X*w"), 2);
  // The layout model evaluates through the same parser, with "f" set for the call.
  EXPECT_EQ(EvaluateExpressionAt("f/1e9+w", 3e9), 3.5);
  EXPECT_EQ(EvaluateExpression("f"), 3e9);
  ExprParser.ClearVariables();
}

class SolverUnitTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverUnit();
    InitSolverDefaults();
    shown.clear();
    SolverHooks.ShowAsymptoticState = [this](AsymIndicatorState state, const std::string& hint) {
      shown.push_back({state, hint});
    };
  }
  void TearDown() override {
    SolverHooks = {};
    for (auto& m : AsymMatrices)
      m.Release();
    ProjectTailCache.AsymptoticAvailable = false;
    ExprParser.ClearVariables();
    InitSolverDefaults();
  }
  std::vector<std::pair<AsymIndicatorState, std::string>> shown;
};

TEST_F(SolverUnitTest, ClearAsymptoticInfoReleasesEveryMatrixWhateverTheFlags) {
  // A partial tail (not available) is released too, but it is no change of the project.
  ClearProjectModified();
  AsymMatrices[AsymMainM1].Allocate(3);
  ProjectTailCache.AsymptoticAvailable = false;
  ClearAsymptoticInfo();
  EXPECT_FALSE(ProjectModified());
  EXPECT_FALSE(AsymMatrices[AsymMainM1].Allocated());
  EXPECT_TRUE(shown.empty());

  for (bool deembed : {false, true}) {
    SCOPED_TRACE(deembed);
    for (int k : {AsymMainM1, AsymMainM2, AsymMainM3, AsymLeftM1, AsymLeftM2})
      AsymMatrices[k].Allocate(2);
    ProjectTailCache.AsymptoticAvailable = true;
    ProjectTailCache.FAsymp = 1.5;
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = deembed; });
    ClearProjectModified();
    ClearAsymptoticInfo();
    EXPECT_TRUE(ProjectModified());
    EXPECT_FALSE(AsymptoticAvailable);
    EXPECT_EQ(FAsymp, 0);
    EXPECT_FALSE(AsymMatrices[AsymMainM1].Allocated() || AsymMatrices[AsymMainM2].Allocated() ||
                 AsymMatrices[AsymMainM3].Allocated());
    // Side matrices kept from a run with de-embedding go too, even with it off now.
    EXPECT_FALSE(AsymMatrices[AsymLeftM1].Allocated() || AsymMatrices[AsymLeftM2].Allocated());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().first, AsymIndicatorState::NotAvailable);
    EXPECT_EQ(shown.back().second, "Asymptotic information NOT available");
  }
}

TEST_F(SolverUnitTest, ANewProjectStartsWithAnEmptyTailAndUnchanged) {
  AsymMatrices[AsymMainM1].Allocate(2);
  ProjectTailCache.AsymptoticAvailable = true;
  ProjectTailCache.FAsymp = 1.5;
  ClearProjectModified();
  StartEmptyTailCache();
  EXPECT_FALSE(AsymptoticAvailable);
  EXPECT_EQ(FAsymp, 0);
  EXPECT_FALSE(AsymMatrices[AsymMainM1].Allocated());
  EXPECT_FALSE(ProjectModified()); // nothing was there to change
  EXPECT_TRUE(shown.empty());
}

TEST_F(SolverUnitTest, SubstrateRemarks) {
  const std::string frequencyStart =
      "Remark: your structure involves frequency dependent substrate parameters;\r";
  const std::string lossyStart = "Remark: your structure involves quite lossy substrate;\r";
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 3; });
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = false; });
  EditLayerStack([&](TLayerStack& ls) { ls.EpsExpr[2] = "2*f"; });
  EXPECT_EQ(CheckSubstrateRemarks(), "");
  EXPECT_EQ(EvaluateExpression("f"), 3e9); // set even with the estimator off

  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
  const struct {
    int layer;
    const char* epsExpr;
    const char* sigmaExpr;
    double sigma;
    std::string expectedStart;
  } cases[] = {
      {2, "2*FLOOR(3.5)", "", 0, frequencyStart}, // textual test: FLOOR counts
      {1, "", "", 0.02, lossyStart},              // numbers count on the outer layers too
      {5, "", "", 0.01, ""},                      // a number must exceed 0.01
      {3, "", "0.01", 0, lossyStart},             // an inner expression counts from 0.01 on
      {1, "", "0.5", 0, ""},                      // expressions of outer layers do not count
      {4, "f", "0.5", 0, lossyStart},             // within one layer the lossy remark wins
  };
  for (const auto& c : cases) {
    InitSolverDefaults();
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
    EditLayerStack([&](TLayerStack& ls) {
      ls.EpsExpr[c.layer] = c.epsExpr;
      ls.SigmaExpr[c.layer] = c.sigmaExpr;
      ls.SigmaLayer[c.layer] = c.sigma;
    });
    const std::string remark = CheckSubstrateRemarks();
    if (c.expectedStart.empty())
      EXPECT_EQ(remark, "") << c.layer;
    else
      EXPECT_EQ(remark.substr(0, c.expectedStart.size()), c.expectedStart) << c.layer;
  }
  // A later layer's frequency remark replaces an earlier lossy one.
  InitSolverDefaults();
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
  EditLayerStack([&](TLayerStack& ls) {
    ls.SigmaLayer[1] = 1;
    ls.TandExpr[3] = "f*1e-12";
  });
  EXPECT_EQ(CheckSubstrateRemarks().substr(0, frequencyStart.size()), frequencyStart);
}

} // namespace quelmar
