// The automation server object: every method of its interfaces as a call returning the HRESULT
// the host receives, with out-parameters. It keeps the server state (document name, host
// versions, SolutionState) and the structure definition, works on the open project only through
// TAutomationProject, and keeps its files in a private working folder. Exceptions never leave a
// method: an AutomationError passes its negative code on, anything else gives E_UNEXPECTED.
// Frequencies arrive and leave in Hz; the project holds GHz. Host arrays are read only after
// their lengths and indices were checked, and are never written.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "automation/automation_project.h"
#include "automation/automation_types.h"
#include "automation/defined_structure.h"
#include "automation/working_folder.h"
#include "platform/version.h"

namespace quelmar {

class IMWOStatusDlg;

// The texts of the "About Orlix" property page: the About box's panel, with the version label's
// own design text.
struct TAboutPageTexts {
  std::string ProductName = ProductNameText;
  std::string Version = "Version 12.1.0";
  std::string URL = MakerHomePage;
  std::string email = MakerSupportMail;
};

// The "About Orlix" property page the host shows; its version label tells the page's last
// update: "updating" once the host applied the page, "test" once the page was refreshed.
class TPropertyPage1 {
public:
  HRESULT UpdateObject() {
    Texts.Version = "updating";
    return S_OK;
  }
  HRESULT UpdatePropertyPage() {
    Texts.Version = "test";
    return S_OK;
  }
  TAboutPageTexts Texts;
};

class TOrlix {
public:
  explicit TOrlix(TAutomationProject& project);

  // IOrlix
  HRESULT ProvaMyEMSimulator();
  HRESULT GetVerNumber(std::int32_t& pver);
  // IMWOSimulator
  HRESULT GetInfoCLSID(std::vector<std::string>& pages);
  HRESULT SetSaveVersion(std::int32_t currentVersion, std::int32_t saveAsVersion);
  HRESULT SetDocName(const std::string& docName);
  HRESULT CheckHeartBeat() { return S_OK; }
  HRESULT ForceReSimulation();
  // IEmSimulator
  HRESULT Simulate(IMWOStatusDlg* statusDialog);
  HRESULT GetPortCount(std::int32_t& count);
  HRESULT SetSaveMode(std::int32_t) { return S_OK; }
  HRESULT GetSolutionState(std::int32_t& bits);
  HRESULT GetSaveCapability(std::int32_t& bits);
  // IFrequencySimulator
  HRESULT GetFrequencies(std::int32_t& count, std::vector<double>& frequenciesHz);
  HRESULT SetFrequencies(std::int32_t count, const std::vector<double>& frequenciesHz);
  // IGeometryEditor
  HRESULT Open(std::int32_t& dataHasChanged);
  HRESULT GetImportExtensions() { return S_OK; }
  HRESULT ImportFromFile(const std::string&) { return E_NOTIMPL; }
  HRESULT GetExportExtensions() { return S_OK; }
  HRESULT ExportToFile(const std::string&) { return E_NOTIMPL; }
  // IPortSolution: PortCount x PortCount complex values, row-major, per frequency.
  HRESULT GetYMatrix(std::int32_t frequencyIndex, std::int32_t portCount,
                     std::vector<std::complex<double>>& matrix);
  HRESULT GetAllYMatrix(std::int32_t freqCount, std::int32_t portCount,
                        std::vector<std::complex<double>>& matrices);
  // IGeometryExporter
  HRESULT Export() { return S_OK; }
  // IPersistStreamInit: the stream holds the project file's bytes.
  HRESULT GetClassID(std::string& clsid);
  HRESULT IsDirty();
  HRESULT Load(std::istream& stream);
  HRESULT Save(std::ostream& stream, bool clearDirty);
  HRESULT GetSizeMax(std::uint64_t& size);
  HRESULT InitNew();

