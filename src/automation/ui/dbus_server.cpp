/*
 * Puts a simulator object and its property page on D-Bus and turns bus calls into plain C++ calls.
 * A slot first admits the caller, then converts Qt types to standard ones, forwards to server_ or
 * page_, and hands back an integer status, with reference parameters as further reply values. The
 * first sender admitted, through either object, becomes the owner, and both objects share that one
 * binding. During a simulation calls also go the other way, to a dialog object the owner exports.
 * Register must succeed before hosts can find the server, and Finished is emitted when the owner
 * releases it or its connection disappears.
 */
#include "automation/ui/dbus_server.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QVariant>
#include <sstream>

#include "solver/run_reports.h"

namespace quelmar {

namespace {

// The braces select the iterator-range constructor, since an iterator does not convert to an
// element, so the result is a copy of the list in the same order.
std::vector<double> ToVector(const QList<double>& list) {
  return {list.begin(), list.end()};
}
std::vector<std::int32_t> ToVector(const QList<int>& list) {
  return {list.begin(), list.end()};
}

// Flattens complex numbers into plain doubles, because D-Bus has no complex type. Entry k lands at
// positions 2k and 2k+1, so 1+2i and 3+4i become 1, 2, 3, 4. An empty input gives an empty list.
QList<double> Interleaved(const std::vector<std::complex<double>>& values) {
  QList<double> out;
  out.reserve(static_cast<qsizetype>(values.size() * 2));
  for (const auto& v : values)
    out << v.real() << v.imag();
  return out;
}

// The host's status dialog, reached on the owner's connection. Each call waits at most
// StatusDialogTimeoutMs without dispatching other calls; no answer is a failure.
class DBusStatusDialog : public IMWOStatusDlg {
public:
  DBusStatusDialog(QDBusConnection connection, QString service, QString path)
      : connection_(std::move(connection)), service_(std::move(service)), path_(std::move(path)) {}

  std::int32_t AddLogText(const std::string& text) override { return Call("AddLogText", {Text(text)}); }
  std::int32_t SetCompositeGaugeText(const std::string& text) override {
    return Call("SetCompositeGaugeText", {Text(text)});
  }
  std::int32_t IncrementCurrentTask() override { return Call("IncrementCurrentTask", {}); }
  std::int32_t EndCurrentTask() override { return Call("EndCurrentTask", {}); }
  std::int32_t IsStatusDlgInUse() override { return Call("IsStatusDlgInUse", {}); }
  std::int32_t Start(const std::string& title, std::int32_t sum, std::int32_t gauges) override {
    return Call("Start", {Text(title), sum, gauges});
  }
  std::int32_t SetSimTimeFileName(const std::string& name) override {
    return Call("SetSimTimeFileName", {Text(name)});
  }
  std::int32_t SetCurrentTask(const std::string& description, std::int32_t length) override {
    return Call("SetCurrentTask", {Text(description), length});
  }
  std::int32_t SetCurrentTaskProgress(std::int32_t complete) override {
    return Call("SetCurrentTaskProgress", {complete});
  }
  std::int32_t Stop() override { return Call("Stop", {}); }
  std::int32_t TerminateCurrentClient() override { return Call("TerminateCurrentClient", {}); }
  std::int32_t ClearLogWindow() override { return Call("ClearLogWindow", {}); }
  // The dialog answers with two values, the status and then the flag. Anything less counts as
  // terminated: a reply of 0 and false gives false, while a lone 0 gives true with a status of 0.
  std::int32_t UserHasTerminated(bool& terminated) override {
    QDBusMessage reply;
    const std::int32_t hr = Call("UserHasTerminated", {}, &reply);
    const QList<QVariant> args = reply.arguments();
    // The order matters: hr is tested first because an error reply may carry arguments of its own,
    // and the size is tested before args[1] is read.
    terminated = hr < 0 || args.size() < 2 || args[1].toBool();
    return hr;
  }

private:
  // Wrapping in QVariant lets one argument list mix text and integers. The std::string is read as
  // UTF-8.
  static QVariant Text(const std::string& s) { return QString::fromStdString(s); }
  // Sends one blocking call and reduces the outcome to a status. The first reply value is the
  // dialog's own status; an error reply, a timeout, an empty reply or a first value that is not a
  // number all become E_FAIL.
  std::int32_t Call(const char* method, const QList<QVariant>& args, QDBusMessage* replyOut = nullptr) {
    QDBusMessage call = QDBusMessage::createMethodCall(service_, path_, StatusDialogDBusInterface, method);
    call.setArguments(args);
    const QDBusMessage reply = connection_.call(call, QDBus::Block, StatusDialogTimeoutMs);
    // Copied out before the checks below, so the caller receives the message even when the result
    // is E_FAIL and must look at the status before its arguments.
    if (replyOut) *replyOut = reply;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return E_FAIL;
    bool ok = false;
    const int hr = reply.arguments().first().toInt(&ok);
    return ok ? hr : E_FAIL;
  }

