// On the desktop: New names the editor after the new project, whose first edit cannot be undone
// while an opened project's can; a new run shows trace 1 of the first chart on the first ports;
// every change of the log brings its window up (emptying it too); the below-cut-off warning is
// logged each time it is given; the overall progress bar counts the frequencies computed while
// the title counts every pass.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiSubWindow>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "app/frame_presentation.h"
#include "app/ui/desktop_program.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_document.h"
#include "charts/ui/plot_window.h"
#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "frame/ui/main_window.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/touchstone_export.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "solver/run_reports.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

TEST_F(UiTest, NewUndoChartPortsLogAndProgressFollowTheirRules) {
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true), {InstallChartsWindows, InstallEditorWindows});
  InstallDesktopWiring();
  auto* editor = frame.WindowAs<EditForm>("TFmEditShape");
  ASSERT_NE(editor, nullptr);
  TFmEditShape& e = FmEditShape;
  TempFolder temp;
  const std::string project = temp.Path() + "through.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             project);
  // A rectangle drawn by two clicks; whether Undo is offered afterwards.
  const auto drawn = [editor](int at) {
    e.SetPanelSize(500, 400);
    e.ToolBConductorClick();
    for (const int d : {0, 40}) {
      e.Image1MouseMove(at + d, at + d);
      e.Image1Click();
    }
    editor->Pull();
    return editor->Action("Undo1")->isEnabled();
  };

  const std::pair<const char*, std::function<void()>> rows[] = {
      {"New names the editor after the project and takes no snapshot, an opened project has one",
       [&] {
         FmMainWindow.RunCommand("New1");
         EXPECT_EQ(editor->windowTitle().toStdString(), ProjectFileName);
         EXPECT_EQ(e.Undo.Count(), 0);
         EXPECT_FALSE(drawn(50));
         EXPECT_TRUE(drawn(150));
         dialogs_.QueueAnswer(mrNo); // not saved
         ASSERT_TRUE(ToolBOpenClick(project));
         EXPECT_TRUE(editor->windowTitle().startsWith(QString::fromStdString(" ORLIX: loaded " + project)));
         EXPECT_EQ(e.Undo.Count(), 1);
         EXPECT_TRUE(drawn(250));
         frame.Main()->Entry("Save2")->trigger(); // the frame's Save: the caption follows at once
         QCoreApplication::processEvents();
         EXPECT_EQ(editor->windowTitle().toStdString(), " ORLIX: loaded " + project);
       }},
      {"a new run keeps trace 1 on its ports",
       [&] {
         auto* chart = dynamic_cast<PlotDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
         ASSERT_NE(chart, nullptr);
         TPlotForm1& form = chart->Form();
         form.SelectDataSource(0);
         form.ComboPort1 = 1; // S21
         form.ComboPort2 = 0;
         form.ComboPort1Change();
         FmDataBrowser.InitializeListOfPorts(2); // as a run's start does
         EXPECT_EQ(form.SettingToTrace.front().TPort, 1);
         EXPECT_EQ(form.SettingToTrace.front().FPort, 0);
         for (const auto& [combo, shown] :
              {std::pair{"ComboPort1", 1}, std::pair{"ComboPort2", 0}, std::pair{"ComboPort1b", 0},
               std::pair{"ComboPort2b", 0}, std::pair{"ComboPortList", 1}}) {
           auto* box = chart->Window()->findChild<QComboBox*>(combo);
           ASSERT_NE(box, nullptr) << combo;
           EXPECT_EQ(box->count(), 2) << combo;
           EXPECT_EQ(box->currentIndex(), shown) << combo;
         }
       }},
      {"emptying the log brings its window up",
       [&] {
         QWidget* events = frame.Window("TFmEvents");
         ASSERT_NE(events, nullptr);
         FmEvents.Memo1.Lines.Add("a line");
         QWidget* shown = events->parentWidget() ? events->parentWidget() : events;
         shown->hide();
         FmEvents.ClearWindow1Click();
         EXPECT_TRUE(shown->isVisible());
       }},
      {"the below-cut-off warning each time",
       [] {
         FmEvents.Memo1.Lines.Clear();
         TE10WaveImpedance(7, 0.02, 1);
         TE10WaveImpedance(7, 0.02, 1); // a second chart at the same frequency
         EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 2);
       }},
      {"stored frequencies do not advance the bar",
       [] {
         TRunReports reports(FramePresentation);
         reports.ProgressShown(16, 600, 0);
         reports.PassFinished(50, 600); // the first frequency computed after 48 stored ones
         EXPECT_EQ(ProgressForm.OverallProgressBar.Position, 1);
         EXPECT_EQ(FmMainWindow.TrayHint, "Orlix: Processing 8%"); // the title
       }},
  };
  for (const auto& [what, run] : rows) {
    SCOPED_TRACE(what);
    run();
  }
  ClearProjectModified();
}

// Deleting the stub of open_stub_notch and undoing it gives the same two ports back: Graph 1 keeps
// |S21| in dB, on its panel as in its trace.
TEST_F(UiTest, UndoOfAShapeLeavesTheChartOnItsPorts) {
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true), {InstallChartsWindows, InstallEditorWindows});
  InstallDesktopWiring();
  TFmEditShape& e = FmEditShape;
  TempFolder temp;
  const std::string project = temp.Path() + "notch.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/open_stub_notch.kvx", project);
  ASSERT_TRUE(ToolBOpenClick(project));
  auto* chart = dynamic_cast<PlotDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
  ASSERT_NE(chart, nullptr);
  TPlotForm1& form = chart->Form();
  form.SelectDataSource(0);
  form.ComboPort1 = 1; // |S21| in dB
  form.ComboPort2 = 0;
  form.ComboPort1Change();
  form.SetDB(true);
  ASSERT_EQ(ListaOggetti.size(), 2u);
  ASSERT_EQ(ListaPorte.size(), 2u);
  TFmEditShape::SetShapeSelected(*ListaOggetti[1], true); // the stub
  e.Removeconductor1Click();
  ASSERT_EQ(ListaOggetti.size(), 1u);
  e.Undo1Click();
  ASSERT_EQ(ListaOggetti.size(), 2u);
  chart->Window()->Pull();
  const TIndexSetup& trace = form.SettingToTrace.front();
  EXPECT_EQ(trace.TPort, 1);
  EXPECT_EQ(trace.FPort, 0);
  EXPECT_TRUE(trace.dB);
  auto* to = chart->Window()->findChild<QComboBox*>("ComboPort1");
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->currentIndex(), 1);
  ClearProjectModified();
}

} // namespace
} // namespace quelmar
