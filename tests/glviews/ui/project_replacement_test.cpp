// Another project taking the place of a computed one, on the desktop program's wiring: the views
// the program rebuilds for it (nobody asked to see them) show nothing of the previous run and
// never stop an open, New or a batch on the "no result" box, and a batch asks nothing at all, nor
// offers the frames of a project it did not open as the animation of the one it saves.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "charts/graphic_settings.h"
#include "charts/ui/charts_windows.h"
#include "design/batch_planner.h"
#include "editor/edit_shape_window.h"
#include "fieldviews/field_window.h"
#include "fieldviews/ui/current_plot_window.h"
#include "fieldviews/ui/field_document.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "glviews/anim_window.h"
#include "glviews/ui/glviews_windows.h"
#include "netdata/data_browser.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

class ProjectReplacement : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    CreateDesktopWindows(frame_, PlanStartup({}, true),
                         {InstallChartsWindows, InstallFieldviewsWindows, InstallGlviewsWindows});
    InstallDesktopWiring();
    ClearProjectModified(); // what earlier tests of this program drew is not this test's
  }
  void TearDown() override {
    AnimForm.DiscardData();
    FmBatchPlanner.fileList.clear();
    FmDataBrowser.FormDestroy();
    for (TDocumentKind kind :
         {TDocumentKind::ContourPlot, TDocumentKind::CurrentPlot, TDocumentKind::PressurePlot,
          TDocumentKind::CurrentRenderedPlot, TDocumentKind::ViewRendering, TDocumentKind::FarField3DView,
          TDocumentKind::RectPlot, TDocumentKind::SmithPlot, TDocumentKind::PolarPlot})
      FmDataBrowser.RegisterDocumentKind(kind, nullptr);
    ClearProjectModified();
    SetDialogService(previous_);
  }
  std::string Copy(const char* example, const std::string& name) {
    const std::string path = temp_.Path(name);
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA "/../../examples/") + example, path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  // The stub computed, its current graph animated over frequency (frames not saved yet).
  void ComputedAndAnimated() {
    ASSERT_TRUE(ToolBOpenClick(Copy("open_stub_notch.kvx", "stub.kvx")));
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    auto* graph =
        dynamic_cast<FieldDocument<CurrentPlotWindow>*>(FmDataBrowser.First(TDocumentKind::CurrentPlot));
    ASSERT_TRUE(graph && graph->View());
    graph->View()->resize(200, 150);
    graph->View()->Model().RadioAnimate = TFieldDisplay::Frequency;
    CurrentPlotWindow::AnimateHandler(*graph->View());
    AnimForm.Timer1Enabled = false;
    ASSERT_FALSE(AnimForm.AnimFrames.empty());
    ASSERT_FALSE(AnimForm.animSaved);
  }
  bool Shown(const std::string& text) const {
    const std::vector<std::string> texts = dialogs_.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  TempFolder temp_;
  WindowFrame frame_;
};

TEST_F(ProjectReplacement, OpenAndNewAfterARunShowNeitherTheOldRunNorABoxInTheirNewViews) {
  const std::string through = Copy("microstrip_through.kvx", "through.kvx");
  const std::function<bool()> roads[] = {[&] { return ToolBOpenClick(through); },
                                         [] { return FmEditShape.New1Click(); }};
  for (const auto& road : roads) {
    ComputedAndAnimated();
    dialogs_.Clear();
    FmEvents.Memo1.Lines.Clear();
    ClearProjectModified(); // the run's results are given up without the save question
    ASSERT_TRUE(road());
    QCoreApplication::processEvents();
    EXPECT_FALSE(Shown(NoResultWarning));
    // The new current graph draws nothing of the stub's run, and the stub's frames went with it.
    auto* graph =
        dynamic_cast<FieldDocument<CurrentPlotWindow>*>(FmDataBrowser.First(TDocumentKind::CurrentPlot));
    ASSERT_TRUE(graph && graph->View());
    EXPECT_FALSE(graph->View()->Model().Run.HasResults());
    EXPECT_TRUE(AnimForm.AnimFrames.empty());
  }
}

TEST_F(ProjectReplacement, ABatchAfterARunAsksNothingAndSavesNoOtherProjectsAnimation) {
  ComputedAndAnimated();
  const std::vector<std::string> batch = {Copy("microstrip_through.kvx", "first.kvx"),
                                          Copy("microstrip_through.kvx", "second.kvx")};
  FmBatchPlanner.fileList = batch;
  dialogs_.Clear();
  // The stub's unsaved run is given up before the batch starts, as before Open; the run itself
  // asks nothing.
  dialogs_.QueueAnswer(mrNo);
  for (int k = 0; k < 4; ++k)
    dialogs_.QueueAnswer(mrYes); // someone at the screen who would say Yes to anything
  FmBatchPlanner.BRunClick();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs_.PendingAnswers(), 4u) << "a question met the user";
  ASSERT_FALSE(dialogs_.Texts().empty());
  EXPECT_EQ(dialogs_.Texts().front(), "The current work has not been saved: Save now?");
  for (const std::string& text : dialogs_.Texts())
    EXPECT_EQ(text.rfind("Save also animation", 0), std::string::npos) << text;
  for (const std::string& project : batch) {
    SCOPED_TRACE(project);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(project).replace_extension(".avi")));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(project).replace_extension(".dat")));
  }
}

// After a batch, a double-click on a computed entry opens it as the Open command does: it asks
// whether to load the results saved beside it and, on OK, loads them, so that Graph 1 plots them.
TEST_F(ProjectReplacement, ADoubleClickOnAComputedBatchEntryLoadsItsResultsAsOpenDoes) {
  const std::string project = Copy("microstrip_through.kvx", "entry.kvx");
  FmBatchPlanner.fileList = {project};
  FmBatchPlanner.BRunClick();
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(project).replace_extension(".dat")));
  ASSERT_FALSE(ProjectModified());
  FmBatchPlanner.fileListClick({0});
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrOk); // "Load simulation from file?"
  TBatchHost host;
  FmBatchPlanner.fileListDblClick(host);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Shown(OpenResultsQuestion));
  EXPECT_EQ(ProjectFileName, project);
  EXPECT_TRUE(ProjectResults.ResultsAvailable);
  auto* graph = dynamic_cast<TPlotFormDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
  ASSERT_NE(graph, nullptr);
  std::size_t points = 0;
  for (const TTraceSeries& trace : graph->Form().Traces)
    points += trace.Y.size();
  EXPECT_GT(points, 0u) << "Graph 1 is empty";
}

} // namespace
} // namespace quelmar
