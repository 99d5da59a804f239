/*
 * Tests a print preview window that collects painted pages and turns them into tabs, images, a
 * multi-page TIFF or a PDF. Pages are painted between BeginDoc and EndDoc, one NewPage for each,
 * and only then rendered, saved or printed. The page setup and the page generator live in the
 * global fmPrintPreview, so the tests set the resolution before drawing and unregister the
 * generators they leave there. Files are judged through outside tools, tiffinfo and pdftoppm, and
 * the checks that need a tool are skipped where it is not installed.
 */
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "frame/ui/print_preview_window.h"

namespace quelmar {
namespace {

// Three pages, each with its number drawn large, at a low resolution to keep the files small.
void ThreePages(PrintPreviewWindow& w) {
  fmPrintPreview.Page = TPageSetup{};
  fmPrintPreview.Page.Dpi = 60;
  w.BeginDoc();
  for (int k = 1; k <= 3; ++k) {
    QPainter& p = w.NewPage();
    // The bar is 100, 200 or 300 wide by page, so a pixel or two tells which page was rendered.
    p.fillRect(QRect(20, 20, 100 * k, 60), Qt::blue);
    p.drawText(QPoint(40, 200), QString::number(k));
  }
  w.EndDoc();
}

// Returns -1 when tiffinfo cannot be run or exits with an error, which keeps a rejected file apart
// from one with no directories. The output is read to its end before pclose gives the exit status.
int CountTiffDirectories(const std::string& file) {
  FILE* pipe = ::popen(("tiffinfo " + file + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
    text.append(buffer, got);
  if (::pclose(pipe) != 0) return -1;
  int n = 0;
  for (std::size_t at = text.find("TIFF Directory"); at != std::string::npos;
       at = text.find("TIFF Directory", at + 1))
    ++n;
  return n;
}

TEST(PrintPreviewWindow, PagesGetTabsAndSaveAsOneMultiPageTiff) {
  PrintPreviewWindow w;
  ThreePages(w);
  auto* tabs = w.findChild<QTabBar*>("PageNavigator");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(2), "3");
  EXPECT_EQ(fmPrintPreview.CurrentPage, 1);
  // RenderPage counts from 0, so index 1 is the page under tab "2".
  const QImage page2 = w.RenderPage(1, 60);
  EXPECT_EQ(page2.size(), QSize(496, 702)); // A4 at 60 dpi
  // Page 2's bar covers x 20 to 219. Blue at 200 rules out page 1, whose bar ends at 119, and
  // white at 300 rules out page 3, whose bar ends at 319.
  EXPECT_EQ(page2.pixel(200, 40), QColor(Qt::blue).rgb());
  EXPECT_EQ(page2.pixel(300, 40), QColor(Qt::white).rgb()); // page 2's bar is 200 wide

  QTemporaryDir dir;
  const std::string file = dir.filePath("pages.tif").toStdString();
  { // an old file is replaced whole
    // The inner scope closes the old file, and so writes it out, before SaveAsTiff replaces it.
    QFile old(QString::fromStdString(file));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  w.SaveAsTiff(file);
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                          std::filesystem::directory_iterator{}),
            1); // no temporary left behind
  // The shell reports the status of its last command, so only whether tiffinfo is found counts,
  // not how "tiffinfo -h" exits.
  if (std::system("tiffinfo -h >/dev/null 2>&1; command -v tiffinfo >/dev/null") != 0)
    GTEST_SKIP() << "libtiff-tools is not installed";
  EXPECT_EQ(CountTiffDirectories(file), 3);

  // Grey pages are written with one sample per pixel; a file that cannot be made is refused.
  fmPrintPreview.GrayScale = true;
  w.SaveAsTiff(file);
  fmPrintPreview.GrayScale = false;
  EXPECT_EQ(CountTiffDirectories(file), 3);
  EXPECT_THROW(w.SaveAsTiff(dir.filePath("missing/pages.tif").toStdString()), std::runtime_error);

  ThreePages(w);
  // A second BeginDoc starts afresh: one new page after three leaves one tab, not four.
  w.BeginDoc();
  w.NewPage();
  w.EndDoc();
  EXPECT_EQ(tabs->count(), 1); // surplus tabs go
}

TEST(PrintPreviewWindow, PrintsEveryPageIntoAPdf) {
  PrintPreviewWindow w;
  ThreePages(w);
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("pages.pdf"));
  ASSERT_TRUE(w.PrintPages(printer));
  QFile pdf(dir.filePath("pages.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // Latin-1 maps each byte to one character, so the binary parts of the PDF do not upset the
  // search.
  const QString text = QString::fromLatin1(pdf.readAll());
  EXPECT_TRUE(text.startsWith("%PDF"));
  // [^s] leaves out the "/Type /Pages" node of the page tree, which would otherwise be counted as
  // a page.
  EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page[^s]")), 3);
}

// Colours alike but for compression and smoothing.
bool Alike(QRgb p, QRgb q) {
  // Each channel may differ by up to 60: 255 against 200 is alike, while red against blue differs
  // by 255 in two channels.
  return std::abs(qRed(p) - qRed(q)) <= 60 && std::abs(qGreen(p) - qGreen(q)) <= 60 &&
         std::abs(qBlue(p) - qBlue(q)) <= 60;
}

// The fraction of pixels of two equal-sized pictures that differ clearly.
double DifferentPixels(const QImage& a, const QImage& b) {
  // Both pictures must have the same size, not empty: the loops run over the first one's size and
  // read the second at the same places.
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  long differ = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col)
      differ += Alike(x.pixel(col, row), y.pixel(col, row)) ? 0 : 1;
  return static_cast<double>(differ) / (x.width() * x.height());
}

// "Print to File (PDF)" at any printer resolution gives the page the preview shows: the PDF,
// rendered by poppler at the preview's resolution, matches the preview's picture of the page.
TEST(PrintPreviewWindow, PdfPageMatchesThePreviewAtEveryPrinterResolution) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "poppler-utils is not installed";
  QImage picture(600, 400, QImage::Format_RGB32); // a chart's picture: red left, blue right
  picture.fill(Qt::red);
  QPainter(&picture).fillRect(300, 0, 300, 400, Qt::blue);
  QTemporaryDir dir;
  constexpr int kDpi = 40;
  struct Case {
    int pageDpi, printerDpi;
  };
  // The printer is finer than the page, equal to it or coarser (300 dpi on 72), so a missing scale
  // between the two would show.
  for (const Case c : {Case{300, 1200}, Case{300, 300}, Case{1200, 1200}, Case{96, 600}, Case{300, 72}}) {
    SCOPED_TRACE(testing::Message() << "page " << c.pageDpi << " dpi, printer " << c.printerDpi << " dpi");
    fmPrintPreview.Page = TPageSetup{};
    fmPrintPreview.Page.Dpi = c.pageDpi;
    // Only the address of owner matters: it is the key under which the generator is unregistered
    // at the end of the round, before the variable goes.
    int owner = 0;
    PrintPicture(
        &owner, [] {}, picture);
    PrintPreviewWindow& w = ThePrintPreview();
    const QImage preview = w.RenderPage(0, kDpi);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(c.printerDpi);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString pdf = dir.filePath(QString("page%1.pdf").arg(c.printerDpi));
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(w.PrintPages(printer));
    const QString png = dir.filePath("page");
    // With -singlefile pdftoppm adds only ".png" to the given name, without a page number.
    const std::string render = "pdftoppm -r " + std::to_string(kDpi) + " -png -singlefile '" +
                               pdf.toStdString() + "' '" + png.toStdString() + "'";
    ASSERT_EQ(std::system(render.c_str()), 0);
    const QImage printed(png + ".png");
    ASSERT_FALSE(printed.isNull());
    // A4 at 40 dpi is about 330.7 by 467.7 dots, so the two renderers may round to sizes one pixel
    // apart. Both pictures are then cut to the size they share, as DifferentPixels needs.
    ASSERT_LE(std::abs(printed.width() - preview.width()), 1);
    ASSERT_LE(std::abs(printed.height() - preview.height()), 1);
    const QSize common = printed.size().boundedTo(preview.size());
    EXPECT_LT(DifferentPixels(printed.copy(QRect(QPoint(), common)), preview.copy(QRect(QPoint(), common))),
              0.01);
    // The picture is on the page: its red and blue halves where the preview has them.
    const TPageRect fit = FitCentred(600, 400, PictureRect(fmPrintPreview.Page));
    // Converts page dots to pixels of the rendered picture: at 300 dpi s is 40/300, so dot 1500
    // lands on pixel 200. The points tested lie a quarter and three quarters across the picture,
    // in the middle of each half and away from the smoothed seam.
    const double s = static_cast<double>(kDpi) / c.pageDpi;
    const int y = static_cast<int>((fit.Top + fit.Bottom) / 2 * s);
    EXPECT_TRUE(
        Alike(printed.pixel(static_cast<int>((fit.Left * 3 + fit.Right) / 4 * s), y), qRgb(255, 0, 0)));
    EXPECT_TRUE(
        Alike(printed.pixel(static_cast<int>((fit.Left + fit.Right * 3) / 4 * s), y), qRgb(0, 0, 255)));
    fmPrintPreview.UnregisterPageGenerator(&owner);
  }
  ThePrintPreview().hide();
}

TEST(PrintPreviewWindow, PrintedPictureKeepsItsRatioInsideTheMargins) {
  fmPrintPreview.Page = TPageSetup{};
  fmPrintPreview.Page.Dpi = 60;
  QImage picture(600, 400, QImage::Format_RGB32);
  picture.fill(Qt::red);
  int owner = 0, again = 0;
  PrintPicture(
      &owner, [&again] { ++again; }, picture);
  PrintPreviewWindow& w = ThePrintPreview();
  EXPECT_EQ(w.PageCount(), 1);
  const QImage page = w.RenderPage(0, 60);
  const TPageRect fit = FitCentred(600, 400, PictureRect(fmPrintPreview.Page));
  EXPECT_EQ(page.pixel((fit.Left + fit.Right) / 2, (fit.Top + fit.Bottom) / 2), QColor(Qt::red).rgb());
  // The picture is wider than tall and the page upright, so the width limits it. White just above
  // its top edge shows that it was not stretched to fill the height.
  EXPECT_EQ(page.pixel(fit.Left + 2, fit.Top - 3), QColor(Qt::white).rgb());
  EXPECT_EQ(page.pixel(fit.Left - 3, fit.Top + 2), QColor(Qt::white).rgb()); // 15 mm margin
  EXPECT_TRUE(fmPrintPreview.RunPageGenerator());
  // A count of exactly 1 also shows that PrintPicture did not run the generator itself.
  EXPECT_EQ(again, 1);
  fmPrintPreview.UnregisterPageGenerator(&owner);
  w.hide();
}

} // namespace
} // namespace quelmar
