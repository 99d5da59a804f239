// The automation server's project: the open project, editor and result store of this program
// behind TAutomationProject. A defined structure replaces a new project's stack, enclosure and
// layout in one step (ports attached as the editor's tools attach them); a simulation is the computation
// command with the frame's host, the host's status dialog receiving the run's reports and asked,
// at most a few times a second, whether its user terminated. No Qt.
#pragma once

#include <functional>
#include <optional>

#include "automation/automation_project.h"

namespace quelmar {

class TOpenProject : public TAutomationProject {
public:
  bool ProjectModified() const override;
  void SetProjectModified(bool modified) override;
  void SetEmbeddedMode() override;
  void SetHostVersion(int currentVersion) override;
  void EnterEmbeddedMode() override;
  void HideMainWindow() override;
  std::vector<double> UserFrequencies() const override;
  void SetUserFrequencies(const std::vector<double>& ghz) override;
  void ApplySweepFields() override;
  int PortCount() const override;
  std::pair<int, int> GridCellLimits() const override;
  std::pair<double, double> MeshCellSizes() const override;
  TDefinedStructure NewProject(const std::string& projectFile, const std::string& docName) override;
  void Install(const TDefinedStructure& structure) override;
  bool SaveProject(const std::string& file) override;
  bool OpenProject(const std::string& file) override;
  void RunComputation() override;
  std::string RunRefusal() const override;
  TSimulationResult Simulate(IMWOStatusDlg& dialog) override;
  void AbortRun() override;
  bool ResultsCurrent() const override;
  std::optional<std::vector<std::complex<double>>> YMatrix(int frequencyIndex) const override;
  // The source (the de-embedded export when there is one) is built once for all of them.
  std::optional<std::vector<std::complex<double>>> AllYMatrices(int count) const override;
  bool RunServerEditor() override { return ServerEditor ? ServerEditor() : false; }

  // Shows the server's editor and waits until it is closed; unset where there is no display.
  std::function<bool()> ServerEditor;
};

// While a simulation for a host runs: the host's answer whether its user terminated; otherwise
// none. The run environment asks it between box modes.
std::optional<bool> AutomationHostTerminated();

} // namespace quelmar
