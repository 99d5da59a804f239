// Pictures of the information windows and the structure view in the whole desktop program after
// a computation of the stub example: the About box, the system information, the project
// description, the calculator with a project variable, the 3D view, and the main window with
// every standing window placed by "Window > Default". Each is saved as <folder>/<Name>.png (the
// folder is the first argument). Fails (non-zero status, reason on stderr) when a window does not
// open, the run gives no results, or a picture is trivial. Meant for a virtual display (Xvfb).
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>

#include "app/frame_host.h"
#include "app/info_windows.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "cadexchange/ui/cadexchange_windows.h"
#include "charts/ui/charts_windows.h"
#include "design/ui/design_windows.h"
#include "editor/structure_view.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/ui/project_windows.h"
#include "screenshot_checks.h"
#include "scripthost/ui/script_window.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace {
constexpr const char* kProgram = "info_windows_screenshot";
QString folder;

bool Save(const QImage& picture, const char* name, int minColours = 4) {
  using namespace quelmar::screenshot;
  if (picture.isNull() || ColourCount(picture) < minColours) {
    std::fprintf(stderr, "%s: the picture %s is next to a single colour\n", kProgram, name);
    return false;
  }
  const QString path = folder + "/" + name + ".png";
  if (!picture.save(path)) {
    std::fprintf(stderr, "%s: cannot save %s\n", kProgram, qPrintable(path));
    return false;
  }
  std::printf("saved %s\n", qPrintable(path));
  return true;
}

QWidget* TopLevel(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}
} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  using namespace quelmar::screenshot;
  if (argc < 2) return Fail(kProgram, "usage: info_windows_screenshot <folder>");
  folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail(kProgram, "no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  const QString project = work.filePath("open_stub_notch.kvx");
  if (!QFile::copy(QStringLiteral(QUELMAR_EXAMPLES "/open_stub_notch.kvx"), project))
    return Fail(kProgram, "cannot copy the example project");
  InstallQtPlatform();
  SetUnattended(true);
  StartupPlan plan;
  plan.ShowMainWindow = false; // placed below: a bare X server has no window manager
  WindowFrame frame;
  CreateDesktopWindows(frame, plan,
                       {InstallCadexchangeWindows, InstallEditorWindows, InstallChartsWindows,
                        InstallNetdataWindows, InstallProjectWindows, InstallDesignWindows,
                        InstallScripthostWindows});
  MainWindow* main = frame.Main();
  QScreen* screen = QGuiApplication::primaryScreen();
  main->setGeometry(screen->geometry());
  main->show();
  InstallDesktopWiring();
  for (int i = 0; i < 200 && !main->Sized(); ++i)
    Settle(1);
  if (FrameRunCommandLine({project.toStdString()}) != 0) return Fail(kProgram, "the example did not open");
  QAction* computation = main->Entry("Computation1");
  if (!computation || !computation->isEnabled()) return Fail(kProgram, "the computation entry is disabled");
  computation->trigger();
  if (!ProjectResults.ResultsAvailable) return Fail(kProgram, "the run produced no results");
  Settle(20);

  FmMainWindow.NotifyChanged(); // the entries follow the commands the windows installed
  // The whole frame, arranged.
  main->Default1Click();
  Settle(30);
  if (!Save(screen->grabWindow(0).toImage(), "MainWindow_full", 16)) return 1;

  // The structure view of the stub.
  QWidget* view3d = frame.Window("TFmView3D");
  if (!view3d) return Fail(kProgram, "no 3D view");
  view3d->parentWidget()->resize(640, 480);
  Settle(20);
  if (!Save(view3d->grab().toImage(), "TFmView3D", 6)) return 1;

  // About: a modal box, pictured from inside its own loop.
  bool aboutShown = false;
  QTimer::singleShot(200, [&] {
    if (QWidget* about = TopLevel("AboutBox")) {
      Settle(10);
      aboutShown = Save(about->grab().toImage(), "AboutBox");
      static_cast<QDialog*>(about)->accept();
    }
  });
  if (!main->Entry("About2") || !main->Entry("About2")->isEnabled())
    return Fail(kProgram, "About is disabled");
  main->Entry("About2")->trigger();
  if (!aboutShown) return Fail(kProgram, "the About box did not open");

  main->Entry("SystemInfo1")->trigger();
  Settle(20);
  QWidget* sysInfo = TopLevel("FmSysInfo");
  if (!sysInfo) return Fail(kProgram, "System Info did not open");
  if (!Save(sysInfo->grab().toImage(), "FmSysInfo")) return 1;

  auto* description = frame.Window("TFormDescription");
  if (auto* edit = description->findChild<QTextEdit*>("RichEdit1"))
    edit->setHtml("<h3>Open stub notch</h3><p>A <b>quarter-wave open stub</b> on a microstrip line: the "
                  "notch lies where the stub is <span style='color:#800000'>a quarter wavelength</span> "
                  "long.</p><ul><li>substrate: 0.635 mm, er 9.8</li><li>ports: 50 ohm</li></ul>");
  main->Entry("Projectdescription1")->trigger();
  description->parentWidget()->resize(480, 300);
  Settle(20);
  if (!Save(description->parentWidget()->grab().toImage(), "FormDescription")) return 1;

  ExprParser.SetVar("w", 1.5);
  main->Entry("ShowCalculator1")->trigger();
  Settle(10);
  QWidget* calculator = TopLevel("FmCalculator");
  if (!calculator) return Fail(kProgram, "the calculator did not open");
  calculator->findChild<QPlainTextEdit*>("MemoExpression")->setPlainText("1+1\nw*2\nsqrt(2)");
  calculator->findChild<QPushButton*>("BEvaluate")->click();
  Settle(10);
  if (FmCalculator.MemoResult != std::vector<std::string>{"2", "3", "1.4142136"})
    return Fail(kProgram, "the calculator did not evaluate the lines");
  if (!Save(calculator->grab().toImage(), "FmCalculator")) return 1;
  UninstallQtPlatform();
  return 0;
}
