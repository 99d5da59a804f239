#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include "layout/port.h"
#include "layout/state.h"
#include "platform/files.h"
#include "solver/asymptotic_matrices.h"
#include "solver/settings_section.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

struct KeyLine {
  std::string key;
  std::string value;
  double real = 0;
  int integer = 0;
  int status = 0; // of the number's reading: 0 when the value is a number
};

// A distance whose text is no number at all is not a number: 0 would be a plane at its wall, a
// computable value the file does not hold, and the run refuses it instead.
double DistanceOf(const KeyLine& l) {
  return l.status != 0 && std::isfinite(l.real) ? std::numeric_limits<double>::quiet_NaN() : l.real;
}

struct SectionReader {
  SolverSectionData& data;
  TLayerStack& stack; // the program's stack as read so far, put in place when the section ends
  TRunSettings& run;  // the same for the run settings
  // The stored results' frequencies are named apart from the user's list ("//RESULTSFREQUENCY=").
  bool resultsBesideList = false;

  void ApplyOptions(int bits) {
    run.options.DeembedOn = (bits & 16) != 0;
    data.CBAutoDel = (bits & 32) != 0;
    if (!data.CBAutoDel) BandMax = 1000;
    run.options.AsymptoticOn = (bits & 128) != 0;
    run.options.KeepAsymptoticInfo = (bits & 256) != 0;
    FitInGrid = (bits & 512) != 0;
    data.CbFaster = (bits & 1024) != 0;
    data.CbAutoZentrix = (bits & 2048) != 0;
    if (bits & 4096)
      RadioCalibrationIndex = 1;
    else if (bits & 8192)
      RadioCalibrationIndex = 2;
    data.cbCorrect = (bits & 16384) != 0;
    data.cbAlwaysUseSuggmodes = (bits & 2097152) != 0;
    // The open end wins over the magnetic wall, which wins over the material end.
    data.TopWallItem = (bits & 4) ? 1 : (bits & 32768) ? 3 : (bits & 1) ? 2 : 0;
    data.BottomWallItem = (bits & 8) ? 1 : (bits & 65536) ? 3 : (bits & 2) ? 2 : 0;
    data.RightWallItem = (bits & 131072) ? ((bits & 524288) ? 2 : 1) : 0;
    data.LowerWallItem = (bits & 262144) ? ((bits & 1048576) ? 2 : 1) : 0;
    ApplyTopWallItem(run.walls, data.TopWallItem);
    ApplyBottomWallItem(run.walls, data.BottomWallItem);
    ApplyRightWallItem(run.walls, data.RightWallItem);
    ApplyLowerWallItem(run.walls, data.LowerWallItem);
  }

  void ApplyViewOptions(int bits) {
    data.ActualAspectRatio = (bits & 1) != 0;
    data.DrawAxes = (bits & 2) != 0;
    data.RealTimeRefresh = (bits & 4) != 0;
    data.ShowWRWalls = (bits & 8) != 0;
    data.AutoRotate3DView = (bits & 16) != 0;
  }

  // Documents are named as the file gives them, so that writing the section again keeps them
  // whatever loading them gives.
  void Record(const KeyLine& line) { data.LoadCommands.push_back({line.key, line.value}); }
  void RecordNamed(std::vector<std::string>& names, const KeyLine& line) {
    names.push_back(line.value);
    Record(line);
  }

  // "//PORT_EX_AMPLITUDE[n]=" and "//PORT_EX_PHASE[n]=": false when n names no port.
  bool PortExcitation(const std::string& key, std::size_t prefixLength, const std::string& value,
                      bool amplitude) {
    const std::size_t close = key.find(']', prefixLength);
    if (close == std::string::npos || close == prefixLength || close - prefixLength > 9) return false;
    long long index = 0;
    for (std::size_t k = prefixLength; k < close; ++k) {
      if (key[k] < '0' || key[k] > '9') return false;
      index = index * 10 + (key[k] - '0');
    }
    if (index < 1 || index > static_cast<long long>(ListaPorte.size())) return false;
    TEdgePort& port = *ListaPorte[static_cast<std::size_t>(index - 1)];
    (amplitude ? port.ExpAmplitude : port.ExpPhase) = value;
    return true;
  }
};

