// The frame's File menu on the desktop program's wiring: the save question of Open saves through
// the file dialog and goes on, the recent-files list reopens, Exit runs the closing flow; New
// clears the charts and names its project in the last folder, a named project is saved under
// its name, charts open inside the frame, and the title names the project.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "charts/graphic_settings.h"
#include "charts/ui/plot_document.h"
#include "charts/ui/plot_window.h"
#include "desktop_fixture.h"
#include "editor/edit_shape_window.h"
#include "frame/ui/main_window.h"
#include "netdata/data_browser.h"
#include "program_services_scope.h"
#include "project/preferences.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/recent_files.h"
#include "solver/simulation_driver.h"

namespace quelmar {
namespace {

class FileMenuTest : public DesktopTest {
protected:
  void TearDown() override {
    FmPreferences = TFmPreferences{};
    DesktopTest::TearDown();
  }
  // Answers the next file dialogs, in order, with these paths.
  void AnswerFileDialogs(std::vector<std::string> paths) {
    auto* timer = new QTimer(frame_.Main());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, paths]() mutable {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || paths.empty()) return;
      dialog->selectFile(QString::fromStdString(paths.front()));
      paths.erase(paths.begin());
      QMetaObject::invokeMethod(dialog, "accept");
      if (paths.empty()) timer->stop();
    });
    timer->start();
  }
  QAction* Entry(const char* name) { return frame_.Main()->Entry(name); }
};

TEST_F(FileMenuTest, SaveNowOnOpenSavesThroughTheDialogThenOpensAndTheListReopens) {
  EXPECT_TRUE(Entry("Open1")->shortcut().isEmpty()); // Ctrl+O zooms the structure view
  EXPECT_EQ(Entry("Save2")->shortcut(), QKeySequence("Ctrl+S"));
  const std::string first = CopyExample("microstrip_through");
  const std::string second = CopyExample("open_stub_notch");
  const std::string saved = folder_.Path() + "saved.kvx";
  ASSERT_TRUE(ToolBOpenClick(first));
  MarkProjectModified();

  dialogs_.QueueAnswer(mrYes);
  AnswerFileDialogs({saved, second});
  Entry("Open1")->trigger();
  EXPECT_EQ(dialogs_.Texts().front(), "The current work has not been saved: Save now?");
  EXPECT_TRUE(std::filesystem::exists(saved));
  EXPECT_EQ(ProjectFileName, second);
  EXPECT_TRUE(frame_.Main()->windowTitle().endsWith("ORLIX: open_stub_notch.kvx"));

  // Reopen: first, saved, second in the order they were used.
  QMenu* reopen = Entry("Reopen1")->menu();
  ASSERT_TRUE(Entry("Reopen1")->isEnabled());
  emit reopen->aboutToShow();
  ASSERT_EQ(reopen->actions().size(), 3);
  EXPECT_EQ(reopen->actions()[1]->text().toStdString(), "&1:" + saved);
  reopen->actions()[1]->trigger();
  EXPECT_EQ(ProjectFileName, saved);
}

// Points of every x-y chart's traces.
std::size_t ChartPoints() {
  std::size_t points = 0;
  for (const auto& w : FmDataBrowser.List(TDocumentKind::RectPlot))
    if (auto* chart = dynamic_cast<TPlotFormDocument*>(w.get()))
      for (const TTraceSeries& t : chart->Form().Traces)
        points += t.X.size();
  return points;
}

// The first trace's name of every x-y chart.
std::vector<std::string> FirstTraceNames() {
  std::vector<std::string> names;
  for (const auto& w : FmDataBrowser.List(TDocumentKind::RectPlot))
    if (auto* chart = dynamic_cast<TPlotFormDocument*>(w.get()))
      names.push_back(chart->Form().Traces.front().Legend);
  return names;
}

