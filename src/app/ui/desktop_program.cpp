#include "app/ui/desktop_program.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <memory>

#include "app/frame_host.h"
#include "app/long_lived_windows.h"
#include "app/main_window_model.h"
#include "app/single_instance.h"
#include "app/ui/events_window.h"
#include "app/ui/main_window.h"
#include "app/ui/preferences_window.h"
#include "app/ui/progress_window.h"
#include "app/ui/qt_platform.h"
#include "app/ui/slot_guard.h"
#include "platform/dialogs.h"
#include "project/project_services.h"

namespace quelmar {

namespace {
void PlaceEventsWindow(MainWindow& main, EventsWindow& events) {
  QMdiSubWindow* frame = main.AddChild(&events);
  frame->resize(480, 220);
  events.ShowInFrame = [&events] {
    QWidget* holder = events.isWindow() ? static_cast<QWidget*>(&events) : events.parentWidget();
    holder->show();
    holder->raise();
  };
  events.MakeTopLevel = [&main, &events](bool stayOnTop) {
    if (QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(events.parentWidget())) {
      main.MdiArea()->removeSubWindow(&events);
      sub->deleteLater();
    }
    Qt::WindowFlags flags = Qt::Window;
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    events.setParent(&main, flags);
    // As a window of its own it starts in the bottom right corner of the screen.
    if (const QScreen* screen = main.screen()) {
      const QRect area = screen->geometry();
      events.move(area.right() + 1 - events.frameGeometry().width(),
                  area.bottom() + 1 - events.frameGeometry().height());
    }
    events.show();
    events.raise();
  };
}
} // namespace

DesktopWindows CreateDesktopWindows(const StartupPlan& plan) {
  DesktopWindows made;
  LongLivedWindows windows;
  windows.Install("TFmMainWindow", [&] { made.Main = new MainWindow(); });
  windows.Install("TFmPreferences", [&] {
    made.Preferences = new PreferencesWindow(made.Main);
    made.Main->SetPreferencesWindow(made.Preferences);
  });
  windows.Install("TFmEvents", [&] {
    made.Events = new EventsWindow();
    PlaceEventsWindow(*made.Main, *made.Events);
    made.Main->SetEventsWindow(made.Events);
  });
  windows.Install("TProgressForm", [&] { made.Progress = new ProgressWindow(made.Main); });
  windows.CreateAll([&] {
    if (plan.ShowMainWindow) made.Main->showMaximized();
  });
  return made;
}

void InstallDesktopWiring() {
  InstallFrameWiring();
  ProjectServices.ChooseOpenName = [](const std::string& initialName) -> std::optional<std::string> {
    const QString folder =
        initialName.empty() ? QString() : QFileInfo(QString::fromStdString(initialName)).path();
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), "Open", folder,
                                                        "Electromagnetic Shape (*.kvx *.KVX)");
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
  };
}

void PostCommandLine(const std::vector<std::string>& arguments) {
  QTimer::singleShot(0, [arguments] { RunGuarded([&] { FrameRunCommandLine(arguments); }); });
}

int RunDesktop(QApplication& application, const StartupPlan& plan) {
  InstanceMarker marker; // a second instance is not refused
  EmbeddedMode = plan.EmbeddedMode;
  FmMainWindow.ShowMainForm = plan.ShowMainWindow;
  // Nobody answers questions for an automation host.
  SetUnattended(plan.EmbeddedMode);
  InstallQtPlatform();
  // The splash and the start-up information window are not built yet: those steps are absent.
  QApplication::setApplicationName(ApplicationTitle);
  // Windows hidden in embedded mode must not end the program when a box closes: the loop
  // ends when the main window's close is accepted.
  QApplication::setQuitOnLastWindowClosed(false);
  DesktopWindows windows = CreateDesktopWindows(plan);
  std::unique_ptr<MainWindow> main(windows.Main);
  InstallDesktopWiring();
  main->Default1Click();
  PostCommandLine(plan.Arguments);
  const int code = application.exec();
  UninstallQtPlatform();
  return code;
}

} // namespace quelmar
