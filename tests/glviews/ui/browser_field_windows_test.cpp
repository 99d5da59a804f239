// The far-field viewer and the rendered view made from the data browser after a run: each starts
// with the port and frequency entries of the first current graph, "Current Density 1", and keeps
// the browser's name after its first drawing. Frames over frequency mark their frequency on the
// first x-y chart; the animation commands come on with the frames and go when the graph they
// came from is deleted. A deleted view's window, which goes later than its document, still has
// its model when it goes. The views' keys do not take the main window's.
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <malloc.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_document.h"
#include "editor/edit_shape_window.h"
#include "fieldviews/ui/current_plot_window.h"
#include "fieldviews/ui/field_document.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "frame/ui/main_window.h"
#include "glviews/anim_window.h"
#include "glviews/ui/glviews_windows.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "platform/dialogs.h"
#include "project/project_commands.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

std::vector<std::string> Entries(const QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; box && i < box->count(); ++i)
    out.push_back(box->itemText(i).toStdString());
  return out;
}

// The newest MDI child whose window has the object name.
QWidget* Child(MainWindow& main, const char* name) {
  QWidget* found = nullptr;
  for (QMdiSubWindow* sub : main.findChild<QMdiArea*>()->subWindowList())
    if (sub->widget() && sub->widget()->objectName() == name) found = sub->widget();
  return found;
}

void ForgetWindowKinds() {
  // The kinds' factories refer to the test's frame: later tests install their own.
  for (TDocumentKind kind :
       {TDocumentKind::ContourPlot, TDocumentKind::CurrentPlot, TDocumentKind::PressurePlot,
        TDocumentKind::CurrentRenderedPlot, TDocumentKind::ViewRendering, TDocumentKind::FarField3DView,
        TDocumentKind::RectPlot, TDocumentKind::SmithPlot, TDocumentKind::PolarPlot})
    FmDataBrowser.RegisterDocumentKind(kind, nullptr);
}

TEST(BrowserFieldWindows, FarFieldAndRenderedViewsStartWithTheFirstCurrentGraphsLists) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    TempFolder temp;
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallFieldviewsWindows, InstallGlviewsWindows});
    InstallDesktopWiring();
    ClearProjectModified(); // what earlier tests of this program drew is not this test's
    const std::string project = temp.Path("open_stub_notch.kvx");
    std::filesystem::copy_file(QUELMAR_TEST_DATA "/../../examples/open_stub_notch.kvx", project);
    ASSERT_TRUE(ToolBOpenClick(project));
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    TDocumentWindow* first = FmDataBrowser.First(TDocumentKind::CurrentPlot);
    ASSERT_NE(first, nullptr);
    const std::vector<std::string> ports = first->PortItems(), frequencies = first->FrequencyItems();
    ASSERT_EQ(ports, (std::vector<std::string>{"1", "2"}));
    ASSERT_GT(frequencies.size(), 1u);

    struct Case {
      TDocumentKind kind;
      const char* window;
      std::vector<const char*> portSelectors;
      const char* caption;
    };
    for (const Case& c :
         {Case{TDocumentKind::FarField3DView,
               "FarFieldPlotGL",
               {"ComboPort", "ComboPortList"},
               "Far Field E-Field (Rendering)1"},
          Case{TDocumentKind::ViewRendering, "Render3DView", {"ComboPort"}, "3D View (Rendering)1"}}) {
      ASSERT_NE(FmDataBrowser.AddDocument(c.kind), nullptr) << c.window;
      QWidget* w = Child(*frame.Main(), c.window);
      ASSERT_NE(w, nullptr) << c.window;
      EXPECT_EQ(w->windowTitle().toStdString(), c.caption);
      for (const char* selector : c.portSelectors) {
        auto* box = w->findChild<QComboBox*>(selector);
        EXPECT_EQ(Entries(box), ports) << c.window << " " << selector;
        EXPECT_EQ(box->currentIndex(), 0) << c.window << " " << selector;
      }
      auto* frequency = w->findChild<QComboBox*>("CFrequency");
      EXPECT_EQ(Entries(frequency), frequencies) << c.window;
      EXPECT_EQ(frequency->currentIndex(), 0) << c.window;
    }
    FmDataBrowser.FormDestroy();
  }
  ForgetWindowKinds();
  SetDialogService(previous);
}

