// Built with AddressSanitizer: a window that printed and was then destroyed must never be
// called by page or printer setup (the routine would run on freed memory).
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/print_preview.h"

namespace quelmar {
namespace {

// A window with its print routine, unregistering itself as every printing window does.
class PrintingWindow {
public:
  void Print() {
    fmPrintPreview.RegisterPageGenerator(this, [this] { Print(); });
    ++printed;
    caption += "+";
  }
  ~PrintingWindow() { fmPrintPreview.UnregisterPageGenerator(this); }
  int printed = 0;
  std::string caption = "Graph 1";
};

TEST(PageGeneratorLifetime, ADestroyedWindowIsNeverCalled) {
  auto chart = std::make_unique<PrintingWindow>();
  chart->Print();
  EXPECT_TRUE(fmPrintPreview.RunPageGenerator()); // page setup while it lives: printed again
  EXPECT_EQ(chart->printed, 2);
  chart.reset(); // New, Open or the user closed it
  EXPECT_FALSE(fmPrintPreview.RunPageGenerator());

  auto first = std::make_unique<PrintingWindow>();
  auto second = std::make_unique<PrintingWindow>();
  first->Print();
  second->Print();
  first.reset(); // not the registered one: the second stays
  EXPECT_TRUE(fmPrintPreview.RunPageGenerator());
  EXPECT_EQ(second->printed, 2);
  second.reset();
  EXPECT_FALSE(fmPrintPreview.RunPageGenerator());
}

} // namespace
} // namespace quelmar
