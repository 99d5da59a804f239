// The macro model: its ".mmd" file (round trip, and damaged files refused without touching the
// model in place), the builder's loop and refusals, and the model reproducing a synthetic
// network exactly at and between the variable's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/plot_data.h"
#include "design/design_project_parts.h"
#include "design/macro_model.h"
#include "design_fixture.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

// (1 + j a1 X) / (b0 + j b1 X + b2 X^2): the shape a fit through two frequencies recovers exactly.
struct Cell {
  double a1, b0, b1, b2;
  cd At(double X) const { return cd(1, a1 * X) / cd(b0 + b2 * X * X, b1 * X); }
};

// Three elements of a reciprocal two-port whose coefficients move linearly with the variable v.
std::array<Cell, 3> Cells(double v) {
  return {Cell{0.3 + 0.1 * v, 2 + v, 0.5 + 0.2 * v, -0.4 + 0.05 * v},
          Cell{-0.2 + 0.05 * v, -5 - v, 1 + 0.1 * v, 0.3}, Cell{0.1 * v, 3, 0.4 + 0.3 * v, -0.2 * v}};
}

// The network at f [GHz] (X = f / 5, the centre of the 4 to 6 GHz band): the cells are Y, or
// they are Z and Y is its inverse.
std::array<cd, 4> Network(double v, double f, bool cellsAreZ) {
  const auto c = Cells(v);
  const double X = f / 5;
  const cd m11 = c[0].At(X), m12 = c[1].At(X), m22 = c[2].At(X);
  if (!cellsAreZ) return {m11, m12, m12, m22};
  const cd det = m11 * m22 - m12 * m12;
  return {m22 / det, -m12 / det, -m12 / det, m11 / det};
}

class FakeRuns : public TMacroModelHost {
public:
  bool cellsAreZ = false;
  std::vector<double> sweeps, computes; // the variable's value at each call
  void AdaptiveSweep() override { sweeps.push_back(EvaluateExpression("L")); }
  void Compute() override { computes.push_back(EvaluateExpression("L")); }
  int PortCount() const override { return 2; }
  bool StoredResults(std::vector<double>& f, MatrixList& Y) override {
    f = {4, 6};
    Y.clear();
    for (double fk : f) {
      const auto n = Network(EvaluateExpression("L"), fk, cellsAreZ);
      OwnedComplexMatrix y(2, 2);
      for (int k = 0; k < 4; ++k)
        y.Get()[k / 2][k % 2] = {n[k].real(), n[k].imag()};
      Y.push_back(std::move(y));
    }
    return true;
  }
};

class MacroModelTest : public DesignTest {
protected:
  void SetUp() override {
    DesignTest::SetUp();
    FmMacroModel = TFmMacroModel{};
    for (int k = 0; k < 2; ++k)
      ListaPorte.push_back(std::make_unique<TEdgePort>());
    Rows({"L=1.3"});
    VariablesSheet.BUpdateClick();
    FmMacroModel.BRefreshClick();
    FmMacroModel.ComboStep = "3";
    FmMacroModel.ELowerB = "1";
    FmMacroModel.EUpperB = "2";
  }
  void TearDown() override {
    FmMacroModel = TFmMacroModel{};
    DesignTest::TearDown();
  }

