// The project description as the rich-text editor holds it: what it writes to the ".des" file
// comes back the same, a text longer than a page prints on as many pages as it needs, and the
// text loads no picture from outside the project's folder.
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

#include "../hidden_tables.h"
#include "app/description_window.h"
#include "app/ui/info_windows.h"
#include "frame/ui/print_preview_window.h"
#include "platform/message_log.h"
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

int TableNesting(QTextFrame* frame) {
  int deepest = 0;
  for (QTextFrame* child : frame->childFrames())
    deepest = std::max(deepest, TableNesting(child));
  return deepest + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

// The bounds are checked on the HTML as the editor reads it: tables the editor's own parser nests
// beyond the bound, however they are hidden from a simpler reading, are caught; what the editor
// writes (tables nested as deep as allowed, lists, pictures, styled text) is kept.
TEST_F(DescriptionWindowTest, TheBoundsReadHtmlAsTheEditorDoes) {
  for (const HiddenTables& c : HiddenTableCases()) {
    SCOPED_TRACE(c.name);
    QTextDocument document;
    document.setHtml(QString::fromStdString(c.html));
    EXPECT_GT(TableNesting(document.rootFrame()), static_cast<int>(kMaxRichDescriptionTableNesting));
    EXPECT_NE(RichTextBeyondLimits(c.html), "");
  }
  QTextDocument written;
  QTextCursor cursor(&written);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setToolTip("a \"quoted\" 'tip' <b>");
  cursor.insertText("Filter ", bold);
  cursor.insertImage("pictures/layout.png");
  cursor.insertList(QTextListFormat::ListDisc);
  cursor.insertText("first item");
  cursor.insertBlock();
  for (std::size_t depth = 0; depth < kMaxRichDescriptionTableNesting; ++depth) {
    QTextTable* table = cursor.insertTable(2, 2);
    table->cellAt(1, 1).firstCursorPosition().insertText("a < b & c");
    cursor = table->cellAt(0, 0).firstCursorPosition();
  }
  cursor.insertText("deepest");
  // Lengths of every kind the editor writes, at sizes a description uses.
  cursor.movePosition(QTextCursor::End);
  QTextBlockFormat block;
  block.setIndent(3);
  block.setTextIndent(20);
  block.setTopMargin(12);
  block.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
  QTextCharFormat spaced;
  spaced.setFontPointSize(36);
  spaced.setFontLetterSpacing(120);
  spaced.setFontWordSpacing(4);
  cursor.insertBlock(block, spaced);
  cursor.insertText("heading");
  QTextTableFormat table;
  table.setCellPadding(4);
  table.setCellSpacing(2);
  table.setBorder(1);
  table.setWidth(QTextLength(QTextLength::PercentageLength, 80));
  cursor.insertTable(3, 3, table);
  QTextImageFormat picture;
  picture.setName("pictures/screen.png");
  picture.setWidth(1920);
  picture.setHeight(1080);
  cursor.insertImage(picture);
  ASSERT_EQ(TableNesting(written.rootFrame()), static_cast<int>(kMaxRichDescriptionTableNesting));
  const std::string html = written.toHtml().toStdString();
  EXPECT_EQ(RichTextBeyondLimits(html), "") << html;
}

// Pictures decode to their pixels whatever their files weigh: what a description's pictures may
// decode together is bounded, counted from each picture's header before it is decoded and for each
// address that names it, so one small file under many addresses cannot fill the memory. The pictures
// beyond show as missing, and the log says so once. (A bound of 250 pixels here: two pictures of
// 10 x 10 fit, a third does not.)
TEST_F(DescriptionWindowTest, PicturesDecodeOnlyWithinThePixelsAllowed) {
  TempFolder temp;
  ASSERT_TRUE(QImage(10, 10, QImage::Format_RGB32).save(QString::fromStdString(temp.Path("b.png"))));
  const std::string savedProject = ProjectFileName;
  ProjectFileName = temp.Path("p.kvx");
  FormDescription.MaxPicturePixels = 250;
  FmEvents.Memo1.Lines.Clear();
  {
    DescriptionWindow window;
    std::string html = "<html><body><p>";
    for (int k = 0; k < 5; ++k)
      html += "<img src=\"b.png?" + std::to_string(k) + "\">";
    FormDescription.LoadFromBytes(html + "</p></body></html>");
    QTextDocument* document = window.Editor()->document();
    document->documentLayout()->documentSize(); // lays the pictures out, loading them
    for (int k = 0; k < 5; ++k) {
      const QUrl source(QString("b.png?%1").arg(k));
      const QImage image = document->resource(QTextDocument::ImageResource, source).value<QImage>();
      EXPECT_EQ(image.size(), k < 2 ? QSize(10, 10) : QSize(1, 1)) << k;
    }
    ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
    EXPECT_NE(FmEvents.Memo1.Lines[0].find("b.png?2 and the pictures beyond are shown as missing"),
              std::string::npos)
        << FmEvents.Memo1.Lines[0];
  }
  FormDescription.MaxPicturePixels = kMaxDescriptionPicturePixels;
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
