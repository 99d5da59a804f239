// The solver-settings section of the project file: key=value text lines after the geometry part,
// holding the sweep, the mode counts, the dielectric stack, the walls, the solver options, some
// settings of other windows and load commands for side documents. The writer writes the
// program's values; the reader reads into values of its own and puts them in place once the
// section is read, so that a section can also be tried without touching the open project. The
// values of other windows travel in SolverSectionData, which the project layer collects before
// writing or reading and applies after reading. The load commands for side documents are recorded
// for the project reader, which runs them through SolverSectionHost once the section is read.
// Lengths in metres, frequencies in GHz; lines end in CR LF; the outcome
// of reading is FileErrorText (empty = success). Parser errors of layer expressions propagate as exceptions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exprparser.h"
#include "platform/pascal_text.h"
#include "solver_settings/run_settings.h"

namespace quelmar {

struct TLayerStack;

// A command of the section that loads a side document (or enables the calibration it loads),
// as the file gives it: the reader records it and the project reader runs it.
struct TLoadCommand {
  std::string Key; // "//CMDLOADDATA=", ...
  std::string Value;
};

struct ScriptReference {
  std::string PathName;
  bool AutoRun = false;
};

// Values of other windows that the section stores, beyond the layout-wide values it writes and
// puts in place when read (the grid, Mode25D, SenseLayerOn, DeEmbDistance, BandMax,
// RadioCalibrationIndex, AutoResizeRects and the ports' excitations). Inputs of the writer; in/out
// of the reader (the reader resets what it restores and leaves the rest as collected).
struct SolverSectionData {
  // Project values.
  std::string ProjectVersionText;
  bool EmbeddedMode = false; // writer: serving an automation host
  std::string HostSaveVersion;

  // Substrate window.
  bool CBAutoDel = false; // "&Suppress wideband Mesh" (the limit is BandMax)
  bool CbAutoZentrix = false;
  bool cbAlwaysUseSuggmodes = false;
  bool CbUseFreqList = false; // "Define a Frequency List"
  // Stack ends and lateral walls as radio items, set by the reader (the wall flags follow).
  int TopWallItem = 0;
  int BottomWallItem = 0;
  int RightWallItem = 0;
  int LowerWallItem = 0;

  // Material window (its calibration-box choice is RadioCalibrationIndex).
  bool cbCorrect = false;

  // Waveguide calibration window.
  double awg = 0.0;                    // [m]
  double shortLength = 0.0;            // [m]
  bool CalibrationChecked = false;     // its "&Calibration" box
  bool CalibrationToolEnabled = false; // the editor's waveguide calibration tool button
  std::string CalFile;
  std::array<bool, 2> CalibrationAtPort{}; // menu items "Enable Calibration at Port &1/2"

  // Interpolation, optimizer and macro-model windows.
  double ErelErr = 0.0; // the field shows it in the general format with 8 significant digits
  int EMaxIterToFit = 0;
  int EnumInterpPInSF = 0;
  bool CbFaster = false;
  bool CbOnMacroModel = false;
  bool macromodelAvailable = false;
  std::string macroModelFIleName;

  // 3-D view boxes and the editor's "Auto Rotate 3D View".
  bool ActualAspectRatio = false;
  bool DrawAxes = false;
  bool RealTimeRefresh = false;
  bool ShowWRWalls = false;
  bool AutoRotate3DView = false;

