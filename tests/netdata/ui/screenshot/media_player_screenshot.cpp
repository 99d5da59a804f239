// Picture of the media player (FmAviPlayer.png) holding a short video written here: an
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
#include <cstdint>
#include <cstdio>
#include <string>

#include "netdata/ui/media_player_window.h"
#include "platform/dialogs.h"
#include "screenshot_checks.h"

namespace {

constexpr int kWidth = 96, kHeight = 64, kFrames = 12, kFps = 12;

void U32(QByteArray& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void U16(QByteArray& out, std::uint16_t v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>(v >> 8));
}
QByteArray Chunk(const char* id, const QByteArray& body) {
  QByteArray c(id, 4);
  U32(c, static_cast<std::uint32_t>(body.size()));
  c += body;
  if (body.size() % 2) c.append('\0');
  return c;
}
QByteArray List(const char* type, const QByteArray& body) {
  return Chunk("LIST", QByteArray(type, 4) + body);
}

// RIFF AVI, one video stream of bottom-up 32-bit BGRX frames (24-bit ones lose their colours in
// some players' conversion).
QByteArray TinyAvi() {
  const std::uint32_t frameBytes = kWidth * kHeight * 4;
  QByteArray avih;
  for (std::uint32_t v : {1000000u / kFps, frameBytes * kFps, 0u, 0x10u /*has index*/, std::uint32_t(kFrames),
                          0u, 1u, frameBytes, std::uint32_t(kWidth), std::uint32_t(kHeight), 0u, 0u, 0u, 0u})
    U32(avih, v);
  QByteArray strh("vidsDIB ", 8);
  for (std::uint32_t v : {0u, 0u /*priority, language*/, 0u, 1u, std::uint32_t(kFps), 0u,
                          std::uint32_t(kFrames), frameBytes, 0xFFFFFFFFu, 0u})
    U32(strh, v);
  for (int v : {0, 0, kWidth, kHeight})
    U16(strh, static_cast<std::uint16_t>(v));
  QByteArray strf;
  for (std::uint32_t v : {40u, std::uint32_t(kWidth), std::uint32_t(kHeight)})
    U32(strf, v);
  U16(strf, 1);
  U16(strf, 32);
  for (std::uint32_t v : {0u, frameBytes, 0u, 0u, 0u, 0u})
    U32(strf, v);
  QByteArray movi("movi", 4), index;
  for (int f = 0; f < kFrames; ++f) {
    QByteArray frame;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool bar = x / 8 == f % (kWidth / 8);
        frame.append(static_cast<char>(bar ? 255 : 40 + 2 * y));  // blue
        frame.append(static_cast<char>(bar ? 255 : 2 * x));       // green
        frame.append(static_cast<char>(bar ? 255 : 200 - 2 * x)); // red
        frame.append('\0');
      }
    index += QByteArray("00db", 4);
    U32(index, 0x10); // key frame
    U32(index, static_cast<std::uint32_t>(movi.size()));
    U32(index, frameBytes);
    movi += Chunk("00db", frame);
  }
  const QByteArray hdrl =
      List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));
  const QByteArray body = QByteArray("AVI ", 4) + hdrl + Chunk("LIST", movi) + Chunk("idx1", index);
  return Chunk("RIFF", body);
}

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
  QTemporaryDir work;
  if (!work.isValid()) return fail("no temporary folder");
  const QString video = work.filePath("sweep.avi"), notes = work.filePath("notes.txt");
  if (!Write(video, TinyAvi()) || !Write(notes, "not a video\n")) return fail("cannot write the test files");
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
  if (screenshot::ColourCount(picture) < 16 || !picture.save(folder + "/FmAviPlayer.png", "PNG"))
    return fail("picture trivial or not saved");
  SetDialogService(nullptr);
  return 0;
}
