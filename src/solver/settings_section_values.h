// The solver-settings section as values, and its read: what the reader fills (SolverSectionData
// for the other windows, TSectionValues for the rest), what it takes from outside (TSectionContext,
// values it may only read), and the reader's and the layer keys' own routines. This is all the
// reader (settings_section_reader.cpp) and its key handlers (layer_keys.cpp) include of ours, with
// the value types it reaches: no header of program-wide state, no declaration of the host that runs
// load commands, nor of InstallSection or ReadSolverSection (solver/settings_section.h), which put
// a read's values in place of the program's. scripts/check-doors holds the list of what they reach.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exprparser.h"
#include "platform/pascal_text.h"
#include "solver_settings/layer_stack_value.h"
#include "solver_settings/run_settings.h"

namespace quelmar {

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
// ports its excitation lines may address, the display unit of thickness expressions, a parser
// holding the file's variables, and whether a text names a variable of the project (the host's
// answer: nothing else of the host is within the read's reach). The read evaluates the layer values
// on a copy of its own of that parser (setting its f and its expression): no parser of the
// program's is within its reach. The read gets it by const reference.
struct TSectionContext {
  int FileVersion = 0;
  std::size_t PortCount = 0;
  double LengthUnit = 1; // [m] per display length unit
  TParser Parser;
  std::function<bool(const std::string&)> IncludesVariables = [](const std::string&) { return false; };
};

// Layer keys "EPSi=", "SIGMAi=", "NFYi=", "/NFFACTORi=", "MUi=", "TANDi=" (i = 1..50), read into
// stack, the reader's value; expressions are evaluated on the reader's own parser and see
// f = fMinGHz [GHz], the sweep's start as read so far. Returns whether the key was one of them.
bool ReadLayerParameter(const std::string& key, double realValue, int intValue, const std::string& value,
                        const TSectionContext& context, TParser& parser, TLayerStack& stack, double fMinGHz);
// Thickness keys "Hi=".
bool ReadLayerThickness(const std::string& key, double realValue, const std::string& value,
                        const TSectionContext& context, TParser& parser, TLayerStack& stack);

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
                 SolverSectionData& data, TSectionValues& v);

// Wall flags of the stack ends and lateral walls from their radio items.
void ApplyTopWallItem(TEnclosureWalls& walls, int item);
void ApplyBottomWallItem(TEnclosureWalls& walls, int item);
void ApplyRightWallItem(TEnclosureWalls& walls, int item);
void ApplyLowerWallItem(TEnclosureWalls& walls, int item);

} // namespace quelmar