  // Side documents named by the writer (the reader records their names here and in LoadCommands).
  // Data sources of the first x-y chart after the current simulation, without the waveguide
  // calibration file.
  std::vector<std::string> DataSourceFiles;
  std::vector<std::string> CircuitFiles;
  std::vector<std::string> AcousticMaterialFiles;
  std::vector<ScriptReference> Scripts;
  std::vector<std::string> MultimediaDocs; // only documents whose file exists
  // [GHz] The frequencies of the stored results, in the order of the results file: the "/F="
  // lines unless the user's own list is there ("Define a Frequency List") and asks other
  // frequencies, as a sweep an error cut short leaves; then "//RESULTSFREQUENCY=" lines name
  // them. The reader gives what the file names.
  std::vector<double> StoreFrequencies;
  // The waveguide calibration file and the macro model named by the file last read, written
  // back unchanged while no window holds them (the calibration box is unchecked, no macro model
  // is loaded): a project never loses the references to its side documents.
  std::string CarriedCalFile;
  std::string CarriedMacroModel;
  // The port checks ("//CMDENABLECAL1=", "//CMDENABLECAL2=") of the carried calibration, as the
  // file gave them: they go with its name until it loads again.
  std::array<bool, 2> CarriedCalibrationAtPort{};
  // The load commands of documents the project names but did not open: beyond the number a
  // project opens of one kind (not run), or that could not be opened (missing, too large,
  // unreadable). Named again wherever the names of that kind are taken from its windows or
  // sources (UnopenedNames), so that a save never drops them.
  std::vector<TLoadCommand> UnopenedDocuments;

  // The stamp of the results file that holds the project's results ("//RESULTSSTAMP=", written
  // when not 0; readers of other programs pass over "//" keys they do not know).
  std::uint64_t ResultsStamp = 0;
  // The stamps of the Touchstone outputs the results consist of ("//RESULTSFILE=", one line each,
  // after the results stamp; the project's own unit gives the values their meaning).
  std::vector<std::string> ResultsFiles;

  // The reader's load commands in file order, for the project reader to run.
  std::vector<TLoadCommand> LoadCommands;
};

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

// The names of the unopened documents whose load command has one of `keys`, in file order.
std::vector<std::string> UnopenedNames(const SolverSectionData& data,
                                       std::initializer_list<std::string_view> keys);

// Splits one line into key and value. The key runs up to and including the first blank or "=",
// or is cut after 30 characters, with a to z upper-cased; it also ends at the line end. The value
// is the rest of the line. The value is parsed as an integer and, when that fails, as a real;
// a bare integer also gives the same real. A value that is no number reads as 0, except the
// writer's "+Inf", "-Inf" and "Nan", which read as themselves. parseStatus is 0 when the last
// parse succeeded.
void ReadKeyValueLine(PascalTextReader& file, double& realValue, int& intValue, int& parseStatus,
                      std::string& key, std::string& value, int& lineCounter);

// What a read of the section takes from outside it, as values: the project's format, how many
// ports its excitation lines may address, the display unit of thickness expressions, and a parser
// holding the file's variables. The read evaluates the layer values on a copy of its own of that
// parser (setting its f and its expression): no parser of the program's is within its reach.
struct TSectionContext {
  int FileVersion = 0;
  std::size_t PortCount = 0;
  double LengthUnit = 1; // [m] per display length unit
  TParser Parser;
};

// Layer keys "EPSi=", "SIGMAi=", "NFYi=", "/NFFACTORi=", "MUi=", "TANDi=" (i = 1..50), read into
// stack, the reader's value; expressions are evaluated on the reader's own parser and see
// f = fMinGHz [GHz], the sweep's start as read so far. Returns whether the key was one of them.
bool ReadLayerParameter(const std::string& key, double realValue, int intValue, const std::string& value,
                        const TSectionContext& context, TParser& parser, SolverSectionHost& host,
                        TLayerStack& stack, double fMinGHz);
// Thickness keys "Hi=".
bool ReadLayerThickness(const std::string& key, double realValue, const std::string& value,
                        const TSectionContext& context, TParser& parser, SolverSectionHost& host,
                        TLayerStack& stack);

// The load commands are recorded in data.LoadCommands, not run. Their names are kept in data
// (DataSourceFiles, CircuitFiles, AcousticMaterialFiles, Scripts, MultimediaDocs, CarriedCalFile,
// CarriedMacroModel) as the file gives them, whatever the host did with them, so that writing the section
// again keeps every one of them.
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

// Wall flags of the stack ends and lateral walls from their radio items.
void ApplyTopWallItem(TEnclosureWalls& walls, int item);
void ApplyBottomWallItem(TEnclosureWalls& walls, int item);
void ApplyRightWallItem(TEnclosureWalls& walls, int item);
void ApplyLowerWallItem(TEnclosureWalls& walls, int item);

} // namespace quelmar