// A run greys out the commands that would replace or save the project; its end gives them back.
TEST_F(FileMenuTest, ProjectCommandsAreEnabledAgainAfterAComputation) {
  ASSERT_TRUE(ToolBOpenClick(CopyExample("open_stub_notch")));
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  QApplication::processEvents();
  for (const char* name : {"New1", "Open1", "Save1", "Save2", "Computation1"})
    EXPECT_TRUE(Entry(name)->isEnabled()) << name;
}

// New after a computed project: no chart keeps the old run's curves or its trace name, the new
// project is named in the folder of the last one (never the program's), and the title names it.
TEST_F(FileMenuTest, NewClearsTheChartsAndNamesTheProjectInTheLastFolder) {
  const std::string project = CopyExample("open_stub_notch");
  ASSERT_TRUE(ToolBOpenClick(project));
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  QApplication::processEvents();
  ASSERT_GT(ChartPoints(), 0u);

  dialogs_.QueueAnswer(mrNo); // the computed project is not saved
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  QApplication::processEvents();
  EXPECT_EQ(ChartPoints(), 0u);
  EXPECT_EQ(ProjectFileName, folder_.Path() + "Untitled.KVX");
  EXPECT_NE(ProjectFileName.rfind(ProgramFolder, 0), 0u);
  EXPECT_TRUE(frame_.Main()->windowTitle().contains("Untitled.KVX"));

  // New after a project without results (opened, not computed): its ports go, and the charts'
  // first trace is named after the new project.
  ASSERT_TRUE(ToolBOpenClick(project));
  ClearProjectModified();
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  QApplication::processEvents();
  ASSERT_FALSE(FirstTraceNames().empty());
  for (const std::string& name : FirstTraceNames())
    EXPECT_EQ(name, "Untitled");
}

// Graph 1 as the user sees it: its "De-Embedded" box and its left axis.
struct ShownGraph1 {
  bool deembedTicked = false, deembedEnabled = false;
  std::string axis;
};
ShownGraph1 Graph1Shown() {
  QApplication::processEvents();
  auto* chart = dynamic_cast<PlotDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
  EXPECT_NE(chart, nullptr);
  if (!chart) return {};
  chart->Window()->Pull();
  auto* box = chart->Window()->findChild<QCheckBox*>("CkDeEmb");
  EXPECT_NE(box, nullptr);
  if (!box) return {};
  return {box->isChecked(), box->isEnabled(), chart->Window()->Plot()->yAxis->label().toStdString()};
}

// A project without ports has nothing to de-embed and no element to name: after a de-embedded
// run, File > New (No) leaves Graph 1's "De-Embedded" unticked and disabled, and its axis reads
// "|S|"; so does the axis once the line carrying both ports is deleted, and the ports' "|S11|"
// comes back with Undo.
TEST_F(FileMenuTest, AProjectWithoutPortsShowsNoDeembeddingAndNamesNoPort) {
  ASSERT_TRUE(ToolBOpenClick(CopyExample("microstrip_through")));
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ShownGraph1 shown = Graph1Shown();
  ASSERT_TRUE(shown.deembedEnabled) << "the run de-embeds";
  dialogs_.QueueAnswer(mrNo);
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  shown = Graph1Shown();
  EXPECT_FALSE(shown.deembedTicked);
  EXPECT_FALSE(shown.deembedEnabled);
  EXPECT_EQ(shown.axis, "|S|");

  ASSERT_TRUE(ToolBOpenClick(CopyExample("open_stub_notch")));
  ASSERT_EQ(ListaOggetti.size(), 2u);
  TFmEditShape::SetShapeSelected(*ListaOggetti[0], true); // the line carrying both ports
  FmEditShape.FormKeyDown(46, 0);
  ASSERT_TRUE(ListaPorte.empty());
  EXPECT_EQ(Graph1Shown().axis, "|S|");
  FmEditShape.Undo1Click();
  ASSERT_EQ(ListaPorte.size(), 2u);
  EXPECT_EQ(Graph1Shown().axis, "|S11|");
  ClearProjectModified();
}

