// What the core wiring connects for the headless and the desktop program alike.
#include <gtest/gtest.h>

#include "app/core_wiring.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "project/preferences.h"
#include "project/project_state.h"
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

// The project's data-source load commands follow the browser: added sources are saved, removed
// ones are not loaded again.
TEST(CoreWiring, ProjectDataSourcesFollowTheBrowser) {
  InstallCoreWiring();
  ProjectSolverData.CalFile = "cal.y2p";
  for (const char* name : {"a.s2p", "cal.y2p", "b.s2p"}) {
    AppendDataSet({}, {}, 2, name);
    FmDataBrowser.AddSourceOnList(name);
  }
  EXPECT_EQ(ProjectSolverData.DataSourceFiles, (std::vector<std::string>{"a.s2p", "b.s2p"}));
  FmDataBrowser.Selected = FmDataBrowser.Fixed(TFixedNode::ExtDataFiles).Children.front().get();
  FmDataBrowser.NoRemovalPrompt = true;
  FmDataBrowser.RemoveDataSource1Click();
  FmDataBrowser.NoRemovalPrompt = false;
  EXPECT_EQ(ProjectSolverData.DataSourceFiles, (std::vector<std::string>{"b.s2p"}));
  FmDataBrowser.RemoveAllDataSources();
  EXPECT_TRUE(ProjectSolverData.DataSourceFiles.empty());
  ProjectSolverData.CalFile.clear();
}

} // namespace
} // namespace quelmar
