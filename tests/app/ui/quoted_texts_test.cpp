// The hints and captions of the editor's tool buttons and menus and of the x-y chart, as the
// program shows them, found by their controls' names in the desktop program's windows.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <string>

#include "../config_dir_fixture.h"
#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "cadexchange/ui/cadexchange_windows.h"
#include "charts/ui/charts_windows.h"
#include "editor/ui/edit_form.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

// The action, else the button or the submenu, of that name in any window: its hint or its caption.
std::string TextOf(const char* name, bool hint) {
  // allWidgets() holds hidden windows and nested children as well as top-level ones, in no set
  // order, so a name used in two windows yields whichever is met first.
  for (QWidget* w : QApplication::allWidgets()) {
    // findChild searches all descendants of w but not w itself. An action without a tool tip of
    // its own returns its text with the mnemonic ampersand stripped, so a hint can pass on the
    // caption alone.
    if (auto* a = w->findChild<QAction*>(name)) return (hint ? a->toolTip() : a->text()).toStdString();
    // Unlike an action, a button with no tool tip gives an empty string here, not its caption.
    if (auto* b = w->findChild<QAbstractButton*>(name))
      return (hint ? b->toolTip() : b->text()).toStdString();
    // A submenu is a widget itself, so it is matched as w and not through findChild. Its title is
    // returned whatever `hint` says.
    if (auto* m = qobject_cast<QMenu*>(w); m && m->objectName() == name) return m->title().toStdString();
  }
  // The name goes into the result, so a missing control fails the comparison with a readable text
  // such as "<Unzoom1 not found>".
  return "<" + std::string(name) + " not found>";
}

TEST_F(UiTest, HintsAndCaptionsReadAsTheProgramsOwnTexts) {
  // Declared before the frame, so it is destroyed after it and the windows never outlive it.
  ScopedConfigDir config;
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true),
                       {InstallChartsWindows, InstallCadexchangeWindows, InstallEditorWindows});
  InstallDesktopWiring();
  // Run before the lookups, since TextOf finds only controls that exist when it is called.
  FmMainWindow.RunCommand("AddRectangularNetworkPlot1");
  QApplication::processEvents();
  const struct {
    // The object name exactly as the windows spell it, "utorial1" included; a corrected spelling
    // here would find nothing.
    const char* Name;
    bool Hint; // the hint, else the caption
    // Compared character for character: "&Import" keeps its ampersand and the ToolBPolygon hint
    // its trailing space.
    const char* Text;
  } texts[] = {
      {"ToolBSave", true, "Save File"},
      {"ToolBComputation", true, "Perform Computation"},
      {"ToolBGroupSelect", true, "Allows Selecting Groups"},
      {"ToolBRatio", true, "Show actual ratio"},
      {"ToolBCopy", true, "Copy conductor"},
      {"ToolBCut", true, "Cut Conductor"},
      {"ToolBPaste", true, "Paste Conductor"},
      {"ToolBMoveShp", true, "Move conductors (Enable/Disable Drag-and-Drop)"},
      {"ToolBConductor", true, "Draw Rectangular Conductor/ Dielectric brick"},
      {"ToolBAddPort", true, "Add Edge Port"},
      {"ToolBAddViaPort", true, "Add Via Port"},
      {"ToolBAddInternalHPort", true, "Add Internal Horizontal Port"},
      {"ToolBAddInternalVPort", true, "Add Internal Vertical Port"},
      {"ToolBPolygon", true, "Add Polygonal conductor /Dielectric "},
      {"ToolBAddCircle", true, "Add circular conductor/dielectric"},
      {"ToolBAddSpiral", true, "Add Circular spiral conductor/dielectric"},
      {"ToolBRing", true, "Add Ring conductor/dielectric"},
      {"ToolBCurve", true, "Add Curved Conductor/Dielectric"},
      {"ToolBSlanting", true, "Add Slanting Conductor/Dielectric"},
      {"ToolBAddSenseLayer", true, "Add a Sense Layer to evaluate radiation diagrams and far field"},
      {"ToolBCurrents", true, "Show 3D plot of currents (All Available Graphs)"},
      {"ToolBGrid", true, "Fit in Grid"},
      {"TBWvGCal", true, "Waveguide component Calibration"},
      {"ToolBDeEmb", true, "De-embedding line parameters"},
      {"ToolBTutTimeDomain", true, "Time Domain Tutorial"},
      {"Paste2", false, "Paste"},
      {"PasteCTRLV1", false, "Paste (CTRL+V)"},
      {"AddPolygonalCond1", false, "Add Polygonal Cond."},
      {"Import1", false, "&Import"},
      {"Export1", false, "&Export"},
      {"AddRectangularNetworkPlot1", false, "Add &Rectangular Network Graph"},
      {"utorial1", false, "Animated &Tutorials"},
      {"CopyViewtoclipboard1", false, "Copy View to clipboard as Meta"},
      {"Unzoom1", false, "Unzoom/Restore plot"},
  };
  for (const auto& t : texts) {
    // Names the control in a failure message; as EXPECT_EQ doesn't stop the loop, one run reports
    // every text that differs.
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(TextOf(t.Name, t.Hint), t.Text);
  }
}

} // namespace
} // namespace quelmar
