// A run on the desktop hands its progress to the windows without waiting for their painting, and
// still every frequency reaches each of them: its status line the progress window, its point the
// first chart (whose every redraw holds the frequencies computed so far), its line the log. The
// windows redraw at the run's pace: the progress bars and the chart a few times a second, not at
// every mode of a fill and every frequency; and a window that goes over every frequency so far
// does so less often as they grow, so that its work per delivered frequency stays bounded however
// long the sweep and however slow the machine. The progress window goes when the run has truly
// ended: the menus given back, the log complete, the outputs staged, the chart's last traces drawn.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <qcustomplot.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/progress_window.h"
#include "app/ui/qt_platform.h"
#include "charts/plot_data.h"
#include "charts/ui/plot_document.h"
#include "charts/ui/plot_window.h"
#include "desktop_fixture.h"
#include "editor/ui/edit_form.h"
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
#include "project/computation_command.h"
#include "project/project_state.h"
#include "run_controls.h"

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
  // The through-line example swept over `frequencies` frequencies, a project of its own for each
  // sweep.
  std::string SweptExample(int frequencies = Frequencies) {
    const std::string copy = CopyExample("microstrip_through");
    const std::string path = folder_.Path() + "line" + std::to_string(frequencies) + ".kvx";
    std::filesystem::rename(copy, path);
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    std::string s = text.str();
    const std::size_t at = s.find("NSTEP=6");
    EXPECT_NE(at, std::string::npos);
    s.replace(at, 7, "NSTEP=" + std::to_string(frequencies));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << s;
    return path;
  }
  ProgressWindow* Progress() {
    for (QWidget* w : frame_.Main()->findChildren<QWidget*>())
      if (auto* p = dynamic_cast<ProgressWindow*>(w)) return p;
    return nullptr;
  }
  PlotWindow* FirstChart() {
    auto* chart = dynamic_cast<PlotDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
    return chart != nullptr ? chart->Window() : nullptr;
  }
  QComboBox* CurrentViewFrequencies() {
    auto* view =
        dynamic_cast<FieldDocument<CurrentPlotWindow>*>(FmDataBrowser.First(TDocumentKind::CurrentPlot));
    return view != nullptr ? view->View()->findChild<QComboBox*>("CFrequency") : nullptr;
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
  ProgressWindow* progress = Progress();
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
    if (SimulationRunning()) redraws.emplace_back(points, static_cast<int>(FrequencyList.size()));
  });
  // Each computation of the chart's traces during the run goes over every frequency so far: two
  // per redraw (the panel takes the trace, then draws it), not two per frequency.
  PlotWindow* plotWindow = chart->Window();
  int computations = 0;
  plotWindow->Model().Environment = [&computations] {
    TraceEnvironment env = ProjectTraceEnvironment();
    env.Inputs = [&computations](const ExportEnvironment& ex) {
      if (SimulationRunning()) ++computations;
      return CurrentExportInputs(ex);
    };
    return env;
  };
  // The current view lists each frequency as it is computed; its list is filled at the pace too.
  QComboBox* frequencyList = CurrentViewFrequencies();
  ASSERT_NE(frequencyList, nullptr);
  int listFills = 0;
  QObject::connect(frequencyList->model(), &QAbstractItemModel::rowsRemoved, [&listFills] {
    if (SimulationRunning()) ++listFills;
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

// On a machine so loaded that every frequency outlasts the pace, the windows that go over every
// frequency so far still do so only as the run grows by a part of them: the work a delivered
// frequency gives them (the chart's redraws, the frequencies its computations of the traces go
// over, the entries put into the current view's frequency list) is the same at the end of a long
// sweep as of a short one, not a work that grows with the frequencies so far (n^2 over the run).
TEST_F(RunPresentationTest, TheWindowsWorkPerDeliveredFrequencyIsTheSameForALongSweep) {
  struct Work {
    double redraws = 0, traceItems = 0, listItems = 0; // per delivered frequency
  };
  const auto sweep = [this](int frequencies) {
    Work work;
    ClearProjectModified(); // the last sweep's results go unsaved
    EXPECT_TRUE(ToolBOpenClick(SweptExample(frequencies)));
    PlotWindow* chart = FirstChart();
    QComboBox* frequencyList = CurrentViewFrequencies();
    if (chart == nullptr || frequencyList == nullptr) {
      ADD_FAILURE() << "no chart or no current view";
      return work;
    }
    std::int64_t redraws = 0, traceItems = 0, listItems = 0;
    const QMetaObject::Connection replots =
        QObject::connect(chart->Plot(), &QCustomPlot::afterReplot, [&redraws] {
          if (SimulationRunning()) ++redraws;
        });
    chart->Model().Environment = [&traceItems] {
      TraceEnvironment env = ProjectTraceEnvironment();
      env.Inputs = [&traceItems](const ExportEnvironment& ex) {
        if (SimulationRunning()) traceItems += static_cast<std::int64_t>(FrequencyList.size());
        return CurrentExportInputs(ex);
      };
      return env;
    };
    const QMetaObject::Connection rows =
        QObject::connect(frequencyList->model(), &QAbstractItemModel::rowsInserted,
                         [&listItems](const QModelIndex&, int first, int last) {
                           if (SimulationRunning()) listItems += last - first + 1;
                         });
    {
      const PacedPull::EveryPaceOver loaded;
      frame_.Main()->Entry("Computation1")->trigger();
    }
    QCoreApplication::processEvents();
    chart->Model().Environment = nullptr;
    QObject::disconnect(replots);
    QObject::disconnect(rows);
    EXPECT_EQ(FrequencyList.size(), static_cast<std::size_t>(frequencies));
    EXPECT_EQ(chart->Plot()->graphCount() > 0 ? chart->Plot()->graph(0)->dataCount() : 0, frequencies);
    EXPECT_EQ(frequencyList->count(), frequencies);
    const auto per = [frequencies](std::int64_t n) { return static_cast<double>(n) / frequencies; };
    return Work{per(redraws), per(traceItems), per(listItems)};
  };
  const Work shortSweep = sweep(40);
  const Work longSweep = sweep(240);
  // The same within a quarter (the pulls at each of the first frequencies weigh a little more in
  // the short sweep, the growth's steps a little more in the long one); six times the frequencies
  // give six times the work per frequency when each pull goes over every frequency so far.
  struct Row {
    const char* what;
    double shortSweep, longSweep;
  };
  const Row rows[] = {
      {"chart redraws", shortSweep.redraws, longSweep.redraws},
      {"frequencies gone over by the chart's traces", shortSweep.traceItems, longSweep.traceItems},
      {"entries put into the current view's list", shortSweep.listItems, longSweep.listItems},
  };
  for (const Row& row : rows) {
    EXPECT_GT(row.shortSweep, 0) << row.what;
    EXPECT_LE(row.longSweep, 1.25 * row.shortSweep) << row.what;
  }
}

// The editor's windows too: its menus and tool bar are what the run greys out.
class RunEndTest : public RunPresentationTest {
protected:
  std::vector<WindowInstaller> Installers() const override {
    return {InstallChartsWindows, InstallFieldviewsWindows, InstallEditorWindows};
  }
};

// What the program shows at the moment the progress window goes.
struct ShownAtClose {
  bool closed = false;
  std::vector<bool> enabled; // menus and buttons
  bool deembeddedLogged = false;
  bool savePromisedInLog = false;
  std::size_t staged = 0;
  bool deembedBoxTicked = false;
  int chartPoints = 0;
  bool windowsWaiting = true;
};

class CloseWatch : public QObject {
public:
  explicit CloseWatch(std::function<void()> atClose) : atClose_(std::move(atClose)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) atClose_();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> atClose_;
};

TEST_F(RunEndTest, TheProgressWindowGoesOnlyWhenTheRunHasEndedInEveryWindow) {
  ASSERT_TRUE(ToolBOpenClick(SweptExample()));
  MainWindow& main = *frame_.Main();
  auto* editor = frame_.WindowAs<EditForm>("TFmEditShape");
  ASSERT_NE(editor, nullptr);
  NamedActions controls = RunLockedControls(
      main, *editor, {"ToolBComputation", "ToolBOpen", "ToolBSUbstrate", "ToolBAddPort", "Undo1"});
  ASSERT_EQ(controls.size(), 3u + 5u);
  controls.emplace_back("Computation1", main.Entry("Computation1"));
  controls.emplace_back("Open1", main.Entry("Open1"));
  for (const auto& [name, action] : controls)
    ASSERT_NE(action, nullptr) << name;
  const auto states = [&controls] { return EnabledStates(controls); };
  const std::vector<bool> before = states();
  PlotWindow* chart = FirstChart();
  ASSERT_NE(chart, nullptr);
  auto* deembedBox = chart->findChild<QCheckBox*>("CkDeEmb");
  ASSERT_NE(deembedBox, nullptr);
  auto* memo = frame_.Window("TFmEvents")->findChild<QPlainTextEdit*>();
  ASSERT_NE(memo, nullptr);
  ProgressWindow* progress = Progress();
  ASSERT_NE(progress, nullptr);

  ShownAtClose shown;
  CloseWatch watch([&] {
    if (shown.closed) return;
    shown.closed = true;
    shown.enabled = states();
    const QString log = memo->toPlainText();
    shown.deembeddedLogged = log.contains("De-embeddded Results have been exported in ");
    shown.savePromisedInLog = log.contains(ResultsWrittenOnSaveText);
    shown.staged = ProjectRunOutputs.Staged.size();
    shown.deembedBoxTicked = deembedBox->isEnabled() && deembedBox->isChecked();
    shown.chartPoints = chart->Plot()->graphCount() > 0 ? chart->Plot()->graph(0)->dataCount() : 0;
    shown.windowsWaiting = PacedPullsPending();
  });
  progress->installEventFilter(&watch);
  main.Entry("Computation1")->trigger();
  QCoreApplication::processEvents();
  progress->removeEventFilter(&watch);

  ASSERT_EQ(FrequencyList.size(), static_cast<std::size_t>(Frequencies));
  ASSERT_TRUE(shown.closed);
  EXPECT_FALSE(progress->isVisible());
  ASSERT_EQ(shown.enabled.size(), controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) // each as it was before the run
    EXPECT_EQ(shown.enabled[i], before[i]) << controls[i].first;
  EXPECT_TRUE(shown.deembeddedLogged);
  EXPECT_TRUE(shown.savePromisedInLog);
  EXPECT_EQ(shown.staged, 2u); // the results and the de-embedded results
  EXPECT_TRUE(shown.deembedBoxTicked);
  EXPECT_EQ(shown.chartPoints, Frequencies);
  EXPECT_FALSE(shown.windowsWaiting);
}

} // namespace
} // namespace quelmar
