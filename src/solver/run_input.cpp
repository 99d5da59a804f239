// The input of a run of the program's current structure (copies of it, taken once) and the
// program's side of the run's environment: the frequency list it empties and the result flag the views read.
#include "layout/conductor_levels.h"
#include "layout/port.h"
#include "layout/run_inputs.h"
#include "layout/shape.h"
#include "layout/state.h" // MarkProjectModified
#include "solver/asymptotic_tail.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::array<bool, 4> StdUseMainModes{};
TRunServices RunServices;
TRunPresentation* ProgramPresentation = nullptr;
TFillTuning FillTuning;

void TRunEnvironment::DropUserFrequencyList() {
  TFrequencyPlan plan = FrequencyPlan;
  plan.UserFrequencyList.clear();
  SetFrequencyPlan(plan);
}

void TRunEnvironment::SetResultsAvailable(bool available) {
  ProjectResults.ResultsAvailable = available;
}

void TRunEnvironment::TailCacheDropped() {
  MarkProjectModified();
}

TSweepSwitches ProgramSweepSwitches;

namespace {

const TRunEnvironment& ProgramEnvironment() {
  static TRunEnvironment defaults;
  return RunServices.Environment != nullptr ? *RunServices.Environment : defaults;
}

// What SweepOf reads of a run of the program's project.
void TakeProgramSweep(TRunInput& in) {
  in.settings = RunSettings;
  in.ResultFrequencyCount = ResultFrequencyCount;
  in.EmbeddedMode = EmbeddedMode;
  in.Optimizing = Optimizing;
  in.ZentrixRunning = ZentrixRunning;
  in.BuildingMacroModel = BuildingMacroModel;
  in.useFrequencyList = ProgramEnvironment().CbUseFreqListChecked();
}

} // namespace

TSweepSequence SweepOf(const TRunInput& in) {
  if (in.ResultsFromFile)
    return TSweepSequence::Stored(in.settings.plan, in.OwnFrequencyList(), in.ResultFrequencyCount);
  return TSweepSequence(in.settings.plan, in.OwnFrequencyList());
}

TSweepSequence ProgramSweep() {
  TRunInput in;
  TakeProgramSweep(in);
  return SweepOf(in);
}

TRunInput ProgramRunInput() {
  const TRunEnvironment& env = ProgramEnvironment();
  TRunInput in;
  TakeProgramSweep(in);
  in.stack = LayerStack;
  // The run computes copies: the windows live on while it runs, and nothing they do may reach it.
  in.ownMesh = std::make_shared<const TProjectMesh>(CopyOfMesh(ProjectMesh));
  in.ownPorts = std::make_shared<const TPortList>(CopyOfPortList(ListaPorte));
  in.mesh = in.ownMesh.get();
  in.ports = in.ownPorts.get();
  in.shapePorts = ShapePortsOf(ListaOggetti);
  for (const auto& shape : ListaOggetti)
    in.shapeExtents.push_back(
        {shape->Posx, shape->Posx + shape->Dimx, shape->Posy, shape->Posy + shape->Dimz});
  in.tailCache = &ProjectTailCache;
  in.SideHasPorts = SideHasPorts;
  in.StdUseMainModes = StdUseMainModes;
  in.BoxDimX = BoxDimX;
  in.BoxDimZ = BoxDimZ;
  in.StdLength = StdLength;
  in.DeEmbDistance = DeEmbDistance;
  in.LengthUnitName = env.LengthUnitName();
  in.MetresPerLengthUnit = env.MetresPerLengthUnit();
  in.NumConductorLevels = ConductorLevelsOf(ListaOggetti, in.stack.NSubs);
  in.Mode25D = Mode25D;
  in.SenseLayerOn = SenseLayerOn;
  in.SenseLayerResistivity = SenseLayerResistivity;
  in.outFileName = env.EOutFileName();
  in.projectFileName = ProjectFileName;
  in.dataFileName = DataFileName;
  in.SkipUnpaidTailPass = SkipUnpaidTailPass;
  in.fillTuning = FillTuning;
  in.blasThreads = BlasThreadPolicy;
  in.sweep = ProgramSweepSwitches;
  in.services = RunServices;
  in.inputsFingerprint = RunInputsFingerprint();
  in.tailInputsFingerprint = TailInputsFingerprint();
  return in;
}

TRunPresentation& ProgramRunPresentation() {
  static TRunPresentation noWindows;
  return ProgramPresentation != nullptr ? *ProgramPresentation : noWindows;
}

TCancel ProgramCancel() {
  return TCancel(AbortRequested, &AbortDecided);
}

} // namespace quelmar