  // A small model written by hand: 2 ports, 3 steps, 2 numerator and 3 denominator values.
  static TMacroModelData HandModel() {
    TMacroModelData m;
    m.varIndex = 0, m.numsteps = 3, m.lowbound = 1, m.upbound = 2, m.points = 120, m.linear = false;
    m.errorThereshold = 2e-3, m.numporte = 2, m.Fo = 5.5;
    m.SizeSteps();
    double v = 0.5;
    for (auto* a : {&m.AtM, &m.AitM, &m.BtM, &m.BitM, &m.AtMz, &m.AitMz, &m.BtMz, &m.BitMz}) {
      const bool denominator = a == &m.BtM || a == &m.BitM || a == &m.BtMz || a == &m.BitMz;
      for (auto& step : *a)
        for (auto& row : step)
          for (auto& cell : row) {
            cell.assign(denominator ? 3 : 2, 0.0);
            for (double& x : cell)
              x = (v += 0.25);
          }
    }
    return m;
  }
  std::string Write(const TMacroModelData& m, const std::string& name = "model.mmd") {
    const std::string path = (scratch_.Dir() / name).string();
    WriteMacroModelFile(path, m);
    return path;
  }
  static void ExpectSameModel(const TMacroModelData& a, const TMacroModelData& b) {
    EXPECT_EQ(a.varIndex, b.varIndex);
    EXPECT_EQ(a.numsteps, b.numsteps);
    EXPECT_EQ(a.lowbound, b.lowbound);
    EXPECT_EQ(a.upbound, b.upbound);
    EXPECT_EQ(a.points, b.points);
    EXPECT_EQ(a.linear, b.linear);
    EXPECT_EQ(a.errorThereshold, b.errorThereshold);
    EXPECT_EQ(a.numporte, b.numporte);
    EXPECT_EQ(a.Fo, b.Fo);
    EXPECT_EQ(a.AtM, b.AtM);
    EXPECT_EQ(a.AitM, b.AitM);
    EXPECT_EQ(a.BtM, b.BtM);
    EXPECT_EQ(a.BitM, b.BitM);
    EXPECT_EQ(a.AtMz, b.AtMz);
    EXPECT_EQ(a.AitMz, b.AitMz);
    EXPECT_EQ(a.BtMz, b.BtMz);
    EXPECT_EQ(a.BitMz, b.BitMz);
  }

  TempFolder scratch_;
};

TEST_F(MacroModelTest, FileRoundTripKeepsEveryValueAndTheLayoutOfTheFormat) {
  const TMacroModelData m = HandModel();
  const std::string path = Write(m);
  // 10 header values, then per element 2 lengths, 2 x 3 x 4 numerator and 3 x 3 x 4 denominator values.
  EXPECT_EQ(fs::file_size(path), 8u * (10 + 4 * (2 + 24 + 36)));
  ExpectSameModel(ReadMacroModelFile(path, 2), m);
}

// The bytes of a file with the double at value index `at` replaced (or appended at the end).
std::string WithValue(std::string bytes, std::size_t at, double v) {
  if (bytes.size() < 8 * (at + 1)) bytes.resize(8 * (at + 1));
  std::memcpy(bytes.data() + 8 * at, &v, 8);
  return bytes;
}

