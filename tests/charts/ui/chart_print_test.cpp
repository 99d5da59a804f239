#include <QAction>
#include <QMenu>
#include <memory>

#include <gtest/gtest.h>

#include "charts/ui/plot_print.h"
#include "charts/ui/plot_window.h"
#include "charts/ui/smith_plot_window.h"
#include "frame/ui/print_preview_window.h"

namespace quelmar {
namespace {

TEST(ChartPrint, ChartsPrintOnePageAndLeaveThePreviewWhenDestroyed) {
  fmPrintPreview.Page = TPageSetup{};
  fmPrintPreview.Page.Dpi = 60;
  auto smith = std::make_unique<SmithPlotWindow>(false);
  smith->resize(500, 600);
  smith->Print2Click();
  EXPECT_EQ(ThePrintPreview().PageCount(), 1);
  EXPECT_TRUE(fmPrintPreview.RunPageGenerator()); // page setup prints the chart again
  EXPECT_EQ(ThePrintPreview().PageCount(), 1);

  auto xy = std::make_unique<PlotWindow>();
  RegisterPlotPrint(*xy);
  PrintPlotWindow(*xy);
  smith.reset(); // printed before the x-y chart: its going changes nothing
  EXPECT_TRUE(fmPrintPreview.HasPageGenerator());
  xy.reset();
  EXPECT_FALSE(fmPrintPreview.HasPageGenerator());
  EXPECT_FALSE(fmPrintPreview.RunPageGenerator());
  ThePrintPreview().hide();
}

// The x-y chart's pop-up menu holds one Print and one Help entry, both enabled; its Print makes
// the preview's page and stays the page routine until the chart goes.
TEST(ChartPrint, TheXYChartsPopUpPrintsThroughItsOnePrintEntry) {
  fmPrintPreview.Page = TPageSetup{};
  fmPrintPreview.Page.Dpi = 60;
  auto xy = std::make_unique<PlotWindow>();
  ASSERT_NE(xy->PopupMenu(), nullptr);
  for (const char* caption : {"Print", "Help"}) {
    std::vector<QAction*> entries;
    for (QAction* a : xy->PopupMenu()->actions())
      if (a->text() == caption) entries.push_back(a);
    ASSERT_EQ(entries.size(), 1u) << caption;
    EXPECT_TRUE(entries[0]->isEnabled()) << caption;
    EXPECT_TRUE(entries[0]->isVisible()) << caption;
    if (std::string(caption) == "Print") entries[0]->trigger();
  }
  EXPECT_EQ(ThePrintPreview().PageCount(), 1);
  EXPECT_TRUE(fmPrintPreview.HasPageGenerator());
  xy.reset();
  EXPECT_FALSE(fmPrintPreview.HasPageGenerator());
  ThePrintPreview().hide();
}

} // namespace
} // namespace quelmar
