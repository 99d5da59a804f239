#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/plot_data.h"
#include "layout/port.h"
#include "platform/dialogs.h"
#include "platform/exprparser.h"
#include "platform/message_log.h"

#include "chart_fixture.h"
#include "one_port_left.h"
#include "shown_dialogs.h"

namespace quelmar {
namespace {

constexpr double Pi = std::numbers::pi;

class PlotDataTest : public ChartTest {
protected:
  // External data set 1: one-port reflections s_k at the given frequencies.
  void AddReflections(const std::vector<double>& f, const std::vector<Complesso>& s) {
    MatrixList list;
    for (const Complesso& r : s)
      list.push_back(Scalar(AdmittanceOfReflection(r)));
    AppendDataSet(std::move(list), f, 1, "REFL.Y1P");
  }
  TraceResult Trace(int measurement, int part = PartMag, bool dB = false) {
    request.Setup.TMatrix = measurement;
    request.Setup.kindPlot = part;
    request.Setup.dB = dB;
    return ComputeTrace(request, env);
  }
  TraceRequest request;
  TraceEnvironment env;
  std::vector<std::string> custom;
  TParser parser;
};

TEST_F(PlotDataTest, ExternalSourceGivesYZAndSPerFrequency) {
  // y = 1/75 and 1/25: Z 75 and 25 ohm, S = (50 - Z)... as reflections 0.2 and -1/3.
  MatrixList list;
  list.push_back(Scalar({1.0 / 75, 0}));
  list.push_back(Scalar({1.0 / 25, 0}));
  AppendDataSet(std::move(list), {1.0, 2.0}, 1, "LOADS.Y1P");
  request.Setup.source = 1;
  struct Case {
    int measurement, part;
    double y0, y1;
  } cases[] = {{MeasY, PartRe, 1.0 / 75, 1.0 / 25}, {MeasZ, PartRe, 75, 25}, {MeasS, PartRe, 0.2, -1.0 / 3}};
  for (const Case& c : cases) {
    const TraceResult r = Trace(c.measurement, c.part);
    ASSERT_EQ(r.X, (std::vector<double>{1.0, 2.0}));
    EXPECT_NEAR(r.Y[0], c.y0, 1e-12) << c.measurement;
    EXPECT_NEAR(r.Y[1], c.y1, 1e-12) << c.measurement;
    EXPECT_TRUE(r.Messages.empty());
    EXPECT_FALSE(r.PointsVisible);
  }
}

TEST_F(PlotDataTest, GroupDelayNeedsTwoFrequenciesAndStartsAtTheSecond) {
  // A matched 0.25 ns delay in reflection: s = e^{-j 2 pi f 0.25}, crossing the pi cut at 2 GHz.
  std::vector<double> f = {1.0, 1.5, 2.5, 3.0};
  std::vector<Complesso> s;
  for (double fk : f)
    s.push_back({std::cos(-2 * Pi * fk * 0.25), std::sin(-2 * Pi * fk * 0.25)});
  AddReflections(f, s);
  request.Setup.source = 1;
  const TraceResult r = Trace(MeasGroupDelay);
  ASSERT_EQ(r.X, (std::vector<double>{1.5, 2.5, 3.0}));
  for (double d : r.Y)
    EXPECT_NEAR(d, 0.25, 1e-12);

  AddReflections({1.0}, {{0.5, 0}});
  request.Setup.source = 2;
  const TraceResult one = Trace(MeasGroupDelay);
  EXPECT_TRUE(one.X.empty());
  EXPECT_TRUE(one.PointsVisible);
  ASSERT_EQ(one.Messages.size(), 1u);
  EXPECT_EQ(one.Messages[0].Text,
            "At least 2 frequency points are needed in order to display the Group Delay");
  // Any other measurement of a single frequency shows its one point with the marker.
  const TraceResult single = Trace(MeasVSWR);
  EXPECT_EQ(single.X.size(), 1u);
  EXPECT_NEAR(single.Y[0], 3, 1e-12);
  EXPECT_TRUE(single.PointsVisible);
}

TEST_F(PlotDataTest, CustomMeasurementsWorkOnSAndStopAtTheFirstError) {
  AddReflections({1.0, 2.0, 3.0}, {{0.2, 0}, {0.4, 0}, {0.6, 0}});
  custom = {"Twice:2*ReS1_1", "Broken:1/(ReS1_1-0.4)+undefinedname"};
  env.CustomMeasurements = &custom;
  env.MeasurementParser = &parser;
  request.Setup.source = 1;
  const TraceResult twice = Trace(FirstCustomMeasurement);
  ASSERT_EQ(twice.Y.size(), 3u);
  EXPECT_NEAR(twice.Y[2], 1.2, 1e-12);
  const TraceResult broken = Trace(FirstCustomMeasurement + 1);
  EXPECT_TRUE(broken.X.empty());
  ASSERT_EQ(broken.Messages.size(), 1u);
  EXPECT_EQ(broken.Messages[0].Text.rfind("Error in parsing custom measurement "
                                          "Broken:1/(ReS1_1-0.4)+undefinedname:",
                                          0),
            0u);
}

TEST_F(PlotDataTest, SingularYForZIsReportedOnceAtTheEndWithABeep) {
  MatrixList list;
  list.push_back(Scalar({0, 0}));
  list.push_back(Scalar({0.1, 0}));
  AppendDataSet(std::move(list), {1.0, 2.0}, 1, "SHORT.Y1P");
  request.Setup.source = 1;
  const TraceResult r = Trace(MeasZ, PartRe);
  ASSERT_EQ(r.X.size(), 2u);
  EXPECT_NEAR(r.Y[1], 10, 1e-12);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0],
            (TraceMessage{TraceMessageKind::Error,
                          "Error while converting Y matrix to Z matrix: No solution does exist", true}));
}

