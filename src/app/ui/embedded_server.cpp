#include "app/ui/embedded_server.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

#include "app/automation_open_project.h"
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
#include "platform/number_text.h"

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

int signalPipe[2] = {-1, -1};

void OnEndRequest(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
  errno = saved;
}

// The signals that ask a program to end (kill's default, a closed terminal, an interrupt) are
// answered in the event loop as the host's leaving is: a run stops at its next check and the
// server ends normally, its working folder removed. The handler is the default again once it
// ran, so a second signal ends a program that no longer answers at once (the next server then
// removes the folder). The parent's end (kParentEndedSignal) is answered the same way.
class EndRequests {
public:
  explicit EndRequests(std::function<void()> onRequest) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [onRequest = std::move(onRequest)] {
      char bytes[16];
      while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
      }
      onRequest();
    });
    struct sigaction action {};
    action.sa_handler = OnEndRequest;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
      ::sigaction(signal, &action, nullptr);
    // The parent's end arrives once per thread: every one asks the same.
    action.sa_flags = SA_RESTART;
    ::sigaction(kParentEndedSignal, &action, nullptr);
  }
  ~EndRequests() {
    if (!notifier_) return;
    for (const int signal : kSignals)
      ::signal(signal, SIG_DFL);
    // The server is ending: a parent that ends meanwhile must not cut its clean-up short.
    ::signal(kParentEndedSignal, SIG_IGN);
    notifier_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
  }
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;

private:
  static constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
  std::unique_ptr<QSocketNotifier> notifier_;
};

// Offers the server and runs the loop until the host is gone.
int Serve(QCoreApplication& application, QDBusConnection& bus, TOpenProject& project) {
  TOrlix server(project);
  EndRequests endRequests([&server] {
    server.HostGone();
    QCoreApplication::quit();
  });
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
    KeepNumbersInTheCLocale();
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