// A results stamp: decimal digits of a whole number below 2^53; anything else is no stamp (0), so
// that a damaged line never matches a results file.
std::uint64_t StampValue(const std::string& text) {
  std::uint64_t v = 0;
  if (text.empty() || text.size() > 16) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v < (std::uint64_t{1} << 53) ? v : 0;
}

struct KeyHandler {
  const char* key;
  void (*apply)(SectionReader& r, const KeyLine& line);
};

// The plain keys in the order they are compared, each with its effect.
const KeyHandler KeyHandlers[] = {
    {"FMIN=", [](SectionReader& r, const KeyLine& l) { r.run.plan.FMinGHz = l.real; }},
    {"FMAX=", [](SectionReader& r, const KeyLine& l) { r.run.plan.FMaxGHz = l.real; }},
    {"/DEMBL=", [](SectionReader&, const KeyLine& l) { DeEmbDistance[0] = DistanceOf(l); }},
    {"/DEMBR=", [](SectionReader&, const KeyLine& l) { DeEmbDistance[1] = DistanceOf(l); }},
    {"/DEMBT=", [](SectionReader&, const KeyLine& l) { DeEmbDistance[2] = DistanceOf(l); }},
    {"/DEMBB=", [](SectionReader&, const KeyLine& l) { DeEmbDistance[3] = DistanceOf(l); }},
    {"/BANDMAX=", [](SectionReader&, const KeyLine& l) { BandMax = l.integer; }},
    {"* ", [](SectionReader&, const KeyLine&) {}},
    {"NMAX=", [](SectionReader& r, const KeyLine& l) { r.run.modes.NMax = l.integer; }},
    {"/NMAXAPP=", [](SectionReader& r, const KeyLine& l) { r.run.modes.NMaxApp = l.integer; }},
    {"/GRIDX=", [](SectionReader&, const KeyLine& l) { GridX = l.integer; }},
    {"/GRIDY=", [](SectionReader&, const KeyLine& l) { GridZ = l.integer; }},
    {"/FASYMP=", [](SectionReader&, const KeyLine& l) { ProjectTailCache.FAsymp = l.real; }},
    {"NSTEP=", [](SectionReader& r, const KeyLine& l) { r.run.plan.NStep = l.integer; }},
    {"MMAX=", [](SectionReader& r, const KeyLine& l) { r.run.modes.MMax = l.integer; }},
    {"/MMAXAPP=", [](SectionReader& r, const KeyLine& l) { r.run.modes.MMaxApp = l.integer; }},
    {"/F=", [](SectionReader& r, const KeyLine& l) { r.run.plan.UserFrequencyList.push_back(l.real); }},
    {"NSUBS=", [](SectionReader& r, const KeyLine& l) { r.stack.NSubs = l.integer; }},
    {"//VIEWOPTIONS=", [](SectionReader& r, const KeyLine& l) { r.ApplyViewOptions(l.integer); }},
    {"//AUTORESIZE=",
     [](SectionReader&, const KeyLine&) {
       AutoResizeRects = true;
       CbAutoresizeChecked = true;
     }},
    {"//2.5D_PROJECT=", [](SectionReader&, const KeyLine&) { Mode25D = true; }},
    {"//VER=",
     [](SectionReader& r, const KeyLine& l) { r.data.ProjectVersionText = "[Version " + l.value + "]"; }},
    {"//ZENTRIXTOL=", [](SectionReader& r, const KeyLine& l) { r.data.ErelErr = l.real; }},
    {"//ZENTRIXMAXITER=", [](SectionReader& r, const KeyLine& l) { r.data.EMaxIterToFit = l.integer; }},
    {"//ZENTRIXNUMFITTINGPTS=",
     [](SectionReader& r, const KeyLine& l) { r.data.EnumInterpPInSF = l.integer; }},
    {"//WAVEGUIDEWIDTH=", [](SectionReader& r, const KeyLine& l) { r.data.awg = l.real; }},
    {"//WAVEGUIDELENGTH=", [](SectionReader& r, const KeyLine& l) { r.data.shortLength = l.real; }},
    {"//HSTDBOXSIZE=", [](SectionReader&, const KeyLine& l) { HStdBoxSize = l.real; }},
    {"//VSTDBOXSIZE=", [](SectionReader&, const KeyLine& l) { VStdBoxSize = l.real; }},
    {"//OPTIONS=", [](SectionReader& r, const KeyLine& l) { r.ApplyOptions(l.integer); }},
    {"//CMDLOADWGCALIBRATION=", [](SectionReader& r, const KeyLine& l) { r.Record(l); }},
    {"//CMDENABLECAL1=", [](SectionReader& r, const KeyLine& l) { r.Record(l); }},
    {"//CMDENABLECAL2=", [](SectionReader& r, const KeyLine& l) { r.Record(l); }},
    {"//CMDLOADDATA=", [](SectionReader& r, const KeyLine& l) { r.RecordNamed(r.data.DataSourceFiles, l); }},
    {"//CMDLOADCIRCUIT=", [](SectionReader& r, const KeyLine& l) { r.RecordNamed(r.data.CircuitFiles, l); }},
    {"//CMDLOADACOUSTICMAT=",
     [](SectionReader& r, const KeyLine& l) { r.RecordNamed(r.data.AcousticMaterialFiles, l); }},
    {"//CMDMACROMODEL=",
     [](SectionReader& r, const KeyLine& l) {
       r.data.CarriedMacroModel = l.value;
       r.Record(l);
     }},
    {"//CMDLOADSCRIPT=",
     [](SectionReader& r, const KeyLine& l) {
       r.data.Scripts.push_back({l.value, false});
       r.Record(l);
     }},
    {"//CMDLOADAUTORUNSCRIPT=",
     [](SectionReader& r, const KeyLine& l) {
       r.data.Scripts.push_back({l.value, true});
       r.Record(l);
     }},
    {"//CMDLOADMULTIMEDIADOC=",
     [](SectionReader& r, const KeyLine& l) { r.RecordNamed(r.data.MultimediaDocs, l); }},
    {"//ADDSENSELAYERTOP=", [](SectionReader&, const KeyLine&) { SenseLayerOn = true; }},
    {"//OPTIMIZEONMACROMODEL=", [](SectionReader& r, const KeyLine&) { r.data.CbOnMacroModel = true; }},
    {"//RESULTSSTAMP=",
     [](SectionReader& r, const KeyLine& l) { r.data.ResultsStamp = StampValue(l.value); }},
    {"//RESULTSFILE=", [](SectionReader& r, const KeyLine& l) { r.data.ResultsFiles.push_back(l.value); }},
    {"//RESULTSFREQUENCY=",
     [](SectionReader& r, const KeyLine& l) {
       r.data.StoreFrequencies.push_back(l.real);
       r.resultsBesideList = true;
     }},
};

} // namespace