TEST_F(MacroModelTest, DamagedFilesAreRefusedAndTheModelInPlaceStays) {
  std::string good;
  ASSERT_EQ(ReadFileBytes(Write(HandModel()), good), 0);
  const std::size_t values = good.size() / 8;
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"empty", "", "ends before the version"},
      {"text, not a model", "ORLIX_11_1\r\nSome project text\r\n", "not a whole number"},
      {"truncated by one value", good.substr(0, good.size() - 8), "shorter than its coefficient lengths"},
      {"truncated inside a value", good.substr(0, good.size() - 3), "not a whole number"},
      {"header only", good.substr(0, 80), "shorter than its port count"},
      {"one value too many", WithValue(good, values, 1.0), "more values than its sizes"},
      {"newer version", WithValue(good, 0, 2.0), "is newer than the current Orlix version"},
      {"huge step count", WithValue(good, 2, 1e9), "number of simulations"},
      {"negative step count", WithValue(good, 2, -3), "number of simulations"},
      {"bounds that do not rise", WithValue(good, 4, 1.0), "upper bound is not above"},
      {"other port count", WithValue(good, 8, 3), "unmatched number of ports"},
      {"huge port count", WithValue(good, 8, 1e300), "number of ports"},
      {"zero normalising frequency", WithValue(good, 9, 0), "normalising frequency"},
      {"huge numerator length", WithValue(good, 10, 1e12), "numerator length"},
      {"negative numerator length", WithValue(good, 10, -2), "numerator length"},
      {"unpaired denominator length", WithValue(good, 11, 5), "numerator length plus one"},
      {"coefficient not a number", WithValue(good, 12, std::nan("")), "a coefficient is not a number"},
      {"infinite bound", WithValue(good, 3, -INFINITY), "lower bound is not a number"},
  };
  const TMacroModelData previous = HandModel();
  FmMacroModel.model = previous;
  FmMacroModel.macromodelAvailable = true;
  FmMacroModel.macroModelFIleName = "previous.mmd";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (scratch_.Dir() / "bad.mmd").string();
    ASSERT_EQ(SaveFileAtomically(path, c.bytes), 0);
    try {
      ReadMacroModelFile(path, 2);
      ADD_FAILURE() << "accepted";
    } catch (const Macro_read_exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    dialogs_.Clear();
    FmMacroModel.GetMacroModelFromFile(path);
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_NE(dialogs_.Texts()[0].find(c.message), std::string::npos);
    EXPECT_TRUE(FmMacroModel.macromodelAvailable);
    EXPECT_EQ(FmMacroModel.macroModelFIleName, "previous.mmd");
    ExpectSameModel(FmMacroModel.model, previous);
  }
  // Only the integer part of the version counts.
  const std::string path = (scratch_.Dir() / "v19.mmd").string();
  ASSERT_EQ(SaveFileAtomically(path, WithValue(good, 0, 1.9)), 0);
  EXPECT_EQ(ReadMacroModelFile(path, 2).numsteps, 3);
}

