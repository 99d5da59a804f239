// A run on the desktop hands its progress to the windows without waiting for their painting, and
// still every frequency reaches each of them: its status line the progress window, its point the
// first chart (whose every redraw holds the frequencies computed so far), its line the log. The
// windows redraw at the run's pace: the progress bars and the chart a few times a second, not at
// every mode of a fill and every frequency.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <qcustomplot.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/progress_window.h"
#include "app/ui/qt_platform.h"
#include "charts/plot_data.h"
#include "charts/ui/plot_document.h"
#include "charts/ui/plot_window.h"
#include "desktop_fixture.h"
#include "fieldviews/ui/current_plot_window.h"
#include "fieldviews/ui/field_document.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "frame/progress_form.h"
#include "frame/ui/main_window.h"
#include "frame/ui/paced_pull.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_export.h"
#include "platform/number_text.h"

namespace quelmar {
namespace {

constexpr int Frequencies = 24;

class RunPresentationTest : public DesktopTest {
protected:
  // The start-up windows: the first chart and the first current view.
  std::vector<WindowInstaller> Installers() const override {
    return {InstallChartsWindows, InstallFieldviewsWindows};
  }
  void SetUp() override {
    DesktopTest::SetUp();
    // The program's pump, which a run paces; the recorded dialogs stay.
    InstallQtPlatform();
    SetDialogService(&dialogs_);
    // One frequency after another on the run's thread, where the kernel's log line is written.
    ProgramSweepSwitches.workerLimit = 1;
  }
  void TearDown() override {
    ProgramSweepSwitches.workerLimit = 0;
    RunServices.Kernel = DefaultRunKernel();
    UninstallQtPlatform();
    DesktopTest::TearDown();
  }
  // The through-line example swept over `Frequencies` frequencies.
  std::string SweptExample() {
    const std::string path = CopyExample("microstrip_through");
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    std::string s = text.str();
    const std::size_t at = s.find("NSTEP=6");
    EXPECT_NE(at, std::string::npos);
    s.replace(at, 7, "NSTEP=" + std::to_string(Frequencies));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << s;
    return path;
  }
};

std::string SolvedLine(double fGHz) {
  return "solved @f= " + FloatToStrF(fGHz, FloatFormat::General, 8, 0);
}

TEST_F(RunPresentationTest, EveryFrequencyReachesTheProgressWindowTheChartAndTheLogAtThePace) {
  ASSERT_TRUE(ToolBOpenClick(SweptExample()));
  // Each solved frequency writes a line to the log, as a failing solve does.
  const auto solve = RunServices.Kernel.ComputeNetworkParameters;
  RunServices.Kernel.ComputeNetworkParameters = [solve](const TFrequencyState& fs, auto&&... rest) {
    LogAdd(SolvedLine(fs.freqGHz));
    return solve(fs, rest...);
  };
  // What the progress window's model is told, and what its bars show.
  std::vector<std::string> statuses;
  const auto window = ProgressForm.Changed;
  ProgressForm.Changed = [&statuses, window] {
    if (statuses.empty() || statuses.back() != ProgressForm.StatusBar1Panel0)
      statuses.push_back(ProgressForm.StatusBar1Panel0);
    window();
  };
  ProgressWindow* progress = nullptr;
  for (QWidget* w : frame_.Main()->findChildren<QWidget*>())
    if (auto* p = dynamic_cast<ProgressWindow*>(w)) progress = p;
  ASSERT_NE(progress, nullptr);
  int barChanges = 0;
  for (QProgressBar* bar : progress->findChildren<QProgressBar*>())
    QObject::connect(bar, &QProgressBar::valueChanged, [&barChanges] { ++barChanges; });
  // Every redraw of the first chart: the points of its trace, and the frequencies in the store.
  auto* chart = dynamic_cast<PlotDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
  ASSERT_NE(chart, nullptr);
  QCustomPlot* plot = chart->Window()->Plot();
  std::vector<std::pair<int, int>> redraws;
  QObject::connect(plot, &QCustomPlot::afterReplot, [&] {
    const int points = plot->graphCount() > 0 ? plot->graph(0)->dataCount() : 0;
    if (SimulationRunning) redraws.emplace_back(points, static_cast<int>(FrequencyList.size()));
  });
  // Each computation of the chart's traces during the run goes over every frequency so far: two
  // per redraw (the panel takes the trace, then draws it), not two per frequency.
  PlotWindow* plotWindow = chart->Window();
  int computations = 0;
  plotWindow->Model().Environment = [&computations] {
    TraceEnvironment env = ProjectTraceEnvironment();
    env.Inputs = [&computations](const ExportEnvironment& ex) {
      if (SimulationRunning) ++computations;
      return CurrentExportInputs(ex);
    };
    return env;
  };
  // The current view lists each frequency as it is computed; its list is filled at the pace too.
  auto* currentView =
      dynamic_cast<FieldDocument<CurrentPlotWindow>*>(FmDataBrowser.First(TDocumentKind::CurrentPlot));
  ASSERT_NE(currentView, nullptr);
  auto* frequencyList = currentView->View()->findChild<QComboBox*>("CFrequency");
  ASSERT_NE(frequencyList, nullptr);
  int listFills = 0;
  QObject::connect(frequencyList->model(), &QAbstractItemModel::rowsRemoved, [&listFills] {
    if (SimulationRunning) ++listFills;
  });

  QElapsedTimer clock;
  clock.start();
  frame_.Main()->Entry("Computation1")->trigger();
  const qint64 elapsed = clock.elapsed();
  QCoreApplication::processEvents();
  ProgressForm.Changed = window;

  ASSERT_EQ(FrequencyList.size(), static_cast<std::size_t>(Frequencies));
  // The progress window: each frequency's fill line, the overall bar at the end of the sweep.
  for (double f : FrequencyList) {
    const std::string fill =
        "Filling Green Matrix @f= " + FloatToStrF(f, FloatFormat::General, 8, 0) + " GHz";
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), fill), 1) << fill;
  }
  // The chart: every redraw during the run holds each frequency computed so far (the one being
  // computed may still be missing); after the run every frequency.
  for (std::size_t i = 0; i < redraws.size(); ++i) {
    EXPECT_LE(redraws[i].first, redraws[i].second) << i;
    EXPECT_GE(redraws[i].first, redraws[i].second - 1) << i;
  }
  ASSERT_GT(plot->graphCount(), 0);
  EXPECT_EQ(plot->graph(0)->dataCount(), Frequencies);
  // The log: each frequency's line once, in the order of the sweep.
  auto* memo = frame_.Window("TFmEvents")->findChild<QPlainTextEdit*>();
  ASSERT_NE(memo, nullptr);
  const QStringList shown = memo->toPlainText().split('\n');
  std::vector<std::string> solved;
  for (const QString& line : shown)
    if (line.startsWith("solved @f= ")) solved.push_back(line.toStdString());
  ASSERT_EQ(solved.size(), FrequencyList.size());
  for (std::size_t k = 0; k < solved.size(); ++k)
    EXPECT_EQ(solved[k], SolvedLine(FrequencyList[k]));
  // At the pace: a few redraws a second for the whole run, not one per mode or per frequency. A
  // slow machine only makes the bound larger; the run's end and the window's coming and going
  // add a few.
  const qint64 paces = elapsed / PacedPull::PaceMs + 1;
  EXPECT_LE(static_cast<qint64>(redraws.size()), 2 * paces + 4) << elapsed << " ms";
  EXPECT_LE(barChanges, 2 * (paces + 4)) << elapsed << " ms";
  EXPECT_LE(computations, 2 * (static_cast<int>(redraws.size()) + 2)) << elapsed << " ms";
  EXPECT_LE(listFills, 2 * paces + 4) << elapsed << " ms";
  plotWindow->Model().Environment = nullptr;
}

} // namespace
} // namespace quelmar
