// What the automation server needs from the open project: its dirty flag, frequency list and
// port count, a new project, the defined structure installed in one step, saving and opening a
// project file, a simulation run reported to the host's status dialog and the stored Y matrices.
// The desktop and embedded programs implement it over the project, editor and store; tests use a
// fake. Frequencies in GHz, lengths in metres.
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/defined_structure.h"

namespace quelmar {

class IMWOStatusDlg;

struct TSimulationResult {
  bool Aborted = false; // the user (or a vanished host) stopped the run
  // The run is complete (RunCompletionOf): results for every frequency of the list, de-embedded
  // where the project de-embeds.
  bool ResultsValid = false;
};

class TAutomationProject {
public:
  virtual ~TAutomationProject() = default;

  virtual bool ProjectModified() const = 0;
  virtual void SetProjectModified(bool modified) = 0;

  virtual void SetEmbeddedMode() {}
  // The host's own version, which a project saved for the host records.
  virtual void SetHostVersion(int /*currentVersion*/) {}
  // Serving a host: EmbeddedMode set, results invalid, main window hidden.
  virtual void EnterEmbeddedMode() {}
  virtual void HideMainWindow() {}
  virtual std::vector<double> UserFrequencies() const = 0; // [GHz]
  virtual void SetUserFrequencies(const std::vector<double>& ghz) = 0;
  // The sweep's start and stop fields take the list's first and last frequencies, their exit
  // handlers run, and the asymptotic mode counts take the suggestions + 2.
  virtual void ApplySweepFields() {}

  virtual int PortCount() const = 0;
  // The finest enclosure grid (cells along x and z) the editor can draw and snap to.
  virtual std::pair<int, int> GridCellLimits() const { return {640, 640}; }
  // [m] the mesh options' cell sizes along x and z, and their edge-mesh choices.
  virtual std::pair<double, double> MeshCellSizes() const { return {1e-3, 1e-3}; }
  virtual std::pair<bool, bool> EdgeMeshDefaults() const { return {true, true}; }

  // A new project named `projectFile` for the document `docName`; its stack, walls, enclosure and
  // layer names as a structure without shapes or ports, for the definition to build on.
  virtual TDefinedStructure NewProject(const std::string& projectFile, const std::string& docName) = 0;
  // Replaces the new project's stack, enclosure, shapes and ports by the definition's.
  virtual void Install(const TDefinedStructure& structure) = 0;

  virtual bool SaveProject(const std::string& file) = 0;
  virtual bool OpenProject(const std::string& file) = 0;

  // Runs the computation command as the user's command does.
  virtual void RunComputation() {}
  // Why the structure cannot be computed as it stands (a mesh over the cell limit), or "" when
  // it can. Asked before a run, so that nothing is meshed or allocated for a refused one.
  virtual std::string RunRefusal() const { return {}; }
  // Runs the computation command with the host's dialog receiving progress and log lines.
  virtual TSimulationResult Simulate(IMWOStatusDlg& dialog) = 0;
  // The host went away: a running computation stops at its next check.
  virtual void AbortRun() {}
  // Whether the results the project holds are its own, for its structure and frequencies as they
  // stand: results of another project, or of this one before an edit, are none to the host.
  virtual bool ResultsCurrent() const { return true; }
  // The run's Y matrix (row-major, PortCount squared) for entry `frequencyIndex` of the
  // frequency list, de-embedded when the project de-embeds; none when no result is stored for
  // exactly that frequency.
  virtual std::optional<std::vector<std::complex<double>>> YMatrix(int frequencyIndex) const = 0;
  // The Y matrices of the first `count` entries of the frequency list one after the other, as
  // YMatrix gives each; none when one is missing. A project overrides it to build its results'
  // source once for all of them: read back entry by entry, a long sweep costs its length squared.
  virtual std::optional<std::vector<std::complex<double>>> AllYMatrices(int count) const {
    std::vector<std::complex<double>> all;
    for (int k = 0; k < count; ++k) {
      auto y = YMatrix(k);
      if (!y) return std::nullopt;
      all.insert(all.end(), y->begin(), y->end());
    }
    return all;
  }
  // [B] the memory a run may use: a structure whose meshing would need more is refused as it is
  // defined.
  virtual std::uint64_t MemoryBytes() const;

  // Shows the server's editor and returns once the user closed it ("Close Server Editor"); false
  // at once when there is no editor to show (no display).
  virtual bool RunServerEditor() { return false; }
};

} // namespace quelmar