TEST_F(MacroModelTest, BuilderRefusesStepCountsAndBoundsThatLeaveTheModelUndefined) {
  const struct {
    const char *steps, *lower, *upper;
  } cases[] = {{"2", "1", "2"}, {"16", "1", "2"}, {"3.5", "1", "2"}, {"", "1", "2"},
               {"3", "2", "2"}, {"3", "2", "1"},  {"3", "x", "2"},   {"3", "1", "inf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.steps) + " " + c.lower + " " + c.upper);
    FmMacroModel.ComboStep = c.steps;
    FmMacroModel.ELowerB = c.lower;
    FmMacroModel.EUpperB = c.upper;
    dialogs_.Clear();
    FakeRuns runs;
    FmMacroModel.BCreateMacroModelClick(runs);
    EXPECT_TRUE(runs.sweeps.empty());
    EXPECT_TRUE(runs.computes.empty());
    EXPECT_FALSE(FmMacroModel.macromodelAvailable);
    EXPECT_EQ(dialogs_.Texts().size(), 1u);
  }
  FmMacroModel.ComboVar = "nothere";
  dialogs_.Clear();
  FakeRuns runs;
  FmMacroModel.BCreateMacroModelClick(runs);
  ASSERT_EQ(dialogs_.Texts().size(), 1u);
  EXPECT_EQ(dialogs_.Texts()[0], "Variable nothere not found. Please select an existing variable");
}

TEST_F(MacroModelTest, ModelReproducesTheNetworkAtAndBetweenTheSteps) {
  const struct {
    const char* name;
    bool cellsAreZ, linear, correct, fromZ;
  } cases[] = {{"Y data, straight lines", false, true, false, false},
               {"Y data, cubic spline", false, false, false, false},
               {"Z data, Z-based result", true, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FmMacroModel.cbLinear = c.linear;
    FmMacroModel.CbCorrectbyZ = c.correct;
    FmMacroModel.CbZ = c.fromZ;
    FakeRuns runs;
    runs.cellsAreZ = c.cellsAreZ;
    dialogs_.Clear();
    dialogs_.QueueAnswer(mrYes); // a model from the previous case is discarded
    FmMacroModel.BCreateMacroModelClick(runs);
    ASSERT_TRUE(FmMacroModel.macromodelAvailable);
    // The sweep runs at the upper bound, then one computation per step; the user's expression
    // comes back afterwards.
    EXPECT_EQ(runs.sweeps, std::vector<double>{2});
    EXPECT_EQ(runs.computes, (std::vector<double>{1, 1.5, 2}));
    EXPECT_EQ(VariablesSheet.ExpressionOf("L"), "1.3");
    EXPECT_FALSE(BuildingMacroModel);
    EXPECT_TRUE(OptimizerWindow.CbOnMacroModelEnabled);
    EXPECT_TRUE(FmTuner.CbMacroModelVisible);
    // A reciprocal fit leaves the lower-left element's coefficients at zero.
    for (const auto& step : FmMacroModel.model.AtM)
      EXPECT_EQ(step[1][0], TVector(2, 0.0));

    bool success = true;
    FmMacroModel.GetMacroModeledY(5, success);
    EXPECT_FALSE(success) << "before any evaluation";
    for (double v : {1.0, 1.25, 1.5, 1.8, 2.0}) {
      ASSERT_TRUE(FmMacroModel.EvaluateMacroModel(v));
      for (double f : {3.0, 4.0, 5.0, 6.0, 7.5}) {
        const OwnedComplexMatrix y = FmMacroModel.GetMacroModeledY(f, success);
        ASSERT_TRUE(success);
        const auto want = Network(v, f, c.cellsAreZ);
        for (int k = 0; k < 4; ++k) {
          const cd got{y.Get()[k / 2][k % 2].Re, y.Get()[k / 2][k % 2].Im};
          EXPECT_NEAR(std::abs(got - want[k]), 0, 1e-8 * std::abs(want[k])) << "v " << v << " f " << f;
        }
      }
    }
  }
}

TEST_F(MacroModelTest, ItsSweepIsTheRunsToTheLastDigit) {
  // The project's even sweep as a run walks it (repeated addition): 1 to 2 GHz in 11 points, where
  // FMinGHz + k * step would differ in the last digit at 9 of them.
  struct Recording : TMacroModelHost {
    std::vector<double> computed;
    void Compute() override { computed = UserFrequencyList; }
  } host;
  const auto saved = DesignServices.AdaptiveSweep;
  DesignServices.AdaptiveSweep = nullptr;
  EditFrequencyPlan([](TFrequencyPlan& p) {
    p.FMinGHz = 1;
    p.FMaxGHz = 2;
    p.NStep = 11;
    p.UserFrequencyList.clear();
  });
  const std::vector<double> run = ProgramSweep().Frequencies();
  host.AdaptiveSweep();
  DesignServices.AdaptiveSweep = saved;
  ASSERT_EQ(run.size(), 11u);
  ASSERT_EQ(host.computed.size(), run.size());
  for (std::size_t k = 0; k < run.size(); ++k)
    EXPECT_EQ(host.computed[k], run[k]) << k; // bit for bit
}

TEST_F(MacroModelTest, AStepWithoutTheModelsFrequenciesLeavesNoModel) {
  struct Shifting : FakeRuns {
    bool StoredResults(std::vector<double>& f, MatrixList& Y) override {
      FakeRuns::StoredResults(f, Y);
      if (computes.size() == 2) f[1] = 6.5; // the second step's run computed elsewhere
      return true;
    }
  } runs;
  FmMacroModel.BCreateMacroModelClick(runs);
  EXPECT_EQ(runs.computes.size(), 3u);
  EXPECT_FALSE(FmMacroModel.macromodelAvailable);
  EXPECT_EQ(dialogs_.Texts(),
            (std::vector<std::string>{"The computation at L = 1.5 did not give the frequencies of the model",
                                      "Macromodel not created"}));
}

// A lossless two-port whose shunt series resonator tunes from 4.6 GHz (v = 1) to 5.4 GHz (v = 2)
// across the 4 to 6 GHz band: Y is purely imaginary, as a full-wave run of a lossless structure
// gives it up to round-off. Each element is multiplied by 1 + noise * (r1 + j r2), r from a
// fixed pseudo-random sequence, to stand for that round-off.
struct LosslessResonatorRuns : FakeRuns {
  double noise = 0;
  unsigned seed = 1;
  static std::array<cd, 4> Y(double v, double f) {
    const double fr = 4.6 + 0.8 * (v - 1), u = f / fr;
    const cd shunt(0, 0.02 * u / (1 - u * u)), series(0, 0.01 * f / 5), end(0, 0.01 * (f / 3.5 - 3.5 / f));
    return {shunt + series, -series, -series, end + series};
  }
  bool StoredResults(std::vector<double>& f, MatrixList& Ys) override {
    f = {4, 4 + 2.0 / 3, 4 + 4.0 / 3, 6};
    Ys.clear();
    for (double fk : f) {
      const auto y = Y(EvaluateExpression("L"), fk);
      OwnedComplexMatrix m(2, 2);
      for (int k = 0; k < 4; ++k) {
        const cd v = y[static_cast<std::size_t>(k)] * (1.0 + noise * cd(Next(), Next()));
        m.Get()[k / 2][k % 2] = {v.real(), v.imag()};
      }
      Ys.push_back(std::move(m));
    }
    return true;
  }
  double Next() { // in [-1, 1)
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 23) - 1.0;
  }
};

// The model's Y at values of the variable between the steps and at frequencies on and between
// the fitted ones, each matrix's largest difference to the network's own Y (relative to the
// matrix) checked against tolerance.
std::vector<cd> LosslessModelBetweenTheSteps(double tolerance) {
  std::vector<cd> got;
  for (double v : {1.25, 1.6, 1.75}) {
    EXPECT_TRUE(FmMacroModel.EvaluateMacroModel(v));
    for (double f : {4.0, 4.5, 5.0, 5.333, 6.0}) {
      bool success = false;
      const OwnedComplexMatrix y = FmMacroModel.GetMacroModeledY(f, success);
      EXPECT_TRUE(success);
      if (!success) return got;
      const auto want = LosslessResonatorRuns::Y(v, f);
      double largest = 0, error = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        got.emplace_back(y.Get()[k / 2][k % 2].Re, y.Get()[k / 2][k % 2].Im);
        largest = std::max(largest, std::abs(want[k]));
        error = std::max(error, std::abs(got.back() - want[k]));
      }
      EXPECT_LT(error, tolerance * largest) << "v " << v << " f " << f;
    }
  }
  return got;
}

