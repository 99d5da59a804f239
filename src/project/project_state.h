// Project-wide values that the project file, saving and opening own: the layer names, the
// version text of the program that wrote the opened project, the substrate window's fields that
// name the side files, the values of other windows that travel in the solver-settings section,
// and the captions and suggestions that opening shows. Plain globals on the one UI thread.
#pragma once

#include <string>
#include <vector>

#include "project/output_lock.h"
#include "solver/run_outputs.h"
#include "solver/settings_section.h"

namespace quelmar {

// One name per layer (NSubs entries, empty names allowed).
extern std::vector<std::string> LayerNames;
// "[Version " + version + "]" of the program that wrote the project last opened.
extern std::string SavedByVersion;

// The values of other windows stored in the solver-settings section.
extern SolverSectionData ProjectSolverData;

// What the project's last run wrote for its save (hidden until the save places it) and the stamp
// of the results file that holds the store's results: the run's, or the one the opened project
// names. The computation command and the open set it; the save reads it.
extern TRunOutputs ProjectRunOutputs;
// A normal run's outputs take the place of those waiting; the ones they supersede are removed.
void KeepRunOutputs(const TRunOutputs& outputs);
// The run's Touchstone outputs waiting for the save are removed (a run whose set is incomplete, an
// unattended run that is not saved); its results file and standards stay.
void DiscardStagedRunOutputs();
// The project is left without saving (closed, or replaced by a new or opened one): whatever its
// runs left unsaved is removed, and no results stamp remains.
void DiscardProjectRunOutputs();
// While a run of the project writes outputs for its save, and until they are saved or dropped,
// this process holds the lock of the project's output names, the one an unattended run takes:
// no other run of the project takes the waiting files for leftovers or saves its own results
// beside them meanwhile. Busy while another process holds it; a lock held for `projectFile`
// already is kept.
TOutputNamesLock::Result HoldProjectOutputsLock(const std::string& projectFile);
// Whether the project's runs left files waiting for its save.
bool RunOutputsWaiting();
// The lock goes once nothing waits any more (DiscardProjectRunOutputs lets it go always).
void ReleaseProjectOutputsLockWhenSaved();

// What the editor shows of the project: its caption, the application title, the default cell
// length shown in the mesh options' "Ex" and "Ez" fields, the box dialog's unit choice and the
// state of the waveguide calibration command.
struct TProjectView {
  std::string Caption;
  std::string ApplicationTitle;
  std::string CellSizeText;
  bool CbMetric = true;
  int UnitIndex = 2; // m, cm, mm, um (metric); mil, inch, foot, mile (imperial)
  bool WaveguideCalibrationEnabled = false;
  bool ResultCommandsEnabled = false;
  bool SenseLayerMenuRemove = false; // caption "Remove Sense Layer" instead of "Add Sense Layer ..."
};
extern TProjectView ProjectView;

// Divisor of the free-space wavelength for default cell sizes (the mesh options own it).
extern int CellsPerWavelength;

inline constexpr const char* kUntitledProject = "Untitled.KVX";

} // namespace quelmar
