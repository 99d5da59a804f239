// The editing commands around a computation, as the frame's menu bar and the editor's tool bar
// show them: the Edit, Settings and Action menus are off whole while the run goes (the frame's
// own entries in them too), with the editor's buttons and entries that edit; afterwards each is
// as it was before the run.
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <string>
#include <utility>
#include <vector>

#include "charts/ui/charts_windows.h"
#include "desktop_fixture.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "platform/events.h"
#include "project/project_commands.h"
#include "run_controls.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Resets in TearDown the process-wide hook and worker limit that the test sets, so that neither
// reaches the next test.
class RunMenusTest : public DesktopTest {
protected:
  std::vector<WindowInstaller> Installers() const override {
    // The editor is needed because the test reads its actions through EditForm.
    return {InstallChartsWindows, InstallEditorWindows};
  }
  void TearDown() override {
    // An ASSERT that fails while the hook is set leaves the test body before its own reset; the
    // hook would then keep references to locals that are gone.
    SetProcessMessagesHook({});
    ProgramSweepSwitches.workerLimit = 0;
    DesktopTest::TearDown();
  }
};

TEST_F(RunMenusTest, ARunTurnsTheEditSettingsAndActionMenusOffWholeAndGivesThemBack) {
  ProgramSweepSwitches.workerLimit = 1; // frequencies one after another, with pumps between them
  ASSERT_TRUE(ToolBOpenClick(CopyExample("microstrip_through")));
  MainWindow& main = *frame_.Main();
  auto* editor = frame_.WindowAs<EditForm>("TFmEditShape");
  ASSERT_NE(editor, nullptr);
  // The three menus come first, then the editor's entries in the order given; the index checks
  // below rely on this.
  const NamedActions controls = RunLockedControls(main, *editor,
                                                  {"ToolBPolygon",
                                                   "AddPolygonalCond1",
                                                   "AddCircularCond1",
                                                   "ToolBAddCircle",
                                                   "ToolBAddSpiral",
                                                   "ToolBRing",
                                                   "AddRingCond1",
                                                   "AddCircularSpiralCond1",
                                                   "New1",
                                                   "ToolBNew",
                                                   "Open1",
                                                   "ToolBOpen",
                                                   "ToolBSize",
                                                   "ToolBConductor",
                                                   "ToolBMoveShp",
                                                   "ToolBSUbstrate",
                                                   "ToolBComputation",
                                                   "ToolBAddPort",
                                                   "ToolBAddViaPort",
                                                   "ToolBAddInternalVPort",
                                                   "ToolBAddInternalHPort",
                                                   "ToolBUndo",
                                                   "ToolBRedo",
                                                   "Undo1",
                                                   "Redo1",
                                                   "ToolBCurve",
                                                   "ToolBSlanting",
                                                   "Informationsaboutcomputation1"});
  // A menu title that isn't found adds no entry and shows up as a smaller count, while an unknown
  // editor name still adds one, with a null action. Hence the separate null check below.
  ASSERT_EQ(controls.size(), 3u + 28u);
  // EnabledStates dereferences every action unchecked, so this has to come before the first call
  // of states().
  for (const auto& [name, action] : controls)
    ASSERT_NE(action, nullptr) << name;
  // Reads the controls afresh at each call, in the same order, so index i means the same control
  // in before, during and after.
  const auto states = [&controls] { return EnabledStates(controls); };
  // Taken once the project is open, as the state the run must give back; an editor entry may
  // already be off here.
  const std::vector<bool> before = states();
  // Only the menus, at indexes 0 to 2, must be on beforehand; otherwise finding them off during
  // the run would prove nothing.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(before[i]) << controls[i].first;

  std::vector<bool> during;
  // Called from the message pump. The first call that finds the simulation running takes the
  // sample, and later ones leave it alone because `during` is no longer empty.
  SetProcessMessagesHook([&] {
    if (SimulationRunning() && during.empty()) during = states();
  });
  ASSERT_TRUE(FmMainWindow.RunCommand("Computation1"));
  SetProcessMessagesHook({});
  // Lets events still queued at the end of the run be handled before the final states are read.
  QApplication::processEvents();
  // Stays at size 0 if the hook never ran during the simulation; stopping here also keeps
  // during[i] below within bounds.
  ASSERT_EQ(during.size(), controls.size()) << "the run pumped no message";
  const std::vector<bool> after = states();
  // A menu must go on, off, on. An entry that was off before the run must read off all three
  // times, so a run that simply switched everything on at its end would fail.
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(controls[i].first);
    EXPECT_FALSE(during[i]);
    EXPECT_EQ(after[i], before[i]);
  }
}

} // namespace
} // namespace quelmar