void ExpectSameValues(const std::vector<cd>& got, const std::vector<cd>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k)
    EXPECT_NEAR(std::abs(got[k] - want[k]), 0, 1e-9 * std::abs(want[k])) << k;
}

// Between the steps the model of a lossless network follows the network and does not hang on
// the data's round-off: the Y- and the Z-based results alike.
TEST_F(MacroModelTest, ModelOfALosslessNetworkBetweenTheStepsIsFreeOfRoundOff) {
  FmMacroModel.CbCorrectbyZ = false;
  for (bool fromZ : {false, true}) {
    FmMacroModel.CbZ = fromZ;
    std::vector<cd> first;
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(fromZ ? "Z" : "Y") + "-based, seed " + std::to_string(seed));
      LosslessResonatorRuns runs;
      runs.noise = 1e-14, runs.seed = seed;
      dialogs_.Clear();
      dialogs_.QueueAnswer(mrYes); // the previous case's model is discarded
      FmMacroModel.BCreateMacroModelClick(runs);
      ASSERT_TRUE(FmMacroModel.macromodelAvailable);
      const std::vector<cd> got = LosslessModelBetweenTheSteps(0.05);
      if (first.empty()) first = got;
      ExpectSameValues(got, first);
    }
  }
}

// A file whose steps carry such unrelated scales (as models of lossless structures were saved
// before) evaluates like the model built now.
TEST_F(MacroModelTest, AFileWithUnrelatedStepScalesEvaluatesLikeTheBuiltModel) {
  FmMacroModel.CbCorrectbyZ = false;
  LosslessResonatorRuns runs;
  runs.noise = 1e-14;
  FmMacroModel.BCreateMacroModelClick(runs);
  ASSERT_TRUE(FmMacroModel.macromodelAvailable);
  const std::vector<cd> built = LosslessModelBetweenTheSteps(0.05);
  TMacroModelData m = FmMacroModel.model;
  const double scales[] = {3e12, -8e13, 5e11};
  for (auto* a : {&m.AtM, &m.AitM, &m.BtM, &m.BitM, &m.AtMz, &m.AitMz, &m.BtMz, &m.BitMz})
    for (std::size_t k = 0; k < a->size(); ++k)
      for (auto& row : (*a)[k])
        for (auto& cell : row)
          for (double& x : cell)
            x *= scales[k];
  const std::string path = Write(m);
  FmMacroModel.ResetMacroModel();
  FmMacroModel.GetMacroModelFromFile(path);
  ASSERT_TRUE(FmMacroModel.macromodelAvailable);
  ExpectSameValues(LosslessModelBetweenTheSteps(0.05), built);
}

