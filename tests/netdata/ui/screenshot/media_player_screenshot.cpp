// Picture of the media player (FmAviPlayer_ramp.png) holding a short video written here: an
// uncompressed AVI of twelve 96 x 64 frames with a bar that moves across a colour ramp. Checks on
// the way that a file the player cannot show is reported ("Media Player error: ") and leaves the
// window as it was, and that a video loads without starting to play. Where no media backend works
// offscreen, the picture shows the window with its buttons and its state, and says so on stderr.
// The folder for the pictures is the first argument; fails with a reason on stderr.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "netdata/ui/media_player_window.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"
#include "tiny_avi.h"

namespace {

bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  auto fail = [](const char* reason) { return screenshot::Fail("media_player_screenshot", reason); };
  if (argc < 2) return fail("usage: media_player_screenshot <picture folder>");
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  QTemporaryDir work;
  if (!work.isValid()) return fail("no temporary folder");
  const QString video = work.filePath("sweep.avi"), notes = work.filePath("notes.txt");
  if (!Write(video, quelmar::test::TinyAvi()) || !Write(notes, "not a video\n"))
    return fail("cannot write the test files");
  HeadlessDialogs dialogs;
  SetDialogService(&dialogs);

  MediaPlayerWindow window;
  window.show();
  for (const char* name :
       {"Panel1", "Panel2", "btPlay", "btPause", "btStop", "btNext", "btPrev", "btStep", "btBack", "btEject"})
    if (!window.findChild<QWidget*>(name)) return fail("a control is missing");
  TFmAviPlayer& model = window.Model();
  auto choose = [](const QString& path) {
    return [path]() -> std::optional<std::string> { return path.toStdString(); };
  };

  model.Loadmediafromfile1Click(choose(notes));
  if (dialogs.Texts().size() != 1 || dialogs.Texts()[0].rfind(MediaPlayerErrorPrefix, 0) != 0)
    return fail("a file that is no media was not reported");
  if (model.Caption != "Media Player" || !model.pathname.empty())
    return fail("a refused file changed the window");

  model.Loadmediafromfile1Click(choose(video));
  const bool loaded = dialogs.Texts().size() == 1;
  if (loaded) {
    if (model.Caption != "Media document " + video.toStdString()) return fail("caption after loading");
    if (window.Control().Player()->playbackState() == QMediaPlayer::PlayingState)
      return fail("loading started playback");
    for (int i = 0; i < 4; ++i)
      model.Press(TMediaButton::Step);
  } else {
    std::fprintf(stderr,
                 "media_player_screenshot: no media backend plays offscreen here (%s); the picture "
                 "shows the window and its state\n",
                 dialogs.Texts().back().c_str());
  }
  screenshot::Settle(50);
  window.Pull();
  // The video is drawn by a native child window, which only a grab of the screen sees.
  QImage picture = window.screen()->grabWindow(window.winId()).toImage();
  if (screenshot::ColourCount(picture) < 16) picture = window.grab().toImage();
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  if (screenshot::ColourCount(picture) < 16 || !picture.save(folder + "/FmAviPlayer_ramp.png", "PNG"))
    return fail("picture trivial or not saved");
  SetDialogService(nullptr);
  return 0;
}
