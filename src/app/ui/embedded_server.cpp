#include "app/ui/embedded_server.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

#include "app/automation_project.h"
#include "app/frame_host.h"
#include "automation/orlix_server.h"
#include "automation/ui/dbus_server.h"
#include "editor/edit_shape_window.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/events.h"

namespace quelmar {

int RunEmbeddedServer(int& argc, char** argv) {
  QCoreApplication application(argc, argv);
  // Only the user's own session bus: never the system bus.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fputs("quelmar: -EMBEDDING needs a D-Bus session bus, and none was found.\n", stderr);
    return 2;
  }
  SetUnattended(true);
  InstallFrameWiring();
  FmEditShape.FormCreate();
  EmbeddedMode = true;
  // A run pumps events between its steps, so the host's read-only calls are answered meanwhile.
  SetProcessMessagesHook([] { QCoreApplication::processEvents(); });

  TOpenProject project;
  TOrlix server(project);
  TOrlixDBusServer object(server, bus);
  const QString name = OrlixDBusServiceName(QCoreApplication::applicationPid());
  if (!object.Register(name)) {
    std::fprintf(stderr, "quelmar: unable to offer %s on the session bus: %s\n", qPrintable(name),
                 qPrintable(bus.lastError().message()));
    return 2;
  }
  QObject::connect(&object, &TOrlixDBusServer::Finished, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  const int status = application.exec();
  SetProcessMessagesHook({});
  return status;
}

} // namespace quelmar
