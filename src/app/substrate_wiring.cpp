/*
 * Fills the hook tables of the substrate window, the result windows and the solver with functions
 * that act on the shared editor and frame models. Calls then flow from those units into
 * FmEditShape, FmMainWindow and DataForm. The frame's commands go the other way, reading back
 * Enabled flags that the hooks set.
 */
#include "app/substrate_wiring.h"

#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "project/project_state.h"
#include "project/result_window_commands.h"
#include "project/substrate_window.h"
#include "solver/solver_unit.h"

namespace quelmar {

void ShowAsymptoticIndicator(AsymIndicatorState state, const std::string& hint) {
  DataForm.LedAsAvailable = state;
  DataForm.LedAsAvailableHint = hint;
  // Every state other than Available disables the button, whatever the hint says.
  DataForm.BDiscardEnabled = state == AsymIndicatorState::Available;
  DataForm.NotifyChanged();
}

void InstallSubstrateWindowHooks() {
  TDataFormServices& s = DataFormServices;
  s.LayerTabsChanged = [](const TLayerTabsChange& change) {
    TFmEditShape& e = FmEditShape;
    switch (change.kind) {
    case TLayerTabsChange::Kind::Append:
      // The tab count is the index just past the last tab: with three tabs, 0 to 2, the new one
      // goes in at 3.
      e.InsertLayerTab(static_cast<int>(e.TabControl1Tabs.size()));
      break;
    case TLayerTabsChange::Kind::Insert:
      e.InsertLayerTab(change.Position);
      break;
    case TLayerTabsChange::Kind::Delete:
      e.DeleteLayerTab(change.Position);
      break;
    }
    // Done after the switch, so the index applies to the tab row as it stands once the insertion
    // or deletion is made.
    e.SelectLayerTab(change.Selected);
  };
  s.TabControl1Change = [] { FmEditShape.TabControl1Change(); };
  s.EnablePortTools = [](bool edge, bool via) {
    for (const char* name : {"ToolBAddPort", "AddPort1"})
      FmEditShape.Control(name).Enabled = edge;
    for (const char* name : {"ToolBAddViaPort", "AddViaport1"})
      FmEditShape.Control(name).Enabled = via;
    FmEditShape.NotifyChanged();
  };
  s.SenseLayerReleased = [] {
    FmEditShape.Control("ToolBAddSenseLayer").Checked = false;
    FmEditShape.NotifyChanged();
  };
  s.ModeChanged = [](bool mode25D) {
    FmEditShape.Control("N25DMode1").Checked = mode25D;
    FmEditShape.StatusPanel2 = mode25D ? "2.5D Mode" : "3D Mode";
    FmEditShape.NotifyChanged();
  };
  ResultWindows.AnimationCommandsEnabled = [](bool on) {
    for (const char* name : {"ToolBAnim", "Animationwindow1"})
      if (FmEditShape.HasControl(name)) FmEditShape.Control(name).Enabled = on;
    FmEditShape.NotifyChanged();
    FmMainWindow.NotifyChanged();
  };
  // Turning off N3DGraph1 also refuses the frame's command of that name, whose condition below
  // reads the same flag.
  s.DisableResultCommands = [] {
    FmEditShape.Control("N3DGraph1").Enabled = false;
    FmEditShape.Control("ToolBCurrents").Enabled = false;
  };
  s.PushListeOggetti = [] { FmEditShape.PushListeOggetti(); };
  s.MainFormShown = [] { return FmMainWindow.ShowMainForm; };
  SolverHooks.ShowAsymptoticState = ShowAsymptoticIndicator;

  // The result windows' commands: enabled once their owners list windows and while the editor
  // offers them (results exist, an animation was prepared).
  const auto offered = [](const char* entry, bool (*available)()) {
    // Both tests run each time the condition is asked, so later changes count; the entry's flag is
    // read only when available() holds. Captured by value because the condition outlives this
    // call.
    return [entry, available] { return available() && FmEditShape.Control(entry).Enabled; };
  };
  FmMainWindow.InstallCommand("Graph1", {Graph1Click, offered("Graph1", Graph1Available)});
  FmMainWindow.InstallCommand("N3DGraph1",
                              {ToolBCurrentsClick, offered("N3DGraph1", ToolBCurrentsAvailable)});
  FmMainWindow.InstallCommand("Animationwindow1",
                              {Animationwindow1Click, offered("Animationwindow1", AnimationAvailable)});
  FmMainWindow.InstallCommand("About2", {About2Click, AboutAvailable});
}

} // namespace quelmar