  // A QDBusConnection is a handle: this copy refers to the same bus connection as the server's, so
  // the dialog sees calls coming from the server's own bus name.
  QDBusConnection connection_;
  QString service_, path_;
};

} // namespace

// The letter before the number is needed because an element of a well-known bus name may not begin
// with a digit. Process 4242 gets org.quelmar.Orlix.p4242.
QString OrlixDBusServiceName(qint64 pid) {
  return QStringLiteral("org.quelmar.Orlix.p%1").arg(pid);
}

// An object path element may hold only letters, digits and underscores, so braces are dropped and
// hyphens replaced: {12AB-34CD} becomes /PropertyPages/12AB_34CD. A host must apply the same
// mapping to find the page.
QString PropertyPageDBusPath(const std::string& classId) {
  QString id = QString::fromStdString(classId);
  id.remove('{').remove('}').replace('-', '_');
  return QStringLiteral("/PropertyPages/") + id;
}

TPropertyPageDBus::TPropertyPageDBus(TPropertyPage1& page, std::function<bool(const QString&)> admit,
                                     QObject* parent)
    : QObject(parent), page_(page), admit_(std::move(admit)) {}

// A call from inside the process has no message and is let through, so calledFromDBus() has to be
// tested before message() is touched. For bus calls the decision is left to the callback, which
// may bind the owner if this is the first call.
bool TPropertyPageDBus::Admitted() {
  return !calledFromDBus() || admit_(message().service());
}

// The returned status goes out as the first reply value and the four texts follow in parameter
// order. A refused caller gets E_ACCESSDENIED and the texts are not filled in.
int TPropertyPageDBus::GetTexts(QString& productName, QString& version, QString& url, QString& email) {
  if (!Admitted()) return E_ACCESSDENIED;
  productName = QString::fromStdString(page_.Texts.ProductName);
  version = QString::fromStdString(page_.Texts.Version);
  url = QString::fromStdString(page_.Texts.URL);
  email = QString::fromStdString(page_.Texts.email);
  return S_OK;
}

int TPropertyPageDBus::UpdateObject() {
  if (!Admitted()) return E_ACCESSDENIED;
  return page_.UpdateObject();
}

int TPropertyPageDBus::UpdatePropertyPage() {
  if (!Admitted()) return E_ACCESSDENIED;
  return page_.UpdatePropertyPage();
}

TOrlixDBusServer::TOrlixDBusServer(TOrlix& server, QDBusConnection connection, QObject* parent)
    : QObject(parent), server_(server), connection_(std::move(connection)) {
  // Known before the first introspection, or the methods taking a host's object would be left out.
  qRegisterMetaType<QDBusObjectPath>();
  // The page has no binding of its own; the callback sends its callers through AdmitSender here,
  // so a host that owns the server also owns the page. As a child object it is deleted along with
  // this server.
  pageObject_ = new TPropertyPageDBus(
      page_, [this](const QString& sender) { return AdmitSender(sender); }, this);
}

// Returns false as soon as an object or the server's own name cannot be registered. Failing to get
// the shared factory name is not an error and only leaves factoryName_ false.
bool TOrlixDBusServer::Register(const QString& serviceName) {
  // Objects are registered before the name, so a client that reacts to the name appearing already
  // finds them in place.
  if (!connection_.registerObject(OrlixDBusPath, this, QDBusConnection::ExportAllSlots) ||
      !connection_.registerObject(PropertyPageDBusPath(AboutPageClassId), pageObject_,
                                  QDBusConnection::ExportAllSlots) ||
      !connection_.registerService(serviceName))
    return false;
  // Another server not yet bound holds it: then this one is reached by its own name only.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> factory =
      connection_.interface()->registerService(OrlixFactoryDBusService,
                                               QDBusConnectionInterface::DontQueueService,
                                               QDBusConnectionInterface::DontAllowReplacement);
  // Because the request does not queue, the bus will not hand over the name later, so this result
  // is final. An invalid reply, such as a bus error, counts as not holding it.
  factoryName_ = factory.isValid() && factory.value() == QDBusConnectionInterface::ServiceRegistered;
  return true;
}

bool TOrlixDBusServer::Admitted() {
  return !calledFromDBus() || AdmitSender(message().service());
}

// Decides whether a bus sender may use the server, and does the one-time work when the first one
// is admitted. A sender the binding refuses changes nothing here.
bool TOrlixDBusServer::AdmitSender(const QString& sender) {
  // Read before Admit, since afterwards the binding no longer tells whether this call was the one
  // that made it.
  const bool first = !binding_.Bound();
  if (binding_.Admit(sender.toStdString()) != S_OK) return false;
  if (first) {
    // One server serves one host: the next host that asks for the factory's name gets a new one.
    if (factoryName_) connection_.unregisterService(OrlixFactoryDBusService);
    factoryName_ = false;
    // The object lives as long as its owner holds it: its connection gone, a run of it stops at
    // its next check and the server ends.
    watcher_ =
        new QDBusServiceWatcher(sender, connection_, QDBusServiceWatcher::WatchForUnregistration, this);
    // The watched name is the sender's unique connection name, which disappears when that
    // connection closes. HostGone() runs before Finished is emitted, so the server already knows
    // by the time listeners act.
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
      server_.HostGone();
      emit Finished();
    });
  }
  return true;
}

