#include "app/core_wiring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_export.h"
#include "platform/message_log.h"
#include "project/command_line.h"
#include "project/computation_command.h"
#include "project/deembed_standards.h"
#include "project/preferences.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "solver/asymptotic_file.h"
#include "solver/current_file.h"
#include "solver/expression.h"
#include "solver/network_parameters.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The solver driver's view of the network-data store.
class NetworkStoreAdapter : public TRunStore {
public:
  bool FrequencyIndexExists(double f, int& index) override { return quelmar::FrequencyIndexExists(f, index); }
  void InsertResultMatrix(double f, int index, PComplexMatrix Y) override {
    quelmar::InsertResultMatrix(f, index, Y, static_cast<int>(ListaPorte.size()));
  }
  void InsertDeembedMatrix(double f, int index, PComplexMatrix Yd, int n, int side) override {
    quelmar::InsertDeembedMatrix(f, index, Yd, n, side);
  }
  int FrequencyCount() const override { return static_cast<int>(FrequencyList.size()); }
  double Frequency(int i) const override { return FrequencyList.at(static_cast<std::size_t>(i)); }
  PComplexMatrix RawMatrix(int i) const override {
    return ListRawMatrices.at(static_cast<std::size_t>(i)).Get();
  }
  int DeembedMatrixCount(int side) const override {
    return static_cast<int>(StdYMatrices.at(static_cast<std::size_t>(side)).size());
  }
  PComplexMatrix DeembedMatrix(int side, int i) const override {
    return StdYMatrices.at(static_cast<std::size_t>(side)).at(static_cast<std::size_t>(i)).Get();
  }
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

// The Touchstone base name: the substrate window's "Y" + the project's base name.
class SubstrateWindowEnvironment : public TRunEnvironment {
public:
  std::string EOutFileName() const override { return DataFormFiles.EOutFileName; }
};

NetworkStoreAdapter store;
SubstrateWindowEnvironment environment;

} // namespace

void InstallCoreWiring() {
  InitSolverUnit();
  // The run's temporary files never outlive the program, whatever way it ends.
  static const bool cleanupRegistered = std::atexit(DiscardRunTemporaryFiles) == 0;
  (void)cleanupRegistered;
  SideFileServices.SaveMatrixChecked = [] { return DataFormFiles.CkSaveMatrix; };
  CreateResultLists();
  RunServices.Store = &store;
  RunServices.Environment = &environment;
  NetworkServices.InsertCurrentVector = [](double f, int k, PComplexArray J, int port, int n) {
    InsertCurrentVector(f, k, J, port, n);
  };
  // The preferences' "Solver" choice: item 1 is "Gauss Solver".
  NetworkServices.GaussSolverChosen = [] { return FmPreferences.RadioSolver.ItemIndex == 1; };
  RunEmSimulationHook = [] { RunEmSimulation(); };
  // The ".~mp" beside the project: the asymptotic matrices of the main structure and of every
  // side's standard, sized by the last numbering (the run's, or the results rebuild's).
  ProjectServices.SaveAsymptoticInfo = [](const std::string& mpName) {
    SaveAsymptoticInfo(mpName, AsymMatrices, NumUnknowns, NumUnknownsStd[0], NumUnknownsStd[1],
                       NumUnknownsStd[2], NumUnknownsStd[3], FileErrorText);
  };
  ProjectServices.LoadAsymptoticInfo = [](const std::string& mpName) {
    LoadAsymptoticInfo(mpName, AsymMatrices, NumUnknowns, NumUnknownsStd[0], NumUnknownsStd[1],
                       NumUnknownsStd[2], NumUnknownsStd[3], FileErrorText);
  };
  ProjectServices.RunResultsFromFile = [] {
    TComputationHost host;
    host.MeshStructure();
    host.GenerateDeEmbedStd();
    host.RunEmSimulation();
  };
  // The editor draws every loaded layout, which also counts its conductor levels.
  InstallEditorWiring();
}

} // namespace quelmar