TEST_F(PlotDataTest, TimeDomainResponseGridStimulusAndWindow) {
  // Reflections 0.5 e^{-j 2 pi f 0.5} of a 0.5 ns delay at 1..4 GHz: -0.5, 0.5, -0.5, 0.5.
  AddReflections({1, 2, 3, 4}, {{-0.5, 0}, {0.5, 0}, {-0.5, 0}, {0.5, 0}});
  request.Setup.source = 1;
  request.Setup.timedomain = true;
  request.Setup.useKB = false;
  request.Setup.numTimePointsStr = "3";
  request.Setup.FromtimeStr = "0";
  request.Setup.toTimeStr = "0.5";
  // At t = 0.5 every term is cos(2 pi f 0.5) s_k = 0.5: |2 / 4|; at t = 0 the sum is 0.
  TraceResult r = Trace(MeasS);
  ASSERT_EQ(r.X, (std::vector<double>{0, 0.25, 0.5}));
  EXPECT_NEAR(r.Y[0], 0, 1e-12);
  EXPECT_NEAR(r.Y[2], 0.5, 1e-12);

  // The stimulus alone with u = 1 and no window is 1 at t = 0; u(f) = f / 1 GHz gives the mean
  // of 1..4 = 2.5. A single time point lies at the start time; none for N = 0.
  request.Setup.viewStimulus = true;
  request.Setup.numTimePointsStr = "1.9";
  EXPECT_EQ(Trace(MeasS).Y, (std::vector<double>{1}));
  request.Setup.StimulusStr = "f/1e9";
  EXPECT_NEAR(Trace(MeasS).Y.at(0), 2.5, 1e-12);
  request.Setup.numTimePointsStr = "0";
  EXPECT_TRUE(Trace(MeasS).X.empty());

  // With the Kaiser window the stimulus at t = 0 is still 1: the norm is the sum of the weights
  // w_k = I0(beta sqrt(1 - (k/4)^2)) / I0(beta), of which the first is 1.
  request.Setup.StimulusStr = "1";
  request.Setup.numTimePointsStr = "1";
  request.Setup.useKB = true;
  request.BetaText = "6";
  EXPECT_NEAR(Trace(MeasS).Y.at(0), 1, 1e-12);
  // The response at t = 0.5 with the window: every term is 0.5 w_k, so 20 log10 0.5 in dB.
  request.Setup.viewStimulus = false;
  request.Setup.FromtimeStr = "0.5";
  EXPECT_NEAR(Trace(MeasS, PartMag, true).Y.at(0), 20 * std::log10(0.5), 1e-9);
}

