#include "app/ui/desktop_program.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include "app/frame_host.h"
#include "app/main_window_model.h"
#include "app/single_instance.h"
#include "app/ui/app_windows.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_platform.h"
#include "app/ui/slot_guard.h"
#include "platform/dialogs.h"
#include "project/project_services.h"

namespace quelmar {

void CreateDesktopWindows(WindowFrame& frame, const StartupPlan& plan,
                          const std::vector<WindowInstaller>& installers) {
  InstallAppWindows(frame);
  for (WindowInstaller install : installers)
    install(frame);
  frame.CreateWindows([&] {
    if (plan.ShowMainWindow) frame.Main()->showMaximized();
  });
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

int RunDesktop(QApplication& application, const StartupPlan& plan,
               const std::vector<WindowInstaller>& installers) {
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
  WindowFrame frame;
  CreateDesktopWindows(frame, plan, installers);
  InstallDesktopWiring();
  frame.Main()->Default1Click();
  PostCommandLine(plan.Arguments);
  const int code = application.exec();
  UninstallQtPlatform();
  return code;
}

} // namespace quelmar