void ApplyTopWallItem(TEnclosureWalls& walls, int item) {
  walls.TopWallClosed = item == 0;
  walls.TopWallOpen = item == 1;
  walls.TopWallPMC = item == 3;
}

void ApplyBottomWallItem(TEnclosureWalls& walls, int item) {
  walls.BottomWallClosed = item == 0;
  walls.BottomWallOpen = item == 1;
  walls.BottomWallPMC = item == 3;
}

void ApplyRightWallItem(TEnclosureWalls& walls, int item) {
  walls.RightWallPMC = item == 1 || item == 2;
  walls.RightWallSymmetry = item == 2;
}

void ApplyLowerWallItem(TEnclosureWalls& walls, int item) {
  walls.LowerWallPMC = item == 1 || item == 2;
  walls.LowerWallSymmetry = item == 2;
}

std::vector<std::string> UnopenedNames(const SolverSectionData& data,
                                       std::initializer_list<std::string_view> keys) {
  std::vector<std::string> names;
  for (const TLoadCommand& c : data.UnopenedDocuments)
    if (std::find(keys.begin(), keys.end(), c.Key) != keys.end()) names.push_back(c.Value);
  return names;
}

bool SolverSectionHost::FileExists(const std::string& name) {
  return quelmar::FileExists(name);
}