// Tells whether a bus name given by the caller leads back to the caller itself. If the caller is
// :1.7 and passes org.example.Host, the bus is asked who owns that name: :1.7 gives true, while
// :1.9 or no owner gives false.
bool TOrlixDBusServer::OnCallersConnection(const QString& service) {
  if (!calledFromDBus()) return true;
  // A caller that passes its own unique name is accepted without a round trip to the bus.
  if (service == message().service()) return true;
  // A well-known name counts only when the caller itself owns it.
  const QDBusReply<QString> owner = connection_.interface()->serviceOwner(service);
  return owner.isValid() && owner.value() == message().service();
}

// Returns from the enclosing slot, so it belongs first in the body, before out values are touched
// or server_ is called. The semicolon comes from the place of use.
#define QUELMAR_ADMIT()                                                                                      \
  if (!Admitted()) return E_ACCESSDENIED

int TOrlixDBusServer::ProvaMyEMSimulator() {
  QUELMAR_ADMIT();
  return server_.ProvaMyEMSimulator();
}
int TOrlixDBusServer::GetVerNumber(int& pver) {
  QUELMAR_ADMIT();
  return server_.GetVerNumber(pver);
}
int TOrlixDBusServer::GetInfoCLSID(QStringList& pages) {
  QUELMAR_ADMIT();
  std::vector<std::string> ids;
  const int hr = server_.GetInfoCLSID(ids);
  // The ids are copied whatever the status says, so a host should check the status before using
  // the list.
  for (const auto& id : ids)
    pages << QString::fromStdString(id);
  return hr;
}
int TOrlixDBusServer::SetSaveVersion(int currentVersion, int saveAsVersion) {
  QUELMAR_ADMIT();
  return server_.SetSaveVersion(currentVersion, saveAsVersion);
}
int TOrlixDBusServer::SetDocName(const QString& docName) {
  QUELMAR_ADMIT();
  return server_.SetDocName(docName.toStdString());
}
int TOrlixDBusServer::CheckHeartBeat() {
  QUELMAR_ADMIT();
  return server_.CheckHeartBeat();
}
int TOrlixDBusServer::ForceReSimulation() {
  QUELMAR_ADMIT();
  return server_.ForceReSimulation();
}
// The reply is sent only once server_.Simulate returns. The service name is checked so that
// progress calls go to the admitted caller and not to some third program it names.
int TOrlixDBusServer::Simulate(const QString& statusService, const QDBusObjectPath& statusPath) {
  QUELMAR_ADMIT();
  if (!OnCallersConnection(statusService)) return E_ACCESSDENIED;
  // The dialog lives on this stack frame, so server_ must not keep the pointer after Simulate
  // returns.
  DBusStatusDialog dialog(connection_, statusService, statusPath.path());
  return server_.Simulate(&dialog);
}
int TOrlixDBusServer::GetPortCount(int& count) {
  QUELMAR_ADMIT();
  return server_.GetPortCount(count);
}
int TOrlixDBusServer::SetSaveMode(int bits) {
  QUELMAR_ADMIT();
  return server_.SetSaveMode(bits);
}
int TOrlixDBusServer::GetSolutionState(int& bits) {
  QUELMAR_ADMIT();
  return server_.GetSolutionState(bits);
}
int TOrlixDBusServer::GetSaveCapability(int& bits) {
  QUELMAR_ADMIT();
  return server_.GetSaveCapability(bits);
}
int TOrlixDBusServer::GetFrequencies(int& count, QList<double>& frequenciesHz) {
  QUELMAR_ADMIT();
  std::vector<double> hz;
  const int hr = server_.GetFrequencies(count, hz);
  frequenciesHz = QList<double>(hz.begin(), hz.end());
  return hr;
}
int TOrlixDBusServer::SetFrequencies(int count, const QList<double>& frequenciesHz) {
  QUELMAR_ADMIT();
  return server_.SetFrequencies(count, ToVector(frequenciesHz));
}
int TOrlixDBusServer::Open(int& dataHasChanged) {
  QUELMAR_ADMIT();
  return server_.Open(dataHasChanged);
}
// The service and path are part of the D-Bus signature but go unused, so they stay unnamed and
// need no check with OnCallersConnection.
int TOrlixDBusServer::GetImportExtensions(const QString&, const QDBusObjectPath&) {
  QUELMAR_ADMIT();
  return server_.GetImportExtensions();
}
int TOrlixDBusServer::ImportFromFile(const QString& fileName) {
  QUELMAR_ADMIT();
  return server_.ImportFromFile(fileName.toStdString());
}
int TOrlixDBusServer::GetExportExtensions(const QString&, const QDBusObjectPath&) {
  QUELMAR_ADMIT();
  return server_.GetExportExtensions();
}
int TOrlixDBusServer::ExportToFile(const QString& fileName) {
  QUELMAR_ADMIT();
  return server_.ExportToFile(fileName.toStdString());
}
// The list is twice as long as what server_ fills in: four complex entries travel as eight
// doubles, each real part followed by its imaginary part.
int TOrlixDBusServer::GetYMatrix(int frequencyIndex, int portCount, QList<double>& matrix) {
  QUELMAR_ADMIT();
  std::vector<std::complex<double>> y;
  const int hr = server_.GetYMatrix(frequencyIndex, portCount, y);
  matrix = Interleaved(y);
  return hr;
}
int TOrlixDBusServer::GetAllYMatrix(int freqCount, int portCount, QList<double>& matrices) {
  QUELMAR_ADMIT();
  std::vector<std::complex<double>> y;
  const int hr = server_.GetAllYMatrix(freqCount, portCount, y);
  matrices = Interleaved(y);
  return hr;
}
int TOrlixDBusServer::Export(const QString&, const QDBusObjectPath&) {
  QUELMAR_ADMIT();
  return server_.Export();
}
int TOrlixDBusServer::GetClassID(QString& clsid) {
  QUELMAR_ADMIT();
  std::string id;
  const int hr = server_.GetClassID(id);
  clsid = QString::fromStdString(id);
  return hr;
}
// There is no out value: the answer is the status itself, so it has to be passed on unchanged.
int TOrlixDBusServer::IsDirty() {
  QUELMAR_ADMIT();
  return server_.IsDirty();
}
int TOrlixDBusServer::Load(const QByteArray& stream) {
  QUELMAR_ADMIT();
  // The explicit length keeps zero bytes in the data; building the string from the pointer alone
  // would stop at the first one.
  std::istringstream in(std::string(stream.constData(), static_cast<size_t>(stream.size())));
  return server_.Load(in);
}
int TOrlixDBusServer::Save(bool clearDirty, QByteArray& stream) {
  QUELMAR_ADMIT();
  std::ostringstream out;
  const int hr = server_.Save(out, clearDirty);
  // Kept in a named string so that the pointer taken from it stays valid while QByteArray copies
  // the bytes, with the length given because the data may contain zeros.
  const std::string bytes = out.str();
  stream = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return hr;
}
int TOrlixDBusServer::GetSizeMax(qulonglong& size) {
  QUELMAR_ADMIT();
  // A separate variable is needed because std::uint64_t and qulonglong can be distinct types of
  // the same width, and a reference to one does not bind to the other.
  std::uint64_t s = 0;
  const int hr = server_.GetSizeMax(s);
  size = s;
  return hr;
}
int TOrlixDBusServer::InitNew() {
  QUELMAR_ADMIT();
  return server_.InitNew();
}
int TOrlixDBusServer::AddMaterial(const QString& name, int fillSpec, int passedProperties, int materialType,
                                  int propertyCount, const QList<double>& properties, int& materialIndex) {
  QUELMAR_ADMIT();
  return server_.AddMaterial(name.toStdString(), fillSpec, passedProperties, materialType, propertyCount,
                             ToVector(properties), materialIndex);
}
int TOrlixDBusServer::StructureDefinitionBegin() {
  QUELMAR_ADMIT();
  return server_.StructureDefinitionBegin();
}
int TOrlixDBusServer::StructureDefinitionEnd() {
  QUELMAR_ADMIT();
  return server_.StructureDefinitionEnd();
}
int TOrlixDBusServer::DefineScale(double scaleX, double scaleY, double scaleZ) {
  QUELMAR_ADMIT();
  return server_.DefineScale(scaleX, scaleY, scaleZ);
}
// The count and the property list are accepted to keep the D-Bus signature, but only
// passedProperties reaches server_.
int TOrlixDBusServer::AddMeshingSpec(int passedProperties, int, const QList<double>&, int& meshIndex) {
  QUELMAR_ADMIT();
  return server_.AddMeshingSpec(passedProperties, meshIndex);
}
int TOrlixDBusServer::AddDielectricLayer(int passedProperties, int nProps, const QList<int>& properties,
                                         int& layerIndex) {
  QUELMAR_ADMIT();
  return server_.AddDielectricLayer(passedProperties, nProps, ToVector(properties), layerIndex);
}
int TOrlixDBusServer::AddEnclosure(int dimX, int dimY, int divX, int divY) {
  QUELMAR_ADMIT();
  return server_.AddEnclosure(dimX, dimY, divX, divY);
}
int TOrlixDBusServer::AddBoundary(int side, int materialIndex, int& boundIndex) {
  QUELMAR_ADMIT();
  return server_.AddBoundary(side, materialIndex, boundIndex);
}
int TOrlixDBusServer::AddPlanarShape(int passedProperties, int nProps, const QList<int>& properties, int nPts,
                                     const QList<int>& x, const QList<int>& y, int& shapeIndex) {
  QUELMAR_ADMIT();
  return server_.AddPlanarShape(passedProperties, nProps, ToVector(properties), nPts, ToVector(x),
                                ToVector(y), shapeIndex);
}
int TOrlixDBusServer::AddPlanarTrace() {
  QUELMAR_ADMIT();
  return server_.AddPlanarTrace();
}
int TOrlixDBusServer::AddPlanarVia(int passedProperties, int nProps, const QList<int>& properties, int nPts,
                                   const QList<int>& x, const QList<int>& y, int& shapeIndex) {
  QUELMAR_ADMIT();
  return server_.AddPlanarVia(passedProperties, nProps, ToVector(properties), nPts, ToVector(x), ToVector(y),
                              shapeIndex);
}
int TOrlixDBusServer::Add3DShape() {
  QUELMAR_ADMIT();
  return server_.Add3DShape();
}
// Unlike the planar shape and via calls, this one takes no point count, so server_ learns the
// number of coordinates only from the two vectors.
int TOrlixDBusServer::AddPlanarExtensionPort(int passedProperties, int nProps, const QList<int>& properties,
                                             const QList<int>& x, const QList<int>& y, int& portIndex) {
  QUELMAR_ADMIT();
  return server_.AddPlanarExtensionPort(passedProperties, nProps, ToVector(properties), ToVector(x),
                                        ToVector(y), portIndex);
}
int TOrlixDBusServer::AddInternalEdgePort(int passedProperties, int nProps, const QList<int>& properties,
                                          const QList<int>& x, const QList<int>& y, int& portIndex) {
  QUELMAR_ADMIT();
  return server_.AddInternalEdgePort(passedProperties, nProps, ToVector(properties), ToVector(x), ToVector(y),
                                     portIndex);
}
int TOrlixDBusServer::AddVerticalPort(int shapeIndex, int sMatrixIndex, int& portIndex) {
  QUELMAR_ADMIT();
  return server_.AddVerticalPort(shapeIndex, sMatrixIndex, portIndex);
}
// The index and both numbers are accepted but not forwarded; the host simply gets the status
// server_ returns.
int TOrlixDBusServer::SetPortExcitation(int, double, double) {
  QUELMAR_ADMIT();
  return server_.SetPortExcitation();
}
// Only an admitted caller can end the server this way. Slots connected directly to Finished run
// before the S_OK reply is sent, so they should let this call return before the process goes away.
int TOrlixDBusServer::Release() {
  QUELMAR_ADMIT();
  emit Finished();
  return S_OK;
}

} // namespace quelmar
