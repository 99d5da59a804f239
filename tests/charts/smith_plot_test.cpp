/*
 * Plot windows for Smith charts and antenna patterns are driven through their public fields and
 * click handlers, with a headless dialog service that records messages and hands out queued
 * answers. Most tests append a data set to shared storage, list its name in the window and select
 * it, which recomputes the traces that are then inspected. The fake document classes let the data
 * browser own such windows, so a settings file can be saved, loaded into a second browser and
 * saved again for comparison. Fields set by hand take effect only after their change handler is
 * called.
 */
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "charts/graphic_settings.h"
#include "charts/smith_plot.h"
#include "netdata/data_browser.h"
#include "platform/dialogs.h"
#include "solver_settings/solver_state.h"

#include "chart_fixture.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
constexpr double Pi = std::numbers::pi;

// The dialog service is global, so the fixture swaps in its own for each test and puts the
// previous one back before the base class tears down.
class SmithPlotTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    previous = SetDialogService(&dialogs);
  }
  void TearDown() override {
    SetDialogService(previous);
    ChartTest::TearDown();
  }
  // A one-port data set whose reflections are s, at the frequencies given.
  static void OnePort(const std::vector<Complesso>& s, const std::vector<double>& f) {
    // The data set stores admittances, so each reflection is converted first and the window has to
    // convert it back. That makes s the expected result of the plot. Both vectors need the same
    // length, one frequency for each matrix.
    MatrixList list;
    for (const Complesso& v : s)
      list.push_back(Scalar(AdmittanceOfReflection(v)));
    AppendDataSet(std::move(list), f, 1, "LOAD.Y1P");
  }
  HeadlessDialogs dialogs;
  DialogService* previous = nullptr;
};

TEST_F(SmithPlotTest, ExternalSourceGivesReflectionsInPolarFormInFileOrder) {
  const std::vector<Complesso> s = {{0.5, 0}, {0, 0.5}, {-0.3, -0.4}, {0.1, 0}};
  OnePort(s, {4, 3, 2, 1}); // descending: drawn as the file lists them
  TSmithPlot w;
  w.DataSourceItems.push_back("LOAD.Y1P");
  // The pushed name is selected as index 1, behind the entry that the window starts with.
  w.SelectDataSource(1);
  const TPolarDataSeries& t = *w.Traces[0];
  ASSERT_EQ(t.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The series holds the angle in radians as x and the magnitude as y. For (-0.3, -0.4) these
    // are about -2.214 and 0.5. Comparing real and imaginary parts avoids trouble with angles near
    // the jump at Pi.
    EXPECT_NEAR(t.YAt(i) * std::cos(t.XAt(i)), s[k].Re, 1e-12) << i;
    EXPECT_NEAR(t.YAt(i) * std::sin(t.XAt(i)), s[k].Im, 1e-12) << i;
    EXPECT_GE(t.XAt(i), -Pi);
    EXPECT_LE(t.XAt(i), Pi);
  }
  EXPECT_FALSE(w.CbTE10Enabled); // external sources have no TE10 reference
  EXPECT_TRUE(w.ChartVisible);
}

// "Add Data Source (Touchstone file)" shows the loaded file as a trace of its own; without a
// file, or with the trace dialog cancelled, the traces stay as they were.
TEST_F(SmithPlotTest, AddingADataSourceAddsATraceOfTheLoadedFile) {
  TSmithPlot w;
  bool accept = true;
  // Captures accept by reference, so setting it to false further down makes the same hook act as a
  // cancelled dialog.
  w.ShowTraceProperties = [&accept](TTraceProperties&) { return accept; };
  const auto load = [&w] {
    OnePort({{0.5, 0}}, {1});
    w.DataSourceItems.push_back("/data/LOAD.Y1P");
  };
  // The callback stands for the file dialog. This one adds no source, so no trace may follow.
  w.AddDataSource1Click([] {});
  EXPECT_EQ(w.Traces.size(), 1u);
  w.AddDataSource1Click(load);
  ASSERT_EQ(w.Traces.size(), 2u);
  // The trace is named after the file without its directory.
  EXPECT_EQ(w.ComboTraces.back(), "LOAD.Y1P");
  EXPECT_EQ(w.SettingToTrace.back().source, 1);
  EXPECT_EQ(w.Traces.back()->Count(), 1);
  accept = false;
  // The file is loaded this time, but the trace dialog is cancelled, so both the trace count and
  // the selected source have to stay as they were.
  w.AddDataSource1Click(load);
  EXPECT_EQ(w.Traces.size(), 2u);
  EXPECT_EQ(w.CDataSource, 1);
}

TEST_F(SmithPlotTest, ASingleFrequencyShowsItsMarker) {
  OnePort({{0.2, 0.1}}, {1});
  TSmithPlot w;
  TPointAttr hidden = w.Traces[0]->PointAttr();
  // A single point has no line to show it, so with the marker hidden the trace would be invisible.
  // Selecting the source has to turn the marker on again.
  hidden.Visible = false;
  w.Traces[0]->SetPointAttr(hidden);
  w.DataSourceItems.push_back("LOAD.Y1P");
  w.SelectDataSource(1);
  EXPECT_EQ(w.Traces[0]->Count(), 1);
  EXPECT_TRUE(w.Traces[0]->PointAttr().Visible);
}

TEST_F(SmithPlotTest, ARecomputationReachedFromInsideAnotherIsRefused) {
  OnePort({{0.5, 0}, {0, 0.5}, {0.1, 0}}, {1, 2, 3});
  TSmithPlot w;
  w.DataSourceItems.push_back("LOAD.Y1P");
  int nested = 0;
  // The environment is read while the outer recomputation runs, as a pumped event would.
  w.Environment = [&w, &nested] {
    // Only the first call starts the inner run. Without the counter, a window that failed to
    // refuse it would recurse without end instead of failing the count below.
    if (nested++ == 0) w.PlotData();
    return TraceEnvironment{};
  };
  w.SelectDataSource(1);
  // Proves that the hook ran at all; otherwise the check for three points would say nothing about
  // nesting.
  EXPECT_GE(nested, 1);
  EXPECT_EQ(w.Traces[0]->Count(), 3); // not six
  EXPECT_FALSE(w.Plotting());
}

TEST_F(SmithPlotTest, AntennaSweepAngles) {
  const auto phi = SmithAntennaAngles(2);
  ASSERT_EQ(phi.size(), 100u);
  EXPECT_DOUBLE_EQ(phi.front(), -Pi);
  EXPECT_NEAR(phi.back(), Pi, 1e-12); // both ends of the cut: the first and last points coincide
  EXPECT_NEAR(phi[1] - phi[0], 2 * Pi / 99, 1e-15);
  const auto theta = SmithAntennaAngles(1);
  EXPECT_DOUBLE_EQ(theta.front(), -Pi / 2);
  // The full cut divides its range by 99 to reach both ends with 100 points, while this half-range
  // cut divides by 100, so its step is Pi / 100.
  EXPECT_NEAR(theta[1] - theta[0], Pi / 100, 1e-15);
}

TEST_F(SmithPlotTest, AZeroPatternIsEmptyWithAMessage) {
  ProjectResults.ResultsAvailable = true;
  KeepRunWithSenseLayer(true);
  TSmithPlot w(true);
  w.FrequencyItems = {"2.5"};
  w.CFrequency = 0;
  w.PlotData(); // no currents stored: the field is zero in every direction
  EXPECT_EQ(w.Traces[0]->Count(), 0);
  ASSERT_EQ(dialogs.Texts().size(), 1u);
  EXPECT_NE(dialogs.Texts()[0].find("zero"), std::string::npos);
  EXPECT_TRUE(w.ChartVisible);

  KeepRunWithSenseLayer(false); // without a sense layer: the message, an empty trace, the chart back
  w.PlotData();
  EXPECT_EQ(dialogs.Texts().back(),
            "A sense Layer (menu Actions/Add Sense Layer) is needed in order to have this plot available");
  EXPECT_TRUE(w.ChartVisible);
}

TEST_F(SmithPlotTest, TraceCommandsCycleColoursAndMarkersAndKeepTheFirstTrace) {
  // The marker cycle starts from this shared setting, which an earlier test may have moved, so it
  // is reset before the window creates its first trace.
  FmTraceProperties.MarkerItem = 0;
  TSmithPlot w;
  EXPECT_EQ(w.Traces[0]->PointAttr().Kind, ptTriangle);
  EXPECT_EQ(w.Traces[0]->Plot(), &w.SmithChart);
  w.ShowTraceProperties = [](TTraceProperties&) { return false; };
  // The argument true asks through the trace dialog, which the hook cancels; false adds the trace
  // without asking. The cancelled call uses up index 1, so the next trace gets colour and marker
  // 2.
  w.AddTrace1Click(true); // cancelled: nothing added, but the cycles moved on
  EXPECT_EQ(w.Traces.size(), 1u);
  EXPECT_EQ(w.currentColorIndex, 1);
  w.AddTrace1Click(false);
  ASSERT_EQ(w.Traces.size(), 2u);
  EXPECT_EQ(w.Traces[1]->LineAttr().Color, TraceColors[2]);
  EXPECT_EQ(w.Traces[1]->PointAttr().Kind, PointKindOfMarker[2]);
  EXPECT_EQ(w.ComboTraces[1], "Trace 2");
  EXPECT_TRUE(w.DeleteTraceVisible);
  EXPECT_EQ(w.SmithChart.fSeries.size(), 2u);
  // The answer has to be queued before the click, because the handler asks for confirmation while
  // it runs.
  dialogs.QueueAnswer(mrCancel);
  w.DeleteTrace1Click(); // asked, refused
  EXPECT_EQ(w.Traces.size(), 2u);
  dialogs.QueueAnswer(mrOk);
  w.DeleteTrace1Click();
  EXPECT_EQ(w.Traces.size(), 1u);
  EXPECT_EQ(w.ComboTracesIndex, -1);
  EXPECT_FALSE(w.DeleteTraceVisible);
  EXPECT_EQ(w.SmithChart.fSeries.size(), 1u); // the freed series left the chart
  w.AddTrace1Click(false);
  w.AddTrace1Click(false);
  w.DeleteAllTrace();
  EXPECT_EQ(w.Traces.size(), 1u);
  // Deleting all traces keeps the first one and restarts the cycle, so the next trace gets colour
  // 1 again.
  EXPECT_EQ(w.currentColorIndex, 0);
  w.AddTrace1Click(false);
  EXPECT_EQ(w.Traces[1]->LineAttr().Color, TraceColors[1]);
}

TEST_F(SmithPlotTest, PolarModeHidesWhatPatternsDoNotUse) {
  TSmithPlot w(true);
  EXPECT_TRUE(w.SmithChart.PolarPlot());
  EXPECT_TRUE(w.GrAntennaVisible);
  EXPECT_FALSE(w.CkDeEmbVisible);
  EXPECT_FALSE(w.ToPortVisible);
  w.CAntennaTypeM = 3;
  w.CAntennaTypeMChange();
  EXPECT_EQ(w.AngleLabel, "theta");
  w.CbMultiPortExcitation = true;
  w.CbMultiPortExcitationClick();
  EXPECT_TRUE(w.GMultiVisible);
  EXPECT_FALSE(w.FromPortVisible);
}

// The chart windows as the browser owns them, without Qt.
class FakeRect : public TPlotFormDocument {
public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  std::vector<std::string> SourceItems() const override { return form.DataSourceItems; }
  void SetSourceItems(const std::vector<std::string>& items) override { form.DataSourceItems = items; }
  void AppendSource(const std::string& name) override { form.DataSourceItems.push_back(name); }
  TPlotForm1& Form() override { return form; }
  void Refresh() override {}
  std::string caption;
  TPlotForm1 form;
};

// Serves the browser as a window and the settings code as a source and target of chart settings,
// with both roles acting on the same form.
class SmithDoc : public TDocumentWindow, public TSmithSettingsDocument {
public:
  explicit SmithDoc(bool polar) : form(polar) {}
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  void SetSourceItems(const std::vector<std::string>& items) override {
    form.DataSourceItems = items;
    // A new list can make the old index meaningless, so the selection returns to the first entry.
    form.SelectDataSource(0);
  }
  void AppendSource(const std::string& name) override { form.DataSourceItems.push_back(name); }
  TGosSmithPlot GraphicSettings() const override { return SettingsOfSmithPlot(form, caption); }
  void ApplyGraphicSettings(const TGosSmithPlot& s) override {
    // The name is optional in the settings; without one the caption stays.
    if (s.Name) caption = *s.Name;
    ApplySmithPlotSettings(s, form);
  }
  std::string caption;
  TSmithPlot form;
};

// Smith and polar plots share one class, and the kind passed to the factory decides the mode. The
// static_casts to SmithDoc in the round-trip test are valid only because these factories are
// registered first.
void Register(TFmDataBrowser& b) {
  b.RegisterDocumentKind(TDocumentKind::RectPlot, [](TDocumentKind) { return std::make_unique<FakeRect>(); });
  for (TDocumentKind k : {TDocumentKind::SmithPlot, TDocumentKind::PolarPlot})
    b.RegisterDocumentKind(
        k, [](TDocumentKind kind) { return std::make_unique<SmithDoc>(kind == TDocumentKind::PolarPlot); });
}

std::string ReadAll(const std::string& path) {
  // Binary mode keeps the \r\n pairs, which the searches and the byte comparison depend on.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(SmithPlotTest, SettingsFileWithASmithChartAndAPolarPlotRoundTripsByteForByte) {
  MatrixList list;
  list.emplace_back(2, 2);
  list.emplace_back(2, 2);
  AppendDataSet(std::move(list), {1, 2}, 2, "FILTER.S2P");
  // The process id in the name keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("quelmar_smith_gos_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "p.gos").string();

  TFmDataBrowser first;
  Register(first);
  first.FormCreate();
  first.AddSourceOnList("filter.s2p");
  auto* smith = static_cast<SmithDoc*>(first.AddSmithChart1Click());
  ASSERT_NE(smith, nullptr);
  TSmithPlot& s = smith->form;
  s.SelectDataSource(1);
  s.ComboPort1 = 1;
  s.ComboPort1Change();
  s.AddTrace1Click(false);
  TTraceProperties look = PropertiesOfPolarSeries(*s.Traces[1], "S22");
  look.MarkerItem = MarkerBall;
  look.PenStyle = 2;
  look.MarkerSize = 7;
  // Trace 1 gets a look that differs from a fresh trace, so a setting lost in the file would
  // change the second save.
  ApplyPolarProperties(look, *s.Traces[1], true);
  s.ComboTraces[1] = "S22";
  s.DisplayLegend1Click();
  SenseLayerOn = true; // an antenna polar plot needs the sense layer, in the layout and the run
  KeepRunWithSenseLayer(true);
  auto* polar = static_cast<SmithDoc*>(first.AddDocument(TDocumentKind::PolarPlot));
  ASSERT_NE(polar, nullptr);
  polar->form.EAngle = "30";
  polar->form.CAntennaTypeM = 2;
  polar->form.CAntennaTypeMChange();
  SaveInfoToFIle(first, file);
  const std::string text = ReadAll(file);
  // The count of 2 covers the polar plot as well: both kinds share one list, and their captions
  // share one numbering.
  EXPECT_NE(text.find("//NUMSmithPLOTS=2\r\n//SMITHCHART=\r\n//NAME=Smith Chart 1\r\n//SHOWLEGEND=NO\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("//POLARPLOT=\r\n//NAME=Polar Plot 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("//NAMETRACE=S22\r\n"), std::string::npos);

  TFmDataBrowser second;
  Register(second);
  second.FormCreate();
  // The source has to be listed before loading, since the saved traces refer to it.
  second.AddSourceOnList("filter.s2p");
  LoadInfoFromFIle(second, file);
  // The streamed front() is evaluated only when the check fails, that is, when there is at least
  // one text.
  EXPECT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
  const auto& windows = second.List(TDocumentKind::SmithPlot);
  ASSERT_EQ(windows.size(), 2u);
  const auto& again = static_cast<SmithDoc&>(*windows[0]).form;
  EXPECT_FALSE(again.Polar);
  ASSERT_EQ(again.Traces.size(), 2u);
  EXPECT_EQ(again.Traces[1]->PointAttr().Kind, ptCustom);
  EXPECT_EQ(again.SettingToTrace[0].TPort, 1);
  EXPECT_TRUE(static_cast<SmithDoc&>(*windows[1]).form.Polar);
  SaveInfoToFIle(second, file);
  // Compares from the Smith section to the end of the file; whatever stands before that heading is
  // not part of this check.
  const auto smithPart = [](const std::string& t) { return t.substr(t.find("//NUMSmithPLOTS=")); };
  EXPECT_EQ(smithPart(ReadAll(file)), smithPart(text));
  fs::remove_all(dir);
}

} // namespace
} // namespace quelmar

namespace quelmar {
namespace {

TEST(EditPolarSeriesProperties, LoadsAndStoresTheLookThroughTheMarkerTable) {
  TPolarDataSeries s;
  TPointAttr pa;
  pa.Kind = ptDownTriangle;
  pa.HSize = 6;
  pa.VSize = 9;
  s.SetPointAttr(pa);
  std::string name = "S11";
  TTraceProperties seen;
  EXPECT_FALSE(EditPolarSeriesProperties(s, name, [&seen](TTraceProperties& p) {
    // The copy is taken before the marker is changed, so seen holds what was loaded from the
    // series.
    seen = p;
    p.MarkerItem = MarkerBall;
    return false; // cancelled: nothing changes
  }));
  EXPECT_EQ(seen.MarkerItem, MarkerDownTriangle);
  // The loaded size comes from HSize = 6, not VSize = 9. Storing writes the one size to both.
  EXPECT_EQ(seen.MarkerSize, 6);
  EXPECT_EQ(s.PointAttr().Kind, ptDownTriangle);
  EXPECT_TRUE(EditPolarSeriesProperties(s, name, [](TTraceProperties& p) {
    p.MarkerItem = MarkerBall;
    p.MarkerSize = 4;
    p.PenStyle = 1;
    p.Name = "Input";
    return true;
  }));
  EXPECT_EQ(s.PointAttr().Kind, ptCustom);
  EXPECT_EQ(s.PointAttr().VSize, 4); // markers are square
  EXPECT_EQ(s.LineAttr().PenStyle, 1);
  EXPECT_EQ(s.Legend(), "Input");
  EXPECT_EQ(name, "Input");
}

} // namespace
} // namespace quelmar