  // IMaterialProperties / IEmPlanarStructureWrite
  HRESULT AddMaterial(const std::string& name, std::int32_t fillSpec, std::int32_t passedProperties,
                      std::int32_t materialType, std::int32_t propertyCount,
                      const std::vector<double>& properties, std::int32_t& materialIndex);
  HRESULT StructureDefinitionBegin();
  HRESULT StructureDefinitionEnd();
  HRESULT DefineScale(double scaleX, double scaleY, double scaleZ);
  HRESULT AddMeshingSpec(std::int32_t passedProperties, std::int32_t& meshIndex);
  HRESULT AddDielectricLayer(std::int32_t passedProperties, std::int32_t nProps,
                             const std::vector<std::int32_t>& properties, std::int32_t& layerIndex);
  HRESULT AddEnclosure(std::int32_t dimX, std::int32_t dimY, std::int32_t divX, std::int32_t divY);
  HRESULT AddBoundary(std::int32_t side, std::int32_t materialIndex, std::int32_t& boundIndex);
  // A shape already covered on its level is dropped: shapeIndex names the covering shape and the
  // answer is S_FALSE.
  HRESULT AddPlanarShape(std::int32_t passedProperties, std::int32_t nProps,
                         const std::vector<std::int32_t>& properties, std::int32_t nPts,
                         const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                         std::int32_t& shapeIndex);
  HRESULT AddPlanarTrace() { return E_NOTIMPL; }
  HRESULT AddPlanarVia(std::int32_t passedProperties, std::int32_t nProps,
                       const std::vector<std::int32_t>& properties, std::int32_t nPts,
                       const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                       std::int32_t& shapeIndex);
  HRESULT Add3DShape() { return E_NOTIMPL; }
  HRESULT AddPlanarExtensionPort(std::int32_t passedProperties, std::int32_t nProps,
                                 const std::vector<std::int32_t>& properties,
                                 const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                                 std::int32_t& portIndex);
  HRESULT AddInternalEdgePort(std::int32_t passedProperties, std::int32_t nProps,
                              const std::vector<std::int32_t>& properties, const std::vector<std::int32_t>& x,
                              const std::vector<std::int32_t>& y, std::int32_t& portIndex);
  HRESULT AddVerticalPort(std::int32_t shapeIndex, std::int32_t sMatrixIndex, std::int32_t& portIndex);
  HRESULT SetPortExcitation() { return S_OK; }

  // The host left (its connection is gone): a running Simulate stops at its next check, and no
  // further run starts.
  void HostGone();

  // The computation command run from the server's editor adds port parameters (a bitwise OR).
  void AddSolutionStateBits(std::int32_t bits) { SolutionState |= bits; }
  static TAboutPageTexts AboutPage() { return {}; }

  // Server state.
  std::string DocName = "untitled";
  std::int32_t HostCurrentVersion = 0, HostSaveAsVersion = 0;
  std::int32_t SolutionState = 0;
  std::vector<double> FrequencyBuffer; // [Hz] handed out by GetFrequencies
  bool Busy() const { return busy_; }
  bool EditorOpen() const { return editorOpen_; }

  // Definition state.
  bool DefinitionOpen = false;
  double DefScaleX = 1, DefScaleY = 1, DefScaleZ = 1; // [m] per host unit
  int DefLayerCount = 0;
  std::vector<TMaterialDefinition> DefMaterials;
  std::vector<std::int32_t> DefMeshSpecs;
  std::vector<std::int32_t> DefBoundaries;
  std::vector<TPortDefinition> PortDefinitions;
  std::int32_t EnclosureDivX = 16, EnclosureDivY = 16;
  TDefinedStructure Structure;           // what the definition has built so far
  std::vector<std::string> PortMessages; // the port errors of the last End

  const TWorkingFolder& Folder() const { return folder_; }

private:
  HRESULT Guard(const std::function<HRESULT()>& body);
  HRESULT AddShapeOrVia(bool via, std::int32_t passedProperties, std::int32_t nProps,
                        const std::vector<std::int32_t>& properties, std::int32_t nPts,
                        const std::vector<std::int32_t>& x, const std::vector<std::int32_t>& y,
                        std::int32_t& shapeIndex);
  HRESULT AddPlanarPort(std::uint8_t kind, std::int32_t passedProperties, std::int32_t nProps,
                        const std::vector<std::int32_t>& properties, const std::vector<std::int32_t>& x,
                        const std::vector<std::int32_t>& y, std::int32_t& portIndex);
  void PlacePorts();
  std::string TemporaryProjectFile() const;
  // A call that would change the project waits: a call of the host is in progress, or a run or
  // the editor's modal work holds the structure.
  bool RejectsChanges() const;
  // SM_PortPars holds and the project still holds those results as its own (no load, edit or
  // change of the frequencies since).
  bool PortParsCurrent() const;

  TAutomationProject& project_;
  TWorkingFolder folder_;
  bool busy_ = false;
  // Pairs of defined shapes whose outline boxes meet: each gets contact lists when the structure
  // is meshed, so their count bounds what meshing needs.
  std::uint64_t contactPairs_ = 0;
  bool editorOpen_ = false;
  bool hostGone_ = false;
};

} // namespace quelmar
