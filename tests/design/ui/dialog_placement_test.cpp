// Every dialog and message box the program waits on belongs to the window the rule picks and
// opens centred on it: while the batch planner stays on top, in front of the planner (a dialog
// under it could not be reached), otherwise in front of the frame. One row per dialog, each
// opened the way the program opens it.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "charts/ui/charts_windows.h"
#include "design/ui/design_windows.h"
#include "design/ui/run_windows.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "frame/ui/on_screen.h"
#include "layout/state.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "project/ui/project_windows.h"

namespace quelmar {
namespace {

struct Opened {
  QWindow* owner = nullptr; // the dialog's transient parent
  QRect frame;              // where it opened
  std::string title;
};

// Runs `open` while a timer closes every modal dialog it opens, and tells about the first.
Opened OpenAndClose(const std::function<void()>& open) {
  Opened first;
  bool seen = false;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (!seen) {
      seen = true;
      first = {modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr,
               modal->frameGeometry(), modal->windowTitle().toStdString()};
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->escapeButton())
      box->escapeButton()->click();
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
  });
  timer.start();
  open();
  return first;
}

QAction* Action(const char* name) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* a = w->findChild<QAction*>(name)) return a;
  return nullptr;
}

TEST(DialogPlacement, EveryDialogOpensInFrontOfItsOwnerAndCentredOnIt) {
  FmEditShape.FormCreate();
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true),
                       {InstallProjectWindows, InstallNetdataWindows, InstallChartsWindows,
                        InstallDesignWindows, InstallEditorWindows});
  InstallFrameWiring();
  InstallDesktopWiring();
  InstallQtPlatform();
  KeepWindowsOnScreen();
  ClearProjectModified();
  MainWindow& main = *frame.Main();
  const QRect area = main.screen()->availableGeometry();
  main.setGeometry(area.adjusted(20, 20, -20, -20));
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  const auto command = [](const char* name) { return [name] { FmMainWindow.RunCommand(name); }; };
  const auto action = [](const char* name) {
    return [name] {
      QAction* a = Action(name);
      ASSERT_NE(a, nullptr) << name;
      a->trigger();
    };
  };
  struct Row {
    const char* what;
    std::function<void()> open;
  };
  const std::vector<Row> rows = {
      {"a question",
       [] {
         MessageDlg("Save changes?", mtConfirmation, {mbYes, mbNo}, 0);
       }},
      {"a long question, wrapped when shown",
       [] {
         MessageDlg(
             "The MoM Matrix may be incomplete: do you want to proceed in computing Network parameters "
             "with the available matrix?",
             mtInformation, mbYesNo, 0);
       }},
      {"File > Open", command("Open1")},
      {"File > Save As", command("Save1")},
      {"Settings > Box dimensions/Units", action("Boxdimensions1")},
      {"Settings > Grid", action("Grid1")},
      {"Settings > Preferences", command("Preferences1")},
      {"Settings > Analysis and subs. Settings", command("AnalysisData1")},
      {"Edit Properties of the current layer", action("EditPropertiesofthecurrentlayer1")},
      {"Help > About", command("About2")},
  };

  BatchPlannerWindow planner(&main); // stays on top of the frame
  const auto check = [&](QWidget& owner) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const Opened opened = OpenAndClose(row.open);
      ASSERT_FALSE(opened.frame.isNull()) << "no dialog opened";
      EXPECT_EQ(opened.owner, owner.windowHandle()) << opened.title;
      EXPECT_TRUE(area.contains(opened.frame)) << opened.title;
      // Centred on its owner, unless the screen's edge moved it (a dialog larger than the room).
      const QRect centred =
          QRect(QPoint(0, 0), opened.frame.size())
              .translated(owner.frameGeometry().center() - QRect(QPoint(0, 0), opened.frame.size()).center());
      if (area.contains(centred)) {
        EXPECT_LE((opened.frame.center() - owner.frameGeometry().center()).manhattanLength(), 2)
            << opened.title;
      }
    }
  };
  // The planner on top, smaller than the frame and away from its centre.
  planner.setGeometry(area.left() + 60, area.top() + 60, 420, 300);
  planner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&planner));
  {
    SCOPED_TRACE("planner on top");
    check(planner);
  }
  planner.hide();
  {
    SCOPED_TRACE("no window on top");
    check(main);
  }
  UninstallQtPlatform();
}

} // namespace
} // namespace quelmar