TEST(BrowserFieldWindows, FrequencyFramesMarkTheFirstChartAndTheirGraphCarriesTheCommands) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    TempFolder temp;
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true),
                         {InstallChartsWindows, InstallFieldviewsWindows, InstallGlviewsWindows});
    InstallDesktopWiring();
    ClearProjectModified(); // what earlier tests of this program drew is not this test's
    const std::string project = temp.Path("open_stub_notch.kvx");
    std::filesystem::copy_file(QUELMAR_TEST_DATA "/../../examples/open_stub_notch.kvx", project);
    ASSERT_TRUE(ToolBOpenClick(project));
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    auto* first =
        dynamic_cast<FieldDocument<CurrentPlotWindow>*>(FmDataBrowser.First(TDocumentKind::CurrentPlot));
    auto* chart = dynamic_cast<PlotDocument*>(FmDataBrowser.First(TDocumentKind::RectPlot));
    ASSERT_TRUE(first && first->View() && chart && chart->Window());
    const std::vector<std::string> frequencies = first->FrequencyItems();
    ASSERT_GT(frequencies.size(), 2u);
    FmEditShape.Control("ToolBAnim").Enabled = false;

    CurrentPlotWindow& graph = *first->View();
    graph.resize(200, 150);
    graph.Model().RadioAnimate = TFieldDisplay::Frequency;
    CurrentPlotWindow::AnimateHandler(graph);
    ASSERT_EQ(AnimForm.AnimFrames.size(), frequencies.size());
    EXPECT_EQ(AnimForm.selectedPlot, 0);
    EXPECT_TRUE(FmEditShape.Control("ToolBAnim").Enabled);

    // Each frame marks the point of its frequency entry on the chart's selected trace; the mark of
    // the frame before goes.
    auto* plot = chart->Window()->findChild<QCustomPlot*>();
    const TPlotForm1& form = chart->Form();
    AnimForm.Timer1Enabled = false;
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      AnimForm.BNextClick();
      ASSERT_EQ(plot->itemCount(), 1);
      auto* mark = qobject_cast<QCPItemEllipse*>(plot->item(0));
      ASSERT_NE(mark, nullptr);
      const TTraceSeries& trace = form.Traces.at(std::size_t(form.ComboTracesIndex));
      EXPECT_NEAR(trace.X.at(k), std::stod(frequencies[k]), 1e-9); // the trace runs over the frequencies
      const double x = (mark->topLeft->coords().x() + mark->bottomRight->coords().x()) / 2;
      EXPECT_NEAR(x, plot->xAxis->coordToPixel(trace.X[k]), 0.5);
    }

    // Deleting another graph leaves the commands; deleting the animated one (position 0) takes them.
    TDocumentWindow* second = FmDataBrowser.AddDocument(TDocumentKind::CurrentPlot);
    ASSERT_NE(second, nullptr);
    TDocumentWindow* third = FmDataBrowser.AddDocument(TDocumentKind::CurrentPlot);
    FmDataBrowser.Selected = FmDataBrowser.NodeOf(third);
    FmDataBrowser.DeleteGraph1Click();
    EXPECT_TRUE(FmEditShape.Control("ToolBAnim").Enabled);
    FmDataBrowser.Selected = FmDataBrowser.NodeOf(first);
    FmDataBrowser.DeleteGraph1Click();
    EXPECT_FALSE(FmEditShape.Control("ToolBAnim").Enabled);
    AnimForm.DiscardData();
    FmDataBrowser.FormDestroy();
  }
  ForgetWindowKinds();
  SetDialogService(previous);
}

