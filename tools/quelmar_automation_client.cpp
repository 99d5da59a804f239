// quelmar-automation-client: a small automation host. It starts "quelmar -EMBEDDING" (or talks to
// a running server named with --service), defines a microstrip line with two edge ports on the
// server's session-bus object, sets the frequencies, simulates with its own status dialog and
// prints for every frequency the Y matrix as "f[Hz] Re(Y11) Im(Y11) Re(Y12) ...", one line each.
//   quelmar-automation-client [--program PATH] [--service NAME] [--frequencies F1,F2,...]
//                             [--save-project FILE] [--load-project FILE]
// --save-project writes the server's project (its persistence stream) to FILE afterwards.
// --load-project has the server load FILE (a project file, as its persistence stream) instead of
// defining the microstrip line.
// Exit status 0, or 1 with the failing call on stderr.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "platform/files.h"
#include "platform/number_text.h"

namespace {

constexpr const char* kInterface = "org.quelmar.Orlix";
constexpr const char* kStatusPath = "/StatusDialog";

// The host's status dialog: prints the server's log lines on stderr.
class StatusDialog : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quelmar.IMWOStatusDlg")
public slots:
  int IsStatusDlgInUse() { return 0; }
  int Start(const QString& title, int, int) { return Log(title); }
  int SetSimTimeFileName(const QString&) { return 0; }
  int SetCompositeGaugeText(const QString& text) { return Log(text); }
  int SetCurrentTask(const QString&, int) { return 0; }
  int IncrementCurrentTask() { return 0; }
  int SetCurrentTaskProgress(int) { return 0; }
  int EndCurrentTask() { return 0; }
  int Stop() { return 0; }
  int TerminateCurrentClient() { return 0; }
  int UserHasTerminated(bool& terminated) {
    terminated = false;
    return 0;
  }
  int ClearLogWindow() { return 0; }
  int AddLogText(const QString& text) { return Log(text); }

private:
  int Log(const QString& text) {
    std::fprintf(stderr, "host dialog: %s\n", qPrintable(text));
    return 0;
  }
};

class Server {
public:
  Server(QDBusConnection bus, QString service) : bus_(std::move(bus)), service_(std::move(service)) {}

  // Calls `method` and returns its outputs after the HRESULT, which must be a success. The call
  // is waited for in an event loop, so the server's calls of the status dialog are answered.
  QList<QVariant> Call(const char* method, const QList<QVariant>& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, "/Orlix", kInterface, method);
    call.setArguments(args);
    QDBusPendingCall pending = bus_.asyncCall(call, 3600 * 1000);
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!watcher.isFinished()) loop.exec();
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
      throw std::runtime_error(std::string(method) + ": " + reply.errorMessage().toStdString());
    QList<QVariant> out = reply.arguments();
    const int hr = out.isEmpty() ? -1 : out.takeFirst().toInt();
    if (hr < 0)
      throw std::runtime_error(std::string(method) + " failed: 0x" +
                               QString::number(uint(hr), 16).toStdString());
    return out;
  }
  int CallIndex(const char* method, const QList<QVariant>& args) {
    return Call(method, args).value(0).toInt();
  }

private:
  QDBusConnection bus_;
  QString service_;
};

QVariant Ints(std::initializer_list<int> v) {
  return QVariant::fromValue(QList<int>(v));
}
QVariant Doubles(const QList<double>& v) {
  return QVariant::fromValue(v);
}

