// The adaptive sweep on the open-stub example with the stub shortened to 2.8 mm, so that its
// notch lies inside 6 to 11 GHz: the notch of |S21| in the sweep's data set (fitted on a
// 501-point grid) against the notch of a 501-point uniform sweep of the same mesh. The notch of
// the uniform sweep is its least sample refined by its two neighbours, so only the uniform
// points around it are computed: a 51-point uniform sweep finds the notch's neighbourhood, then
// the 501-point grid's points within two coarse steps of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/core_wiring.h"
#include "design/adaptive_sweep.h"
#include "design/variables_sheet.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "platform/dialogs.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "run_verdict.h"
#include "solver/numbering.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"
#include "stub_example.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

// The notch [GHz] of |S21| at 50 ohm over matrices at frequencies: the sample of least |S21|
// refined by a parabola through it and its neighbours.
double Notch(const MatrixList& m, const std::vector<double>& f) {
  std::vector<double> s21;
  for (const OwnedComplexMatrix& y : m) {
    const cd y11{y[0][0].Re, y[0][0].Im}, y12{y[0][1].Re, y[0][1].Im}, y21{y[1][0].Re, y[1][0].Im},
        y22{y[1][1].Re, y[1][1].Im};
    const double y0 = 1.0 / 50;
    s21.push_back(std::abs(-2.0 * y21 * y0 / ((y0 + y11) * (y0 + y22) - y12 * y21)));
  }
  const auto k = static_cast<std::size_t>(std::min_element(s21.begin(), s21.end()) - s21.begin());
  if (k == 0 || k + 1 >= s21.size()) return f[k];
  const double a = s21[k - 1], b = s21[k], c = s21[k + 1], h = f[k + 1] - f[k];
  return f[k] + 0.5 * h * (a - c) / (a - 2 * b + c);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST(AdaptiveSweepEndToEnd, NotchOfTheStubWithinTwoPerMilleOfAUniformSweepWithFewPoints) {
  InstallCoreWiring();
  SetUnattended(true);
  TempFolder scratch;
  ASSERT_NE(OpenStubExample(scratch.Dir(), 2.8), nullptr);
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 6;
    fp.FMaxGHz = 11;
  });

  FmInterpolate = TFmInterpolate{};
  FmInterpolate.EnumInterpPInSF = 501;
  TRunVerdictForTests::SetResultsValid(false);
  auto start = std::chrono::steady_clock::now();
  FmInterpolate.BRunClick();
  const double sweepSeconds = Seconds(start);
  ASSERT_EQ(FmInterpolate.LastResult, FitOk);
  const std::size_t points = FrequencyList.size();
  const double adaptive = Notch(ExtDataSources.back().Matrices, ExtDataSources.back().Frequencies);

  const auto uniformNotch = [](double fmin, double fmax, int count) {
    TRunVerdictForTests::SetResultsValid(false);
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = fmin;
      fp.FMaxGHz = fmax;
      fp.NStep = count;
    });
    TComputationHost host;
    EXPECT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    EXPECT_EQ(FrequencyList.size(), static_cast<std::size_t>(count));
    const TChosenData data = ChosenSourceData(0, deembAvailable());
    return data.Available ? Notch(*data.Matrices, *data.Frequencies) : 0.0;
  };
  start = std::chrono::steady_clock::now();
  const double coarse = uniformNotch(6, 11, 51);
  const double coarseSeconds = Seconds(start);
  // The fine grid is 6 + 0.01 k GHz: the 41 of its points around the coarse notch.
  const int centre = static_cast<int>(std::lround((coarse - 6) / 0.01));
  ASSERT_GT(centre, 20);
  ASSERT_LT(centre, 480);
  const double uniform = uniformNotch(6 + 0.01 * (centre - 20), 6 + 0.01 * (centre + 20), 41);
  std::printf("adaptive: %zu points, %d passes, %.2f s, notch %.4f GHz; uniform 51: %.2f s, notch %.4f GHz; "
              "501-point grid: notch %.4f GHz\n",
              points, FmInterpolate.iter, sweepSeconds, adaptive, coarseSeconds, coarse, uniform);
  EXPECT_LE(points, 15u);
  EXPECT_NEAR(adaptive, uniform, 0.002 * uniform);
  EXPECT_GT(uniform, 6.5);
  EXPECT_LT(uniform, 10.5);
  SetUnattended(false);
}

