// The media player's button bar once a video is loaded: every button keeps room for its whole
// caption, at the window's default size and when the window is made as small as it goes.
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "frame/ui/main_window.h"
#include "netdata/data_browser.h"
#include "netdata/ui/media_player_window.h"
#include "platform/dialogs.h"
#include "temp_folder.h"
#include "tiny_avi.h"

namespace quelmar {
namespace {

TEST(MediaPlayerWindow, ButtonsShowTheirWholeCaptionsWithAVideoLoaded) {
  // Qt's FFmpeg backend decodes the raw AVI without any system codec plug-in.
  setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
  TempFolder scratch;
  // A long name makes a long state line beside the buttons.
  const std::string video = scratch.Path("phase_animation_of_the_coupled_line_filter_at_all_frequencies.avi");
  {
    QFile out(QString::fromStdString(video));
    const QByteArray bytes = test::TinyAvi();
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
  }
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  // As the data browser shows it: an MDI child framed at the player's size hint while empty.
  QMdiArea area;
  area.resize(1000, 800);
  auto* window = new MediaPlayerWindow();
  QMdiSubWindow* frame = area.addSubWindow(window);
  frame->resize(window->sizeHint());
  area.show();
  if (!window->Control().Player()) {
    SetDialogService(previous);
    GTEST_SKIP() << "no media player in this process";
  }
  window->Model().Loadmediafromfile1Click([&] { return std::optional<std::string>(video); });
  window->Model().Press(TMediaButton::Play);
  SetDialogService(previous);
  ASSERT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();

  const QList<QPushButton*> buttons =
      window->findChild<QWidget*>("MediaPlayer1")->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 8);
  for (const QSize size : {frame->size(), frame->minimumSizeHint()}) {
    frame->resize(size);
    QTest::qWait(20);
    for (const QPushButton* button : buttons) {
      SCOPED_TRACE(button->text().toStdString() + " at " + std::to_string(window->width()) + " x " +
                   std::to_string(window->height()));
      EXPECT_GE(button->width(), button->sizeHint().width());
      EXPECT_LE(button->mapTo(window, QPoint(button->width(), 0)).x(), window->width());
    }
  }
}

// The animation the project save writes becomes a media document of the data browser: its window
// opens at its own size beside a maximised document, with its buttons in view, opened rather
// than playing, its picture showing the first frame. The picture is drawn by the window's own
// painter: nothing in the window asks for a native (OpenGL) window of its own, which a display
// without working OpenGL cannot make current (the program then stopped answering).
TEST(MediaPlayerWindow, AnAnimationSavedWithTheProjectOpensAtItsOwnSizeWithItsButtons) {
  setenv("QT_MEDIA_BACKEND", "ffmpeg", 0);
  TempFolder scratch;
  const std::string video = scratch.Path("open_stub_notch.avi");
  {
    QFile out(QString::fromStdString(video));
    const QByteArray bytes = test::TinyAvi();
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
  }
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  MainWindow main;
  main.resize(1200, 900);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QMdiSubWindow* field = main.AddChild(new QWidget);
  field->showMaximized();
  TFmDataBrowser browser;
  browser.RegisterDocumentKind(TDocumentKind::Multimedia,
                               [&main](TDocumentKind) { return std::make_unique<MediaDocument>(main); });
  const bool opened = browser.AddMediaDoc(video, true);
  QCoreApplication::processEvents();
  ASSERT_EQ(browser.List(TDocumentKind::Multimedia).size(), 1u);
  auto* doc = static_cast<MediaDocument*>(browser.List(TDocumentKind::Multimedia)[0].get());
  MediaPlayerWindow* window = doc->Window();
  ASSERT_NE(window, nullptr);
  auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isMaximized());
  EXPECT_EQ(main.MdiArea()->activeSubWindow(), frame);
  EXPECT_LT(frame->width(), main.MdiArea()->viewport()->width());
  const QRect inView = main.MdiArea()->viewport()->rect();
  for (const QWidget* child : window->findChildren<QWidget*>())
    EXPECT_FALSE(child->testAttribute(Qt::WA_NativeWindow)) << child->metaObject()->className();
  for (const char* button : {"btPlay", "btStep", "btEject"}) {
    const auto* b = window->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible()) << button;
    EXPECT_TRUE(inView.contains(QRect(b->mapTo(main.MdiArea()->viewport(), QPoint()), b->size()))) << button;
  }
  if (QMediaPlayer* player = window->Control().Player()) {
    ASSERT_TRUE(opened) << (dialogs.Texts().empty() ? std::string() : dialogs.Texts().front());
    EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState); // opened, not played
    // The picture shows the first frame without a button pressed, not a black panel.
    const auto* display = window->findChild<VideoPicture*>("Panel2");
    ASSERT_NE(display, nullptr);
    for (int waited = 0; waited < 3000 && display->Picture().isNull(); waited += 20)
      QTest::qWait(20);
    ASSERT_FALSE(display->Picture().isNull()) << "no frame reached the picture";
    const QImage picture = display->Picture();
    bool lit = false;
    for (int y = 0; y < picture.height() && !lit; ++y)
      for (int x = 0; x < picture.width() && !lit; ++x)
        lit = qGray(picture.pixel(x, y)) > 40;
    EXPECT_TRUE(lit) << "the first frame is black";
    EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
  }
  browser.FormDestroy();
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar
