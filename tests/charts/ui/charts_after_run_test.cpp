// After a run every chart shows what it showed before, from the new results: the data
// browser's run refreshes (boxes off at the start, the availability check and the final replot)
// leave each de-embedded trace de-embedded with its box ticked and enabled, and a raw trace raw.
#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../chart_fixture.h"
#include "charts/graphic_settings.h"
#include "charts/ui/plot_document.h"
#include "charts/ui/plot_window.h"
#include "charts/ui/smith_document.h"
#include "frame/ui/main_window.h"
#include "layout/port.h"
#include "netdata/data_browser.h"
#include "netdata/touchstone_export.h"
#include "one_port_left.h"
#include "run_verdict.h"
#include "shown_dialogs.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

constexpr double Pi = 3.141592653589793;

// A 1-port behind a left-wall standard: a 50-ohm quarter-wave line, Y = [[0, j/50], [j/50, 0]].
// Taking the quarter wave off a load R leaves 2500/R at the port, so a load reflecting r at
// 50 ohm reflects -r once de-embedded: the same modulus, the phase turned by pi.
void StoreResults(double loadOhms) {
  CreateResultLists();
  OwnedComplexMatrix y = Scalar({1.0 / loadOhms, 0});
  InsertResultMatrix(1.0, 0, y.Get(), 1);
  OwnedComplexMatrix q(2, 2);
  q[0][1] = q[1][0] = {0, 0.02};
  InsertDeembedMatrix(1.0, 0, q.Get(), 2, 0);
}

class ChartsAfterRunTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    savedSides_ = SideHasPorts;
    SideHasPorts = {true, false, false, false};
    ListaPorte.clear();
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::SmithPlot,
                                       [this](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                         return std::make_unique<SmithDocument>(main_, false);
                                       });
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot,
                                       [this](TDocumentKind) -> std::unique_ptr<TDocumentWindow> {
                                         return std::make_unique<PlotDocument>(main_);
                                       });
    FmDataBrowser.ResultsValid = [this] { return resultsValid_; };
    // The results of a finished run of the structure as it stands, as the exports ask.
    TRunVerdictForTests::SetResultsValid(true);
  }
  void TearDown() override {
    FmDataBrowser.FormDestroy();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::SmithPlot, nullptr);
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
    FmDataBrowser.ResultsValid = nullptr;
    TRunVerdictForTests::SetResultsValid(false);
    ListaPorte.clear();
    SideHasPorts = savedSides_;
    ChartTest::TearDown();
  }
  // The window's own computation reads this layout: one port at 50 ohm, the left standard.
  TraceEnvironment Environment() {
    TraceEnvironment env;
    env.Inputs = [this](const ExportEnvironment& ex) {
      return OnePortOnTheLeftWall({&zo_, &zoRe_, &zoIm_}, ex);
    };
    return env;
  }

  MainWindow main_;
  bool resultsValid_ = true;
  std::array<bool, 4> savedSides_{};
  Complesso zo_{50, 0};
  std::string zoRe_, zoIm_;
};

TEST_F(ChartsAfterRunTest, EachTraceKeepsItsDeembeddingChoiceThroughARun) {
  struct Case {
    const char* run;
    bool edited;     // the layout changed: the port lists and the store start empty
    double loadOhms; // the load the run computes
  };
  for (const Case& c : {Case{"a run that finds its results in the store", false, 75.0},
                        Case{"a run after an edit, with new results", true, 100.0}}) {
    SCOPED_TRACE(c.run);
    StoreResults(75.0);
    // The window computes from this test's layout once it has it.
    ProjectResults.ResultsAvailable = false;
    auto* doc = static_cast<SmithDocument*>(FmDataBrowser.AddSmithChart1Click());
    ASSERT_NE(doc, nullptr);
    SmithPlotWindow* w = doc->Window();
    TSmithPlot& m = w->Model();
    m.Environment = [this] { return Environment(); };
    ProjectResults.ResultsAvailable = true;
    m.SelectDataSource(0);
    // Traces 0 and 2 de-embedded, trace 1 raw, trace 0 selected, as the user left them.
    m.AddTrace1Click(false);
    m.CkDeEmb = false;
    m.CkDeEmbClick();
    m.AddTrace1Click(false);
    m.CkDeEmb = true;
    m.CkDeEmbClick();
    m.SelectTrace(0);
    const bool deembedded[] = {true, false, true};
    for (std::size_t t = 0; t < 3; ++t)
      ASSERT_EQ(m.SettingToTrace[t].deembed, deembedded[t]) << "trace " << t;
    ASSERT_EQ(m.Traces[0]->Count(), 1);
    ASSERT_NEAR(std::abs(m.Traces[0]->XAt(0)), Pi, 1e-12);

    // The run as the data browser sees it.
    resultsValid_ = !c.edited;
    FmDataBrowser.DisableCkDeemb();
    FmDataBrowser.InitializeListOfPorts(1);
    if (c.edited) {
      StoreResults(c.loadOhms);
      FmDataBrowser.InsertFrequIn3DGraph(0, 1.0);
      FmDataBrowser.EnableCkDeemb();
      FmDataBrowser.PlotData(false);
    }
    FmDataBrowser.CheckDEembedAvailability();
    FmDataBrowser.PlotData(true);

    // |S11| of the load at 50 ohm; de-embedded the phase is pi, raw 0.
    const double r = (c.loadOhms - 50) / (c.loadOhms + 50);
    for (std::size_t t = 0; t < 3; ++t) {
      SCOPED_TRACE("trace " + std::to_string(t));
      EXPECT_EQ(m.SettingToTrace[t].deembed, deembedded[t]);
      ASSERT_EQ(m.Traces[t]->Count(), 1);
      EXPECT_NEAR(m.Traces[t]->YAt(0), r, 1e-12);
      EXPECT_NEAR(std::abs(m.Traces[t]->XAt(0)), deembedded[t] ? Pi : 0, 1e-12);
    }
    // The panel shows the selected trace's choice, the box enabled as the standards allow.
    auto* box = w->findChild<QCheckBox*>("CkDeEmb");
    ASSERT_NE(box, nullptr);
    ASSERT_GE(m.Selected(), 0);
    EXPECT_EQ(box->isChecked(), deembedded[m.Selected()]);
    EXPECT_TRUE(box->isEnabled());
    for (int t : {0, 1, 2}) {
      m.SelectTrace(t);
      w->Pull();
      EXPECT_EQ(box->isChecked(), deembedded[t]) << "trace " << t;
      EXPECT_TRUE(box->isEnabled()) << "trace " << t;
    }
    FmDataBrowser.FormDestroy();
  }
}

// The x-y chart's first trace, which a run after an edit replaces, keeps its de-embedding too.
TEST_F(ChartsAfterRunTest, TheFirstTraceOfAnXYChartStaysDeembeddedThroughARunAfterAnEdit) {
  StoreResults(75.0);
  ProjectResults.ResultsAvailable = false;
  auto* doc = static_cast<PlotDocument*>(FmDataBrowser.AddRectangularNetworkPlot1Click());
  ASSERT_NE(doc, nullptr);
  TPlotForm1& m = doc->Window()->Model();
  m.Environment = [this] { return Environment(); };
  ProjectResults.ResultsAvailable = true;
  m.SetPart(PartRe);
  m.CkDeEmb = true;
  m.CkDeEmbClick();
  ASSERT_TRUE(m.SettingToTrace[0].deembed);
  ASSERT_NEAR(m.Traces[0].Y.at(0), -0.2, 1e-12);

  resultsValid_ = false;
  FmDataBrowser.DisableCkDeemb();
  FmDataBrowser.InitializeListOfPorts(1);
  StoreResults(100.0);
  FmDataBrowser.InsertFrequIn3DGraph(0, 1.0);
  FmDataBrowser.EnableCkDeemb();
  FmDataBrowser.CheckDEembedAvailability();
  FmDataBrowser.PlotData(true);

  EXPECT_TRUE(m.SettingToTrace[0].deembed);
  EXPECT_TRUE(m.CkDeEmb);
  EXPECT_TRUE(m.CkDeEmbEnabled);
  ASSERT_EQ(m.Traces[0].Y.size(), 1u);
  EXPECT_NEAR(m.Traces[0].Y[0], -1.0 / 3, 1e-12); // the 100-ohm load seen through the quarter wave
}

// A de-embedding the run refuses leaves the store's standards in place but withheld: every chart
// then shows its box unticked and disabled and draws the raw results, and the export of such a
// chart writes them and says so; a later run whose de-embedding holds gives each chart its
// de-embedded trace and its box back. Each trace keeps its choice throughout.
TEST_F(ChartsAfterRunTest, ARefusedDeembeddingDrawsTheRawResultsUntilASoundOneComesBack) {
  const std::string reason = "the reference planes of the left and right sides meet";
  StoreResults(75.0);
  ProjectResults.ResultsAvailable = false;
  auto* plot = static_cast<PlotDocument*>(FmDataBrowser.AddRectangularNetworkPlot1Click());
  auto* smith = static_cast<SmithDocument*>(FmDataBrowser.AddSmithChart1Click());
  ASSERT_NE(plot, nullptr);
  ASSERT_NE(smith, nullptr);
  TPlotForm1& xy = plot->Window()->Model();
  TSmithPlot& sm = smith->Window()->Model();
  xy.Environment = sm.Environment = [this] { return Environment(); };
  ProjectResults.ResultsAvailable = true;
  xy.SetPart(PartRe);
  xy.CkDeEmb = true;
  xy.CkDeEmbClick();
  sm.SelectDataSource(0);
  sm.CkDeEmb = true;
  sm.CkDeEmbClick();

  // Re S11 of the 75-ohm load, and its phase on the Smith chart: raw 0.2 and 0, de-embedded -0.2 and pi.
  const auto expect = [&](bool deembedded) {
    plot->Window()->Pull();
    smith->Window()->Pull();
    for (QWidget* w : std::vector<QWidget*>{plot->Window(), smith->Window()}) {
      auto* box = w->findChild<QCheckBox*>("CkDeEmb");
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->isChecked(), deembedded) << w->windowTitle().toStdString();
      EXPECT_EQ(box->isEnabled(), deembedded) << w->windowTitle().toStdString();
    }
    EXPECT_TRUE(xy.SettingToTrace[0].deembed);
    EXPECT_TRUE(sm.SettingToTrace[0].deembed);
    ASSERT_EQ(xy.Traces[0].Y.size(), 1u);
    EXPECT_NEAR(xy.Traces[0].Y[0], deembedded ? -0.2 : 0.2, 1e-12);
    ASSERT_EQ(sm.Traces[0]->Count(), 1);
    EXPECT_NEAR(std::abs(sm.Traces[0]->XAt(0)), deembedded ? Pi : 0, 1e-12);
  };
  // The end of a run as the data browser sees it: refused, or found sound.
  const auto run = [&](bool refused) {
    FmDataBrowser.DisableCkDeemb();
    FmDataBrowser.InitializeListOfPorts(1);
    FmDataBrowser.EnableCkDeemb(); // a standard stored
    FmDataBrowser.CheckDEembedAvailability();
    WithholdDeembedding(refused, reason);
    if (refused) FmDataBrowser.DisableCkDeemb();
    FmDataBrowser.PlotData(true);
    FmDataBrowser.CheckDEembedAvailability();
  };
  run(true);
  {
    SCOPED_TRACE("refused");
    expect(false);
  }

  const TempFolder temp;
  const std::string file = temp.Path("meet_export.s1p");
  xy.SaveDialog = [&file](const std::string&, const std::string&, const std::string&) { return file; };
  ShownDialogs boxes;
  DialogService* previous = SetDialogService(&boxes);
  xy.BExportClick();
  SetDialogService(previous);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(boxes.shown, std::vector<std::string>{file +
                                                  " holds the raw results, not de-embedded ones: the "
                                                  "de-embedding of this computation was refused (" +
                                                  reason + ")"});

  run(false);
  SCOPED_TRACE("sound again");
  expect(true);
}

// The box set from code runs its click handler: a chart whose trace never had the de-embedding
// (added while it was refused) takes it from the first run whose de-embedding holds, as Graph 1
// does, and a chart restored ticked while it was refused enables "Reference to Port" with its
// box. Both whichever comes first of the run's closing check and the charts' refresh (on the
// desktop the run's pace holds the refresh until after the check).
TEST_F(ChartsAfterRunTest, AfterARefusedDeembeddingEveryChartTakesItBackWithItsReferenceBox) {
  const std::string reason = "the reference planes of the left and right sides meet";
  struct Case {
    const char* road;
    bool reopened;     // the charts made again from the settings saved after the refusal
    bool refreshFirst; // the charts' refresh before the run's closing check
  };
  for (const Case& c : {Case{"added before the refused run", false, false},
                        Case{"added before the refused run, refreshed first", false, true},
                        Case{"reopened after the refusal", true, false},
                        Case{"reopened after the refusal, refreshed first", true, true}}) {
    SCOPED_TRACE(c.road);
    CreateResultLists(); // a project not computed yet
    ProjectResults.ResultsAvailable = false;
    auto* plot = static_cast<PlotDocument*>(FmDataBrowser.AddRectangularNetworkPlot1Click());
    auto* smith = static_cast<SmithDocument*>(FmDataBrowser.AddSmithChart1Click());
    ASSERT_NE(plot, nullptr);
    ASSERT_NE(smith, nullptr);
    const auto models = [&] {
      TPlotForm1& xy = plot->Window()->Model();
      TSmithPlot& sm = smith->Window()->Model();
      xy.Environment = sm.Environment = [this] { return Environment(); };
      return std::pair<TPlotForm1*, TSmithPlot*>{&xy, &sm};
    };
    auto [xy, sm] = models();
    xy->SetPart(PartRe);
    sm->SelectDataSource(0);
    // The end of a run as the data browser sees it, after an edit.
    const auto run = [&](bool refused) {
      resultsValid_ = false;
      FmDataBrowser.DisableCkDeemb();
      FmDataBrowser.InitializeListOfPorts(1);
      StoreResults(100.0);
      ProjectResults.ResultsAvailable = true;
      FmDataBrowser.InsertFrequIn3DGraph(0, 1.0);
      if (!refused) FmDataBrowser.EnableCkDeemb(); // a standard stored
      resultsValid_ = true;
      FmDataBrowser.CheckDEembedAvailability();
      WithholdDeembedding(refused, reason);
      if (refused) FmDataBrowser.DisableCkDeemb();
      if (c.refreshFirst) FmDataBrowser.PlotData(true);
      FmDataBrowser.CheckDEembedAvailability();
      if (!c.refreshFirst) FmDataBrowser.PlotData(true);
    };
    run(true);
    if (c.reopened) {
      // Saved as the refusal left them, the Graph 1 trace ticked; opened again over the same results.
      xy->CkDeEmb = true;
      xy->CkDeEmbClick();
      const TGosXYPlot xySettings = SettingsOfPlot(*xy, "Graph 1");
      const TGosSmithPlot smithSettings = SettingsOfSmithPlot(*sm, "Smith Chart 1");
      ASSERT_TRUE(xySettings.Traces.at(0).EnDeembed.value_or(false));
      FmDataBrowser.FormDestroy();
      plot = static_cast<PlotDocument*>(FmDataBrowser.AddRectangularNetworkPlot1Click());
      smith = static_cast<SmithDocument*>(FmDataBrowser.AddSmithChart1Click());
      ASSERT_NE(plot, nullptr);
      ASSERT_NE(smith, nullptr);
      std::tie(xy, sm) = models();
      ApplyPlotSettings(xySettings, *xy);
      ApplySmithPlotSettings(smithSettings, *sm);
      FmDataBrowser.CheckDEembedAvailability();
    }
    run(false);

    // Re S11 of the 100-ohm load through the quarter wave: -1/3; its phase on the Smith chart pi.
    plot->Window()->Pull();
    smith->Window()->Pull();
    for (QWidget* w : std::vector<QWidget*>{plot->Window(), smith->Window()}) {
      SCOPED_TRACE(w->windowTitle().toStdString());
      auto* box = w->findChild<QCheckBox*>("CkDeEmb");
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->isChecked());
      EXPECT_TRUE(box->isEnabled());
      QCheckBox* toPort = w->findChild<QCheckBox*>("CkDeembedToPort");
      if (toPort == nullptr) toPort = w->findChild<QCheckBox*>("CkDeembToPort");
      ASSERT_NE(toPort, nullptr);
      EXPECT_TRUE(toPort->isEnabled());
    }
    EXPECT_TRUE(xy->SettingToTrace[0].deembed);
    EXPECT_TRUE(sm->SettingToTrace[0].deembed);
    ASSERT_EQ(xy->Traces[0].Y.size(), 1u);
    EXPECT_NEAR(xy->Traces[0].Y[0], -1.0 / 3, 1e-12);
    ASSERT_EQ(sm->Traces[0]->Count(), 1);
    EXPECT_NEAR(std::abs(sm->Traces[0]->XAt(0)), Pi, 1e-12);
    FmDataBrowser.FormDestroy();
    WithholdDeembedding(false);
  }
}

} // namespace
} // namespace quelmar
