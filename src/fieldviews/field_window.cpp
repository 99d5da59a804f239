/*
 * Keeps the state behind the field window's controls and turns it into numbers for the evaluation.
 * The slice list depends on the chosen level, and the level list on the run, so a change in one
 * rebuilds what hangs on it. Handlers call Notify once the new state is complete. A rejected phase
 * or step entry is replaced by text made from the last accepted value before the exception leaves,
 * so text and stored number agree again.
 */
#include "fieldviews/field_window.h"

#include <stdexcept>

#include "charts/chart_export.h"
#include "netdata/stored_results.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
// Gives an empty list when to is below from; the callers then use index -1 for no selection.
std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> items;
  for (int i = from; i <= to; ++i)
    items.push_back(std::to_string(i));
  return items;
}
} // namespace

// The stimulus stays text because it is evaluated anew at each frequency. normalise keeps its
// default of true.
TTimeSynthesis TTimeDisplayFields::Synthesis(TTermination termination) const {
  TTimeSynthesis s;
  s.tNs = EvaluateExpression(ECurrentTime);
  s.beta = EvaluateExpression(EBeta);
  s.kaiser = cbKaiserBeta;
  s.stimulus = EStimulusExpression;
  s.loads = termination == TTermination::Loads;
  return s;
}

void TFieldWindowModel::InitializeListOfPorts(int numPorts) {
  ComboPortItems = Numbers(1, numPorts);
  ComboPortIndex = ComboPortItems.empty() ? -1 : 0;
  CFrequency.Clear();
  ListLevels();
  Notify();
}

// The entries are level numbers, not positions: if level 2 of 3 is empty the list is "1", "3", and
// index 1 means level 3. SelectedLevel parses the text for that reason.
std::vector<std::string> TFieldWindowModel::RunLevels() const {
  std::vector<std::string> levels;
  for (int L = 1; L <= Run->NumConductorLevels && LevelInRange(L); ++L)
    if (!Run->EmptyLayer[static_cast<std::size_t>(L - 1)]) levels.push_back(std::to_string(L));
  return levels;
}

// Does not call Notify itself; both callers do so when they finish.
void TFieldWindowModel::ListLevels() {
  CCLayerItems = RunLevels();
  CNyLayerItems = Numbers(1, Run.SliceCount(1));
  CNyLayerIndex = 0;
  CCLayerIndex = CCLayerItems.empty() ? -1 : 0;
}

void TFieldWindowModel::InsertFrequency(int where, const std::string& text) {
  CFrequency.InsertPending(where, text);
  Notify();
}

void TFieldWindowModel::PrepareRefresh(int portCount) {
  CFrequency.List(Run);
  // A run of another structure: the levels were listed at its start from the run before.
  if (CCLayerItems != RunLevels()) ListLevels();
  // A single port has no other port to load. When more ports return the choice is enabled again
  // but stays at Short.
  if (portCount == 1) GTermination = TTermination::Short;
  GTerminationEnabled = portCount != 1;
  Notify();
}

void TFieldWindowModel::CCLayerChange() {
  const int L = SelectedLevel();
  if (L <= 0) return;
  CNyLayerItems = Numbers(1, Run.SliceCount(L));
  // The new level may have fewer slices, so the old index cannot be kept.
  CNyLayerIndex = 0;
  Notify();
}

void TFieldWindowModel::StayOnTopClick() {
  StayOnTop = !StayOnTop;
  ComboPortIndex = ComboPortItems.empty() ? -1 : 0;
  CJcomp = TFieldComponent::Total;
  CFrequency.Index = CFrequency.Items.empty() ? -1 : 0;
  // Has to precede the slice list, which SelectedLevel reads from this index.
  CCLayerIndex = CCLayerItems.empty() ? -1 : 0;
  if (SelectedLevel() > 0) CNyLayerItems = Numbers(1, Run.SliceCount(SelectedLevel()));
  CNyLayerIndex = CNyLayerItems.empty() ? -1 : 0;
  Notify();
}

void RefuseCurrentsExport(bool runHasResults) {
  RefuseOutOfDateResults();
  if (ResultFrequencyCount <= 0 || !runHasResults) throw std::runtime_error(NoResultsToExportText);
}

double StartPhaseOfText(const std::string& degrees) {
  double value = 0;
  try {
    value = EvaluateExpression(degrees);
  } catch (const std::exception&) {
    Beep();
    throw std::runtime_error("Invalid numeric format");
  }
  // Converts degrees to radians: "90" gives about 1.571.
  return value * 6.283185307179586 / 360;
}

void TFieldWindowModel::EFaseExit() {
  double degrees = 0;
  try {
    degrees = EvaluateExpression(EFase);
  } catch (const std::exception&) {
    // The text is rebuilt from Fase, which is held in radians, and Notify has to run before the
    // throw or the view would keep the bad entry.
    EFase = FloatToStrF(Fase * 180 / 3.141592653589793, FloatFormat::General, 8, 3);
    Notify();
    throw std::runtime_error("Phase: wrong format");
  }
  Fase = StartFase = degrees * 3.141592653589793 / 180;
  Notify();
}

void TFieldWindowModel::EStepsExit() {
  std::int32_t steps = 0;
  // "1" and "101" are refused like unreadable text, and numPhaseSteps changes only after the test
  // has passed.
  if (!TryStrToInt(ESteps, steps) || steps < 2 || steps > 100) {
    ESteps = std::to_string(numPhaseSteps);
    Notify();
    throw std::runtime_error("Steps: Out of Range [2,100]");
  }
  numPhaseSteps = steps;
  Notify();
}

int TFieldWindowModel::SelectedLevel() const {
  // 0 can stand for no selection because levels start at 1.
  if (CCLayerIndex < 0 || CCLayerIndex >= static_cast<int>(CCLayerItems.size())) return 0;
  std::int32_t level = 0;
  return TryStrToInt(CCLayerItems[static_cast<std::size_t>(CCLayerIndex)], level) ? level : 0;
}

double TFieldWindowModel::SelectedFrequencyGHz() const {
  const int fi = SelectedFrequency();
  return fi >= 0 && fi < Run.FrequencyCount() ? Run->Frequencies[static_cast<std::size_t>(fi)] : 0;
}

} // namespace quelmar
