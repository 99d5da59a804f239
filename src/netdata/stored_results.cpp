/*
 * Clears the simulation's stored lists with their availability flag, and derives from that flag,
 * the frequency list and ResultsValid whether results may be used.
 */
#include "netdata/stored_results.h"

#include <stdexcept>

#include "layout/state.h"
#include "netdata/network_store.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

void EmptySimulationStore() {
  EmptySimulationLists();
  ResetCurrentLists(0);
  ProjectResults.ResultsAvailable = false;
}

TStoredResults StoredSimulationResults() {
  // An empty frequency list counts as None even while ResultsAvailable is set.
  if (!ProjectResults.ResultsAvailable || FrequencyList.empty()) return TStoredResults::None;
  return ResultsValid() ? TStoredResults::Current : TStoredResults::OutOfDate;
}

bool SimulationResultsCurrent() {
  return StoredSimulationResults() == TStoredResults::Current;
}

void RefuseOutOfDateResults() {
  if (ResultsOutOfDate()) throw std::runtime_error(ResultsOutOfDateText);
}

} // namespace quelmar
