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

} // namespace
} // namespace quelmar
