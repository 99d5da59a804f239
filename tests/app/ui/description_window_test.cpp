// The project description as the rich-text editor holds it: what it writes to the ".des" file
// comes back the same, a text longer than a page prints on as many pages as it needs, and the
// text loads no picture from outside the project's folder.
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/description_window.h"
#include "app/ui/info_windows.h"
#include "frame/ui/print_preview_window.h"
#include "platform/print_preview.h"
#include "solver_settings/solver_state.h"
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

// A description file names pictures: those in the project's folder show, any other (elsewhere on
// the disk, through a link, by a "file:" address) is left out with an empty picture and never read.
TEST_F(DescriptionWindowTest, PicturesShowOnlyFromTheProjectsFolder) {
  TempFolder temp;
  const std::filesystem::path root = temp.Dir();
  std::filesystem::create_directories(root / "project");
  std::filesystem::create_directories(root / "outside");
  ASSERT_TRUE(
      QImage(8, 6, QImage::Format_RGB32).save(QString::fromStdString((root / "project/in.png").string())));
  const QString outside = QString::fromStdString((root / "outside/out.png").string());
  ASSERT_TRUE(QImage(10, 7, QImage::Format_RGB32).save(outside));
  std::filesystem::create_symlink(root / "outside/out.png", root / "project/link.png");
  const std::string savedProject = ProjectFileName;
  ProjectFileName = (root / "project/p.kvx").string();
  {
    DescriptionWindow window;
    const QStringList sources = {"in.png", outside, "file://" + outside, "../outside/out.png", "link.png"};
    QString html = "<html><body><p>";
    for (const QString& source : sources)
      html += "<img src=\"" + source + "\">";
    FormDescription.LoadFromBytes((html + "</p></body></html>").toStdString());
    QTextDocument* document = window.Editor()->document();
    document->documentLayout()->documentSize(); // lays the pictures out, loading them
    for (const QString& source : sources) {
      const QImage image = document->resource(QTextDocument::ImageResource, QUrl(source)).value<QImage>();
      EXPECT_EQ(image.size(), source == "in.png" ? QSize(8, 6) : QSize(1, 1)) << source.toStdString();
    }
  }
  ProjectFileName = savedProject;
  FormDescription.Clear();
}

// The new-version dialog shows what the server sent as text: markup in it is neither drawn nor
// followed to a picture.
TEST_F(DescriptionWindowTest, NewVersionDialogShowsTheReplyAsPlainText) {
  DialogDownloadWindow dialog;
  const std::string markup = "<img src=\"/dev/zero\"><b>bold</b>";
  QTimer::singleShot(0, &dialog, &QDialog::accept);
  dialog.Show(markup, markup, markup, true);
  for (const char* name : {"LabDownloadFull", "LabDownloadExe", "LabInformation"}) {
    const auto* label = dialog.findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text().toStdString(), markup) << name;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
  }
}

} // namespace
} // namespace quelmar