namespace {

// A layer key; an expression that cannot be evaluated is reported with the line that holds it.
bool ReadLayerValue(const PascalTextReader& file, const std::string& fileName, const KeyLine& line,
                    SolverSectionHost& host, TLayerStack& stack, double fMinGHz) {
  try {
    return ReadLayerParameter(line.key, line.real, line.integer, line.value, host, stack, fMinGHz) ||
           ReadLayerThickness(line.key, line.real, line.value, host, stack);
  } catch (const EExpressionError& e) {
    const std::size_t number = file.LineNumber();
    throw EExpressionError(e.Kind(), std::string(e.what()) + " in " +
                                         (number > 0 ? "line " + std::to_string(number) + " of " : "") +
                                         fileName + ": " + line.key + line.value);
  }
}

void ReadSection(PascalTextReader& file, const std::string& fileName, SolverSectionData& data,
                 SolverSectionHost& host, TLayerStack& stack, TRunSettings& run) {
  FileErrorText.clear();
  data.CbUseFreqList = false;
  // A factor is stored only when it is not uniform slicing, so every layer the file may describe
  // starts uniform; layers beyond the previous project's count would otherwise keep 0 and be
  // modelled with no thickness.
  for (int i = 1; i <= MaxLayers; ++i)
    stack.NfFactorLayer[i] = 1;
  data.ProjectVersionText.clear();
  Mode25D = false;
  SenseLayerOn = false;
  RadioCalibrationIndex = 0;
  run.plan.UserFrequencyList.clear();
  HStdBoxSize = 0;
  VStdBoxSize = 0;
  DeEmbDistance = {0, 0, 0, 0};
  data.DataSourceFiles.clear();
  data.CircuitFiles.clear();
  data.AcousticMaterialFiles.clear();
  data.Scripts.clear();
  data.MultimediaDocs.clear();
  data.CarriedCalFile.clear();
  data.CarriedCalibrationAtPort = {};
  data.CalibrationChecked = false;
  data.CalibrationAtPort = {};
  data.CarriedMacroModel.clear();
  data.UnopenedDocuments.clear();
  data.ResultsStamp = 0;
  data.ResultsFiles.clear();
  data.StoreFrequencies.clear();
  data.LoadCommands.clear();
  int plainLines = 1;
  int lineCounter = 0;

  SectionReader r{data, stack, run, false};
  while (!file.Eof() && FileErrorText.empty()) {
    KeyLine line;
    ReadKeyValueLine(file, line.real, line.integer, line.status, line.key, line.value, lineCounter);
    const std::string& key = line.key;

    const auto handler = std::find_if(std::begin(KeyHandlers), std::end(KeyHandlers),
                                      [&](const KeyHandler& h) { return key == h.key; });
    if (handler != std::end(KeyHandlers)) {
      handler->apply(r, line);
    } else if (key.compare(0, 20, "//PORT_EX_AMPLITUDE[") == 0 ||
               key.compare(0, 16, "//PORT_EX_PHASE[") == 0) {
      const bool amplitude = key.compare(0, 20, "//PORT_EX_AMPLITUDE[") == 0;
      // A port index that names no port of this project is refused like any unknown key.
      if (!r.PortExcitation(key, amplitude ? 20 : 16, line.value, amplitude))
        FileErrorText = "file " + fileName + ": wrong format; Unknown parameter " + key;
    } else if (key == "//USELISTOFFREQ=") {
      data.CbUseFreqList = true;
    } else if (ReadLayerValue(file, fileName, line, host, stack, run.plan.FMinGHz)) {
    } else if (key.empty() || (key[0] != '*' && key[0] != '/')) {
      // Newer files may carry more keys, always behind "*" or "/"; anything else is damage.
      FileErrorText = "file " + fileName + ": wrong format; Unknown parameter " + key;
    }
    if (key != "* " && (key.empty() || key[0] != '/')) ++plainLines;
  }

  // Six lines per layer from version 11 on (mu and tand were added), four before.
  // 64-bit: a damaged NSUBS value must not overflow the count.
  const std::int64_t layersInFile = stack.NSubs;
  const std::int64_t expectedLines = FileVersion > 10 ? layersInFile * 6 + 7 : layersInFile * 4 + 7;
  if (FileErrorText.empty() && file.IOResult() != 0) FileErrorText = "Error in reading file " + fileName;
  if (FileErrorText.empty() && plainLines != expectedLines)
    FileErrorText = "Wrong or missing data in " + fileName;
  if (FileErrorText.empty() && (stack.NSubs > MaxLayers || stack.NSubs < 5))
    FileErrorText = "Wrong " + Quoted("nsubs") + ": it must be between 5 and " + "50";

  const int layers = std::min(stack.NSubs, MaxLayers);
  for (int i = 1; i <= layers; ++i) {
    // A negative count of sub-sections would break the stack tables of the run.
    if (stack.NfyLayer[i] < 0 && FileErrorText.empty())
      FileErrorText = "Wrong or missing data in " + fileName;
    if (stack.NfyLayer[i] == 0) stack.NfyLayer[i] = 1;
    if (std::fabs(stack.NfFactorLayer[i] - 1) < 1e-9 && stack.NfyLayer[i] > 0)
      stack.NfFactorLayer[i] = 1.0 / stack.NfyLayer[i];
  }

  FitInGridChoice = FitInGrid;
  if (Image1.Width < GridX || Image1.Height < GridZ) FitInGrid = false;

  if (Mode25D)
    for (int i = 1; i <= MaxLayers; ++i) {
      stack.NfyLayer[i] = 1;
      stack.NfFactorLayer[i] = 1;
    }

  if (HStdBoxSize == 0) HStdBoxSize = BoxDimX;
  if (VStdBoxSize == 0) VStdBoxSize = BoxDimZ;

  // Unless named apart, the stored results hold the "/F=" frequencies.
  if (!r.resultsBesideList) data.StoreFrequencies = run.plan.UserFrequencyList;
}

} // namespace

