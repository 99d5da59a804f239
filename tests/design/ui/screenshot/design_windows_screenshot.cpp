// Pictures of the design windows: the desktop program opens the open-stub example, ties the
// stub's length to the variable L (and its width to W), marks L for optimisation and tuning,
// adds a goal, two parametric sets and the project to the batch list, and saves one picture per
// window (the macro-model builder with L chosen and its bounds from the optimizer's grid) into
// the folder given as the first argument. Then it computes the example, shows |S21| in dB on an
// x-y chart, runs the chart's "Add Interpolated Data Set" from its pop-up menu and saves the chart
// with the fitted set as a second trace (TPlotForm1_interpolated.png). Fails (non-zero status,
// reason on stderr) when a window or either pop-up item is missing or disabled, no set or trace
// is added, the fitted trace misses the notch, or a picture is next to one colour or cannot be
// saved.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_window.h"
#include "design/batch_planner.h"
#include "design/optimizer_window.h"
#include "design/parametric_window.h"
#include "design/tuner_window.h"
#include "design/ui/design_windows.h"
#include "design/variables_sheet.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/variable_models.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("design_windows_screenshot", reason);
}

bool Save(QWidget* window, const QString& path) {
  quelmar::screenshot::Settle(20);
  const QImage picture = window->grab().toImage();
  return quelmar::screenshot::ColourCount(picture) >= 8 && picture.save(path, "PNG");
}

