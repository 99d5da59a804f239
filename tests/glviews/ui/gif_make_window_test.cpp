// "Make AVI" opened from the animation window's "&Save To AVI": its preview shows frame 0, and
// "&Save as AVI" writes the start-to-stop frames through the save dialog (read back by ffprobe)
// or, cancelled, nothing.
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "glviews/ui/anim_window.h"
#include "glviews/ui/gif_make_window.h"
#include "platform/dialogs.h"
#include "save_dialog_answer.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

TEST(MakeAviWindow, WritesTheStartToStopFramesThroughTheSaveDialog) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  TempFolder folder;
  TAnimForm form;
  for (int i = 0; i < 37; ++i) {
    TBitmap32 f(64, 48, 0xFF202020u);
    f.FillRect(i, 0, i + 4, 48, 0xFFFF0000u);
    form.AnimFrames.push_back(std::move(f));
  }
  form.ImageWidth = 64;
  form.ImageHeight = 48;
  for (int i = 0; i < 37; ++i) {
    form.ComboStart.push_back(std::to_string(i));
    form.ComboStop.push_back(std::to_string(i));
  }
  form.AnimLastFrame = 36;
  form.AnimStartFrame = 3;
  form.AnimStopFrame = 5;
  form.ComboStartText = "3";
  form.ComboStopText = "5";
  form.ComboFPS = "5";
  form.BSaveToGIFEnabled = true;
  form.Timer1Enabled = true;
  TAnimWindow anim(form);
  anim.show();
  anim.findChild<QPushButton*>("BSaveToGIF")->click();
  EXPECT_FALSE(form.Timer1Enabled); // paused first
  auto* window = anim.findChild<TFmGIFMakeWindow*>("FmGIFMake");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Make AVI");
  EXPECT_FALSE(window->findChild<QPushButton*>("ButtonAbort")->isEnabled());
  const QPixmap preview = window->findChild<QLabel*>("ImageAnimate")->pixmap();
  EXPECT_EQ(preview.size(), QSize(64, 48));
  EXPECT_EQ(preview.toImage().pixel(1, 1), 0xFFFF0000u); // frame 0's bar, not the start frame's

  auto* save = window->findChild<QPushButton*>("BSaveAVI");
  {
    const auto answer = AnswerSaveDialog({});
    save->click();
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  EXPECT_TRUE(dialogs.Texts().empty());
  EXPECT_FALSE(form.animSaved);

  const std::string file = folder.Path("anim"); // the default extension is added
  {
    const auto answer = AnswerSaveDialog(QString::fromStdString(file));
    save->click();
  }
  EXPECT_TRUE(dialogs.Texts().empty());
  ASSERT_TRUE(std::filesystem::exists(file + ".AVI"));
  EXPECT_TRUE(form.animSaved);
  // The window says so: the bar full, and what was written where.
  EXPECT_EQ(window->findChild<QProgressBar*>("ProgressBar")->value(), 100);
  const auto* savedLabel = window->findChild<QLabel*>("LabelSaved");
  ASSERT_NE(savedLabel, nullptr);
  const QString saved = savedLabel->text();
  EXPECT_TRUE(saved.contains(QString::fromStdString(file + ".AVI")) && saved.contains("3 frames"))
      << saved.toStdString();
#ifdef QUELMAR_FFPROBE
  const std::string cmd = std::string(QUELMAR_FFPROBE) +
                          " -v error -count_frames -select_streams v:0 -show_entries "
                          "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                          file + ".AVI'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  std::array<char, 256> line{};
  ASSERT_TRUE(pipe && fgets(line.data(), line.size(), pipe.get()));
  EXPECT_STREQ(line.data(), "mjpeg,64,48,5/1,3\n");
#endif
  // A frame larger than the preview is shown whole, shrunk to it.
  form.AnimFrames[0] = TBitmap32(1280, 960, 0xFF0000FFu);
  ShowMakeAvi(form, &anim);
  auto* image = window->findChild<QLabel*>("ImageAnimate");
  const QSize shrunk = image->pixmap().size();
  EXPECT_TRUE(shrunk.width() <= image->width() && shrunk.height() <= image->height()) << shrunk.width();
  EXPECT_EQ(shrunk.width() * 3, shrunk.height() * 4);
  window->findChild<QPushButton*>("BClose")->click();
  EXPECT_FALSE(window->isVisible());
  SetDialogService(previous);
}

// Frames rendered from a picture as large as the screen: the animation window keeps its title
// bar and buttons on the screen and shows the frame in a scrolling area at its own size.
TEST(AnimationWindow, OpensInsideTheScreenWhateverTheFrameSize) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QSize frame : {QSize(200, 150), QSize(screen.width() + 500, screen.height() + 300)}) {
    SCOPED_TRACE(std::to_string(frame.width()) + " x " + std::to_string(frame.height()));
    TAnimForm form;
    form.AnimFrames.emplace_back(frame.width(), frame.height(), 0xFF3060A0u);
    form.ImageWidth = frame.width();
    form.ImageHeight = frame.height();
    form.Shown = 0;
    form.ComboStart = form.ComboStop = {"0"};
    form.ComboStartText = form.ComboStopText = "0";
    TAnimWindow anim(form);
    anim.setWindowFlag(Qt::Window);
    anim.move(screen.topLeft());
    anim.show();
    QCoreApplication::processEvents();
    EXPECT_LE(anim.minimumSizeHint().width(), screen.width());
    EXPECT_LE(anim.minimumSizeHint().height(), screen.height());
    EXPECT_TRUE(screen.contains(anim.frameGeometry()))
        << anim.frameGeometry().width() << " x " << anim.frameGeometry().height();
    EXPECT_EQ(anim.findChild<QLabel*>("AnimImage1")->size(), frame);
    // A frame smaller than the screen is seen whole.
    const auto* scroll = anim.findChild<QScrollArea*>("AnimScroll");
    ASSERT_NE(scroll, nullptr);
    if (frame.width() < screen.width()) {
      EXPECT_TRUE(scroll->viewport()->rect().contains(QRect(QPoint(), frame)));
    }
  }
}

} // namespace
} // namespace quelmar