// Host units are micrometres: a 300 um strip across a 4 mm x 2 mm box on 500 um of a
// permittivity-2.2 substrate under 2 mm of air, closed top and bottom.
void DefineMicrostrip(Server& s) {
  s.Call("StructureDefinitionBegin");
  s.Call("DefineScale", {1e-6, 1e-6, 1e-6});
  const int air = s.CallIndex("AddMaterial", {QString("Air"), 0, 1, 3, 1, Doubles({1.0})});
  const int sub = s.CallIndex("AddMaterial", {QString("Duroid"), 0, 1, 3, 1, Doubles({2.2})});
  const int metal = s.CallIndex("AddMaterial", {QString("PEC"), 0xC0C000, 0, 2, 0, Doubles({})});
  const int spec = s.CallIndex("AddMeshingSpec", {16, 0, Doubles({})});
  s.Call("AddDielectricLayer", {1 | 8, 2, Ints({air, 2000})});
  s.Call("AddDielectricLayer", {1 | 8, 2, Ints({sub, 500})});
  s.Call("AddEnclosure", {4000, 2000, 32, 32});
  s.Call("AddBoundary", {5, metal});
  s.Call("AddBoundary", {6, metal});
  s.Call("AddPlanarShape",
         {1 | 2 | 4, 3, Ints({metal, spec, 1}), 4, Ints({0, 4000, 4000, 0}), Ints({850, 850, 1150, 1150})});
  s.Call("AddPlanarExtensionPort",
         {1 | 2 | 4 | 256, 4, Ints({metal, spec, 1, 1}), Ints({0, 0}), Ints({850, 1150})});
  s.Call("AddPlanarExtensionPort",
         {1 | 2 | 4 | 256, 4, Ints({metal, spec, 1, 2}), Ints({4000, 4000}), Ints({850, 1150})});
  s.Call("StructureDefinitionEnd");
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  QString program = QCoreApplication::applicationDirPath() + "/../app/quelmar";
  QString service, saveTo, loadFrom;
  QList<double> frequencies{1e9, 2e9, 3e9};
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--program")
      program = args[i + 1];
    else if (args[i] == "--service")
      service = args[i + 1];
    else if (args[i] == "--save-project")
      saveTo = args[i + 1];
    else if (args[i] == "--load-project")
      loadFrom = args[i + 1];
    else if (args[i] == "--frequencies") {
      frequencies.clear();
      for (const QString& f : args[i + 1].split(','))
        frequencies << f.toDouble();
    }
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fputs("quelmar-automation-client: no D-Bus session bus\n", stderr);
    return 1;
  }
  QProcess server;
  if (service.isEmpty()) {
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(program, {"-EMBEDDING"});
    if (!server.waitForStarted()) {
      std::fprintf(stderr, "quelmar-automation-client: cannot start %s\n", qPrintable(program));
      return 1;
    }
    service = QString("org.quelmar.Orlix.p%1").arg(server.processId());
    QElapsedTimer waited;
    waited.start();
    while (!bus.interface()->isServiceRegistered(service).value()) {
      if (waited.elapsed() > 60000 || server.state() == QProcess::NotRunning) {
        std::fprintf(stderr, "quelmar-automation-client: %s did not appear on the bus\n",
                     qPrintable(service));
        return 1;
      }
      QThread::msleep(50);
    }
  }
  StatusDialog dialog;
  bus.registerObject(kStatusPath, &dialog, QDBusConnection::ExportAllSlots);
  Server s(bus, service);
  int status = 0;
  try {
    s.Call("SetDocName", {QString("line")});
    if (!loadFrom.isEmpty()) {
      QFile file(loadFrom);
      if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + loadFrom.toStdString());
      s.Call("Load", {file.readAll()});
    }
    s.Call("SetFrequencies", {int(frequencies.size()), Doubles(frequencies)});
    if (loadFrom.isEmpty()) DefineMicrostrip(s);
    s.Call("Simulate", {bus.baseService(), QVariant::fromValue(QDBusObjectPath(kStatusPath))});
    const int ports = s.CallIndex("GetPortCount", {});
    for (int k = 0; k < frequencies.size(); ++k) {
      const QList<double> y = qdbus_cast<QList<double>>(s.Call("GetYMatrix", {k, ports}).value(0));
      std::printf("%.17g", frequencies[k]);
      for (double v : y)
        std::printf(" %.17g", v);
      std::printf("\n");
    }
    if (!saveTo.isEmpty()) {
      const QByteArray bytes = s.Call("Save", {true}).value(0).toByteArray();
      // Replaced as the program replaces its own files: never written through a link at the name.
      if (quelmar::SaveFileAtomically(
              saveTo.toStdString(),
              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))) != 0)
        throw std::runtime_error("cannot write " + saveTo.toStdString());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quelmar-automation-client: %s\n", e.what());
    status = 1;
  }
  try {
    s.Call("Release");
  } catch (...) {
  }
  if (server.state() != QProcess::NotRunning && !server.waitForFinished(30000)) server.kill();
  return status;
}

#include "quelmar_automation_client.moc"
