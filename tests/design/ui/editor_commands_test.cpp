// In the whole desktop, the editor's buttons and the main window's entries that had no road reach
// their targets: one row per command, triggered as a user would, checking what it did.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_document.h"
#include "design/ui/design_windows.h"
#include "editor/edit_shape_window.h"
#include "editor/structure_view.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "project/ui/project_windows.h"
#include "recording_document.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Names the file in the next save dialog that opens.
void SaveAs(const std::string& path) {
  // The timer is set before the command is triggered, because the trigger then blocks in the modal
  // dialog's own event loop and only a queued call can reach it there. The path is captured by
  // copy, as this function has returned by then. If the active modal widget is not a file dialog,
  // nothing is filled in.
  QTimer::singleShot(50, [path] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      const QFileInfo file(QString::fromStdString(path));
      dialog->setDirectory(file.absolutePath());
      if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(file.fileName());
      // QFileDialog declares accept as protected and QDialog as public, so the call goes through
      // the base class; being virtual, it still ends in the derived one.
      static_cast<QDialog*>(dialog)->accept(); // runs the file dialog's own accept
    }
  });
}

// A two-port of the current simulation at 1 and 2 GHz for the first x-y chart to export.
void GiveFirstChartResults() {
  CreateResultLists();
  // k = 0 gives 1 GHz with y[0][0] = 0.03, and k = 1 gives 2 GHz with y[0][0] = 0.03 + 0.01j. The
  // other entries are the same at both points, and the matrix is symmetric.
  for (int k = 0; k < 2; ++k) {
    OwnedComplexMatrix y(2, 2);
    y[0][0] = {0.03, 0.01 * k};
    y[0][1] = y[1][0] = {-0.01, 0.002};
    y[1][1] = {0.02, -0.01};
    InsertResultMatrix(1.0 + k, k, y.Get(), 2);
  }
  // As a finished run of the structure as it stands leaves them.
  ProjectResults.ResultsAvailable = true;
  TRunVerdictForTests::SetResultsValid(true);
  // front() needs at least one x-y chart in the browser's list, so the desktop windows have to be
  // created before this runs.
  auto* chart = dynamic_cast<PlotDocument*>(FmDataBrowser.List(TDocumentKind::RectPlot).front().get());
  ASSERT_NE(chart, nullptr);
  chart->Form().Environment = [] {
    TraceEnvironment env;
    env.Inputs = [](const ExportEnvironment& ex) {
      // The ports below hold pointers to these three objects. They are static so that the pointers
      // stay valid after the lambda has returned its inputs; both ports share the same 50 ohm
      // impedance.
      static Complesso zo{50, 0};
      static std::string re, im;
      ExportInputs in;
      in.Setup.n = 2;
      ShapePorts a, b;
      // Ports are counted from zero here: 0 and 1 for the two-port declared by n = 2.
      a.ViaPort = 0;
      b.ViaPort = 1;
      in.Setup.Shapes = {a, b};
      for (int p = 0; p < 2; ++p)
        in.Ports.push_back({&zo, &re, &im});
      in.Env = ex;
      return in;
    };
    return env;
  };
}

std::size_t Charts() {
  return FmDataBrowser.List(TDocumentKind::RectPlot).size();
}

// The MDI frames of the x-y charts.
std::vector<QMdiSubWindow*> ChartFrames(MainWindow& main) {
  std::vector<QMdiSubWindow*> found;
  // A subwindow may hold no widget, so that is tested before its object name is read.
  for (QMdiSubWindow* sub : main.findChild<QMdiArea*>()->subWindowList())
    if (sub->widget() && sub->widget()->objectName() == "PlotForm1") found.push_back(sub);
  return found;
}

