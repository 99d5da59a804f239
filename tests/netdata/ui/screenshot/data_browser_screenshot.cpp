// Pictures of the data browser: after start-up (FmDataBrowser.png: the fixed nodes with "Graph 1"),
// then after computing the open-stub example and adding one Touchstone file as a data source
// (FmDataBrowser_run.png). Checks on the way that the source reaches the tree and the chart's
// source selector, and that removing it through the tree's Delete key leaves neither behind.
// The folder for the pictures is the first argument; fails with a reason on stderr.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "charts/ui/charts_windows.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("data_browser_screenshot", reason);
}

using quelmar::screenshot::ColourCount;

bool Save(QWidget* w, const QString& file) {
  for (int i = 0; i < 10; ++i)
    QCoreApplication::processEvents();
  const QImage picture = w->grab().toImage();
  return ColourCount(picture) >= 16 && picture.save(file, "PNG");
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: data_browser_screenshot <picture folder>");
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
  CreateDesktopWindows(frame, plan, {InstallChartsWindows, InstallNetdataWindows});
  MainWindow* main = frame.Main();
  main->setGeometry(QGuiApplication::primaryScreen()->geometry());
  main->show();
  auto* browser = frame.WindowAs<DataBrowserWindow>("TFmDataBrowser");
  if (!browser) return Fail("no data browser window");
  browser->parentWidget()->setGeometry(0, 0, 420, 900);
  browser->parentWidget()->raise();
  QDir().mkpath(folder);
  if (FmDataBrowser.Nodes().size() != 20) return Fail("start-up tree is not the fixed nodes plus Graph 1");
  if (!Save(browser, folder + "/FmDataBrowser.png")) return Fail("start-up picture trivial or not saved");

  InstallDesktopWiring();
  if (FrameRunCommandLine({project.toStdString()}) != 0) return Fail("the example project did not open");
  main->Entry("Computation1")->trigger();
  if (!ProjectResults.ResultsAvailable) return Fail("the run produced no results");
  TDocumentWindow* graph = FmDataBrowser.First(TDocumentKind::RectPlot);
  if (!graph || graph->FrequencyItems().size() != FrequencyList.size())
    return Fail("the chart's frequencies do not follow the run");

  const std::string file = QUELMAR_TEST_DATA "/netdata/amp.s2p";
  FmDataBrowser.AddDataSource1Click([&](const std::string&) { return std::optional<std::string>(file); });
  const auto& sources = FmDataBrowser.Fixed(TFixedNode::ExtDataFiles).Children;
  if (sources.size() != 1 || ExtDataSources.size() != 1) return Fail("the data source was not registered");
  if (graph->SourceItems() != std::vector<std::string>{"Current EM Simulation", file})
    return Fail("the chart does not list the data source");
  FmDataBrowser.Selected = sources.front().get();
  browser->Pull();
  browser->parentWidget()->showNormal();
  browser->parentWidget()->setGeometry(0, 0, 520, 900);
  browser->parentWidget()->raise();
  if (!Save(browser, folder + "/FmDataBrowser_run.png")) return Fail("run picture trivial or not saved");

  // The Delete key on the source node, answered Yes: nothing of it is left.
  HeadlessDialogs answers;
  DialogService* previous = SetDialogService(&answers);
  answers.QueueAnswer(mrYes);
  SetUnattended(false);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(browser->Tree(), &del);
  SetDialogService(previous);
  if (!ExtDataSources.empty() || !sources.empty() || graph->SourceItems().size() != 1)
    return Fail("removing the source left a reference behind");
  std::printf("saved %s/FmDataBrowser.png and FmDataBrowser_run.png\n", qPrintable(folder));
  return 0;
}
