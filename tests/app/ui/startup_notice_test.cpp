// The start-up information window shows the optional notice file instead of its own notice. The
// file's rich text loads pictures from its own folder only, regular files only: a picture named
// outside it, a FIFO, a device or a style sheet is never read.
#include <QImage>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "../config_dir_fixture.h"
#include "app/info_windows.h"
#include "app/ui/info_windows.h"
#include "platform/config.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

QString NoticeShown() {
  StartupInfoDialog dialog;
  auto* text = dialog.findChild<QTextEdit*>("RichEdit1");
  return text ? text->toPlainText() : QString();
}

TEST(StartupNotice, OnlyARegularNoticeFileWithinItsCapReplacesTheBuiltInNotice) {
  const struct {
    const char* what;
    std::string content; // empty: a FIFO under the notice's name
    bool shown;
  } cases[] = {
      {"notice file", "<p>Local notice</p>", true},
      {"too large", "<p>Local notice</p>" + std::string(StartupNoticeMaxBytes, ' '), false},
      {"FIFO", "", false},
  };
  for (const auto& c : cases) {
    ScopedConfigDir config;
    if (c.content.empty())
      ASSERT_EQ(::mkfifo((ConfigFolder() + StartupNoticeFile).c_str(), 0600), 0);
    else
      config.Write(StartupNoticeFile, c.content);
    const QString shown = NoticeShown();
    EXPECT_EQ(shown.contains("Local notice"), c.shown) << c.what;
    EXPECT_EQ(shown.contains("Welcome to Orlix"), !c.shown) << c.what;
  }
}

// A count of the pixels of one colour in a picture.
int Pixels(const QImage& picture, QColor colour) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      n += picture.pixelColor(x, y) == colour ? 1 : 0;
  return n;
}

TEST(StartupNotice, PicturesComeOnlyFromTheNoticesFolderAndOnlyFromRegularFiles) {
  ScopedConfigDir config;
  const std::string folder = ConfigFolder();
  QImage green(24, 24, QImage::Format_RGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(QString::fromStdString(folder + "inside.png")));
  ASSERT_EQ(::mkfifo((folder + "pipe.png").c_str(), 0600), 0);
  TempFolder elsewhere;
  const std::string outside = elsewhere.Path("outside.png");
  QImage red(24, 24, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(outside)));
  const struct {
    std::string src;
    bool loaded;
  } cases[] = {
      {"inside.png", true},
      {"pipe.png", false},
      {outside, false},
      {"file://" + outside, false},
      {std::filesystem::relative(outside, folder).string(), false}, // "../..."
      {"/dev/zero", false},
  };
  std::string html = "<p>Local notice</p><p>";
  for (const auto& c : cases)
    html += "<img src='" + c.src + "'> ";
  html += "</p>";
  config.Write(StartupNoticeFile, html);
  StartupInfoDialog dialog;
  auto* text = dialog.findChild<QTextEdit*>("RichEdit1");
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(text->toPlainText().contains("Local notice"));
  QTextDocument* document = text->document();
  for (const auto& c : cases) {
    const QImage shown =
        document->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(c.src))).value<QImage>();
    EXPECT_EQ(shown.width() > 1, c.loaded) << c.src;
  }
  EXPECT_FALSE(document->resource(QTextDocument::StyleSheetResource, QUrl("/dev/zero")).isValid());
  // What the window draws: the picture from the notice's folder, none of the others.
  dialog.resize(700, 400);
  dialog.show();
  const QImage drawn = text->viewport()->grab().toImage();
  EXPECT_GE(Pixels(drawn, Qt::green), 20 * 20);
  EXPECT_EQ(Pixels(drawn, Qt::red), 0);
}

} // namespace
} // namespace quelmar