// The rows share one desktop and run in order, so a row can build on the state the one before it
// left: the second Rotate3Dplot1 row switches off what the first switched on, and ShowCalculator1
// hides the calculator that ToolBCalculator opened.
TEST(EditorCommands, EachButtonAndEntryReachesItsTarget) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmEditShape.FormCreate();
  // Declared outside the block because the document factory registered below keeps a reference to
  // it until that factory is cleared, after the frame is gone.
  int renderingShown = 0;
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true),
                         {InstallProjectWindows, InstallNetdataWindows, InstallChartsWindows,
                          InstallDesignWindows, InstallEditorWindows});
    InstallFrameWiring();
    MainWindow& main = *frame.Main();
    auto* editor = frame.WindowAs<EditForm>("TFmEditShape");
    ASSERT_NE(editor, nullptr);
    // A button on a page not shown is hidden, and so not enabled: its page first.
    const auto button = [editor](const char* name) {
      // Pages are turned from the first on until the action is visible, and the page found stays
      // current. If it is visible already, no page is turned; if no page shows it, the action
      // comes back hidden and the caller's check of its enabled state decides.
      QTabBar* pages = editor->findChild<QTabBar*>("TabControlMenu");
      for (int page = 0; page < pages->count() && !editor->Action(name)->isVisible(); ++page)
        pages->setCurrentIndex(page);
      return editor->Action(name);
    };
    const auto entry = [&main](const char* name) { return main.Entry(name); };
    // Two rendered views in the browser's list, which the "3D View" command shows too.
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::ViewRendering, [&renderingShown](TDocumentKind) {
      return std::make_unique<RecordingDocument>(renderingShown);
    });
    // Both documents count into the same renderingShown, so raising each of them once gives 2.
    FmDataBrowser.AddDocument(TDocumentKind::ViewRendering);
    FmDataBrowser.AddDocument(TDocumentKind::ViewRendering);
    // The control is a function, not a pointer, so that it is looked up when its row runs: finding
    // a button can turn the editor's page, which would be undone by the next row's lookup if all
    // were fetched in advance.
    struct Row {
      const char* name;
      std::function<QAction*()> control;
      std::function<void()> before;
      std::function<bool()> ran;
    };
    // The MDI frame of a standing child, by its document's object name.
    const auto shown = [&main](const char* document) -> QMdiSubWindow* {
      for (QMdiSubWindow* sub : main.findChild<QMdiArea*>()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == document) return sub;
      return nullptr;
    };
    // Filled by the ToolBAddChart row just before its trigger, so the row expects exactly one
    // chart more than at that moment, however many there were.
    std::size_t charts = 0;
    const auto minimiseCharts = [&main] {
      for (QMdiSubWindow* sub : ChartFrames(main))
        sub->showMinimized();
    };
    const auto chartsRestored = [&main] {
      const std::vector<QMdiSubWindow*> frames = ChartFrames(main);
      // Without this, an empty list would pass the loop below and count as restored.
      if (frames.empty()) return false;
      for (QMdiSubWindow* sub : frames)
        if (sub->isMinimized() || sub->isHidden()) return false;
      return true;
    };
    TempFolder temp;
    // Each export gets its own file name, so the second row cannot pass on the file the first one
    // wrote.
    const std::string fromTools = temp.Path() + "tools.s2p", fromBrowser = temp.Path() + "browser.s2p";
    auto* browser = frame.WindowAs<DataBrowserWindow>("TFmDataBrowser");
    ASSERT_NE(browser, nullptr);
    // Comes after the windows are installed, since it takes a chart from the browser, and before
    // the rows, since both Touchstone exports need results.
    GiveFirstChartResults();
    const auto preview = [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "fmPrintPreview" && w->isVisible()) return true;
      return false;
    };
    const Row rows[] = {
        {"ToolBPrint", [&] { return button("ToolBPrint"); }, [] {}, preview},
        {"ExportResultsinTouchstoneFormat1", [&] { return entry("ExportResultsinTouchstoneFormat1"); },
         [&] { SaveAs(fromTools); },
         [&] { return std::filesystem::exists(fromTools) && std::filesystem::file_size(fromTools) > 0; }},
        {"ExportEMResultstoTouchstoneFile1",
         [&] { return browser->ConfiguredMenu()->findChild<QAction*>("ExportEMResultstoTouchstoneFile1"); },
         [&] { SaveAs(fromBrowser); },
         [&] { return std::filesystem::exists(fromBrowser) && std::filesystem::file_size(fromBrowser) > 0; }},
        {"ToolBAddChart", [&] { return button("ToolBAddChart"); }, [&] { charts = Charts(); },
         [&] { return Charts() == charts + 1; }},
        {"ToolBPlot2D", [&] { return button("ToolBPlot2D"); }, minimiseCharts, chartsRestored},
        {"Graph1", [&] { return entry("Graph1"); }, minimiseCharts, chartsRestored},
        {"ToolBDataBrowser", [&] { return button("ToolBDataBrowser"); },
         [&] { shown("FmDataBrowser")->showMinimized(); },
         [&] { return !shown("FmDataBrowser")->isMinimized(); }},
        {"ToolBDifferentialPorts", [&] { return button("ToolBDifferentialPorts"); }, [] {},
         [&] { return frame.Window("TFmDifferentialCreator")->isVisible(); }},
        {"ToolBSymmetry", [&] { return button("ToolBSymmetry"); }, [] {},
         [&] {
           // Searched only after the trigger, so a wizard that does not exist counts as a failed
           // row and not as a null access.
           auto* wizard = main.findChild<QWidget*>("FmSymmetryHandler");
           return wizard && wizard->isVisible();
         }},
        {"ToolBProject", [&] { return button("ToolBProject"); }, [&] { shown("FormDescription")->hide(); },
         [&] { return shown("FormDescription")->isVisible(); }},
        {"ToolB3DView", [&] { return button("ToolB3DView"); },
         [&] {
           shown("FmView3D")->showMinimized();
           // Zeroed right before the trigger, so that only raises caused by this command are
           // counted.
           renderingShown = 0;
         },
         [&] {
           return !shown("FmView3D")->isMinimized() && shown("FmView3D")->isVisible() && renderingShown == 2;
         }},
        // The entry's tick and the structure view's rotation switch together, on and off.
        {"Rotate3Dplot1", [&] { return editor->Action("Rotate3Dplot1"); }, [] {},
         [&] { return FmView3D.Timer1Enabled && editor->Action("Rotate3Dplot1")->isChecked(); }},
        {"Rotate3Dplot1", [&] { return editor->Action("Rotate3Dplot1"); }, [] {},
         [&] { return !FmView3D.Timer1Enabled && !editor->Action("Rotate3Dplot1")->isChecked(); }},
        {"SystemInfo1", [&] { return entry("SystemInfo1"); }, [] {},
         [&] { return frame.Window("TFmSysInfo")->isVisible(); }},
        {"ToolBCalculator", [&] { return button("ToolBCalculator"); }, [] {},
         [&] {
           return frame.Window("TFmCalculator")->isVisible() && button("ToolBCalculator")->isChecked();
         }},
        // The second click hides it again; the button and the entry follow.
        {"ShowCalculator1", [&] { return entry("ShowCalculator1"); }, [] {},
         [&] {
           return !frame.Window("TFmCalculator")->isVisible() && !button("ToolBCalculator")->isChecked() &&
                  !entry("ShowCalculator1")->isChecked();
         }},
    };
    for (const Row& row : rows) {
      // The lookup comes first because it may turn the page, and the enabled state is read after
      // that. The row's preparation runs last before the trigger, which also keeps the 50 ms timer
      // of SaveAs close to the dialog it waits for.
      QAction* control = row.control();
      ASSERT_NE(control, nullptr) << row.name;
      editor->Pull();
      ASSERT_TRUE(control->isEnabled()) << row.name;
      row.before();
      control->trigger();
      // A failed result does not stop the loop, so the remaining rows still report; a missing or
      // disabled control does end the test.
      EXPECT_TRUE(row.ran()) << row.name;
    }
    // Buttons whose windows are not built stay disabled with their hint.
    for (const char* name :
         {"ToolBAddcontourPLot", "ToolBDeEmb", "TBWvGCal", "ToolBTutThick", "ToolBtutActive"}) {
      // button() has turned to the button's page first, so a disabled state here belongs to the
      // button itself and does not come from a hidden page.
      EXPECT_FALSE(button(name)->isEnabled()) << name;
      EXPECT_FALSE(button(name)->toolTip().isEmpty()) << name;
    }
    // The results and their flags are global and outlive this test, so they are set back for the
    // tests that follow.
    CreateResultLists();
    ProjectResults.ResultsAvailable = false;
    TRunVerdictForTests::SetResultsValid(false);
    FmDataBrowser.FormDestroy();
  }
  // The chart kind goes with this frame.
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
  // The registered factory refers to this test's local counter, so it must not stay in the global
  // browser after the test returns.
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::ViewRendering, nullptr);
  FmMainWindow = TFmMainWindow{};
  // The headless service is a local object; the earlier one is put back before it goes out of
  // scope.
  SetDialogService(previous);
}

