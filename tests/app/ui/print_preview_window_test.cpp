#include <QFile>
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
    p.fillRect(QRect(20, 20, 100 * k, 60), Qt::blue);
    p.drawText(QPoint(40, 200), QString::number(k));
  }
  w.EndDoc();
}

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
  const QImage page2 = w.RenderPage(1, 60);
  EXPECT_EQ(page2.size(), QSize(496, 702)); // A4 at 60 dpi
  EXPECT_EQ(page2.pixel(200, 40), QColor(Qt::blue).rgb());
  EXPECT_EQ(page2.pixel(300, 40), QColor(Qt::white).rgb()); // page 2's bar is 200 wide

  QTemporaryDir dir;
  const std::string file = dir.filePath("pages.tif").toStdString();
  { // an old file is replaced whole
    QFile old(QString::fromStdString(file));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  w.SaveAsTiff(file);
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                          std::filesystem::directory_iterator{}),
            1); // no temporary left behind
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
  const QString text = QString::fromLatin1(pdf.readAll());
  EXPECT_TRUE(text.startsWith("%PDF"));
  EXPECT_EQ(text.count(QRegularExpression("/Type\\s*/Page[^s]")), 3);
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
  EXPECT_EQ(page.pixel(fit.Left + 2, fit.Top - 3), QColor(Qt::white).rgb());
  EXPECT_EQ(page.pixel(fit.Left - 3, fit.Top + 2), QColor(Qt::white).rgb()); // 15 mm margin
  EXPECT_TRUE(fmPrintPreview.RunPageGenerator());
  EXPECT_EQ(again, 1);
  fmPrintPreview.UnregisterPageGenerator(&owner);
  w.hide();
}

} // namespace
} // namespace quelmar
