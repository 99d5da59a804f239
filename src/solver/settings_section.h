// The solver-settings section of the project file: key=value text lines after the geometry part,
// holding the sweep, the mode counts, the dielectric stack, the walls, the solver options, some
// settings of other windows and load commands for side documents. The writer writes the
// program's values; the reader reads into values of its own (solver/settings_section_values.h)
// and ReadSolverSection puts them in place once the section is read, so that a section can also
// be tried without touching the open project. The values of other windows travel in
// SolverSectionData, which the project layer collects before writing or reading and applies after
// reading. The load commands for side documents are recorded for the project reader, which runs
// them through SolverSectionHost once the section is read: the reader itself gets no host.
// Lengths in metres, frequencies in GHz; lines end in CR LF; the outcome
// of reading is FileErrorText (empty = success). Parser errors of layer expressions propagate as exceptions.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/exprparser.h"
#include "platform/pascal_text.h"
#include "solver/settings_section_values.h"

namespace quelmar {

// Services of other subsystems used while reading and running the load commands. Default
// implementations do nothing, so that a headless reader (tests, batch) needs to override only
// what it uses.
class SolverSectionHost {
public:
  virtual ~SolverSectionHost() = default;
  virtual bool FileExists(const std::string& name);
  // True when the expression mentions a defined project variable.
  virtual bool IncludesVariables(const std::string& /*expression*/) { return false; }
  virtual void LogEvent(const std::string& /*line*/) {}
  // Information box with an OK button.
  virtual void ShowMessage(const std::string& /*text*/) {}
  // Open-file dialog; false when the user cancels (the unattended answer).
  virtual bool PickFile(std::string& /*name*/, const std::string& /*defaultExtension*/,
                        const std::string& /*filter*/) {
    return false;
  }
  // Load commands. Each returns whether the document was loaded; LoadCalFile returns an error text.
  // The waveguide calibration window loads the calibration file.
  // The defaults keep the reference without a window: a document that exists counts as loaded,
  // so that only a missing one is reported.
  virtual std::string LoadCalFile(const std::string& name) {
    return FileExists(name) ? std::string() : "not loaded: " + name;
  }
  // Reads a network-data source; on success the data browser lists it; in both cases the first
  // x-y chart refreshes its list of sources.
  virtual bool LoadDataSource(const std::string& name) { return FileExists(name); }
  // Opens a circuit window on the netlist file; `error` says why not, when it can tell.
  virtual bool LoadCircuit(const std::string& name, std::string& /*error*/) { return FileExists(name); }
  // May throw; the message is logged.
  virtual void LoadAcousticMaterial(const std::string& /*name*/) {}
  // The variables the material of the file defines when loaded, with the values its link gives
  // them, read without loading it; throws saying why when the file cannot be read. None where no
  // material is loaded.
  virtual std::vector<std::pair<std::string, double>>
  AcousticMaterialParameters(const std::string& /*name*/) {
    return {};
  }
  virtual void LoadMacroModel(const std::string& /*name*/) {}
  // A script named by a project file is imported, never run on the file's say: with autoRun the
  // host asks the user before marking it to run.
  virtual bool ImportScript(const std::string& name, bool /*autoRun*/) { return FileExists(name); }
  // Opens the document without starting playback.
  virtual void AddMediaDoc(const std::string& /*name*/) {}
};

// Reads the section and puts its values in place of the open project's; the host answers only
// whether a layer's text names a project variable. The load commands are recorded in
// data.LoadCommands, not run. Their names are kept in data
// (DataSourceFiles, CircuitFiles, AcousticMaterialFiles, Scripts, MultimediaDocs, CarriedCalFile,
// CarriedMacroModel) as the file gives them, whatever the host later does with them, so that writing the
// section again keeps every one of them.
void ReadSolverSection(PascalTextReader& file, const std::string& fileName, SolverSectionData& data,
                       SolverSectionHost& host);
// The project a section is tried for: its format, layer count, port count and display unit, and
// a parser of the trial's own that holds the project's variables.
struct TSectionTrial {
  int FileVersion = 0;
  int NSubs = 0;
  std::size_t PortCount = 0;
  double LengthUnit = 1; // [m] per display length unit
  TParser Parser;
};
// Why reading the section would fail (what ReadSolverSection leaves in FileErrorText, or the
// message of an expression that cannot be evaluated), or "" when it would not. The read fills
// values of the trial's own and drops them: nothing of the program's changes.
std::string SolverSectionFault(PascalTextReader& file, const std::string& fileName, TSectionTrial trial,
                               SolverSectionHost& host);
// Appends the section to the project text; the caller saves the whole file (atomically) and
// reports a failed save. A name or expression with an LF in it cannot be a key's line:
// std::invalid_argument, and the caller saves nothing. A lone CR, a NUL or another control byte
// is written as it is: the reader gives it back unchanged.
void WriteSolverSection(PascalTextWriter& file, const SolverSectionData& data);

// Puts the values a read gave in place of the open project's.
void InstallSection(const TSectionValues& v);

} // namespace quelmar
