// The far-field viewer and the rendered view made from the data browser after a run: each starts
// with the port and frequency entries of the first current graph, "Current Density 1", and keeps
// the browser's name after its first drawing.
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "frame/ui/main_window.h"
#include "glviews/ui/glviews_windows.h"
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

TEST(BrowserFieldWindows, FarFieldAndRenderedViewsStartWithTheFirstCurrentGraphsLists) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    TempFolder temp;
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallFieldviewsWindows, InstallGlviewsWindows});
    InstallDesktopWiring();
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
  // The kinds' factories refer to this test's frame: later tests install their own.
  for (TDocumentKind kind :
       {TDocumentKind::ContourPlot, TDocumentKind::CurrentPlot, TDocumentKind::PressurePlot,
        TDocumentKind::CurrentRenderedPlot, TDocumentKind::ViewRendering, TDocumentKind::FarField3DView})
    FmDataBrowser.RegisterDocumentKind(kind, nullptr);
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