// The depth of the dip below the lower end of a trace [dB].
double NotchDepth(const std::vector<double>& y) {
  return std::min(y.front(), y.back()) - *std::min_element(y.begin(), y.end());
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: design_windows_screenshot <picture folder>");
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);

  QApplication application(argc, argv);

  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  const QString project = work.filePath("open_stub_notch.kvx");
  if (!QFile::copy(QStringLiteral(QUELMAR_EXAMPLES "/open_stub_notch.kvx"), project))
    return Fail("cannot copy the example project");
  InstallQtPlatform();
  SetUnattended(true);
  StartupPlan plan;
  plan.ShowMainWindow = false;
  WindowFrame frame;
  CreateDesktopWindows(frame, plan, {InstallChartsWindows, InstallDesignWindows});
  MainWindow* main = frame.Main();
  main->setGeometry(QGuiApplication::primaryScreen()->geometry());
  main->show();
  InstallDesktopWiring();
  if (FrameRunCommandLine({project.toStdString()}) != 0) return Fail("the example project did not open");

  TMyShape* stub = nullptr;
  for (const auto& s : ListaOggetti)
    if (std::abs(s->Dimz - 5.25e-3) < 1e-9) stub = s.get();
  if (!stub) return Fail("the example has no stub");
  stub->DimzExp = "L";
  stub->DimxExp = "W";
  VariablesSheet.SetRows({"L=5.25", "W=0.6", "eps=10.2"});
  VariablesSheet.BUpdateClick();
  OptimizerWindow.GridVariablesSetEditText(1, 1, "Y");
  OptimizerWindow.GridVariablesSetEditText(2, 1, "3");
  OptimizerWindow.GridVariablesSetEditText(3, 1, "7");
  OptimizerWindow.GridVariablesSetEditText(4, 1, "Y");
  OptimizerWindow.GridVariablesSetEditText(4, 2, "Y");
  OptimizerWindow.InitializeListOfPorts(2);
  OptimizerWindow.ComboPort1 = 1;
  FmOptimizer.ERange = "5";
  FmOptimizer.Eweight = "1.0";
  FmOptimizer.ETol = "1e-3";
  FmOptimizer.EMaxIter = 40;
  FmOptimizer.EGoal = "0";
  FmOptimizer.RadioGoal = 2;
  OptimizerWindow.BaddGoalClick();
  OptimizerWindow.CostPlot = {{0, 0.42}, {1, 0.31}, {2, 0.12}, {3, 0.05}, {4, 0.011}, {5, 0.004}};
  OptimizerWindow.StatusText = "Cost= 0.004";
  OptimizerWindow.NotifyChanged();
  FmParametric.SetList = {"short:L=4.8;", "mid:L=5.2;", "long:L=5.6;"};
  FmParametric.NotifyChanged();
  FmBatchPlanner.AddProject(project.toStdString());

  QDir().mkpath(folder);
  QWidget* variables = frame.Window("TFmVariables");
  if (!variables) return Fail("no variables window");
  main->Entry("VariablesParameters1")->trigger();
  auto* sub = qobject_cast<QMdiSubWindow*>(variables->parentWidget());
  if (sub) sub->resize(420, 260);
  if (!Save(sub ? static_cast<QWidget*>(sub) : variables, folder + "/FmVariables.png"))
    return Fail("FmVariables.png");
  const struct {
    const char* command;
    const char* window;
    const char* file;
  } windows[] = {{"tuner1", "TFmTuner", "/FmTuner.png"},
                 {"Optimizer1", "TFmOptimizer", "/FmOptimizer.png"},
                 {"Zentrix1", "TFmInterpolate", "/FmInterpolate.png"},
                 {"ParametricAnalysis1", "TFmParametric", "/FmParametric.png"},
                 {"MacroModelBuilder1", "TFmMacroModel", "/FmMacroModel.png"}};
  for (const auto& w : windows) {
    QAction* entry = main->Entry(w.command);
    if (!entry || !entry->isEnabled()) return Fail(w.command);
    entry->trigger();
    if (!Save(frame.Window(w.window), folder + w.file)) return Fail(w.file);
    frame.Window(w.window)->hide();
  }
  main->Entry("BatchSimulation1")->trigger();
  QWidget* planner = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "FmBatchPlanner") planner = w;
  if (!planner || !Save(planner, folder + "/FmBatchPlanner.png")) return Fail("FmBatchPlanner.png");
  planner->hide();

  // An interpolated data set of the computed example on an x-y chart.
  main->Entry("Computation1")->trigger();
  if (!ProjectResults.ResultsAvailable) return Fail("the run produced no results");
  main->Entry("AddRectangularNetworkPlot1")->trigger();
  PlotWindow* chart = nullptr;
  for (QMdiSubWindow* s : main->MdiArea()->subWindowList())
    if (auto* w = dynamic_cast<PlotWindow*>(s->widget())) chart = w;
  if (!chart) return Fail("no chart window was opened");
  TPlotForm1& m = chart->Model();
  m.ComboPort1 = 1;
  m.ComboPort2 = 0;
  m.ComboPort1Change();
  m.SetDB(true);
  // The trace dialog that ends the command is accepted as offered.
  m.ShowTraceProperties = [](TTraceProperties&) { return true; };
  QAction* fromY = chart->findChild<QAction*>("AddInterpolatedDataSet1");
  QAction* fromZ = chart->findChild<QAction*>("AddInterpolatedDataSetfromZ1");
  if (!fromY || !fromZ || !fromY->isEnabled() || !fromZ->isEnabled())
    return Fail("the interpolated data set items are missing or disabled");
  fromY->trigger();
  if (ExtDataSources.size() != 1 || ExtDataSources[0].FileName != "OPEN_STUB_NOTCH~.Y2P")
    return Fail("no data set was added");
  if (!QFile::exists(work.filePath("open_stub_notch~.y2p")))
    return Fail("the data set's file was not written");
  if (m.Traces.size() != 2 || m.Traces[1].Y.size() != 50) return Fail("the data set has no 50-point trace");
  const double computed = NotchDepth(m.Traces[0].Y), fitted = NotchDepth(m.Traces[1].Y);
  if (!(fitted > 6)) return Fail("the fitted trace shows no notch");
  std::printf("|S21| notch %.2f dB deep over %zu computed frequencies, %.2f dB over the 50 fitted ones\n",
              computed, m.Traces[0].Y.size(), fitted);
  // The chart alone: the other windows would cover the notch.
  for (QMdiSubWindow* s : main->MdiArea()->subWindowList())
    if (s->widget() != chart) s->hide();
  chart->parentWidget()->showMaximized();
  if (!Save(main, folder + "/TPlotForm1_interpolated.png")) return Fail("TPlotForm1_interpolated.png");
  return 0;
}