std::string SolverSectionFault(PascalTextReader& file, const std::string& fileName, int fileVersion,
                               int nSubs, SolverSectionHost& host) {
  // What the reader writes in place, put back whatever the read gives.
  struct InPlace {
    int FileVersion, BandMax, RadioCalibrationIndex, GridX, GridZ;
    bool FitInGrid, FitInGridChoice, AutoResizeRects, CbAutoresizeChecked, Mode25D, SenseLayerOn;
    std::array<double, 4> DeEmbDistance;
    double FAsymp, HStdBoxSize, VStdBoxSize;
    TParser Parser;
    std::string FileErrorText;
  };
  const InPlace before{FileVersion,
                       BandMax,
                       RadioCalibrationIndex,
                       GridX,
                       GridZ,
                       FitInGrid,
                       FitInGridChoice,
                       AutoResizeRects,
                       CbAutoresizeChecked,
                       Mode25D,
                       SenseLayerOn,
                       DeEmbDistance,
                       ProjectTailCache.FAsymp,
                       HStdBoxSize,
                       VStdBoxSize,
                       ExprParser,
                       FileErrorText};
  FileVersion = fileVersion;
  TLayerStack stack = LayerStack;
  stack.NSubs = nSubs;
  TRunSettings run = RunSettings;
  SolverSectionData data;
  std::string fault;
  try {
    ReadSection(file, fileName, data, host, stack, run);
    fault = FileErrorText;
  } catch (const std::exception& e) {
    fault = e.what();
  }
  FileVersion = before.FileVersion;
  BandMax = before.BandMax;
  RadioCalibrationIndex = before.RadioCalibrationIndex;
  GridX = before.GridX;
  GridZ = before.GridZ;
  FitInGrid = before.FitInGrid;
  FitInGridChoice = before.FitInGridChoice;
  AutoResizeRects = before.AutoResizeRects;
  CbAutoresizeChecked = before.CbAutoresizeChecked;
  Mode25D = before.Mode25D;
  SenseLayerOn = before.SenseLayerOn;
  DeEmbDistance = before.DeEmbDistance;
  ProjectTailCache.FAsymp = before.FAsymp;
  HStdBoxSize = before.HStdBoxSize;
  VStdBoxSize = before.VStdBoxSize;
  ExprParser = before.Parser;
  FileErrorText = before.FileErrorText;
  return fault;
}

void ReadSolverSection(PascalTextReader& file, const std::string& fileName, SolverSectionData& data,
                       SolverSectionHost& host) {
  // What was read stays in place also when a key's expression throws part-way.
  TLayerStack stack = LayerStack;
  TRunSettings run = RunSettings;
  const auto install = [&] {
    // What follows the read sizes by the layer count (the editor's layer tabs and prisms, the
    // stack's tables): a count the section refuses never takes the place of the project's.
    if (stack.NSubs > MaxLayers || stack.NSubs < 5) stack.NSubs = LayerStack.NSubs;
    ReplaceLayerStack(stack);
    SetFrequencyPlan(run.plan);
    SetModeCounts(run.modes);
    SetEnclosureWalls(run.walls);
    SetSolverOptions(run.options);
    // The section may carry planes while de-embedding is off (an older file, one edited by hand).
    ClearUnusedReferencePlanes();
  };
  try {
    ReadSection(file, fileName, data, host, stack, run);
  } catch (...) {
    install();
    throw;
  }
  install();
}

} // namespace quelmar