// The tuner's slider for the model's variable spans the model's range.
TEST_F(MacroModelTest, TunerPanelOfTheModelsVariableSpansItsBounds) {
  FakeRuns runs;
  FmMacroModel.BCreateMacroModelClick(runs);
  ASSERT_TRUE(FmMacroModel.macromodelAvailable);
  OptimizerWindow.GridVariablesSetEditText(4, 1, "Y");
  ASSERT_EQ(FmTuner.Panels.size(), 1u);
  EXPECT_EQ(FmTuner.Panels[0].EMin, "1");
  EXPECT_EQ(FmTuner.Panels[0].EMax, "2");
}

// The optimizer on the model: no analysis runs, and the variable reaches the value whose Re Y11
// at 5 GHz the goal asks for. Its refusals come first.
TEST_F(MacroModelTest, OptimizerWorksOnTheModelOfItsOwnVariableOnly) {
  FmMacroModel.CbCorrectbyZ = false; // the Y-based fit is the exact one here
  FakeRuns runs;
  FmMacroModel.BCreateMacroModelClick(runs);
  ASSERT_TRUE(FmMacroModel.macromodelAvailable);
  Rows({"L=1.3", "W=4"});
  VariablesSheet.BUpdateClick();
  auto& grid = FmOptimizer.GridVariables;
  grid[1][1] = "Y";
  OptimizerWindow.CbOnMacroModel = true;
  const double target = Network(1.62, 5, false)[0].real();
  FmOptimizer.ListGoals = {"C [0]: [RE] [Y] (1,1)=" + FloatToStr(target) + ", [$w=1, $Range 5] [Raw data]"};
  FmOptimizer.ETol = "1e-10";
  FmOptimizer.EMaxIter = 200;
  FmOptimizer.KindOfOptimization = 1;
  struct NoAnalysis : TOptimizerHost {
    void Compute() override { ADD_FAILURE() << "an analysis ran"; }
    int PortCount() const override { return 2; }
  } host;

  grid[2][1] = "Y";
  dialogs_.Clear();
  OptimizerWindow.BOptimizeClick(host);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{OneMacroModelVariableText});
  grid[1][1] = "N";
  dialogs_.Clear();
  OptimizerWindow.BOptimizeClick(host);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{MacroModelVariableText});

  grid[1][1] = "Y", grid[2][1] = "N";
  dialogs_.Clear();
  OptimizerWindow.BOptimizeClick(host);
  EXPECT_TRUE(dialogs_.Texts().empty());
  EXPECT_EQ(grid[1][2], "1");
  EXPECT_EQ(grid[1][3], "2");
  EXPECT_NEAR(EvaluateExpression("L"), 1.62, 1e-4);
}

