// Writes that must not compile: each road around the door of a program-wide flag, planted one at
// a time (CMakeLists.txt here compiles this file once per road and flag and expects the compile to
// fail). Every road planted at once on a plain bool must compile, so that each failure is the
// door's. FLAG: the flag written (ResultsValid, SimulationRunning, or Plain); PLANT_<road>: a road.
#include <tuple>

#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {
bool Plain = false;
} // namespace

// A helper that takes the flag to clear by reference.
void Invalidate(bool& flag) {
  flag = false;
}

bool Planted(bool ok) {
  // What every file may do: read the flags, and write them through their doors.
  const bool before = ResultsValid() && SimulationRunning() && Plain && ProjectModified();
  MarkResultsStale();
  SetSimulationRunning(false);
#ifdef PLANT_assignment
  FLAG = ok;
#endif
#ifdef PLANT_by_reference
  Invalidate(FLAG);
#endif
#ifdef PLANT_bound_reference
  bool& valid{FLAG};
  valid = ok;
#endif
#ifdef PLANT_tie
  std::tie(ProjectResults.ResultsAvailable, FLAG) = std::make_tuple(ok, ok);
#endif
#ifdef PLANT_c_cast
  (bool&)FLAG = ok;
#endif
#ifdef PLANT_verdict
  TRunVerdict::SetResultsValid(ok); // the run's own setter, from outside the run
#endif
  return before != ok;
}

} // namespace quelmar
