// The automation server on the user's D-Bus session bus: service "org.quelmar.Orlix.p<PID>",
// object "/Orlix", interface "org.quelmar.Orlix", one method per method of the server object with
// the HRESULT as the first output. Complex matrices travel as interleaved (re, im) doubles,
// project streams as byte arrays. The "About Orlix" page is an object of its own under
// "/PropertyPages/" (interface "org.quelmar.IPropertyPage"). The first caller's connection owns
// both: calls from any other connection answer E_ACCESSDENIED, the host's status dialog is
// accepted only on the owner's own connection and is called with a time-out, and the program
// quits when the owner leaves the bus or calls Release.
//
// The factory: a server also holds the well-known name "org.quelmar.Orlix" until its first
// caller binds it, so a host that knows only that name gets a fresh server each time (the bus
// starts the installed program for the name when nobody holds it) and then talks to the
// server's unique name. Both names are claimed on the session bus only.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "automation/host_binding.h"
#include "automation/orlix_server.h"

class QDBusServiceWatcher;

namespace quelmar {

inline constexpr const char* OrlixDBusInterface = "org.quelmar.Orlix";
inline constexpr const char* OrlixDBusPath = "/Orlix";
inline constexpr const char* StatusDialogDBusInterface = "org.quelmar.IMWOStatusDlg";
inline constexpr int StatusDialogTimeoutMs = 5000;
inline constexpr const char* OrlixFactoryDBusService = "org.quelmar.Orlix";
inline constexpr const char* PropertyPageDBusInterface = "org.quelmar.IPropertyPage";

// "org.quelmar.Orlix.p" + the process id.
QString OrlixDBusServiceName(qint64 pid);
// "/PropertyPages/" + the page's class identifier, braces dropped and hyphens as underscores (a
// path element allows letters, digits and underscores only).
QString PropertyPageDBusPath(const std::string& classId);

// The "About Orlix" property page on the bus; `admit` decides who may call it (the server's
// owner).
class TPropertyPageDBus : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quelmar.IPropertyPage")

public:
  TPropertyPageDBus(TPropertyPage1& page, std::function<bool(const QString& sender)> admit,
                    QObject* parent = nullptr);

public slots:
  int GetTexts(QString& productName, QString& version, QString& url, QString& email);
  int UpdateObject();
  int UpdatePropertyPage();

private:
  bool Admitted();
  TPropertyPage1& page_;
  std::function<bool(const QString&)> admit_;
};

class TOrlixDBusServer : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quelmar.Orlix")

public:
  TOrlixDBusServer(TOrlix& server, QDBusConnection connection, QObject* parent = nullptr);
  // Registers the objects and the service name (and, when free, the factory's name); false when
  // the bus refused the object or the service name.
  bool Register(const QString& serviceName);

public slots:
  int ProvaMyEMSimulator();
  int GetVerNumber(int& pver);
  int GetInfoCLSID(QStringList& pages);
  int SetSaveVersion(int currentVersion, int saveAsVersion);
  int SetDocName(const QString& docName);
  int CheckHeartBeat();
  int ForceReSimulation();
  int Simulate(const QString& statusService, const QDBusObjectPath& statusPath);
  int GetPortCount(int& count);
  int SetSaveMode(int bits);
  int GetSolutionState(int& bits);
  int GetSaveCapability(int& bits);
  int GetFrequencies(int& count, QList<double>& frequenciesHz);
  int SetFrequencies(int count, const QList<double>& frequenciesHz);
  int Open(int& dataHasChanged);
  int GetImportExtensions(const QString& service, const QDBusObjectPath& path);
  int ImportFromFile(const QString& fileName);
  int GetExportExtensions(const QString& service, const QDBusObjectPath& path);
  int ExportToFile(const QString& fileName);
  int GetYMatrix(int frequencyIndex, int portCount, QList<double>& matrix);
  int GetAllYMatrix(int freqCount, int portCount, QList<double>& matrices);
  int Export(const QString& service, const QDBusObjectPath& path);
  int GetClassID(QString& clsid);
  int IsDirty();
  int Load(const QByteArray& stream);
  int Save(bool clearDirty, QByteArray& stream);
  int GetSizeMax(qulonglong& size);
  int InitNew();
  int AddMaterial(const QString& name, int fillSpec, int passedProperties, int materialType,
                  int propertyCount, const QList<double>& properties, int& materialIndex);
  int StructureDefinitionBegin();
  int StructureDefinitionEnd();
  int DefineScale(double scaleX, double scaleY, double scaleZ);
  int AddMeshingSpec(int passedProperties, int nProps, const QList<double>& properties, int& meshIndex);
  int AddDielectricLayer(int passedProperties, int nProps, const QList<int>& properties, int& layerIndex);
  int AddEnclosure(int dimX, int dimY, int divX, int divY);
  int AddBoundary(int side, int materialIndex, int& boundIndex);
  int AddPlanarShape(int passedProperties, int nProps, const QList<int>& properties, int nPts,
                     const QList<int>& x, const QList<int>& y, int& shapeIndex);
  int AddPlanarTrace();
  int AddPlanarVia(int passedProperties, int nProps, const QList<int>& properties, int nPts,
                   const QList<int>& x, const QList<int>& y, int& shapeIndex);
  int Add3DShape();
  int AddPlanarExtensionPort(int passedProperties, int nProps, const QList<int>& properties,
                             const QList<int>& x, const QList<int>& y, int& portIndex);
  int AddInternalEdgePort(int passedProperties, int nProps, const QList<int>& properties, const QList<int>& x,
                          const QList<int>& y, int& portIndex);
  int AddVerticalPort(int shapeIndex, int sMatrixIndex, int& portIndex);
  int SetPortExcitation(int portIndex, double impedance, double excitation);
  // Ends the server, as the host's last release of the object does.
  int Release();

signals:
  void Finished();

private:
  // Whether the call comes from the owner (binding the first caller); refused calls get false.
  bool Admitted();
  bool AdmitSender(const QString& sender);
  // A callback object on the caller's own connection only.
  bool OnCallersConnection(const QString& service);

  TOrlix& server_;
  QDBusConnection connection_;
  TCallerBinding binding_;
  QDBusServiceWatcher* watcher_ = nullptr;
  TPropertyPage1 page_;
  TPropertyPageDBus* pageObject_ = nullptr;
  bool factoryName_ = false; // holding OrlixFactoryDBusService
};

} // namespace quelmar