TEST_F(PlotDataTest, AntennaNeedsASenseLayerAndSweepsOneHundredAngles) {
  ProjectResults.ResultsAvailable = true;
  request.FrequencyText = "1";
  request.FrequencyIndex = 0;
  TraceResult r = Trace(MeasAntenna);
  EXPECT_TRUE(r.X.empty());
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0],
            (TraceMessage{TraceMessageKind::Information,
                          "A sense Layer (menu Actions/Add Sense Layer) is needed in order to have "
                          "this plot available",
                          false}));
  KeepRunWithSenseLayer(true);
  r = Trace(MeasAntenna);
  ASSERT_EQ(r.X.size(), 100u);
  EXPECT_NEAR(r.X.front(), -90, 1e-12);
  EXPECT_NEAR(r.X[1] - r.X[0], 1.8, 1e-12);
  EXPECT_NEAR(r.X.back(), 88.2, 1e-12);
  request.Setup.AntennaMes = 3;
  r = Trace(MeasAntenna);
  ASSERT_EQ(r.X.size(), 100u);
  EXPECT_NEAR(r.X.front(), -180, 1e-12);
  EXPECT_NEAR(r.X.back(), -180 + 99 * 3.6, 1e-9);
}

// The antenna pattern is the run the store keeps, as the far-field window draws it: after an edit
// (the layout's sense layer removed, the live current lists emptied by a new project's structure)
// the trace still shows the stored run's sense layer and currents.
TEST_F(PlotDataTest, AntennaTraceDrawnAfterAnEditShowsTheStoredRun) {
  TSolvedRunData d; // one x rooftop on the sense layer, carrying port 1's current at 1 GHz
  d.ListaJx = {{0.010, 0.012, 0.014, 0.002, 0.002, 0.020, 0.021, 2e-4, 0.001, 0}};
  d.VDimx[0] = d.VNdimx[0] = 1;
  d.NumUnknowns = 1;
  d.NumConductorLevels = 1;
  d.Frequencies = {1.0};
  d.RawY = {{{0.02, 0}}};
  d.PortJ = {{{{1e-3, 2e-4}}}};
  d.Ports.resize(1);
  d.SenseLayerOn = true;
  d.SenseLayerResistivity = 4;
  KeepSolvedRun(TSolvedRun(d));
  ProjectResults.ResultsAvailable = true;
  SenseLayerOn = false; // the edit: the layout has no sense layer any more
  request.FrequencyText = "1";
  request.FrequencyIndex = 0;
  const TraceResult r = Trace(MeasAntenna);
  EXPECT_TRUE(r.Messages.empty());
  ASSERT_EQ(r.Y.size(), 100u);
  EXPECT_GT(*std::max_element(r.Y.begin(), r.Y.end()), 0.0); // the run's current radiates
  // A run without currents at that frequency (another run kept since) draws no field at all.
  KeepRunWithSenseLayer(true);
  const TraceResult none = Trace(MeasAntenna);
  ASSERT_EQ(none.Y.size(), 100u);
  EXPECT_EQ(*std::max_element(none.Y.begin(), none.Y.end()), 0.0);
}

