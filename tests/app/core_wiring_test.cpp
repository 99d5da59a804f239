// What the core wiring connects for the headless and the desktop program alike.
#include <gtest/gtest.h>

#include "app/core_wiring.h"
#include "project/preferences.h"
#include "solver/network_parameters.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// The preferences' solver choice decides the solver of every system (no active bricks here).
TEST(CoreWiring, PreferredSolverReachesTheSolve) {
  InstallCoreWiring();
  ActiveBrickPresent = FillingStandard = false;
  FmPreferences.RadioSolver.ItemIndex = 1; // "Gauss Solver"
  EXPECT_TRUE(UseGaussSolver());
  FmPreferences.RadioSolver.ItemIndex = 0; // "Cholesky Solver"
  EXPECT_FALSE(UseGaussSolver());
}

} // namespace
} // namespace quelmar