// A chart trace on the current simulation with "Use MacroModel as source" draws the model at the
// variable's current value over the project's band.
TEST_F(MacroModelTest, ChartTraceReadsTheModelAtTheVariablesValue) {
  InstallMacroModelServices();
  FmMacroModel.CbCorrectbyZ = false;
  FakeRuns runs;
  FmMacroModel.BCreateMacroModelClick(runs);
  ASSERT_TRUE(FmMacroModel.macromodelAvailable);
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 4;
    fp.FMaxGHz = 6;
  });
  FmMacroModel.EnumInterpPInSF = 5;
  TraceRequest request;
  request.Setup.source = 0;
  request.Setup.useMacroModel = true;
  request.Setup.TMatrix = MeasY;
  request.Setup.kindPlot = PartIm;
  request.Setup.TPort = 0, request.Setup.FPort = 1;
  TraceEnvironment env;
  env.MacroModel = ChartsMacroModel();
  const TraceResult trace = ComputeTrace(request, env);
  ASSERT_EQ(trace.X, (std::vector<double>{4, 4.5, 5, 5.5, 6}));
  for (std::size_t k = 0; k < trace.X.size(); ++k)
    EXPECT_NEAR(trace.Y[k], Network(1.3, trace.X[k], false)[1].imag(), 1e-9);
}

TEST_F(MacroModelTest, StraightLinesGiveCoefficientsHalfwayBetweenTheSteps) {
  FmMacroModel.model = HandModel();
  FmMacroModel.macromodelAvailable = true;
  FmMacroModel.cbLinear = true;
  ASSERT_TRUE(FmMacroModel.EvaluateMacroModel(1.25));
  const auto& m = FmMacroModel.model;
  EXPECT_DOUBLE_EQ(FmMacroModel.iAM[0][1][0], (m.AtM[0][0][1][0] + m.AtM[1][0][1][0]) / 2);
  EXPECT_DOUBLE_EQ(FmMacroModel.iAiMz[1][1][1], (m.AitMz[0][1][1][1] + m.AitMz[1][1][1][1]) / 2);
  EXPECT_DOUBLE_EQ(FmMacroModel.iBiM[1][0][1], (m.BitM[0][1][0][1] + m.BitM[1][1][0][1]) / 2);
  // Odd positions of the even arrays and even positions of the odd ones stay zero.
  EXPECT_EQ(FmMacroModel.iAM[0][0][1], 0.0);
  EXPECT_EQ(FmMacroModel.iBiM[0][0][2], 0.0);
}

TEST_F(MacroModelTest, NewOrOpenDropsTheModelAndSavingNamesTheFileWritten) {
  InstallMacroModelServices();
  FmMacroModel.model = HandModel();
  FmMacroModel.macromodelAvailable = true;
  FmMacroModel.ShowModelBoxes();
  const std::string name = (scratch_.Dir() / "beside.mmd").string();
  ASSERT_TRUE(SaveMacroModelBeside(name));
  EXPECT_EQ(ProjectSolverData.macroModelFIleName, name);
  ExpectSameModel(ReadMacroModelFile(name, 2), HandModel());

  ResetDesignWindows();
  EXPECT_FALSE(FmMacroModel.macromodelAvailable);
  EXPECT_FALSE(ProjectSolverData.macromodelAvailable);
  EXPECT_FALSE(OptimizerWindow.CbOnMacroModelEnabled);
  EXPECT_FALSE(FmTuner.CbMacroModelVisible);
  bool success = true;
  EXPECT_FALSE(FmMacroModel.EvaluateMacroModel(1.5));
  FmMacroModel.GetMacroModeledY(5, success);
  EXPECT_FALSE(success);
}

} // namespace
} // namespace quelmar
