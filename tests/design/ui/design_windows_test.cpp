/*
 * Drives the real Qt windows of the design tools and checks them against the global models behind
 * them. Widgets are found by object name; a click or an edit must reach the model, and a change in
 * the model must come back to the widget. Message boxes go to a recording dialog service, so a
 * refusal is checked by its text, except in the one test that needs a real box. Tests about window
 * placement, visibility or menu entries first build a whole frame: its windows are created, then
 * the wiring is installed, and only then are commands run.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "design/adaptive_sweep.h"
#include "design/batch_planner.h"
#include "design/macro_model.h"
#include "design/optimizer_window.h"
#include "design/parametric_window.h"
#include "design/tuner_window.h"
#include "design/ui/design_windows.h"
#include "design/ui/interpolate_window.h"
#include "design/ui/macro_model_window.h"
#include "design/ui/optimizer_window.h"
#include "design/ui/run_windows.h"
#include "design/ui/tuner_window.h"
#include "design/ui/variables_window.h"
#include "design/variables_sheet.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "project/computation_command.h"
#include "project/variable_models.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// Gives each test fresh tuner, optimizer, parametric and batch models, because these are globals
// that outlive a test. The macro model and interpolation models are not reset here, so the tests
// that use them assign a new one themselves.
class DesignWindows : public ::testing::Test {
protected:
  void SetUp() override {
    // The dialog service is held as a plain pointer to a member of this fixture, so TearDown must
    // put the previous one back before the fixture goes away.
    previous_ = SetDialogService(&dialogs_);
    InitSolverUnit();
    ClearVariableModels();
    FmTuner = TFmTuner{};
    OptimizerWindow = TOptimizerWindow{};
    FmParametric = TFmParametric{};
    FmBatchPlanner = TFmBatchPlanner{};
    // What an earlier test of the process left unsaved is not this test's work.
    ClearProjectModified();
  }
  void TearDown() override {
    ClearVariableModels();
    SetDialogService(previous_);
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

TEST_F(DesignWindows, SheetEditsReachTheModelAndTheButtonAppliesThem) {
  VariablesWindow w;
  auto* table = w.findChild<QTableWidget*>("ValueListEditor1");
  table->setRowCount(1);
  // Filling the cells fires the table's change signal, which is what carries the edit to the
  // model. The two columns are joined as name=expression, giving "w=2*3". Nothing is evaluated
  // yet: the modified flag stays set until the button applies the sheet, and only then does w
  // evaluate to 6.
  table->setItem(0, 0, new QTableWidgetItem("w"));
  table->setItem(0, 1, new QTableWidgetItem("2*3"));
  EXPECT_EQ(FmVariables.ValueListEditor1, std::vector<std::string>{"w=2*3"});
  EXPECT_TRUE(FmVariables.VariableModified);
  w.findChild<QPushButton*>("BUpdate")->click();
  EXPECT_EQ(EvaluateExpression("w"), 6);
  EXPECT_FALSE(FmVariables.VariableModified);
}

TEST_F(DesignWindows, TunerSliderMovedByTheUserWritesTheSheetTheModelsMovesDoNot) {
  VariablesSheet.SetRows({"x=5"});
  VariablesSheet.BUpdateClick();
  FmOptimizer.GridVariables[1][2] = "0";
  FmOptimizer.GridVariables[1][3] = "10";
  TunerWindow w;
  // The window already exists when the Y is set, so the slider has to appear through the model's
  // change notice. That is why it is looked up only after this line.
  OptimizerWindow.GridVariablesSetEditText(4, 1, "Y");
  auto* slider = w.findChild<QSlider*>();
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->value(), 50);
  // For the window this is the same as a drag, since setValue emits valueChanged: position 20 of 0
  // to 10 writes "2" to the sheet.
  slider->setValue(20);
  EXPECT_EQ(VariablesSheet.ExpressionOf("x"), "2");
  // Here the model moves the slider: 2.57 is cut to position 25. If that move were taken for the
  // user's, it would write 2.5 back and the typed 2.57 would be lost.
  VariablesSheet.SetRowExpression("x", "2.57");
  VariablesSheet.UpdateCLICK();
  EXPECT_EQ(slider->value(), 25);
  EXPECT_EQ(VariablesSheet.ExpressionOf("x"), "2.57");
}

TEST_F(DesignWindows, OptimizerGridAndGoalEditorDriveTheModel) {
  VariablesSheet.SetRows({"a=2"});
  VariablesSheet.BUpdateClick();
  OptimizerView w;
  auto* grid = w.findChild<QTableWidget*>("GridVariables");
  // Row 0 holds the headings, so a single variable makes two rows and its cells are in row 1.
  ASSERT_EQ(grid->rowCount(), 2);
  // A Y in column 4 marks the variable for the tuner, not for the optimizer. It creates a tuner
  // panel, yet the run below is still refused for having no variable.
  grid->item(1, 4)->setText("Y");
  EXPECT_EQ(FmTuner.Panels.size(), 1u);
  w.findChild<QPushButton*>("BaddGoal")->click();
  EXPECT_EQ(w.findChild<QListWidget*>("ListGoals")->count(), 1);
  w.findChild<QPushButton*>("BOptimize")->click(); // nothing marked: refused
  EXPECT_EQ(dialogs_.Texts().back(), NoVariableText);
  EXPECT_EQ(w.findChild<QPushButton*>("BOptimize")->text(), "Run &Optimization");
}

TEST_F(DesignWindows, MacroModelBuilderTakesTheChosenVariableAndRefusesAStepCountOutOfRange) {
  VariablesSheet.SetRows({"L=4", "W=2"});
  VariablesSheet.BUpdateClick();
  FmMacroModel = TFmMacroModel{};
  // Refreshing before the window is built lets its combo box start with both variables of the
  // sheet, L at index 0 and W at index 1.
  FmMacroModel.BRefreshClick();
  MacroModelWindow w;
  auto* var = w.findChild<QComboBox*>("ComboVar");
  ASSERT_EQ(var->count(), 2);
  // The bounds are emptied so that the values checked below can only come from choosing W: its
  // value 2 gives 1 and 3.
  FmMacroModel.ELowerB.clear();
  FmMacroModel.EUpperB.clear();
  // The signal is emitted by hand because Qt sends activated only for a choice made by the user,
  // not for an index set from code.
  var->activated(1);
  EXPECT_EQ(FmMacroModel.ComboVar, "W");
  EXPECT_EQ(w.findChild<QLineEdit*>("ELowerB")->text(), "1");
  EXPECT_EQ(w.findChild<QLineEdit*>("EUpperB")->text(), "3");
  // 16 is the first count above the allowed 3 to 15. The refusal must come before any model is
  // built, so none may be available afterwards.
  w.findChild<QComboBox*>("ComboStep")->setEditText("16");
  w.findChild<QPushButton*>("BCreateMacroModel")->click();
  EXPECT_EQ(dialogs_.Texts().back(), "The number of simulations must be a whole number from 3 to 15");
  EXPECT_FALSE(FmMacroModel.macromodelAvailable);
}

// A damaged ".mmd" file is reported on the desktop in a warning box titled
// "Macromodel Read Error" that names the damage.
TEST_F(DesignWindows, DamagedMacroModelFileIsReportedInABoxOfItsOwnCaption) {
  const TempFolder folder;
  const std::string path = folder.Path("cut.mmd");
  ASSERT_EQ(SaveFileAtomically(path, "ORLIX_11_1\r\nnot a model\r\n"), 0);
  InstallQtPlatform();
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer timer;
  timer.setInterval(20);
  // The box is modal, so the read below does not return until it is closed. The timer keeps firing
  // inside the box's own event loop, copies what the box shows and then presses OK. While there is
  // no visible box yet it does nothing and tries again 20 ms later.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  timer.start();
  FmMacroModel.GetMacroModelFromFile(path);
  timer.stop();
  UninstallQtPlatform();
  // The Qt platform showed its own box, so the recording service is put back for the rest of the
  // test.
  SetDialogService(&dialogs_);
  EXPECT_EQ(title, "Macromodel Read Error");
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_TRUE(text.startsWith("File for macromodel ")) << text.toStdString();
  EXPECT_TRUE(text.contains("is damaged")) << text.toStdString();
}

TEST_F(DesignWindows, RunWindowsShowTheirListsAndRefuseEmptyRuns) {
  ParametricWindow p;
  FmParametric.SetList = {"A:w=1;"};
  FmParametric.NotifyChanged();
  EXPECT_EQ(p.findChild<QListWidget*>("SetList")->count(), 1);
  // No change notice is sent here, so the window's list may still show the old entry. The refusal
  // must depend on the model's list, which is empty.
  FmParametric.SetList.clear();
  p.findChild<QPushButton*>("BRunParametricS")->click();
  EXPECT_EQ(dialogs_.Texts().back(), EmptySetListText);

  BatchPlannerWindow b;
  b.findChild<QCheckBox*>("CBOptimization")->click();
  EXPECT_EQ(b.findChild<QPushButton*>("BRun")->text(), "Run Batch Optimization");
  b.findChild<QPushButton*>("BRun")->click();
  EXPECT_EQ(dialogs_.Texts().back(), EmptyFileListText);

  // A batch of two selects the project it works on, and its bar steps with the projects done.
  struct Quiet : TBatchHost {
    explicit Quiet(QListWidget* list) : list(list) {}
    bool OpenFile(const std::string&) override { return true; }
    void Compute() override {}
    void Optimize() override {
      // The bar is reached through the list's top-level window, and its text is the percentage as
      // the user sees it.
      const auto* bar = list->window()->findChild<QProgressBar*>("ProgressBar1");
      bars.push_back(bar->text().toStdString());
      std::vector<int> rows;
      for (const QListWidgetItem* item : list->selectedItems())
        rows.push_back(list->row(item));
      selected.push_back(rows);
    }
    bool Save() override { return true; }
    QListWidget* list;
    std::vector<std::vector<int>> selected; // the list's selection during each project
    std::vector<std::string> bars;          // the bar's text during each project
  } quiet(b.findChild<QListWidget*>("fileList"));
  FmBatchPlanner.fileList = {"/p/a.kvx", "/p/b.kvx"};
  FmBatchPlanner.BRunClick(quiet);
  EXPECT_EQ(quiet.selected, (std::vector<std::vector<int>>{{0}, {1}}));
  // The bar counts finished projects: none of two during the first gives 0%, one of two during the
  // second gives 50%. After the run it goes back to 0.
  EXPECT_EQ(quiet.bars, (std::vector<std::string>{"0%", "50%"}));
  EXPECT_EQ(b.findChild<QProgressBar*>("ProgressBar1")->value(), 0);
}

// "Add File" during a computation: the Open command refuses it, and the list stays as it was.
TEST_F(DesignWindows, AddFileRefusedDuringARunLeavesTheListAsItWas) {
  BatchPlannerWindow b;
  FmBatchPlanner.fileList = {"/p/a.kvx"};
  FmBatchPlanner.NotifyChanged();
  // An open project with a run going is the state in which the Open command refuses. The running
  // flag is global, so it is cleared again right after the click.
  ProjectFileName = "/p/running.kvx";
  SetSimulationRunning(true);
  b.findChild<QPushButton*>("Badd")->click();
  SetSimulationRunning(false);
  EXPECT_EQ(FmBatchPlanner.fileList, std::vector<std::string>{"/p/a.kvx"});
  EXPECT_EQ(b.findChild<QListWidget*>("fileList")->count(), 1);
  FmBatchPlanner.fileList.clear();
}

// The stay-on-top run windows open over the frame's client area, below its menu bar.
TEST_F(DesignWindows, RunWindowsOpenClearOfTheFramesMenuBar) {
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true), {InstallDesignWindows});
  InstallFrameWiring();
  frame.Main()->setGeometry(100, 80, 1000, 700);
  frame.Main()->show();
  QApplication::processEvents();
  // The top left corner of the client area in screen coordinates, which is what the frame geometry
  // of a top-level window is compared with.
  const QPoint client = frame.Main()->MdiArea()->mapToGlobal(QPoint(0, 0));
  for (const char* entry : {"ParametricAnalysis1", "BatchSimulation1"}) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(FmMainWindow.RunCommand(entry));
    QApplication::processEvents();
    QWidget* shown = nullptr;
    // The command does not return the window it opens, so it is found as the visible top-level
    // window whose parent is the frame.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->parentWidget() == frame.Main()) shown = w;
    ASSERT_NE(shown, nullptr);
    // frameGeometry includes the title bar, so the title bar too must lie below the menu bar and
    // not just the window's contents.
    EXPECT_GE(shown->frameGeometry().top(), client.y());
    EXPECT_GE(shown->frameGeometry().left(), client.x());
    // Hidden again so that the next round finds only its own window.
    shown->hide();
  }
}

TEST_F(DesignWindows, InterpolationOptionsReachTheModelAndTheButtonRunsTheSweep) {
  FmInterpolate = TFmInterpolate{};
  InterpolateWindow w;
  w.findChild<QSpinBox*>("EnumStartP")->setValue(5);
  w.findChild<QCheckBox*>("cbNoSVD")->setChecked(true);
  EXPECT_EQ(FmInterpolate.EnumStartP, 5);
  EXPECT_TRUE(FmInterpolate.cbNoSVD);
  auto* tolerance = w.findChild<QLineEdit*>("ErelErr");
  tolerance->setText("1e-9");
  // setText does not emit textEdited, so the signals that typing and leaving the field would send
  // are emitted by hand.
  tolerance->textEdited(tolerance->text());
  tolerance->editingFinished();
  FmInterpolate.ErelErrExit(); // what leaving the field runs
  w.Pull();
  // 1e-9 is below the smallest tolerance accepted: leaving the field raises it to 1E-6, and Pull
  // brings the model's text back to the widget.
  EXPECT_EQ(tolerance->text().toStdString(), "1E-6");
  // Without ports nothing is computed: the computation's refusal is the one box, and the sweep
  // gives the button back.
  auto* run = w.findChild<QPushButton*>("BRun");
  // Earlier messages are dropped, so the comparison below proves that the run shows exactly one
  // box.
  dialogs_.Clear();
  run->click();
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{NoPortText});
  EXPECT_TRUE(run->isEnabled());
  EXPECT_FALSE(ZentrixRunning);
}

// The editor's material button and the Tools entries add their documents to the data browser;
// the circuit and extractor buttons show theirs, or say where to add one.
TEST_F(DesignWindows, MaterialButtonAndToolsEntriesAddTheirDocumentsToTheDataBrowser) {
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true),
                         {InstallNetdataWindows, InstallDesignWindows, InstallEditorWindows});
    InstallFrameWiring();
    auto* editor = frame.WindowAs<EditForm>("TFmEditShape");
    ASSERT_NE(editor, nullptr);
    QTabBar* pages = editor->findChild<QTabBar*>("TabControlMenu");
    pages->setCurrentIndex(1); // "Draw/Edit tools"
    // A reference to the browser's own list, so later size checks see documents as they are added.
    // Counts are taken relative to the start, and the caption carries the new total: with none
    // before, the first is number 1.
    const auto& materials = FmDataBrowser.List(TDocumentKind::AcousticMaterial);
    const std::size_t before = materials.size();
    QAction* button = editor->Action("ToolBAddAcousticMaterial");
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    ASSERT_EQ(materials.size(), before + 1);
    EXPECT_EQ(materials.back()->Caption(), "Acoustic Material/Analysis " + std::to_string(before + 1));
    frame.Main()->findChild<QAction*>("AddAcousticMaterialAnalysis1")->trigger();
    EXPECT_EQ(materials.size(), before + 2);

    pages->setCurrentIndex(2); // "Post Processing"
    auto* mdi = frame.Main()->findChild<QMdiArea*>();
    ASSERT_NE(mdi, nullptr);
    // The show buttons: with no window of their kind they say where to add one; with one they
    // bring it back.
    struct ShowCase {
      const char* button;
      TDocumentKind kind;
      // The exact text of the box shown while the browser holds no document of this kind.
      const char* none;
      // The Tools action that adds such a document; its window can then be hidden and called back.
      const char* addEntry;
    };
    for (const ShowCase& c :
         {ShowCase{"ToolBCircuit", TDocumentKind::CircuitSolver,
                   "No circuit solver to display: select \"Add Circuit\" from the Data Browser popup menu "
                   "or from the Tools main menu",
                   "AddCircuitSolver1"},
          ShowCase{"ToolBSpice", TDocumentKind::SpiceExtractor,
                   "No model extractor to display: select \"Add Spice Model Ext.\" from the Data Browser "
                   "popup menu or from the \"Tools\" main menu",
                   "AddSpiceModelExtractor1"}}) {
      const auto& windows = FmDataBrowser.List(c.kind);
      ASSERT_TRUE(windows.empty()) << c.button;
      dialogs_.Clear();
      editor->Action(c.button)->trigger();
      EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{c.none});
      frame.Main()->findChild<QAction*>(c.addEntry)->trigger();
      ASSERT_EQ(windows.size(), 1u) << c.addEntry;
      QMdiSubWindow* shown = nullptr;
      // The document and its subwindow are matched by title, the caption being what both carry.
      for (QMdiSubWindow* sub : mdi->subWindowList())
        if (sub->windowTitle().toStdString() == windows[0]->Caption()) shown = sub;
      ASSERT_NE(shown, nullptr) << c.button;
      shown->hide();
      dialogs_.Clear();
      editor->Action(c.button)->trigger();
      EXPECT_TRUE(dialogs_.Texts().empty());
      // isHidden looks at the subwindow's own state. isVisible would also need its parents on
      // screen, and this test does not show the frame.
      EXPECT_FALSE(shown->isHidden()) << c.button;
    }
    // Runs while the frame and its windows still exist. The main window model is replaced only
    // after the block has destroyed the frame.
    FmDataBrowser.FormDestroy();
  }
  FmMainWindow = TFmMainWindow{};
}

// The variables window comes up when the user asks for it: it is not shown with the frame (where
// it stood behind the editor until a reopen brought it forward), nor when the frame is shown again.
TEST_F(DesignWindows, VariablesWindowStaysHiddenWhenTheFrameComesBack) {
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true), {InstallDesignWindows});
  InstallFrameWiring();
  frame.Main()->show();
  QApplication::processEvents();
  QWidget* variables = frame.Window("TFmVariables");
  ASSERT_NE(variables, nullptr);
  EXPECT_FALSE(variables->isVisible());
  // Showing a parent in Qt also shows the child widgets that were not explicitly hidden, so a
  // second show could bring the window up even if the first did not.
  frame.Main()->hide();
  frame.Main()->show();
  QApplication::processEvents();
  EXPECT_FALSE(variables->isVisible());
  // The menu command shows that the window can still be opened, so the checks above do not pass
  // merely because it never appears.
  ASSERT_TRUE(FmMainWindow.RunCommand("VariablesParameters1"));
  QApplication::processEvents();
  EXPECT_TRUE(variables->isVisible());
}

// The variables window opens in the frame wide enough for both column titles, each whole.
TEST_F(DesignWindows, VariablesWindowOpensWideEnoughForItsColumnTitles) {
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true), {InstallDesignWindows});
  InstallFrameWiring();
  frame.Main()->show();
  ASSERT_TRUE(FmMainWindow.RunCommand("VariablesParameters1"));
  QApplication::processEvents();
  auto* table = frame.Window("TFmVariables")->findChild<QTableWidget*>("ValueListEditor1");
  ASSERT_NE(table, nullptr);
  const QHeaderView* titles = table->horizontalHeader();
  for (int column : {0, 1})
    EXPECT_GE(titles->sectionSize(column), titles->sectionSizeHint(column)) << column;
  // The two columns together must be at least 378 pixels wide, however the width is shared between
  // them.
  EXPECT_GE(titles->sectionSize(0) + titles->sectionSize(1), 150 + 228);
  EXPECT_GE(table->viewport()->width(), titles->sectionSize(0) + titles->sectionSize(1)); // no scrolling
}

} // namespace
} // namespace quelmar
