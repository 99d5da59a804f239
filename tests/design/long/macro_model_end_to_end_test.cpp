// End to end through the whole program core on the open-stub example with its stub length tied
// to a variable: a macro model over three lengths built from full-wave runs reproduces the
// full-wave Y where it was built and follows it closely between the steps, is saved beside the
// project under the project's name, leaves with New and comes back with Open.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core_wiring.h"
#include "design/macro_model.h"
#include "design/optimizer_window.h"
#include "design/variables_sheet.h"
#include "editor/edit_shape_window.h"
#include "layout/shape.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "project/variable_models.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

TEST(MacroModelEndToEnd, ModelOfTheStubLengthReproducesTheFullWaveYAndTravelsWithTheProject) {
  InstallCoreWiring();
  SetUnattended(true);
  TempFolder scratch;
  const std::string project = (scratch.Dir() / "open_stub_notch.kvx").string();
  fs::copy_file(QUELMAR_EXAMPLES "/open_stub_notch.kvx", project);
  ASSERT_TRUE(OpenFile(project));
  TMyShape* stub = nullptr;
  for (const auto& s : ListaOggetti)
    if (std::abs(s->Dimz - 5.25e-3) < 1e-9) stub = s.get();
  ASSERT_NE(stub, nullptr);
  stub->DimzExp = "L";
  VariablesSheet.SetRows({"L=5.25"});
  VariablesSheet.BUpdateClick();
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 5;
    fp.FMaxGHz = 7;
    fp.NStep = 4;
  });

  FmMacroModel.BRefreshClick();
  FmMacroModel.ComboStep = "3";
  FmMacroModel.ELowerB = "4.8";
  FmMacroModel.EUpperB = "5.6";
  FmMacroModel.BCreateMacroModelClick();
  ASSERT_TRUE(FmMacroModel.macromodelAvailable);
  EXPECT_EQ(VariablesSheet.ExpressionOf("L"), "5.25");

  // The model is built on the steps' full-wave results de-embedded when the project has
  // de-embedding data, as the optimizer's goals read them. The last step's (L = 5.6) went out of
  // date when the user's expression came back: they are computed again for the structure at 5.6.
  VariablesSheet.SetRowExpression("L", "5.6");
  VariablesSheet.UpdateCLICK();
  {
    TComputationHost rerun;
    ASSERT_EQ(Computation1Click(rerun), TComputationOutcome::Ran);
  }
  ASSERT_EQ(FrequencyList.size(), 4u);
  ASSERT_TRUE(FmMacroModel.EvaluateMacroModel(5.6));
  double worst = 0;
  for (double f : FrequencyList) {
    bool success = false;
    const OwnedComplexMatrix y = FmMacroModel.GetMacroModeledY(f, success);
    ASSERT_TRUE(success);
    std::vector<cd> want;
    int n = 0;
    ASSERT_TRUE(TOptimizerHost().GoalMatrix(f, true, want, n));
    ASSERT_EQ(n, 2);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        const cd a{y.Get()[i][j].Re, y.Get()[i][j].Im}, b = want[static_cast<std::size_t>(2 * i + j)];
        worst = std::max(worst, std::abs(a - b) / std::abs(b));
      }
  }
  std::printf("largest relative difference to the full-wave Y at the build points: %.3g\n", worst);
  EXPECT_LT(worst, 1e-6);

  // Between the steps: the model against a full-wave run at L = 5.0 over the same frequencies.
  VariablesSheet.SetRowExpression("L", "5.0");
  VariablesSheet.UpdateCLICK();
  FmMacroModel.ComboVar = "L";
  FmMacroModel.EnumInterpPInSF = 4;
  FmMacroModel.FillMacroModelMatrixList();
  ASSERT_EQ(FmMacroModel.MacroModelMatrixList.size(), 4u);
  TComputationHost host;
  ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
  // Coefficients interpolated over the variable follow the moving resonance to a few per cent,
  // the same whatever round-off the full-wave runs carry (the structure is lossless): the error
  // is measured against the largest element of each matrix.
  double between = 0;
  for (std::size_t k = 0; k < FrequencyList.size(); ++k) {
    ASSERT_NEAR(FmMacroModel.MacromodelfrequencyList[k], FrequencyList[k], 1e-12);
    std::vector<cd> want;
    int n = 0;
    ASSERT_TRUE(TOptimizerHost().GoalMatrix(FrequencyList[k], true, want, n));
    const PComplexMatrix y = FmMacroModel.MacroModelMatrixList[k].Get();
    double largest = 0, error = 0;
    for (int e = 0; e < 4; ++e) {
      const cd a{y[e / 2][e % 2].Re, y[e / 2][e % 2].Im}, b = want[static_cast<std::size_t>(e)];
      largest = std::max(largest, std::abs(b));
      error = std::max(error, std::abs(a - b));
    }
    between = std::max(between, error / largest);
  }
  std::printf("largest difference to the full-wave Y between the steps, relative to the matrix: %.3g\n",
              between);
  EXPECT_LT(between, 0.05);

  OptimizerWindow.CbOnMacroModel = ProjectSolverData.CbOnMacroModel = true; // "Optimize Macromodel"
  ASSERT_TRUE(SaveFile(project));
  const std::string mmd = (scratch.Dir() / "open_stub_notch.mmd").string();
  ASSERT_TRUE(fs::exists(mmd));
  std::ifstream in(project);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("//CMDMACROMODEL=" + mmd), std::string::npos);

  FmEditShape.New1Click();
  EXPECT_FALSE(FmMacroModel.macromodelAvailable);
  EXPECT_FALSE(OptimizerWindow.CbOnMacroModel);
  ASSERT_TRUE(OpenFile(project));
  EXPECT_TRUE(OptimizerWindow.CbOnMacroModel);
  EXPECT_TRUE(FmMacroModel.macromodelAvailable);
  EXPECT_EQ(FmMacroModel.macroModelFIleName, mmd);
  EXPECT_EQ(FmMacroModel.model.numsteps, 3);
  EXPECT_EQ(FmMacroModel.ComboVar, "L");
  SetUnattended(false);
}

} // namespace
} // namespace quelmar
