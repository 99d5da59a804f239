// Keeps a picture of the desktop program's one menu bar, the editor's menus merged into the
// frame's, with the Action menu open, saved as the PNG named by the first argument. Fails
// (non-zero status, reason on stderr) when the editor's Edit menu is not in the frame's bar, an
// entry appears twice in one menu, the editor still shows a bar of its own, or the picture is
// trivial. Meant for a virtual display (Xvfb).
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "cadexchange/ui/cadexchange_windows.h"
#include "charts/ui/charts_windows.h"
#include "design/ui/design_windows.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/ui/main_window.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/ui/project_windows.h"
#include "screenshot_checks.h"
#include "scripthost/ui/script_window.h"

namespace {
constexpr const char* kProgram = "main_window_menus_screenshot";

QString Name(const QAction* a) {
  return a->menu() ? a->menu()->objectName() : a->objectName();
}
} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  using namespace quelmar::screenshot;
  if (argc < 2) return Fail(kProgram, "usage: main_window_menus_screenshot <picture.png>");
  QTemporaryDir config;
  if (!config.isValid()) return Fail(kProgram, "no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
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

  QMenuBar* bar = main->menuBar();
  QMenu* action = nullptr;
  bool edit = false;
  for (QAction* m : bar->actions()) {
    if (!m->menu()) continue;
    if (m->text() == "&Edit") edit = true;
    if (m->text() == "&Action") action = m->menu();
    QSet<QString> names;
    for (QAction* a : m->menu()->actions()) {
      const QString name = Name(a);
      if (name.isEmpty()) continue;
      if (names.contains(name)) {
        std::fprintf(stderr, "%s: %s twice in %s\n", kProgram, qPrintable(name), qPrintable(m->text()));
        return 1;
      }
      names.insert(name);
    }
  }
  if (!edit || !action) return Fail(kProgram, "the editor's menus are not in the frame's menu bar");
  if (auto* own = main->findChild<QMenuBar*>("MainMenu1"); own && own->isVisible())
    return Fail(kProgram, "the editor still shows a menu bar of its own");

  bar->setActiveAction(action->menuAction());
  Settle(30);
  if (!action->isVisible()) return Fail(kProgram, "the Action menu did not open");
  const QImage picture = screen->grabWindow(0).toImage();
  if (ColourCount(picture) < 16) return Fail(kProgram, "the picture is next to a single colour");
  const QFileInfo target(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(target.absolutePath());
  if (!picture.save(target.filePath())) return Fail(kProgram, "cannot save the picture");
  action->close();
  Settle(10);

  // With a second name: the Edit menu as the automation host's user sees it while the server's
  // editor is open, "Cl&ose Server Editor" shown.
  if (argc < 3) return 0;
  QMenu* edit1 = nullptr;
  for (QAction* m : bar->actions())
    if (m->menu() && m->text() == "&Edit") edit1 = m->menu();
  QAction* close = edit1 ? edit1->findChild<QAction*>("CloseServerEditor1") : nullptr;
  if (!close) close = main->findChild<QAction*>("CloseServerEditor1");
  if (!close || close->isVisible())
    return Fail(kProgram, "Close Server Editor is missing or shown outside the host's edit");
  FmEditShape.Control("CloseServerEditor1").Visible = true;
  FmEditShape.NotifyChanged();
  bar->setActiveAction(edit1->menuAction());
  Settle(30);
  if (!close->isVisible() || !edit1->isVisible())
    return Fail(kProgram, "the Edit menu does not show Close Server Editor");
  const QImage editing = screen->grabWindow(0).toImage();
  const QFileInfo second(QString::fromLocal8Bit(argv[2]));
  if (!editing.save(second.filePath())) return Fail(kProgram, "cannot save the picture");
  edit1->close();
  return 0;
}
