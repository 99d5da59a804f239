// End to end through the whole program core: the open-stub example with its stub length tied to
// a variable. The optimizer moves the notch of |S21| to 5.0 GHz, and a parametric run over three
// lengths leaves three Touchstone files whose notches move down as the stub grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/core_wiring.h"
#include "design/optimizer_window.h"
#include "design/parametric_window.h"
#include "design/variables_sheet.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "project/variable_models.h"
#include "run_verdict.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"
#include "stub_example.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

class StubEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    InstallCoreWiring();
    SetUnattended(true);
    // A private folder per test: CTest runs the tests side by side, also from several checkouts.
    folder_ = scratch_.Dir();
    project_ = (folder_ / "open_stub_notch.kvx").string();
    stub_ = OpenStubExample(folder_, 4.6);
    ASSERT_NE(stub_, nullptr);
  }
  void TearDown() override { SetUnattended(false); }

  // |S21| at 50 ohm of the raw results at stored frequency index k.
  static double S21(int k) {
    const PComplexMatrix y = ListRawMatrices[static_cast<std::size_t>(k)].Get();
    const cd y11{y[0][0].Re, y[0][0].Im}, y12{y[0][1].Re, y[0][1].Im}, y21{y[1][0].Re, y[1][0].Im},
        y22{y[1][1].Re, y[1][1].Im};
    const double y0 = 1.0 / 50;
    // S21 = -2 y21 y0 / ((y0 + y11)(y0 + y22) - y12 y21)
    return std::abs(-2.0 * y21 * y0 / ((y0 + y11) * (y0 + y22) - y12 * y21));
  }

  TempFolder scratch_;
  fs::path folder_;
  std::string project_;
  TMyShape* stub_ = nullptr;
};

TEST_F(StubEndToEnd, OptimizerMovesTheNotchToTheGoalFrequency) {
  FmOptimizer.GridVariables[1][1] = "Y";
  FmOptimizer.GridVariables[1][2] = "3";
  FmOptimizer.GridVariables[1][3] = "7";
  FmOptimizer.ListGoals = {"Current EM Simulation [0]: [MAG] [S] (2,1)=0, [$w=1, $Range 5] [Raw data]"};
  FmOptimizer.KindOfOptimization = 0;
  FmOptimizer.EMaxIter = 40;
  FmOptimizer.ETol = "2e-3";
  OptimizerWindow.BOptimizeClick();
  const double length = EvaluateExpression("L");
  std::printf("stub length %.4f mm after %d computations, best |S21|^2 %.3g\n", length,
              OptimizerWindow.Computations, OptimizerWindow.BestCost);
  RecordProperty("computations", OptimizerWindow.Computations);
  EXPECT_LE(OptimizerWindow.Computations, 40);
  EXPECT_NEAR(stub_->Dimz, length * 1e-3, 1e-12);

  // The notch lies within 1 % of 5.0 GHz: |S21| at 5.0 GHz is below its value 1 % on either side.
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 4.95;
    fp.FMaxGHz = 5.05;
    fp.NStep = 3;
  });
  TRunVerdictForTests::SetResultsValid(false);
  TComputationHost host;
  ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
  ASSERT_EQ(FrequencyList.size(), 3u);
  std::printf("|S21| at 4.95, 5.00, 5.05 GHz: %.4f %.4f %.4f\n", S21(0), S21(1), S21(2));
  EXPECT_LT(S21(1), S21(0));
  EXPECT_LT(S21(1), S21(2));
}

// The notch frequency [GHz] of a Touchstone file's |S21| (S-parameters, RI): the sample of least
// |S21| refined by a parabola through it and its neighbours.
double NotchOf(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<double> f, s21;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    std::istringstream row(line);
    double v[9];
    for (double& x : v)
      row >> x;
    if (!row) continue;
    f.push_back(v[0]);
    s21.push_back(std::hypot(v[3], v[4]));
  }
  const auto k = static_cast<std::size_t>(std::min_element(s21.begin(), s21.end()) - s21.begin());
  if (k == 0 || k + 1 >= s21.size()) return f.empty() ? 0 : f[k];
  const double a = s21[k - 1], b = s21[k], c = s21[k + 1], h = f[k + 1] - f[k];
  return f[k] + 0.5 * h * (a - c) / (a - 2 * b + c);
}

TEST_F(StubEndToEnd, ParametricRunOverThreeLengthsMovesTheNotchDown) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 4.8;
    fp.FMaxGHz = 6.3;
    fp.NStep = 6;
  });
  FmParametric.SetList = {"short:L=4.8;", "mid:L=5.2;", "long:L=5.6;"};
  FmParametric.ComboTypeMatrix = 2;
  FmParametric.CkDeEmb = false;
  FmParametric.BRunParametricSClick();
  double previous = 1e9;
  for (const char* name : {"short", "mid", "long"}) {
    const std::string file = (folder_ / (std::string(name) + ".s2p")).string();
    ASSERT_TRUE(fs::exists(file)) << file;
    const double notch = NotchOf(file);
    std::printf("%s: notch at %.3f GHz\n", name, notch);
    EXPECT_LT(notch, previous) << name;
    previous = notch;
  }
}

} // namespace
} // namespace quelmar
