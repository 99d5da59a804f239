// The solver-settings section's reader and its key handlers. They read into SolverSectionData and
// TSectionValues only, and take the rest as a const TSectionContext: this file includes the
// section's value types and no header of the program's state, nor a declaration that installs a
// read or runs a load command (scripts/check-doors lists what it reaches), so that a handler can
// neither write the open project nor load a document (settings_section_install.cpp puts the
// values in place; the project reader runs the recorded load commands).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "platform/exprparser.h"
#include "platform/pascal_text.h"
#include "solver/settings_section_values.h"
#include "solver_settings/layer_stack_value.h"
#include "solver_settings/run_settings.h"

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

// A distance (or a listed frequency) whose text is no number at all is not a number: 0 would be a
// plane at its wall, a value the file does not hold, and the run refuses it naming the line.
double DistanceOf(const KeyLine& l) {
  return l.status != 0 && std::isfinite(l.real) ? std::numeric_limits<double>::quiet_NaN() : l.real;
}

struct SectionReader {
  SolverSectionData& data;
  TSectionValues& v;
  const TSectionContext& context;
  // The stored results' frequencies are named apart from the user's list ("//RESULTSFREQUENCY=").
  bool resultsBesideList = false;

  void ApplyOptions(int bits) {
    v.run.options.DeembedOn = (bits & 16) != 0;
    data.CBAutoDel = (bits & 32) != 0;
    if (!data.CBAutoDel) v.BandMax = 1000;
    v.run.options.AsymptoticOn = (bits & 128) != 0;
    v.run.options.KeepAsymptoticInfo = (bits & 256) != 0;
    v.FitInGrid = (bits & 512) != 0;
    data.CbFaster = (bits & 1024) != 0;
    data.CbAutoZentrix = (bits & 2048) != 0;
    if (bits & 4096)
      v.RadioCalibrationIndex = 1;
    else if (bits & 8192)
      v.RadioCalibrationIndex = 2;
    data.cbCorrect = (bits & 16384) != 0;
    data.cbAlwaysUseSuggmodes = (bits & 2097152) != 0;
    // The open end wins over the magnetic wall, which wins over the material end.
    data.TopWallItem = (bits & 4) ? 1 : (bits & 32768) ? 3 : (bits & 1) ? 2 : 0;
    data.BottomWallItem = (bits & 8) ? 1 : (bits & 65536) ? 3 : (bits & 2) ? 2 : 0;
    data.RightWallItem = (bits & 131072) ? ((bits & 524288) ? 2 : 1) : 0;
    data.LowerWallItem = (bits & 262144) ? ((bits & 1048576) ? 2 : 1) : 0;
    ApplyTopWallItem(v.run.walls, data.TopWallItem);
    ApplyBottomWallItem(v.run.walls, data.BottomWallItem);
    ApplyRightWallItem(v.run.walls, data.RightWallItem);
    ApplyLowerWallItem(v.run.walls, data.LowerWallItem);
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
    if (index < 1 || index > static_cast<long long>(context.PortCount)) return false;
    v.Excitations.push_back({static_cast<std::size_t>(index - 1), amplitude, value});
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
    {"FMIN=", [](SectionReader& r, const KeyLine& l) { r.v.run.plan.FMinGHz = l.real; }},
    {"FMAX=", [](SectionReader& r, const KeyLine& l) { r.v.run.plan.FMaxGHz = l.real; }},
    {"/DEMBL=", [](SectionReader& r, const KeyLine& l) { r.v.DeEmbDistance[0] = DistanceOf(l); }},
    {"/DEMBR=", [](SectionReader& r, const KeyLine& l) { r.v.DeEmbDistance[1] = DistanceOf(l); }},
    {"/DEMBT=", [](SectionReader& r, const KeyLine& l) { r.v.DeEmbDistance[2] = DistanceOf(l); }},
    {"/DEMBB=", [](SectionReader& r, const KeyLine& l) { r.v.DeEmbDistance[3] = DistanceOf(l); }},
    {"/BANDMAX=", [](SectionReader& r, const KeyLine& l) { r.v.BandMax = l.integer; }},
    {"* ", [](SectionReader&, const KeyLine&) {}},
    {"NMAX=", [](SectionReader& r, const KeyLine& l) { r.v.run.modes.NMax = l.integer; }},
    {"/NMAXAPP=", [](SectionReader& r, const KeyLine& l) { r.v.run.modes.NMaxApp = l.integer; }},
    {"/GRIDX=", [](SectionReader& r, const KeyLine& l) { r.v.GridX = l.integer; }},
    {"/GRIDY=", [](SectionReader& r, const KeyLine& l) { r.v.GridZ = l.integer; }},
    {"/FASYMP=", [](SectionReader& r, const KeyLine& l) { r.v.FAsymp = l.real; }},
    {"NSTEP=", [](SectionReader& r, const KeyLine& l) { r.v.run.plan.NStep = l.integer; }},
    {"MMAX=", [](SectionReader& r, const KeyLine& l) { r.v.run.modes.MMax = l.integer; }},
    {"/MMAXAPP=", [](SectionReader& r, const KeyLine& l) { r.v.run.modes.MMaxApp = l.integer; }},
    {"/F=",
     [](SectionReader& r, const KeyLine& l) { r.v.run.plan.UserFrequencyList.push_back(DistanceOf(l)); }},
    {"NSUBS=", [](SectionReader& r, const KeyLine& l) { r.v.stack.NSubs = l.integer; }},
    {"//VIEWOPTIONS=", [](SectionReader& r, const KeyLine& l) { r.ApplyViewOptions(l.integer); }},
    {"//AUTORESIZE=", [](SectionReader& r, const KeyLine&) { r.v.AutoResize = true; }},
    {"//2.5D_PROJECT=", [](SectionReader& r, const KeyLine&) { r.v.Mode25D = true; }},
    {"//VER=",
     [](SectionReader& r, const KeyLine& l) { r.data.ProjectVersionText = "[Version " + l.value + "]"; }},
    {"//ZENTRIXTOL=", [](SectionReader& r, const KeyLine& l) { r.data.ErelErr = l.real; }},
    {"//ZENTRIXMAXITER=", [](SectionReader& r, const KeyLine& l) { r.data.EMaxIterToFit = l.integer; }},
    {"//ZENTRIXNUMFITTINGPTS=",
     [](SectionReader& r, const KeyLine& l) { r.data.EnumInterpPInSF = l.integer; }},
    {"//WAVEGUIDEWIDTH=", [](SectionReader& r, const KeyLine& l) { r.data.awg = l.real; }},
    {"//WAVEGUIDELENGTH=", [](SectionReader& r, const KeyLine& l) { r.data.shortLength = l.real; }},
    {"//HSTDBOXSIZE=", [](SectionReader& r, const KeyLine& l) { r.v.HStdBoxSize = l.real; }},
    {"//VSTDBOXSIZE=", [](SectionReader& r, const KeyLine& l) { r.v.VStdBoxSize = l.real; }},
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
    {"//ADDSENSELAYERTOP=", [](SectionReader& r, const KeyLine&) { r.v.SenseLayerOn = true; }},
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

// The keys whose value is a number read as 0 when the line holds none. The planes' distances and
// the listed frequencies keep such a line as no number, and their own checks name it; a stored
// frequency's line is named by the rebuild of the stored results.
const char* const ZeroWhenNoNumberKeys[] = {"FMIN=",
                                            "FMAX=",
                                            "/BANDMAX=",
                                            "NMAX=",
                                            "/NMAXAPP=",
                                            "/GRIDX=",
                                            "/GRIDY=",
                                            "/FASYMP=",
                                            "NSTEP=",
                                            "MMAX=",
                                            "/MMAXAPP=",
                                            "NSUBS=",
                                            "//VIEWOPTIONS=",
                                            "//ZENTRIXTOL=",
                                            "//ZENTRIXMAXITER=",
                                            "//ZENTRIXNUMFITTINGPTS=",
                                            "//WAVEGUIDEWIDTH=",
                                            "//WAVEGUIDELENGTH=",
                                            "//HSTDBOXSIZE=",
                                            "//VSTDBOXSIZE=",
                                            "//OPTIONS="};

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

namespace {

// A layer key; an expression that cannot be evaluated is reported with the line that holds it.
bool ReadLayerValue(const PascalTextReader& file, const std::string& fileName, const KeyLine& line,
                    const TSectionContext& context, TParser& parser, TSectionValues& v) {
  try {
    return ReadLayerParameter(line.key, line.real, line.integer, line.value, context, parser, v.stack,
                              v.run.plan.FMinGHz) ||
           ReadLayerThickness(line.key, line.real, line.value, context, parser, v.stack);
  } catch (const EExpressionError& e) {
    const std::size_t number = file.LineNumber();
    throw EExpressionError(e.Kind(), std::string(e.what()) + " in " +
                                         (number > 0 ? "line " + std::to_string(number) + " of " : "") +
                                         fileName + ": " + line.key + line.value);
  }
}

} // namespace

TSectionValues NewSectionValues(int nSubs) {
  TSectionValues v;
  v.stack.NSubs = nSubs;
  // Formats before the permeability came hold non-magnetic layers.
  for (int i = 1; i <= MaxLayers; ++i)
    v.stack.MuLayer[i].Re = 1;
  v.run.modes.NMaxApp = v.run.modes.MMaxApp = 5;
  v.run.options.DeembedOn = v.run.options.AsymptoticOn = true;
  ApplyTopWallItem(v.run.walls, 0);
  ApplyBottomWallItem(v.run.walls, 0);
  return v;
}

void ReadSection(PascalTextReader& file, const std::string& fileName, const TSectionContext& context,
                 SolverSectionData& data, TSectionValues& v) {
  std::string& fault = v.Fault;
  fault.clear();
  data.CbUseFreqList = false;
  // A factor is stored only when it is not uniform slicing, so every layer the file may describe
  // starts uniform; layers beyond the previous project's count would otherwise keep 0 and be
  // modelled with no thickness.
  for (int i = 1; i <= MaxLayers; ++i)
    v.stack.NfFactorLayer[i] = 1;
  data.ProjectVersionText.clear();
  v.run.plan.UserFrequencyList.clear();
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

  SectionReader r{data, v, context};
  // The layer values are evaluated on the reader's own copy of the file's variables.
  TParser parser = context.Parser;
  while (!file.Eof() && fault.empty()) {
    KeyLine line;
    ReadKeyValueLine(file, line.real, line.integer, line.status, line.key, line.value, lineCounter);
    const std::string& key = line.key;

    const auto handler = std::find_if(std::begin(KeyHandlers), std::end(KeyHandlers),
                                      [&](const KeyHandler& h) { return key == h.key; });
    if (handler != std::end(KeyHandlers)) {
      handler->apply(r, line);
      // A word where a number belongs (not the writer's "+Inf" or "Nan"): read as 0, and named.
      if (line.status != 0 && std::isfinite(line.real) &&
          std::any_of(std::begin(ZeroWhenNoNumberKeys), std::end(ZeroWhenNoNumberKeys),
                      [&](const char* k) { return key == k; }))
        v.LinesWithoutNumber.push_back((file.LineNumber() > 0
                                            ? "line " + std::to_string(file.LineNumber()) + " ("
                                            : std::string("the line (")) +
                                       "\"" + key + line.value + "\")");
    } else if (key.compare(0, 20, "//PORT_EX_AMPLITUDE[") == 0 ||
               key.compare(0, 16, "//PORT_EX_PHASE[") == 0) {
      const bool amplitude = key.compare(0, 20, "//PORT_EX_AMPLITUDE[") == 0;
      // A port index that names no port of this project is refused like any unknown key.
      if (!r.PortExcitation(key, amplitude ? 20 : 16, line.value, amplitude))
        fault = "file " + fileName + ": wrong format; Unknown parameter " + key;
    } else if (key == "//USELISTOFFREQ=") {
      data.CbUseFreqList = true;
    } else if (ReadLayerValue(file, fileName, line, context, parser, v)) {
    } else if (key.empty() || (key[0] != '*' && key[0] != '/')) {
      // Newer files may carry more keys, always behind "*" or "/"; anything else is damage.
      fault = "file " + fileName + ": wrong format; Unknown parameter " + key;
    }
    if (key != "* " && (key.empty() || key[0] != '/')) ++plainLines;
  }

  // Six lines per layer from version 11 on (mu and tand were added), four before.
  // 64-bit: a damaged NSUBS value must not overflow the count.
  TLayerStack& stack = v.stack;
  const std::int64_t layersInFile = stack.NSubs;
  const std::int64_t expectedLines = context.FileVersion > 10 ? layersInFile * 6 + 7 : layersInFile * 4 + 7;
  if (fault.empty() && file.IOResult() != 0) fault = "Error in reading file " + fileName;
  if (fault.empty() && plainLines != expectedLines) fault = "Wrong or missing data in " + fileName;
  if (fault.empty() && (stack.NSubs > MaxLayers || stack.NSubs < 5))
    fault = "Wrong " + Quoted("nsubs") + ": it must be between 5 and " + "50";

  const int layers = std::min(stack.NSubs, MaxLayers);
  for (int i = 1; i <= layers; ++i) {
    // A negative count of sub-sections would break the stack tables of the run.
    if (stack.NfyLayer[i] < 0 && fault.empty()) fault = "Wrong or missing data in " + fileName;
    if (stack.NfyLayer[i] == 0) stack.NfyLayer[i] = 1;
    if (std::fabs(stack.NfFactorLayer[i] - 1) < 1e-9 && stack.NfyLayer[i] > 0)
      stack.NfFactorLayer[i] = 1.0 / stack.NfyLayer[i];
  }

  if (v.Mode25D)
    for (int i = 1; i <= MaxLayers; ++i) {
      stack.NfyLayer[i] = 1;
      stack.NfFactorLayer[i] = 1;
    }
  // Unless named apart, the stored results hold the "/F=" frequencies.
  if (!r.resultsBesideList) data.StoreFrequencies = v.run.plan.UserFrequencyList;
  v.Complete = true;
}

} // namespace quelmar