// "Save now?" answered Yes on a named project saves it under its name, without a file dialog,
// before New and before Reopen.
TEST_F(FileMenuTest, YesSavesANamedProjectUnderItsNameBeforeNewAndReopen) {
  SaveNameServices<TDesktopProjectServices> services;
  const ProgramServicesScope scope(services);
  for (const char* command : {"New1", "Reopen1"}) {
    SCOPED_TRACE(command);
    const std::string project =
        CopyExample(std::string(command) == "New1" ? "microstrip_through" : "open_stub_notch");
    ASSERT_TRUE(ToolBOpenClick(project));
    std::filesystem::remove(project); // only a save can bring it back
    MarkProjectModified();
    dialogs_.Clear();
    dialogs_.QueueAnswer(mrYes);
    if (std::string(command) == "New1")
      Entry("New1")->trigger();
    else
      FmMainWindow.RunCommandItem(
          "Reopen1", static_cast<int>(std::find(UsedFilesList.begin(), UsedFilesList.end(), project) -
                                      UsedFilesList.begin()));
    EXPECT_EQ(dialogs_.Texts().front(), "The current work has not been saved: Save now?");
    EXPECT_TRUE(std::filesystem::exists(project));
    EXPECT_EQ(services.SaveDialogs, 0);
  }
}

// Charts added one after another, and a chart larger than the frame, open inside the frame's
// visible area.
TEST_F(FileMenuTest, AddedChartsOpenInsideTheFrame) {
  frame_.Main()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.Main()));
  auto* area = frame_.Main()->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  for (int k = 0; k < 6; ++k) {
    Entry("AddRectangularNetworkPlot1")->trigger();
    QApplication::processEvents();
  }
  auto* big = area->subWindowList().back();
  big->hide();
  big->resize(2000, 1500);
  big->show();
  QApplication::processEvents();
  // Inside the area; a window that cannot shrink to the area's size (its minimum is larger)
  // starts at the area's left or top edge.
  const QRect visible = area->viewport()->rect();
  for (QMdiSubWindow* w : area->subWindowList()) {
    if (!w->isVisible()) continue;
    SCOPED_TRACE(w->windowTitle().toStdString());
    const QRect g = w->geometry();
    EXPECT_GE(g.left(), 0);
    EXPECT_GE(g.top(), 0);
    EXPECT_TRUE(g.right() <= visible.right() ||
                (g.left() == 0 && g.width() <= w->minimumSizeHint().width() + 20));
    EXPECT_TRUE(g.bottom() <= visible.bottom() ||
                (g.top() == 0 && g.height() <= w->minimumSizeHint().height() + 20));
  }
}

// A project named on the command line shows its name in the title.
TEST_F(FileMenuTest, CommandLineProjectIsNamedInTheTitle) {
  const std::string project = CopyExample("microstrip_through");
  PostCommandLine({project});
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return frame_.Main()->windowTitle().contains("microstrip_through.kvx"); }, 5000))
      << frame_.Main()->windowTitle().toStdString();
}

TEST_F(FileMenuTest, ExitClosesThroughTheClosingFlowAndTheNextStartReadsThePreferences) {
  ASSERT_TRUE(Entry("Exit1")->isEnabled());
  FmPreferences.CbZentrix = true;
  MarkProjectModified();
  dialogs_.QueueAnswer(mrCancel);
  Entry("Exit1")->trigger();
  EXPECT_TRUE(frame_.Main()->isVisible()); // the user kept the program open
  EXPECT_TRUE(std::filesystem::exists(PreferencesFilePath()));
  dialogs_.QueueAnswer(mrNo);
  Entry("Exit1")->trigger();
  EXPECT_FALSE(frame_.Main()->isVisible());
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>(2, "Current file not saved: Save now?"));

  FmPreferences = TFmPreferences{};
  PostCommandLine({}); // the next session's first activation
  EXPECT_TRUE(QTest::qWaitFor([] { return FmPreferences.CbZentrix; }, 5000));
}

} // namespace
} // namespace quelmar
