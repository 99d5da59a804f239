/*
 * Holds the layout's shared values and decides whether computed results still belong to the
 * project. Edits go through MarkProjectModified, which counts them, drops what the caller names
 * and then notifies the layout services; MarkResultsStale drops and notifies too, but without the
 * count or the unsaved mark. A run reports through TRunVerdict, which stores a validity flag with
 * a fingerprint of the inputs, and ResultsValid compares that fingerprint with a fresh one while
 * the flag is set.
 */
#include "layout/state.h"

#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/run_inputs.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TShapeList ListaOggetti;
TPortList ListaPorte;

double BoxDimX = 0.001;
double BoxDimZ = 0.001;
int GridX = DefaultGridCells;
int GridZ = DefaultGridCells;
bool FitInGrid = true;
bool FitInGridChoice = true;
double LengthUnit = 0.001;
bool Mode25D = false;
bool SenseLayerOn = false;

int FileVersion = 15;
namespace {
bool resultsValid = false;
std::uint64_t resultsInputs = 0; // the fingerprint the valid results were computed with
bool projectModified = false;
std::uint64_t projectEdits = 0;
std::uint64_t resultsVoidingEdits = 0;
} // namespace
bool ResultsValid() {
  return resultsValid && resultsInputs == RunInputsFingerprint();
}
bool ProjectModified() {
  return projectModified;
}
bool AutoResizeRects = false;
std::array<double, 4> DeEmbDistance{};
std::array<bool, 4> SideHasPorts{};
std::array<double, 4> StdLength{};

TMeshNotices MeshNotices;

int BandMax = 1000;
double SenseLayerResistivity = 0.0;

TImageBounds Image1;
int CurrentDLayer = 0;
TEditorMenuChecks EditorMenuChecks;
bool CbAutoresizeChecked = false;
int RadioCalibrationIndex = 0;

TRunModes RunModes;

namespace {
void DropStale(unsigned stale) {
  if (stale & StaleResults) resultsValid = false;
  if (stale & StaleResultFrequencies) ResultFrequencyCount = 0;
  if (stale & StaleFileVersion) FileVersion = 15;
  if (stale & StaleAsymptotic) ClearAsymptoticInfoService();
}
} // namespace

void MarkProjectModified(unsigned stale) {
  projectModified = true;
  ++projectEdits;
  // One edit counts once even when it names both bits: stale = 3 adds 1, while StaleFileVersion
  // alone (4) adds nothing.
  if (stale & (StaleResults | StaleResultFrequencies)) ++resultsVoidingEdits;
  // Dropping comes before the notice, so ProjectChanged finds the flags and counts already
  // updated.
  DropStale(stale);
  ProgramLayoutServices().ProjectChanged();
}

void MarkResultsStale(unsigned stale) {
  DropStale(stale);
  ProgramLayoutServices().ProjectChanged();
}

void TRunVerdict::SetResultsValid(bool valid) {
  resultsValid = valid;
  if (valid) resultsInputs = RunInputsFingerprint();
}

void TRunVerdict::SetResultsComputedFrom(std::uint64_t inputs) {
  resultsValid = true;
  // If an input changed during the run, this fingerprint already differs from the project's and
  // ResultsValid returns false at once.
  resultsInputs = inputs;
}

bool ModifyDisabled = false;

bool StructureLocked() {
  return ModifyDisabled || SimulationRunning();
}

bool ResultsOutOfDate() {
  // While a run goes on its results arrive before it declares them valid at its end.
  return ProjectResults.ResultsAvailable && !ResultsValid() && !SimulationRunning();
}

std::uint64_t ProjectEditCount() {
  return projectEdits;
}

std::uint64_t ResultsVoidingEditCount() {
  return resultsVoidingEdits;
}

void ClearProjectModified() {
  projectModified = false;
}

void ClearUnusedReferencePlanes() {
  if (!DeembedOn) DeEmbDistance = {};
}

// The two edit counters run on through a reset, which raises neither of them, and ProjectChanged
// is not called here.
void ResetLayoutState() {
  ListaOggetti.clear();
  ListaPorte.clear();
  ClearMeshCells();
  BoxDimX = BoxDimZ = 0.001;
  GridX = GridZ = DefaultGridCells;
  FitInGrid = FitInGridChoice = true;
  LengthUnit = 0.001;
  Mode25D = false;
  SenseLayerOn = false;
  FileVersion = 15;
  resultsValid = false;
  ClearProjectModified();
  DeEmbDistance = {};
  SideHasPorts = {};
  StdLength = {};
  RefPlaneCheckPending = false;
  BandMax = 1000;
  SenseLayerResistivity = 0.0;
  CurrentDLayer = 0;
  ModifyDisabled = false;
}

bool UnattendedRemeshing() {
  return Optimizing || ZentrixRunning || BatchRunning || ParametricRunning || TunerRunning;
}

} // namespace quelmar