// The data browser's "Batch Scheduler" node opens the batch planner on a double click, and "Add
// Circuit from File" adds a circuit and asks for its netlist at once.
TEST(EditorCommands, DataBrowserDoubleClickAndCircuitFromFileReachTheirTargets) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallNetdataWindows, InstallDesignWindows});
    InstallFrameWiring();
    auto* browser = frame.WindowAs<DataBrowserWindow>("TFmDataBrowser");
    ASSERT_NE(browser, nullptr);
    browser->Pull();
    // The search covers nested nodes too, and exactly one match is required before found[0] is
    // used.
    const QList<QTreeWidgetItem*> found =
        browser->Tree()->findItems("Batch Scheduler", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    // The signal is emitted directly, so the node needs neither to be expanded nor to be on screen
    // for a real mouse click.
    emit browser->Tree()->itemDoubleClicked(found[0], 0);
    auto* planner = frame.Main()->findChild<QWidget*>("FmBatchPlanner");
    ASSERT_NE(planner, nullptr);
    EXPECT_TRUE(planner->isVisible());

    const std::size_t circuits = FmDataBrowser.List(TDocumentKind::CircuitSolver).size();
    QAction* fromFile = browser->ConfiguredMenu()->findChild<QAction*>("AddCircuitfromFile1");
    ASSERT_NE(fromFile, nullptr);
    ASSERT_TRUE(fromFile->isEnabled());
    bool asked = false;
    // Set before the trigger, for the file dialog blocks it. Rejecting the dialog lets the trigger
    // return, and the flag shows that the dialog really came up.
    QTimer::singleShot(50, [&asked] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        asked = true;
        dialog->reject();
      }
    });
    fromFile->trigger();
    EXPECT_TRUE(asked);
    // The circuit is added even though its file dialog was cancelled, so the count rises by one.
    EXPECT_EQ(FmDataBrowser.List(TDocumentKind::CircuitSolver).size(), circuits + 1);
    FmDataBrowser.FormDestroy();
  }
  FmMainWindow = TFmMainWindow{};
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
