// The project description as the rich-text editor holds it: what it writes to the ".des" file
// comes back the same, and a text longer than a page prints on as many pages as it needs.
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/description_window.h"
#include "app/ui/info_windows.h"
#include "frame/ui/print_preview_window.h"
#include "platform/print_preview.h"
#include "temp_folder.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

using DescriptionWindowTest = UiTest;

TEST_F(DescriptionWindowTest, FormattedTextSurvivesTheDesFile) {
  TempFolder temp;
  {
    DescriptionWindow window;
    window.Editor()->setHtml("<p>plain <b>bold</b> <i>italic</i> <span style='font-size:18pt; color:#800000'>"
                             "large maroon</span> \xc2\xb5m \xe2\x82\xac</p><p>second paragraph</p>");
    const QString shown = window.Editor()->document()->toHtml();
    FormDescription.SaveToFile(temp.Path("p.des"));
    FormDescription.Clear();
    EXPECT_TRUE(window.Editor()->document()->isEmpty());
    FormDescription.LoadFromFile(temp.Path("p.des"));
    EXPECT_EQ(window.Editor()->document()->toHtml(), shown);
  }
  FormDescription.Clear();
}

TEST_F(DescriptionWindowTest, LongTextPrintsOnAsManyPagesAsItNeeds) {
  DescriptionWindow window;
  fmPrintPreview.Page = TPageSetup{};
  fmPrintPreview.Page.Dpi = 60; // small pages keep the test quick
  window.Editor()->setPlainText("one line");
  window.Print1Click();
  EXPECT_EQ(ThePrintPreview().PageCount(), 1);
  QString text;
  for (int i = 0; i < 400; ++i)
    text += QString("line %1 of a long description\n").arg(i);
  window.Editor()->setPlainText(text);
  window.Print1Click();
  const int pages = ThePrintPreview().PageCount();
  EXPECT_GE(pages, 3); // 400 lines of about 5 mm on 272 mm of text height
  EXPECT_LE(pages, 20);
  // Page or printer setup prints the description again.
  EXPECT_TRUE(fmPrintPreview.RunPageGenerator());
  EXPECT_EQ(ThePrintPreview().PageCount(), pages);
  ThePrintPreview().hide();
  FormDescription.Clear();
}

} // namespace
} // namespace quelmar