// Everything of a sweep's results that the mesh or the standards could change, as raw bits.
std::vector<double> ResultBits() {
  std::vector<double> bits(FrequencyList);
  const auto add = [&bits](const MatrixList& list) {
    for (const OwnedComplexMatrix& m : list)
      for (int i = 0; i < m.Rows(); ++i)
        for (int j = 0; j < m.Cols(); ++j)
          bits.insert(bits.end(), {m[i][j].Re, m[i][j].Im});
  };
  add(ListRawMatrices);
  for (const MatrixList& side : StdYMatrices)
    add(side);
  if (!ExtDataSources.empty()) add(ExtDataSources.back().Matrices);
  return bits;
}

// The passes of one sweep share the mesh and the standards: the same frequencies and the same
// results, bit for bit, as a sweep whose every pass meshes (each pass told of an edit), with and
// without the asymptotic tail.
TEST(AdaptiveSweepEndToEnd, PassesKeepTheMeshWithTheResultsOfMeshingEveryPass) {
  InstallCoreWiring();
  SetUnattended(true);
  struct RemeshingHost : TAdaptiveSweepHost {
    bool Compute() override {
      MarkProjectModified();
      return TAdaptiveSweepHost::Compute();
    }
  };
  for (const bool tail : {false, true}) {
    SCOPED_TRACE(tail ? "with the tail" : "without the tail");
    TempFolder scratch;
    ASSERT_NE(OpenStubExample(scratch.Dir(), 2.8), nullptr);
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = tail; });
    EditModeCounts([&](TModeCounts& mc) { mc.NMaxApp = mc.MMaxApp = 5; });
    const auto sweep = [](TAdaptiveSweepHost& host) {
      EditFrequencyPlan([&](TFrequencyPlan& fp) {
        fp.FMinGHz = 6;
        fp.FMaxGHz = 11;
      });
      TRunVerdictForTests::SetResultsValid(false);
      ClearAsymptoticInfo();
      FmInterpolate = TFmInterpolate{};
      FmInterpolate.BRunClick(host);
      EXPECT_EQ(FmInterpolate.LastResult, FitOk);
      return ResultBits();
    };
    RemeshingHost remeshing;
    const std::vector<double> meshedEachPass = sweep(remeshing);
    EXPECT_EQ(FmInterpolate.MeshesKept, 0);
    TAdaptiveSweepHost plain;
    const std::vector<double> kept = sweep(plain);
    EXPECT_GE(FmInterpolate.ComputationsRun, 3);
    EXPECT_EQ(FmInterpolate.MeshesKept, FmInterpolate.ComputationsRun - 1);
    EXPECT_EQ(AsymptoticAvailable, tail);
    ASSERT_EQ(kept.size(), meshedEachPass.size());
    EXPECT_EQ(std::memcmp(kept.data(), meshedEachPass.data(), kept.size() * sizeof(double)), 0);
  }
  SetUnattended(false);
}

// One sweep meshes and computes the asymptotic tail once, in its first pass, and every later pass
// reuses both. A stub changed between two sweeps, to a length with as many unknowns (so that only
// the change, not the matrices' order, can drop the stored tail), is meshed and its tail computed
// anew: the second sweep gives, bit for bit, what a sweep of the changed stub with no stored tail
// gives.
TEST(AdaptiveSweepEndToEnd, OneSweepComputesTheTailOnceAndAChangedStubItsOwn) {
  InstallCoreWiring();
  SetUnattended(true);
  TempFolder scratch;
  ASSERT_NE(OpenStubExample(scratch.Dir(), 2.8), nullptr);
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
  EditModeCounts([&](TModeCounts& mc) { mc.NMaxApp = mc.MMaxApp = 5; });
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 6;
    fp.FMaxGHz = 11;
  });
  ClearAsymptoticInfo();
  const auto sweep = [] {
    TRunVerdictForTests::SetResultsValid(false);
    FmInterpolate = TFmInterpolate{};
    FmInterpolate.BRunClick();
    EXPECT_EQ(FmInterpolate.LastResult, FitOk);
    EXPECT_GE(FmInterpolate.ComputationsRun, 3);
    EXPECT_EQ(FmInterpolate.MeshesKept, FmInterpolate.ComputationsRun - 1); // one mesh
    EXPECT_EQ(FmInterpolate.TailPasses, 1);
    EXPECT_TRUE(AsymptoticAvailable);
    return ResultBits();
  };
  sweep();
  const int unknowns = NumUnknowns;
  VariablesSheet.SetRows({"L=2.9"});
  VariablesSheet.BUpdateClick();
  const std::vector<double> changed = sweep();
  ASSERT_EQ(NumUnknowns, unknowns);
  ClearAsymptoticInfo();
  const std::vector<double> fresh = sweep();
  ASSERT_EQ(changed.size(), fresh.size());
  EXPECT_EQ(std::memcmp(changed.data(), fresh.data(), changed.size() * sizeof(double)), 0);
  SetUnattended(false);
}

} // namespace
} // namespace quelmar
