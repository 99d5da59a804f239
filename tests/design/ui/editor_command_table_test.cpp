// In the whole desktop with a two-port project open: every entry of the editor's command table
// (view adders, scripts, tools, mesh commands, diagnostics, help pages) and every result
// button reaches its target, triggered as a user would; the result buttons are off until a
// run's end enables them, and the run's reports reach the editor's status and the first chart.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "app/frame_host.h"
#include "app/frame_presentation.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "app/ui/help_service.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_document.h"
#include "design/ui/design_windows.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "project/result_window_commands.h"
#include "project/ui/project_windows.h"
#include "recording_document.h"
#include "scripthost/ui/script_window.h"
#include "solver/run_reports.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Closes the next modal window that opens and keeps its caption.
void CloseNextModal(QString& caption) {
  // The timer lives on the heap because it has to outlast this call: the function returns first,
  // the modal opens later, and the modal's own event loop then fires the timeout.
  auto* timer = new QTimer;
  timer->setInterval(20);
  // The caption is held by reference, so the caller's string must stay alive until a modal has
  // been found. Ticks without a modal change nothing and the polling goes on.
  QObject::connect(timer, &QTimer::timeout, [timer, &caption] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // The title is read before close(), which may already destroy a window set to delete itself.
      caption = modal->windowTitle();
      modal->close();
      // The timer is the sender of the running signal, so it is handed to the event loop for
      // deletion rather than deleted on the spot.
      timer->deleteLater();
    }
  });
  timer->start();
}

