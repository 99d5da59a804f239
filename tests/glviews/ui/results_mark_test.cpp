// Every window that shows results says so in its title once the layout was edited after the run
// (" [results out of date]"): the charts, the current and field graphs, the contour and
// body-force plots, the rendered and far-field views, the feeding-line window, and a polar plot or
// contour plot added only after the edit; the next valid results take the mark off every one of them.
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "charts/ui/charts_windows.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "frame/ui/main_window.h"
#include "glviews/ui/glviews_windows.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "platform/dialogs.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Polar plots are listed with the Smith charts.
constexpr TDocumentKind ResultLists[] = {TDocumentKind::RectPlot,      TDocumentKind::SmithPlot,
                                         TDocumentKind::CurrentPlot,   TDocumentKind::CurrentRenderedPlot,
                                         TDocumentKind::ContourPlot,   TDocumentKind::PressurePlot,
                                         TDocumentKind::ViewRendering, TDocumentKind::FarField3DView};

// The titles of the frames of every result window the browser holds, beside its caption.
struct Shown {
  std::string caption, title;
};
std::vector<Shown> ResultTitles(MainWindow& main) {
  std::vector<Shown> out;
  const auto frames = main.findChild<QMdiArea*>()->subWindowList();
  for (TDocumentKind kind : ResultLists)
    for (const auto& doc : FmDataBrowser.List(kind)) {
      const std::string caption = doc->Caption();
      std::string title = "(no frame)";
      for (QMdiSubWindow* f : frames)
        if (f->windowTitle().toStdString().rfind(caption, 0) == 0) title = f->windowTitle().toStdString();
      out.push_back({caption, title});
    }
  return out;
}

TEST(ResultsMark, EveryResultWindowShowsThatItsResultsAreOutOfDate) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  const bool senseLayer = SenseLayerOn, available = ProjectResults.ResultsAvailable, valid = ResultsValid();
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true),
                         {InstallChartsWindows, InstallFieldviewsWindows, InstallGlviewsWindows});
    InstallDesktopWiring();
    MainWindow& main = *frame.Main();
    SenseLayerOn = true; // a polar plot needs the sense layer
    ProjectResults.ResultsAvailable = true;
    TRunVerdictForTests::SetResultsValid(true);
    for (TDocumentKind kind : ResultLists)
      if (FmDataBrowser.List(kind).empty()) {
        ASSERT_NE(FmDataBrowser.AddDocument(kind), nullptr);
      }
    ShowResultsFreshness();
    std::vector<Shown> shown = ResultTitles(main);
    const std::size_t before = shown.size();
    ASSERT_EQ(before, 8u);
    for (const Shown& s : shown)
      EXPECT_EQ(s.title, s.caption) << "fresh results";
    // The feeding-line window, which goes on drawing the standards of the run, is marked the same.
    QWidget* lines = frame.Window("TFmPlotLineParam");
    ASSERT_NE(lines, nullptr);
    const std::string linesCaption = "Feeding Line parameters";
    EXPECT_EQ(lines->windowTitle().toStdString(), linesCaption);

    // An edit after the run; then windows added while the results are out of date.
    TRunVerdictForTests::SetResultsValid(false);
    ShowResultsFreshness();
    ASSERT_NE(FmDataBrowser.AddDocument(TDocumentKind::PolarPlot), nullptr);
    ASSERT_NE(FmDataBrowser.AddDocument(TDocumentKind::ContourPlot), nullptr);
    shown = ResultTitles(main);
    EXPECT_EQ(shown.size(), before + 2);
    for (const Shown& s : shown)
      EXPECT_EQ(s.title, s.caption + ResultsOutOfDateMark);
    EXPECT_EQ(lines->windowTitle().toStdString(), linesCaption + ResultsOutOfDateMark);

    // New results: every mark goes.
    TRunVerdictForTests::SetResultsValid(true);
    ShowResultsFreshness();
    for (const Shown& s : ResultTitles(main))
      EXPECT_EQ(s.title, s.caption) << "after the next run";
    EXPECT_EQ(lines->windowTitle().toStdString(), linesCaption);
    FmDataBrowser.FormDestroy();
  }
  for (TDocumentKind kind : ResultLists)
    FmDataBrowser.RegisterDocumentKind(kind, nullptr);
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::PolarPlot, nullptr);
  SenseLayerOn = senseLayer;
  ProjectResults.ResultsAvailable = available;
  TRunVerdictForTests::SetResultsValid(valid);
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
