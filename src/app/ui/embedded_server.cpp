#include "app/ui/embedded_server.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <cstdio>
#include <memory>

#include "app/automation_project.h"
#include "app/frame_host.h"
#include "app/server_editor.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "automation/orlix_server.h"
#include "automation/ui/dbus_server.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/events.h"

namespace quelmar {

bool WaitForServerEditor() {
  const bool unattended = IsUnattended();
  SetUnattended(false);
  QEventLoop loop;
  ServerEditorClosed = [&loop] { loop.quit(); };
  ShowServerEditor();
  if (ServerEditorOpen()) loop.exec();
  ServerEditorClosed = nullptr;
  SetUnattended(unattended);
  return true;
}

namespace {

// Offers the server and runs the loop until the host is gone.
int Serve(QCoreApplication& application, QDBusConnection& bus, TOpenProject& project) {
  TOrlix server(project);
  ServerSolutionStateBit = [&server](int bit) { server.AddSolutionStateBits(bit); };
  TOrlixDBusServer object(server, bus);
  const QString name = OrlixDBusServiceName(QCoreApplication::applicationPid());
  if (!object.Register(name)) {
    std::fprintf(stderr, "quelmar: unable to offer %s on the session bus: %s\n", qPrintable(name),
                 qPrintable(bus.lastError().message()));
    ServerSolutionStateBit = nullptr;
    return 2;
  }
  QObject::connect(&object, &TOrlixDBusServer::Finished, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  const int status = application.exec();
  ServerSolutionStateBit = nullptr;
  return status;
}

bool SessionBusReachable(const QDBusConnection& bus) {
  if (bus.isConnected()) return true;
  std::fputs("quelmar: -EMBEDDING needs a D-Bus session bus, and none was found.\n", stderr);
  return false;
}

} // namespace

int RunEmbeddedServer(int& argc, char** argv, const std::vector<WindowInstaller>& installers) {
  EmbeddedMode = true;
  SetUnattended(true);
  TOpenProject project;
  if (!DisplayAvailableFromEnvironment()) {
    // No window may be made: the server's editor cannot be shown (Open is refused).
    QCoreApplication application(argc, argv);
    // Only the user's own session bus: never the system bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!SessionBusReachable(bus)) return 2;
    InstallFrameWiring();
    FmEditShape.FormCreate();
    // A run pumps events between its steps, so the host's read-only calls are answered meanwhile.
    SetProcessMessagesHook([] { QCoreApplication::processEvents(); });
    const int status = Serve(application, bus, project);
    SetProcessMessagesHook({});
    return status;
  }
  QApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!SessionBusReachable(bus)) return 2;
  FmMainWindow.ShowMainForm = false;
  InstallQtPlatform();
  QApplication::setApplicationName(ApplicationTitle);
  // Hidden windows must not end the program when a box closes: the host ends it.
  QApplication::setQuitOnLastWindowClosed(false);
  int status = 2;
  {
    WindowFrame frame;
    StartupPlan plan = PlanStartup({"-EMBEDDING"}, true);
    CreateDesktopWindows(frame, plan, installers);
    InstallDesktopWiring();
    project.ServerEditor = [] { return WaitForServerEditor(); };
    status = Serve(application, bus, project);
  }
  UninstallQtPlatform();
  return status;
}

} // namespace quelmar
