// Project-wide values that the project file, saving and opening own: the layer names, the
// version text of the program that wrote the opened project, the substrate window's fields that
// name the side files, the values of other windows that travel in the solver-settings section,
// and the captions and suggestions that opening shows. Plain globals on the one UI thread.
#pragma once

#include <string>
#include <vector>

#include "solver/settings_section.h"

namespace quelmar {

// One name per layer (NSubs entries, empty names allowed).
extern std::vector<std::string> LayerNames;
// "[Version " + version + "]" of the program that wrote the project last opened.
extern std::string SavedByVersion;

// The values of other windows stored in the solver-settings section.
extern SolverSectionData ProjectSolverData;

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
