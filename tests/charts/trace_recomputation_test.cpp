// How often a chart computes its traces: once per panel change and once per restored trace. Each
// computation of a 2-port current simulation with a waveguide calibration enabled that does not
// fit the run's frequencies shows its warning, so the user sees as many boxes as computations.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/graphic_settings.h"
#include "charts/plot_form.h"
#include "charts/smith_plot.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/net_conversions.h"
#include "solver_settings/solver_state.h"

#include "chart_fixture.h"
#include "shown_dialogs.h"

namespace quelmar {
namespace {

const std::string kMisfit =
    "The user required waveguide calibration cannot be performed: calibration data are "
    "not calculated at the same frequency points of the current e.m. simulation";

class TraceRecomputationTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    previous_ = SetDialogService(&dialogs_);
    ProjectResults.ResultsAvailable = true;
    for (int p = 0; p < 2; ++p)
      ListaPorte.push_back(std::make_unique<TEdgePort>());
    for (int k = 0; k < 2; ++k) {
      OwnedComplexMatrix y(2, 2);
      y[0][0] = y[1][1] = {0.03, 0.01 * k};
      y[0][1] = y[1][0] = {-0.01, 0.002};
      InsertResultMatrix(1.0 + k, k, y.Get(), 2);
    }
  }
  void TearDown() override {
    ListaPorte.clear();
    SetDialogService(previous_);
    ChartTest::TearDown();
  }
  // The calibration enabled at port 1 and not fitting; every computation of the current
  // simulation reads the structure once, and is counted there.
  TraceEnvironment Environment() {
    TraceEnvironment env;
    env.Export.CbCalibration = env.Export.CalibratePort1 = true;
    env.Export.CalibrationOK = false;
    env.Inputs = [this](const ExportEnvironment& ex) {
      ++computations_;
      ExportInputs in;
      in.Setup.n = 2;
      in.Setup.Shapes.resize(2);
      in.Setup.Shapes[0].ViaPort = 0;
      in.Setup.Shapes[1].ViaPort = 1;
      in.Ports = PortReferencesOf(ListaPorte);
      in.Env = ex;
      return in;
    };
    return env;
  }
  // A chart of the current simulation with `traces` traces, each computed once already.
  template <class Chart> void SetUpChart(Chart& chart, int traces) {
    chart.Environment = [this] { return Environment(); };
    chart.SelectDataSource(0);
    for (int k = 1; k < traces; ++k)
      chart.AddTrace1Click(false);
    ASSERT_EQ(static_cast<int>(chart.Traces.size()), traces);
    Count();
  }
  // The computations and the warnings shown since the last count.
  std::pair<int, int> Count() {
    const int boxes = static_cast<int>(std::count(dialogs_.shown.begin(), dialogs_.shown.end(), kMisfit));
    const std::pair<int, int> counted{computations_, boxes};
    computations_ = 0;
    dialogs_.shown.clear();
    return counted;
  }
  ShownDialogs dialogs_;
  DialogService* previous_ = nullptr;
  int computations_ = 0;
};

TEST_F(TraceRecomputationTest, EachPanelChangeComputesEachTraceItReachesOnce) {
  const struct Case {
    const char* change;
    int traces;
    bool sync;
    std::function<void(TPlotForm1&)> act;
    int computations; // and as many warnings
  } cases[] = {
      {"dB", 1, false, [](TPlotForm1& f) { f.SetDB(true); }, 1},
      {"Mag", 1, false, [](TPlotForm1& f) { f.SetPart(PartMag); }, 1},
      {"Re", 1, false, [](TPlotForm1& f) { f.SetPart(PartRe); }, 1},
      {"Im", 1, false, [](TPlotForm1& f) { f.SetPart(PartIm); }, 1},
      {"measurement", 1, false, [](TPlotForm1& f) { f.SetMeasurement(MeasZ); }, 1},
      {"To Port", 1, false,
       [](TPlotForm1& f) {
         f.ComboPort1 = 1;
         f.ComboPort1Change();
       },
       1},
      {"trace chosen", 2, false, [](TPlotForm1& f) { f.SelectTrace(0); }, 1},
      {"data source", 1, false, [](TPlotForm1& f) { f.SelectDataSource(0); }, 1},
      {"new results (calibration enabled, run delivered)", 2, false,
       [](TPlotForm1& f) { f.RefreshCurrentSimulationTraces(); }, 2},
      {"Re on two synchronised traces", 2, true, [](TPlotForm1& f) { f.SetPart(PartRe); }, 2},
      {"dB on two synchronised traces", 2, true, [](TPlotForm1& f) { f.SetDB(true); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TPlotForm1 form;
    ASSERT_NO_FATAL_FAILURE(SetUpChart(form, c.traces));
    form.CbSync = c.sync;
    c.act(form);
    EXPECT_EQ(Count(), std::make_pair(c.computations, c.computations));
    for (const TTraceSeries& t : form.Traces)
      EXPECT_EQ(t.X.size(), 2u); // each trace shows the run
  }
}

// Reopening a project restores each chart's traces control by control: each trace is computed
// once, on the x-y chart and on the Smith chart alike.
TEST_F(TraceRecomputationTest, EachRestoredTraceIsComputedOnce) {
  // A chart of `traces` traces saved, and its settings restored into a new chart.
  const auto reopen = [this](auto& saved, auto& reopened, int traces, const auto& settingsOf,
                             const auto& apply) {
    ASSERT_NO_FATAL_FAILURE(SetUpChart(saved, traces));
    reopened.Environment = [this] { return Environment(); };
    apply(settingsOf(saved), reopened);
    EXPECT_EQ(Count(), std::make_pair(traces, traces));
  };
  for (const int traces : {1, 2}) {
    SCOPED_TRACE(traces);
    TPlotForm1 xySaved, xy;
    reopen(
        xySaved, xy, traces, [](const TPlotForm1& f) { return SettingsOfPlot(f, "Graph 1"); },
        ApplyPlotSettings);
    for (const TTraceSeries& t : xy.Traces)
      EXPECT_EQ(t.X.size(), 2u);
    TSmithPlot smithSaved, smith;
    reopen(
        smithSaved, smith, traces, [](const TSmithPlot& f) { return SettingsOfSmithPlot(f, "Smith 1"); },
        ApplySmithPlotSettings);
    for (const auto& t : smith.Traces)
      EXPECT_EQ(t->Count(), 2);
  }
}

} // namespace
} // namespace quelmar
