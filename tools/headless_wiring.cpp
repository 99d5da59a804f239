/*
 * Connects the solver's run services and the command line's hooks to the project's global state.
 * Installing the wiring sets up the solver unit and result lists first, then hands out pointers to
 * two file-level objects, one for stored matrices and one for the output name. Opening a project
 * fills the globals that the run and the later save read. It also sets the output name, so it has
 * to come before a run that should write under the project's name.
 */
#include "headless_wiring.h"

#include <memory>
#include <utility>

#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/export_touchstone.h"
#include "netdata/network_store.h"
#include "platform/pascal_text.h"
#include "project/command_line.h"
#include "project/computation_command.h"
#include "project/deembed_standards.h"
#include "project/project_format.h"
#include "solver/expression.h"
#include "solver/network_parameters.h"
#include "solver/settings_section.h"
#include "solver/simulation_driver.h"
#include "solver/state.h"

namespace quelmar {

namespace {

// The solver driver's view of the network-data store.
class NetworkStoreAdapter : public TRunStore {
 public:
  // The qualified name reaches the free function; unqualified, the call would find this member and
  // recurse without end.
  bool FrequencyIndexExists(double f, int& index) override { return quelmar::FrequencyIndexExists(f, index); }
  void InsertResultMatrix(double f, int index, PComplexMatrix Y) override {
    quelmar::InsertResultMatrix(f, index, Y, static_cast<int>(ListaPorte.size()));
  }
  // The size comes from the caller here, whereas a result matrix takes it from the current number
  // of ports.
  void InsertDeembedMatrix(double f, int index, PComplexMatrix Yd, int n, int side) override {
    quelmar::InsertDeembedMatrix(f, index, Yd, n, side);
  }
  int FrequencyCount() const override { return static_cast<int>(FrequencyList.size()); }
  // A negative index turns into a huge unsigned value, so at() throws std::out_of_range instead of
  // reading outside the list.
  double Frequency(int i) const override { return FrequencyList.at(static_cast<std::size_t>(i)); }
  PComplexMatrix RawMatrix(int i) const override { return ListRawMatrices.at(static_cast<std::size_t>(i)).Get(); }
  int DeembedMatrixCount(int side) const override {
    return static_cast<int>(StdYMatrices.at(static_cast<std::size_t>(side)).size());
  }
  PComplexMatrix DeembedMatrix(int side, int i) const override {
    return StdYMatrices.at(static_cast<std::size_t>(side)).at(static_cast<std::size_t>(i)).Get();
  }
  // A port past the end of the lists counts as having no vectors: with two lists, port 2 gives 0.
  // CurrentVector throws for the same port, so ask for the count first.
  int CurrentVectorCount(int port) const override {
    return port < static_cast<int>(PortCurrentLists.size())
               ? static_cast<int>(PortCurrentLists[static_cast<std::size_t>(port)].size())
               : 0;
  }
  PComplexArray CurrentVector(int port, int i) const override {
    return PortCurrentLists.at(static_cast<std::size_t>(port)).at(static_cast<std::size_t>(i)).Get();
  }
  bool DeembedAvailable() const override { return deembAvailable(); }
  void ClearCalibratedMatrices() override { ListCalibratedMatrices.clear(); }
  // The de-embedded Y of every stored frequency, as the export command writes it.
  void ExportDeembedded(const std::string& fileName) override {
    ExportEnvironment env;
    env.AutoDeEmb = AutoDeEmb;
    ExportTouchstone(fileName, true, false, false, static_cast<int>(ExportKind::Y), 0.0, true, env);
  }
};

// The Touchstone base name: "Y" + the project's base name.
class HeadlessEnvironment : public TRunEnvironment {
 public:
  std::string EOutFileName() const override { return out; }
  std::string out = "Y";
};

// Both objects last as long as the process, which keeps the raw pointers held by RunServices
// valid.
NetworkStoreAdapter store;
HeadlessEnvironment environment;

class HeadlessHost : public SolverSectionHost {};

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string e = ExtractFileExt(path);
  return path.substr(0, path.size() - e.size()) + ext;
}

// The folder is cut off before the dot is sought, so a dot in a folder name does no harm:
// "a.b/line.v2.kvx" gives "line.v2", and "a.b/line" gives "line".
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool HeadlessOpenProject(const std::string& fileName) {
  PascalTextReader r = PascalTextReader::OpenFile(fileName);
  if (r.IOResult() != 0) {
    FileErrorText = "the file cannot be opened";
    return false;
  }
  const int version = FileVersionFromTag(r.ReadLine());
  // Geometry is collected in a local first, so a bad tag or unreadable geometry returns before the
  // global shapes and ports are replaced.
  ProjectGeometry g;
  if (version == 0 || ReadProjectGeometry(r, version, g) != 0) {
    FileErrorText = "Error encountered while reading " + fileName;
    return false;
  }
  // The solver section follows the geometry and sets the ports' excitations.
  InitSolverDefaults();
  ListaOggetti = std::move(g.Shapes);
  ListaPorte = std::move(g.Ports);
  FileVersion = version;
  LengthUnit = g.Header.LengthUnit;
  BoxDimX = g.Header.BoxDimX;
  BoxDimZ = g.Header.BoxDimZ;
  ResultFrequencyCount = g.Header.ResultFrequencyCount;
  SolverSectionData data;
  HeadlessHost host;
  // The text is the only sign of failure checked after the solver section, so a message left from
  // earlier would make a good file fail.
  FileErrorText.clear();
  ReadSolverSection(r, fileName, data, host);
  if (!FileErrorText.empty()) return false;
  NumConductorLevels = NSubs - 3;
  ProjectFileName = fileName;
  DataFileName = ChangeFileExt(fileName, ".dat");
  // For "/tmp/line.kvx" the output name becomes "Yline".
  environment.out = "Y" + BaseName(fileName);
  ResultsValid = ResultsAvailable = false;
  ProjectModified = false;
  return true;
}

bool HeadlessSaveProject(const std::string& fileName) {
  PascalTextWriter w;
  ProjectHeader header;
  header.LengthUnit = LengthUnit;
  header.BoxDimX = BoxDimX;
  header.BoxDimZ = BoxDimZ;
  header.NSubs = NSubs;
  header.ResultFrequencyCount = ResultFrequencyCount;
  WriteProjectGeometry(w, header, ListaOggetti, ListaPorte, VariableTable{},
                       std::vector<std::string>(static_cast<std::size_t>(NSubs)));
  WriteSolverSection(w, SolverSectionData{});
  if (w.SaveTo(fileName) != 0) return false;  // the old file stays whole
  // Reached only after a successful write, so a failed save leaves the project marked as it was.
  ProjectModified = false;
  return true;
}

void InstallHeadlessWiring() {
  InitSolverUnit();
  CreateResultLists();
  RunServices.Store = &store;
  RunServices.Environment = &environment;
  NetworkServices.InsertCurrentVector = [](double f, int k, PComplexArray J, int port, int n) {
    InsertCurrentVector(f, k, J, port, n);
  };
  RunEmSimulationHook = [] { RunEmSimulation(); };
  OpenFileHook = HeadlessOpenProject;
  // The name is read when the hook runs, so the save goes to the project opened last.
  Save2ClickHook = [] { return HeadlessSaveProject(ProjectFileName); };
}

}  // namespace quelmar