// The current simulation: a 1-port with a left-wall standard, port reference 75 ohm.
class CurrentSimulationTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    ProjectResults.ResultsAvailable = true;
    env.Inputs = [this](const ExportEnvironment& ex) {
      return OnePortOnTheLeftWall({&zo, &zoRe, &zoIm}, ex);
    };
    // Raw port 1/75 S; standard: a 50-ohm quarter-wave line, Y = [[0, j/50], [j/50, 0]].
    OwnedComplexMatrix y = Scalar({1.0 / 75, 0});
    InsertResultMatrix(1.0, 0, y.Get(), 1);
    OwnedComplexMatrix q(2, 2);
    q[0][1] = q[1][0] = {0, 0.02};
    InsertDeembedMatrix(1.0, 0, q.Get(), 2, 0);
  }
  TraceRequest request;
  TraceEnvironment env;
  Complesso zo{50, 0};
  std::string zoRe, zoIm;
};

TEST_F(CurrentSimulationTest, PortReferencesApplyAlsoOnTheDeembeddedRoad) {
  request.Setup.TMatrix = MeasS;
  request.Setup.kindPlot = PartRe;
  // Plain: the 75 ohm load at 50 ohm reflects 0.2.
  TraceResult r = ComputeTrace(request, env);
  ASSERT_EQ(r.Y.size(), 1u);
  EXPECT_TRUE(r.PointsVisible);
  EXPECT_NEAR(r.Y[0], 0.2, 1e-13);
  // Referred to the port the quarter-wave standard corrects nothing: 0.2 at 50 ohm, 0 when
  // the port's own reference is 75 ohm (the export would stay at 50 ohm here).
  request.Setup.deembed = request.Setup.deembedToPort = true;
  EXPECT_NEAR(ComputeTrace(request, env).Y.at(0), 0.2, 1e-13);
  zo = {75, 0};
  EXPECT_NEAR(ComputeTrace(request, env).Y.at(0), 0, 1e-13);
  // Z and Y of the plain road read the raw matrix.
  request.Setup.deembed = false;
  request.Setup.TMatrix = MeasZ;
  EXPECT_NEAR(ComputeTrace(request, env).Y.at(0), 75, 1e-11);
}

TEST_F(CurrentSimulationTest, AFailingPortExpressionEndsTheTraceWithItsMessage) {
  zoRe = "unknownvariable*2";
  request.Setup.TMatrix = MeasS;
  const TraceResult r = ComputeTrace(request, env);
  EXPECT_TRUE(r.X.empty());
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(
      r.Messages[0].Text.rfind("Unable to complete the network parameter calculation; numerical error; ", 0),
      0u);
  EXPECT_EQ(zoRe, "unknownvariable*2");
}

// A trace computation's messages are shown as they come: outside a run each recomputation that
// meets the calibration that does not fit the frequencies shows it, once, however many charts
// recompute; while a run goes (its boxes held) the recomputations at every frequency write it once
// in the log and show no box. Errors are shown alike.
TEST(TraceMessages, EachRecomputationShowsItsMessagesAndARunLogsThemOnce) {
  ShownDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  const TraceMessage warning{TraceMessageKind::Warning, "calibration does not fit", false};
  const TraceMessage error{TraceMessageKind::Error, "numerical error", false};
  const auto logged = [](const std::string& text) {
    const std::vector<std::string>& log = FmEvents.Memo1.Lines.All();
    return std::count_if(log.begin(), log.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  for (int chart = 0; chart < 3; ++chart) // the charts recomputed for one change
    ShowTraceMessages({warning, error});
  EXPECT_EQ(dialogs.shown, (std::vector<std::string>{warning.Text, error.Text, warning.Text, error.Text,
                                                     warning.Text, error.Text}));
  dialogs.shown.clear();
  FmEvents.Memo1.Lines.Clear();
  {
    const TRunDialogHold run;
    for (int frequency = 0; frequency < 3; ++frequency)
      ShowTraceMessages({warning});
  }
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(logged(warning.Text), 1);
  ShowTraceMessages({warning}); // the user changes a trace after the run
  EXPECT_EQ(dialogs.shown, std::vector<std::string>{warning.Text});
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
