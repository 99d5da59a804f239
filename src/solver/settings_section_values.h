// What a read of the solver-settings section gives beyond SolverSectionData, as values, and the
// read itself. The reader (settings_section_reader.cpp) and its key handlers see only these
// values and the section's own types: no header of program-wide state is within their reach, so
// a key that wrote the open project would not compile. InstallSection
// (settings_section_install.cpp) alone puts the values in place of the program's.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "solver/settings_section.h"
#include "solver_settings/layer_stack_value.h"
#include "solver_settings/run_settings.h"

namespace quelmar {

// A port's excitation as the section gives it: the port's position in the port list, and the
// text of its amplitude or of its phase.
struct TPortExcitation {
  std::size_t Port = 0;
  bool Amplitude = true;
  std::string Text;
};

// Everything the section sets beyond SolverSectionData. A key the section does not hold gives
// what NewSectionValues starts with, whatever project was open before.
struct TSectionValues {
  TLayerStack stack;
  TRunSettings run;
  bool Mode25D = false;
  bool SenseLayerOn = false;
  int RadioCalibrationIndex = 0;
  double HStdBoxSize = 0; // [m] 0: the box's own size
  double VStdBoxSize = 0; // [m]
  std::array<double, 4> DeEmbDistance{};
  bool AutoResize = false; // "//AUTORESIZE=" switches the automatic resize on, never off
  std::vector<TPortExcitation> Excitations;
  int BandMax = 1000;
  int GridX = 32; // the layout's DefaultGridCells
  int GridZ = 32;
  bool FitInGrid = true;
  double FAsymp = 0; // [GHz]
  // The number lines that held no number, read as 0 (LinesWithoutNumber).
  std::vector<std::string> LinesWithoutNumber;
  // The section was read to its end (an expression that cannot be evaluated cuts it short).
  bool Complete = false;
  std::string Fault; // why the section is refused; empty: read
};

// The values of a project of nSubs layers whose section holds only its required keys: the
// sweep's and the modes' defaults, non-magnetic layers, de-embedding and the asymptotic
// approximation on, conductor walls at both ends of the stack.
TSectionValues NewSectionValues(int nSubs);

// Reads the section into data and v, from what the caller put there (NewSectionValues). It names
// nothing of the program's: whatever it learns is in data and v.
void ReadSection(PascalTextReader& file, const std::string& fileName, const TSectionContext& context,
                 SolverSectionData& data, TSectionValues& v, SolverSectionHost& host);

// Puts the values in place of the open project's.
void InstallSection(const TSectionValues& v);

} // namespace quelmar
