#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/print_preview.h"

namespace quelmar {
namespace {

TEST(PrintPreview, A600By400PictureOnA4PortraitFillsTheWidthAndIsCentred) {
  const TPageSetup a4; // 210 x 297 mm at 300 dpi: 2480 x 3508 pixels
  EXPECT_EQ(a4.PageRect(), (TPageRect{0, 0, 2480, 3508}));
  const TPageRect area = PictureRect(a4); // 15 mm = 177 pixels inside every edge
  EXPECT_EQ(area, (TPageRect{177, 177, 2303, 3331}));
  const TPageRect fit = FitCentred(600, 400, area);
  EXPECT_EQ(fit.Left, 177);
  EXPECT_EQ(fit.Width(), 2126);
  EXPECT_EQ(fit.Height(), 1417);                                             // 3:2 kept
  EXPECT_LE(std::abs((fit.Top - area.Top) - (area.Bottom - fit.Bottom)), 1); // centred vertically
  // A tall picture fills the height instead, centred across; a small one is enlarged.
  const TPageRect tall = FitCentred(100, 1000, area);
  EXPECT_EQ(tall.Top, 177);
  EXPECT_EQ(tall.Height(), 3154);
  EXPECT_LE(std::abs((tall.Left - area.Left) - (area.Right - tall.Right)), 1);
  TPageSetup landscape;
  landscape.Landscape = true;
  EXPECT_EQ(landscape.PageRect(), (TPageRect{0, 0, 3508, 2480}));
  EXPECT_EQ(FitCentred(0, 400, area).Width(), 0); // an empty picture draws nothing
}

TEST(PrintPreview, ZoomCycle) {
  TfmPrintPreview m;
  const TZoomMode expected[] = {TZoomMode::PageWidth, TZoomMode::PageHeight, TZoomMode::WholePage,
                                TZoomMode::ActualSize, TZoomMode::PageWidth};
  for (TZoomMode want : expected) {
    m.ToolBZoomClick();
    EXPECT_EQ(m.ZoomMode, want);
  }
  m.ToolBZoominClick(); // a custom zoom goes back to 100 %
  EXPECT_EQ(m.ZoomMode, TZoomMode::Custom);
  m.ToolBZoomClick();
  EXPECT_EQ(m.ZoomMode, TZoomMode::ActualSize);
  EXPECT_EQ(m.Zoom, 100);
  // The fitting modes follow the view: a 600 px wide view shows an A4 width at 600 / 793.7.
  m.ZoomPageWidthClick();
  EXPECT_NEAR(m.EffectiveZoom(TPageSetup{}, 600, 400, 96), 100.0 * 600 / (2480 * 96.0 / 300), 1e-9);
  m.ZoomWholePageClick();
  EXPECT_NEAR(m.EffectiveZoom(TPageSetup{}, 600, 400, 96), 100.0 * 400 / (3508 * 96.0 / 300), 1e-9);
}

TEST(PrintPreview, PageNavigationStaysInRange) {
  TfmPrintPreview m;
  m.SetPageCount(3);
  m.ToolBfirstpageClick();
  EXPECT_EQ(m.CurrentPage, 1);
  m.ToolBPreviousClick();
  EXPECT_EQ(m.CurrentPage, 1);
  m.ToolBlastPageClick();
  m.ToolBnextpageClick();
  EXPECT_EQ(m.CurrentPage, 3);
  m.PageNavigatorChange(1);
  EXPECT_EQ(m.CurrentPage, 2);
  m.SetPageCount(1);
  EXPECT_EQ(m.CurrentPage, 1);
  m.SetPageCount(0);
  EXPECT_EQ(m.CurrentPage, 0);
}

TEST(PrintPreview, OnlyTheLastPrintingWindowIsRunAndOnlyWhileItLives) {
  TfmPrintPreview m;
  EXPECT_FALSE(m.RunPageGenerator()); // nothing printed yet: page setup does nothing
  int chart = 0, editor = 0;
  const int chartWindow = 0, editorWindow = 0;
  m.RegisterPageGenerator(&chartWindow, [&chart] { ++chart; });
  m.RegisterPageGenerator(&editorWindow, [&editor] { ++editor; });
  EXPECT_TRUE(m.RunPageGenerator());
  EXPECT_EQ(editor, 1);
  EXPECT_EQ(chart, 0);
  m.UnregisterPageGenerator(&chartWindow); // printed earlier: changes nothing
  EXPECT_TRUE(m.RunPageGenerator());
  EXPECT_EQ(editor, 2);
  m.UnregisterPageGenerator(&editorWindow);
  EXPECT_FALSE(m.HasPageGenerator());
  EXPECT_FALSE(m.RunPageGenerator());
  EXPECT_EQ(editor, 2);
}

TEST(PrintPreview, GreyScaleBrightnessAndContrast) {
  TfmPrintPreview m;
  EXPECT_EQ(m.GreyOf(255, 255, 255), 255);
  EXPECT_EQ(m.GreyOf(0, 0, 0), 0);
  EXPECT_EQ(m.GreyOf(255, 0, 0), 76);
  m.Brightness = 100;
  EXPECT_EQ(m.GreyOf(0, 0, 0), 255);
  m.Brightness = 0;
  m.Contrast = -100;
  EXPECT_EQ(m.GreyOf(0, 0, 0), 128); // no contrast left: everything mid-grey
  m.btnGrayResetClick();
  EXPECT_EQ(m.Contrast, 0);
  EXPECT_EQ(m.Brightness, 0);
}

} // namespace
} // namespace quelmar
