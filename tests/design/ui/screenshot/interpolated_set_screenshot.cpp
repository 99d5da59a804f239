// Picture of an interpolated data set on the x-y chart: the desktop program computes the
// open-stub example, shows |S21| in dB, runs the chart's "Add Interpolated Data Set" from its
// pop-up menu and saves the chart with the fitted set as a second trace
// (TPlotForm1_interpolated.png) into the folder given as the first argument. Fails (non-zero
// status, reason on stderr) when either pop-up item is disabled, no set or trace is added, the
// fitted trace misses the notch, or the picture is trivial or cannot be saved.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_platform.h"
#include "app/ui/window_frame.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_window.h"
#include "design/ui/design_windows.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("interpolated_set_screenshot", reason);
}

// The depth of the dip below the lower end of a trace [dB].
double NotchDepth(const std::vector<double>& y) {
  return std::min(y.front(), y.back()) - *std::min_element(y.begin(), y.end());
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: interpolated_set_screenshot <picture folder>");
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);

  QApplication application(argc, argv);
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
  main->Entry("Computation1")->trigger();
  if (!ResultsAvailable) return Fail("the run produced no results");

  main->Entry("AddRectangularNetworkPlot1")->trigger();
  PlotWindow* chart = nullptr;
  for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
    if (auto* w = dynamic_cast<PlotWindow*>(sub->widget())) chart = w;
  if (!chart) return Fail("no chart window was opened");
  chart->parentWidget()->showMaximized();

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
  if (ExtFileNames.size() != 1 || ExtFileNames[0] != "OPEN_STUB_NOTCH~.Y2P")
    return Fail("no data set was added");
  if (!QFile::exists(work.filePath("open_stub_notch~.y2p")))
    return Fail("the data set's file was not written");
  if (m.Traces.size() != 2 || m.Traces[1].Y.size() != 50) return Fail("the data set has no 50-point trace");
  const double computed = NotchDepth(m.Traces[0].Y), fitted = NotchDepth(m.Traces[1].Y);
  if (!(fitted > 6)) return Fail("the fitted trace shows no notch");
  std::printf("|S21| notch %.2f dB deep over %zu computed frequencies, %.2f dB over the 50 fitted ones\n",
              computed, m.Traces[0].Y.size(), fitted);

  // The chart alone: the log window would cover the notch.
  for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
    if (sub->widget() != chart) sub->hide();
  QDir().mkpath(folder);
  screenshot::Settle(20);
  const QImage picture = main->grab().toImage();
  if (screenshot::ColourCount(picture) < 16) return Fail("the chart picture is next to a single colour");
  if (!picture.save(folder + "/TPlotForm1_interpolated.png", "PNG"))
    return Fail("the chart picture could not be saved");
  std::printf("saved %s/TPlotForm1_interpolated.png\n", qPrintable(folder));
  UninstallQtPlatform();
  return 0;
}