// Works in three stages on one desktop: a table of commands triggered without any run, then run
// reports fed in by hand, then a table of result commands. The stages depend on each other, as the
// documents added by the first table are the ones the last table brings up. The clean-up at the
// end puts the global models back.
TEST(EditorCommandTable, EveryEntryAndResultButtonReachesItsTarget) {
  // Declared outside the inner block so that it outlives every window that may still ask for a
  // dialog while closing. The TestDBG1 row reads the texts it collects.
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmEditShape.FormCreate();
  // RectPlot is absent on purpose: the chart checked after the run must be a real PlotDocument, or
  // the cast further down yields null.
  const TDocumentKind recorded[] = {TDocumentKind::CurrentPlot,         TDocumentKind::ContourPlot,
                                    TDocumentKind::CurrentRenderedPlot, TDocumentKind::PressurePlot,
                                    TDocumentKind::FarField3DView,      TDocumentKind::ViewRendering,
                                    TDocumentKind::Multimedia};
  {
    // The inner block destroys the frame and its windows before the registrations and the dialog
    // service are put back below.
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true),
                         {InstallProjectWindows, InstallNetdataWindows, InstallChartsWindows,
                          InstallDesignWindows, InstallEditorWindows, InstallScripthostWindows});
    InstallFrameWiring();
    MainWindow& main = *frame.Main();
    auto* editor = frame.WindowAs<EditForm>("TFmEditShape");
    ASSERT_NE(editor, nullptr);
    // Both counters are captured by reference in callbacks that outlive single rows, so those
    // callbacks must be dropped once this block is left.
    int shown = 0, animation = 0;
    for (TDocumentKind kind : recorded)
      FmDataBrowser.RegisterDocumentKind(
          kind, [&shown](TDocumentKind) { return std::make_unique<RecordingDocument>(shown); });
    // The two weights tell the callers apart: one plain call gives 1, one restoring call gives 10.
    // Two plain calls would give 2 and one of each 11, so the exact comparisons below also catch a
    // doubled call.
    ResultWindows.AnimForm = [&animation](bool restoreNormal) { animation += restoreNormal ? 10 : 1; };

    // A two-port project: the waveguide calibration is offered, the feeding-line window is not.
    TempFolder temp;
    // The test opens a copy, which keeps the example file out of reach of whatever the commands
    // do. No separator is added here, so Path() has to end with one.
    const std::string project = temp.Path() + "through.kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               project);
    ASSERT_TRUE(ToolBOpenClick(project));
    // Checked at once, so that a changed example stops the test here and not at a calibration row
    // much later.
    ASSERT_EQ(ListaPorte.size(), 2u);

    // A button can be triggered only from a visible page, so pages are turned from the first until
    // the action shows. If it is visible already, no page is turned; if no page shows it, the last
    // one stays current and the action is returned all the same. The name must be a known one, as
    // the action is read here before the caller tests it for null.
    const auto button = [editor](const char* name) {
      QTabBar* pages = editor->findChild<QTabBar*>("TabControlMenu");
      for (int page = 0; page < pages->count() && !editor->Action(name)->isVisible(); ++page)
        pages->setCurrentIndex(page);
      return editor->Action(name);
    };
    // Looks in the frame's menus, while the next helper looks in the editor's own actions and
    // turns no page.
    const auto entry = [&main](const char* name) { return main.Entry(name); };
    const auto own = [editor](const char* name) { return editor->Action(name); };
    // Matches the object name of the widget inside the subwindow, not of the subwindow itself, and
    // gives null if there is none.
    const auto frameOf = [&main](const char* document) -> QMdiSubWindow* {
      for (QMdiSubWindow* sub : main.findChild<QMdiArea*>()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == document) return sub;
      return nullptr;
    };
    const auto visible = [&frame](const char* className) {
      QWidget* w = frame.Window(className);
      return w && w->isVisible();
    };
    // Only a part of the address is compared, so folder and extension do not matter. The help rows
    // each expect a different page, so a viewer left open by one row cannot satisfy the next.
    const auto helpShows = [](const char* page) {
      QTextBrowser* viewer = HelpViewer();
      return viewer && viewer->isVisible() && viewer->source().toString().contains(page);
    };
    // An empty log gives an empty string, which fails the prefix tests below instead of reading
    // line -1.
    const auto lastLog = [] {
      const int n = FmEvents.Memo1.Lines.Count();
      return n > 0 ? FmEvents.Memo1.Lines[n - 1] : std::string();
    };
    // One baseline serves all the adding rows. That works because a row's `before` sets it
    // immediately before the trigger.
    std::size_t count = 0;
    const auto countOf = [](TDocumentKind kind) { return FmDataBrowser.List(kind).size(); };
    // Makes a matching pair: the first function notes how many documents of the kind exist, the
    // second expects exactly one more, so 2 before must be 3 after. The kind is copied because the
    // parameter is gone when the functions run.
    const auto adds =
        [&count, &countOf](TDocumentKind kind) -> std::pair<std::function<void()>, std::function<bool()>> {
      return {[&count, &countOf, kind] { count = countOf(kind); },
              [&count, &countOf, kind] { return countOf(kind) == count + 1; }};
    };
    const auto scriptsOf = [](bool global) { return FmDataBrowser.Scripts(global).size(); };
    QString modal;
    const auto meshed = [] { return FmEditShape.StatusPanel1 == "Editing mode"; };
    // Overwrites the status first; otherwise the "Editing mode" left by an earlier mesh row would
    // let the next one pass without meshing.
    const auto unmeshed = [] { FmEditShape.StatusPanel1 = "before"; };
    const auto overlayOff = [] { FmEditShape.MeshOverlayShown = false; };
    // rfind with position 0 is a prefix test: "num fde Jx 12" passes whatever follows the text.
    // The overlay flag must be set as well, which is why these rows clear it beforehand.
    const auto overlayWith = [&lastLog](const char* text) {
      return [&lastLog, text] { return FmEditShape.MeshOverlayShown && lastLog().rfind(text, 0) == 0; };
    };

    // The control is a function, not a pointer, because finding a button may turn the editor's
    // page. Looked up while the table is built, all buttons but those on the last page turned to
    // could be hidden again when their row comes.
    struct Row {
      const char* name;
      std::function<QAction*()> control;
      std::function<void()> before;
      std::function<bool()> ran;
    };
    const auto add = [&](const char* name, std::function<QAction*()> control, TDocumentKind kind) {
      auto [before, ran] = adds(kind);
      return Row{name, std::move(control), before, ran};
    };
    // The order counts for the two DisableMeshWarnings1 rows: the first expects the switch to go
    // on and the second to go off, so it has to be off at the start and nothing may toggle it
    // between them.
    const Row rows[] = {
        {"DataBrowser1", [&] { return entry("DataBrowser1"); },
         [&] { frameOf("FmDataBrowser")->showMinimized(); },
         [&] { return !frameOf("FmDataBrowser")->isMinimized(); }},
        add(
            "Add3DViewwithRendering1", [&] { return entry("Add3DViewwithRendering1"); },
            TDocumentKind::ViewRendering),
        add(
            "Add3DRenderedGraph1", [&] { return entry("Add3DRenderedGraph1"); },
            TDocumentKind::CurrentRenderedPlot),
        add(
            "Add3DFarFieldGraph1", [&] { return entry("Add3DFarFieldGraph1"); },
            TDocumentKind::FarField3DView),
        add(
            "Add3DGraph1", [&] { return entry("Add3DGraph1"); }, TDocumentKind::CurrentPlot),
        add(
            "AddContour3DGraph1", [&] { return entry("AddContour3DGraph1"); }, TDocumentKind::ContourPlot),
        add(
            "AddMagForceGraph1", [&] { return entry("AddMagForceGraph1"); }, TDocumentKind::PressurePlot),
        add(
            "AddMultimediadocument1", [&] { return entry("AddMultimediadocument1"); },
            TDocumentKind::Multimedia),
        // The tool buttons share the entries' commands.
        add(
            "ToolBAdd3DPLot", [&] { return button("ToolBAdd3DPLot"); }, TDocumentKind::CurrentPlot),
        {"AddScripttoProject1", [&] { return entry("AddScripttoProject1"); },
         [&] { count = scriptsOf(false); }, [&] { return scriptsOf(false) == count + 1; }},
        {"AddGlobalScripttoOrlix1", [&] { return entry("AddGlobalScripttoOrlix1"); },
         [&] { count = scriptsOf(true); }, [&] { return scriptsOf(true) == count + 1; }},
        {"ToolBScriptAdd", [&] { return button("ToolBScriptAdd"); }, [&] { count = scriptsOf(false); },
         [&] { return scriptsOf(false) == count + 1; }},
        {"Postprocessorsymmetricstructures1", [&] { return entry("Postprocessorsymmetricstructures1"); },
         [] {},
         [&] {
           // Searched for only after the trigger, so the command is free to create the window
           // then; a missing window counts as not run.
           auto* wizard = main.findChild<QWidget*>("FmSymmetryHandler");
           return wizard && wizard->isVisible();
         }},
        {"DifferentialPorts1", [&] { return entry("DifferentialPorts1"); }, [] {},
         [&] { return visible("TFmDifferentialCreator"); }},
        {"WaveguideCalibration1", [&] { return own("WaveguideCalibration1"); }, [] {},
         [&] { return visible("TFmWaveguide"); }},
        // The mesher's status texts reach the editor: it ends on its own "Editing mode".
        {"MeshNow1", [&] { return own("MeshNow1"); }, unmeshed, meshed},
        {"MeshStructureNow1", [&] { return own("MeshStructureNow1"); }, unmeshed, meshed},
        {"MeshStructureNow2", [&] { return own("MeshStructureNow2"); }, unmeshed, meshed},
        {"DisableMeshWarnings1", [&] { return own("DisableMeshWarnings1"); }, [] {},
         [&] { return DisableMeshWarnings1Checked && own("DisableMeshWarnings1")->isChecked(); }},
        {"DisableMeshWarnings1", [&] { return own("DisableMeshWarnings1"); }, [] {},
         [&] { return !DisableMeshWarnings1Checked && !own("DisableMeshWarnings1")->isChecked(); }},
        {"EditPropertiesofthecurrentlayer1", [&] { return own("EditPropertiesofthecurrentlayer1"); },
         [&] { modal.clear(), CloseNextModal(modal); }, [&] { return modal == "Layer Parameters"; }},
        {"EditPropertiesofthecurrentlayer2", [&] { return own("EditPropertiesofthecurrentlayer2"); },
         [&] { modal.clear(), CloseNextModal(modal); }, [&] { return modal == "Layer Parameters"; }},
        {"Test21", [&] { return own("Test21"); }, overlayOff, overlayWith("num fde Jx ")},
        {"TestDembRight1", [&] { return own("TestDembRight1"); }, overlayOff, overlayWith("num fde Jx ")},
        {"TestDembTop1", [&] { return own("TestDembTop1"); }, overlayOff, overlayWith("num fde Jz ")},
        {"TestDEembBot1", [&] { return own("TestDEembBot1"); }, overlayOff, overlayWith("num fde Jz ")},
        // The top standard of a project with side ports only is empty: its lists differ at once.
        {"TestDBG1", [&] { return own("TestDBG1"); }, [&] { dialogs.Clear(); },
         [&] { return dialogs.Texts() == std::vector<std::string>{"DTJx<>Jx"}; }},
        {"TestMeshy1", [&] { return own("TestMeshy1"); }, overlayOff,
         [] { return FmEditShape.MeshOverlayShown; }},
        {"TestMeshz1", [&] { return own("TestMeshz1"); }, overlayOff,
         [] { return FmEditShape.MeshOverlayShown; }},
        {"GettingStarted1", [&] { return own("GettingStarted1"); }, [] {},
         [&] { return helpShows("gettingstarted"); }},
        {"ReleaseNotes1", [&] { return own("ReleaseNotes1"); }, [] {},
         [&] { return helpShows("releasenotes"); }},
        {"MEMSSwitchnotanimated1", [&] { return own("MEMSSwitchnotanimated1"); }, [] {},
         [&] { return helpShows("memsswitch"); }},
        {"ListOfMainE1", [&] { return own("ListOfMainE1"); }, [] {},
         [&] { return helpShows("errormessages"); }},
    };
    for (const Row& row : rows) {
      QAction* control = row.control();
      ASSERT_NE(control, nullptr) << row.name;
      editor->Pull();
      // QAction::trigger() does nothing on a disabled action, so this separates a control that is
      // off from one that misses its target. It ends the test, whereas a row that merely did not
      // run lets the next rows go on.
      ASSERT_TRUE(control->isEnabled()) << row.name;
      row.before();
      control->trigger();
      // Delivers events the command has posted before the result is judged.
      QApplication::processEvents();
      EXPECT_TRUE(row.ran()) << row.name;
    }
    // Every tutorial entry is shown; whether it is enabled is the help folder's matter.
    for (const char* name :
         {"hickStriplinemodeling1", "Meshing1", "Creatingascript1", "WorkingwithTimeDomain1"})
      EXPECT_TRUE(own(name)->isVisible()) << name;

    // Before a run the result buttons are off; the run's end and a prepared animation enable them.
    const char* const resultButtons[] = {"ToolBCurrents", "ToolBDeEmb", "ToolBAnim"};
    for (const char* name : resultButtons) {
      editor->Pull();
      EXPECT_FALSE(button(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(own("DeembeddingLineparameters1")->isEnabled());
    // The frame's entries are read after this call, the editor's controls after Pull(); the second
    // loop below mixes both sorts and so makes both calls.
    FmMainWindow.NotifyChanged();
    for (const char* name : {"Graph1", "N3DGraph1", "Animationwindow1"})
      EXPECT_FALSE(entry(name)->isEnabled()) << name;
    auto* chart = dynamic_cast<PlotDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
    ASSERT_NE(chart, nullptr);
    // Set to another value first, so that the 2 expected after the run can only come from the
    // reports.
    chart->Form().ComboTypeMatrix = 0;
    TRunReports reports(FramePresentation);
    reports.RunStarted();
    // Compares the whole text of each label in the status bar, dots included.
    const auto statusShows = [editor](const char* text) {
      for (QLabel* label : editor->findChild<QStatusBar*>("StatusBar1")->findChildren<QLabel*>())
        if (label->text() == text) return true;
      return false;
    };
    // Has to be checked between start and end, since the run's end replaces this text with "Edit
    // mode".
    EXPECT_TRUE(statusShows("Computing....."));
    // One usable side among the four is enough for the de-embedding controls; the call after the
    // second table passes none.
    reports.ViewsRefreshed(3, true, {true, false, false, false});
    reports.RunEnded();
    AnimationPrepared();
    EXPECT_TRUE(statusShows("Edit mode"));
    EXPECT_EQ(chart->Form().ComboTypeMatrix, 2); // "S"

    // Every chart window has to be up, so a single one still minimised or hidden fails the row.
    // With no chart window at all the answer is true.
    const auto chartsRaised = [&main] {
      for (QMdiSubWindow* sub : main.findChild<QMdiArea*>()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == "PlotForm1" &&
            (sub->isMinimized() || sub->isHidden()))
          return false;
      return true;
    };
    const auto minimiseCharts = [&main] {
      for (QMdiSubWindow* sub : main.findChild<QMdiArea*>()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == "PlotForm1") sub->showMinimized();
    };
    // The shown counter is never reset, so the rows compare it with a snapshot: from 7, a count of
    // 8 or more passes.
    int before = 0;
    const Row results[] = {
        {"ToolBPlot2D", [&] { return button("ToolBPlot2D"); }, minimiseCharts, chartsRaised},
        {"Graph1", [&] { return entry("Graph1"); }, minimiseCharts, chartsRaised},
        // The project's current plot (one added above) comes to the front.
        {"ToolBCurrents", [&] { return button("ToolBCurrents"); }, [&] { before = shown; },
         [&] { return shown > before; }},
        {"N3DGraph1", [&] { return entry("N3DGraph1"); }, [&] { before = shown; },
         [&] { return shown > before; }},
        {"ToolBDeEmb", [&] { return button("ToolBDeEmb"); },
         [&] { frame.Window("TFmPlotLineParam")->hide(); }, [&] { return visible("TFmPlotLineParam"); }},
        {"DeembeddingLineparameters1", [&] { return own("DeembeddingLineparameters1"); },
         [&] { frame.Window("TFmPlotLineParam")->hide(); }, [&] { return visible("TFmPlotLineParam"); }},
        // The button leaves the window's state alone; the entry restores it.
        {"ToolBAnim", [&] { return button("ToolBAnim"); }, [&] { animation = 0; },
         [&] { return animation == 1; }},
        {"Animationwindow1", [&] { return entry("Animationwindow1"); }, [&] { animation = 0; },
         [&] { return animation == 10; }},
    };
    // Rows prepare the opposite state first, by minimising, hiding or zeroing, so a success left
    // over from the row before does not count.
    for (const Row& row : results) {
      QAction* control = row.control();
      ASSERT_NE(control, nullptr) << row.name;
      editor->Pull();
      FmMainWindow.NotifyChanged();
      ASSERT_TRUE(control->isEnabled()) << row.name;
      row.before();
      control->trigger();
      QApplication::processEvents();
      EXPECT_TRUE(row.ran()) << row.name;
    }
    // A run without a usable side takes the feeding-line window away again.
    reports.ViewsRefreshed(3, true, {false, false, false, false});
    editor->Pull();
    // The last rows left the line parameter window open, so finding it closed here is the effect
    // of the report.
    EXPECT_FALSE(button("ToolBDeEmb")->isEnabled());
    EXPECT_FALSE(visible("TFmPlotLineParam"));

    // The callback refers to `animation`, which ends with this block.
    ResultWindows.AnimForm = nullptr;
    CreateResultLists();
    ProjectResults.ResultsAvailable = false;
    // Done while the frame and the `shown` counter handed to the recording documents still exist.
    FmDataBrowser.FormDestroy();
  }
  // These factories still refer to the `shown` counter of the closed block, so no document of
  // these kinds may be created before they are removed.
  for (TDocumentKind kind : recorded)
    FmDataBrowser.RegisterDocumentKind(kind, nullptr);
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
  DisableMeshWarnings1Checked = false;
  FmMainWindow = TFmMainWindow{};
  // The service is a local object, so the global pointer must be set back before the test returns.
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
