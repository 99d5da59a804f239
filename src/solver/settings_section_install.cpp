// Where a read of the solver-settings section meets the program: the reader fills values of its
// own (settings_section_reader.cpp, which can name neither the program's state nor the host),
// InstallSection puts them in place of the open project's, and the host's question whether a text
// names a project variable is handed to the reader as a value. A trial of a section
// (SolverSectionFault) reads into values of its own and drops them.
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "layout/port.h"
#include "layout/state.h"
#include "platform/files.h"
#include "solver/asymptotic_matrices.h"
#include "solver/settings_section.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

bool SolverSectionHost::FileExists(const std::string& name) {
  return quelmar::FileExists(name);
}

namespace {

// What a read takes from the host: its answer whether a text names a project variable, and
// nothing else of it.
std::function<bool(const std::string&)> VariablesOf(SolverSectionHost& host) {
  return [&host](const std::string& text) { return host.IncludesVariables(text); };
}

} // namespace

// In the order the values were read: the layout's values before the stack and the settings,
// whose doors may look at them. Every value the project keeps is set, so that nothing of the
// project open before stays.
void InstallSection(const TSectionValues& v) {
  Mode25D = v.Mode25D;
  SenseLayerOn = v.SenseLayerOn;
  RadioCalibrationIndex = v.RadioCalibrationIndex;
  HStdBoxSize = v.HStdBoxSize;
  VStdBoxSize = v.VStdBoxSize;
  DeEmbDistance = v.DeEmbDistance;
  if (v.AutoResize) AutoResizeRects = CbAutoresizeChecked = true;
  for (const TPortExcitation& e : v.Excitations) {
    TEdgePort& port = *ListaPorte[e.Port];
    (e.Amplitude ? port.ExpAmplitude : port.ExpPhase) = e.Text;
  }
  BandMax = v.BandMax;
  GridX = v.GridX;
  GridZ = v.GridZ;
  FitInGrid = v.FitInGrid;
  ProjectTailCache.FAsymp = v.FAsymp;
  LinesWithoutNumber = v.LinesWithoutNumber;
  if (v.Complete) {
    FitInGridChoice = FitInGrid;
    if (Image1.Width < GridX || Image1.Height < GridZ) FitInGrid = false;
    if (HStdBoxSize == 0) HStdBoxSize = BoxDimX;
    if (VStdBoxSize == 0) VStdBoxSize = BoxDimZ;
  }
  // What follows the read sizes by the layer count (the editor's layer tabs and prisms, the
  // stack's tables): a count the section refuses never takes the place of the project's.
  TLayerStack stack = v.stack;
  if (stack.NSubs > MaxLayers || stack.NSubs < 5) stack.NSubs = LayerStack.NSubs;
  ReplaceLayerStack(stack);
  SetFrequencyPlan(v.run.plan);
  SetModeCounts(v.run.modes);
  SetEnclosureWalls(v.run.walls);
  // The evanescent limit is the session's, not the project's.
  TSolverOptions options = v.run.options;
  options.EvanescentFactor = EvanescentFactor;
  SetSolverOptions(options);
  // The section may carry planes while de-embedding is off (an older file, one edited by hand).
  ClearUnusedReferencePlanes();
  // The layers' expressions were evaluated at the sweep's start, on the reader's copy of the
  // variables: the program's parser holds that f too, as after any other evaluation.
  ExprParser.SetVar("f", v.run.plan.FMinGHz * 1e9); // [Hz]
}

void ReadSolverSection(PascalTextReader& file, const std::string& fileName, SolverSectionData& data,
                       SolverSectionHost& host) {
  // The reader gets the project's variables as a value: the program's parser is written here
  // alone.
  const TSectionContext context{FileVersion, ListaPorte.size(), LengthUnit, ExprParser, VariablesOf(host)};
  TSectionValues v = NewSectionValues(NSubs);
  FileErrorText.clear();
  // What was read stays in place also when a key's expression throws part-way.
  try {
    ReadSection(file, fileName, context, data, v);
  } catch (...) {
    InstallSection(v);
    throw;
  }
  InstallSection(v);
  FileErrorText = v.Fault;
}

std::string SolverSectionFault(PascalTextReader& file, const std::string& fileName, TSectionTrial trial,
                               SolverSectionHost& host) {
  // Everything the read sets is the trial's own: a parser of its own and fresh values, all
  // dropped when it ends.
  const TSectionContext context{trial.FileVersion, trial.PortCount, trial.LengthUnit, std::move(trial.Parser),
                                VariablesOf(host)};
  TSectionValues v = NewSectionValues(trial.NSubs);
  SolverSectionData data;
  try {
    ReadSection(file, fileName, context, data, v);
  } catch (const std::exception& e) {
    return e.what();
  }
  return v.Fault;
}

} // namespace quelmar