// The data browser frees a view's document at once and its window at the next turn of the event
// loop; the window's destructor and any event queued before it read the model. Freed memory is
// scribbled over here, so a window left with a freed model fails when it goes.
TEST(BrowserFieldWindows, ADeletedViewsWindowKeepsItsModelUntilItGoes) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  mallopt(M_PERTURB, 0xA5);
  {
    TempFolder temp;
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallFieldviewsWindows, InstallGlviewsWindows});
    InstallDesktopWiring();
    ClearProjectModified();
    const std::string project = temp.Path("open_stub_notch.kvx");
    std::filesystem::copy_file(QUELMAR_TEST_DATA "/../../examples/open_stub_notch.kvx", project);
    ASSERT_TRUE(ToolBOpenClick(project));
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    for (auto [kind, name] : {std::pair{TDocumentKind::ViewRendering, "Render3DView"},
                              std::pair{TDocumentKind::FarField3DView, "FarFieldPlotGL"},
                              std::pair{TDocumentKind::CurrentRenderedPlot, "CurrentPlotGL"}}) {
      SCOPED_TRACE(name);
      TDocumentWindow* view = FmDataBrowser.AddDocument(kind);
      ASSERT_NE(view, nullptr);
      const QPointer<QWidget> window = Child(*frame.Main(), name);
      ASSERT_FALSE(window.isNull());
      FmDataBrowser.Selected = FmDataBrowser.NodeOf(view);
      FmDataBrowser.DeleteGraph1Click();
      EXPECT_FALSE(window.isNull()); // the document is gone, the window not yet
      window->repaint();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(window.isNull());
    }
    FmDataBrowser.FormDestroy();
  }
  mallopt(M_PERTURB, 0);
  ForgetWindowKinds();
  SetDialogService(previous);
}

// Qt triggers neither of two actions whose keys both apply in one window ("Ambiguous shortcut
// overload"): with the 3D views open, every key bound for the whole main window names one action,
// and the views' own keys (Ctrl+N and Ctrl+O zoom them) hold only while a view has the focus.
TEST(BrowserFieldWindows, TheViewsKeysLeaveTheMainWindowsKeysAlone) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallFieldviewsWindows, InstallGlviewsWindows});
    InstallDesktopWiring();
    MainWindow& main = *frame.Main();
    for (TDocumentKind kind : {TDocumentKind::ViewRendering, TDocumentKind::FarField3DView})
      ASSERT_NE(FmDataBrowser.AddDocument(kind), nullptr);
    std::map<QString, std::vector<QString>> windowWide;
    // Qt's own frame of each document (its system menu's Close) is Qt's to dispatch.
    for (QAction* a : main.findChildren<QAction*>())
      if (!a->shortcut().isEmpty() && a->shortcutContext() == Qt::WindowShortcut &&
          !(a->parent() && qobject_cast<QMdiSubWindow*>(a->parent()->parent())))
        windowWide[a->shortcut().toString()].push_back(a->text());
    for (const auto& [key, actions] : windowWide)
      EXPECT_EQ(actions.size(), 1u) << key.toStdString() << ": " << actions.front().toStdString() << ", "
                                    << actions.back().toStdString();
    // Ctrl+N and Ctrl+O zoom the structure view from the editor, and only there.
    EXPECT_EQ(windowWide.count("Ctrl+N") + windowWide.count("Ctrl+O"), 0u);
    for (const char* name : {"Render3DView", "FarFieldPlotGL"}) {
      QWidget* view = Child(main, name);
      ASSERT_NE(view, nullptr) << name;
      int zoomKeys = 0;
      for (QAction* a : view->actions())
        if (a->shortcut() == QKeySequence("Ctrl+O") || a->shortcut() == QKeySequence("Ctrl+N")) {
          ++zoomKeys;
          EXPECT_EQ(a->shortcutContext(), Qt::WidgetWithChildrenShortcut) << name;
        }
      EXPECT_EQ(zoomKeys, 2) << name;
    }
    FmDataBrowser.FormDestroy();
  }
  ForgetWindowKinds();
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
