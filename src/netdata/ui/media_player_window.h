// The media player window over TFmAviPlayer ("Media Player"): the display surface (Panel2, where
// video is drawn), the button bar (Panel1) with Play, Pause, Stop, Next, Prev, Step, Back and
// Eject, a state line (what is loaded, whether it plays, where it stands), and the pop-up menu
// with "Load media from file". The player is Qt Multimedia's; MediaDocument makes the window a
// document of the data browser.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "netdata/data_browser.h"
#include "netdata/media_player_window.h"
#include "netdata/ui/mdi_document.h"

class QLabel;
class QMediaPlayer;
class QMenu;
class QVideoSink;

namespace quelmar {

class MainWindow;

// The picture of the player (Panel2): each frame the player hands its sink, drawn by the widget's
// own painter, scaled to fit with its proportions kept on black. Nothing of it needs an OpenGL
// window: Qt's video widget draws through a native OpenGL child window, which on a display
// without working OpenGL (a virtual X server with a software renderer) failed to become current
// and then kept the whole program from answering.
class VideoPicture : public QWidget {
public:
  explicit VideoPicture(QWidget* parent = nullptr);
  QVideoSink* Sink() const { return sink_; }
  const QImage& Picture() const { return picture_; } // the latest frame; null before the first

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QVideoSink* sink_ = nullptr;
  QImage picture_;
};

// TMediaPlayerControl over QMediaPlayer, drawing into a video sink. Open waits (pumping
// events, at most a few seconds) until the file is loaded or refused. Where the system's media
// plug-ins cannot carry a player there is none: every command is refused with the reason.
class QtMediaControl : public TMediaPlayerControl {
public:
  QtMediaControl(QObject* owner, QVideoSink* display);
  // The player goes first: until it is gone it hands frames to the sink of the picture.
  ~QtMediaControl() override;
  QMediaPlayer* Player() const { return player_; } // null: no player on this system
  void Open() override;
  void Close() override;
  void Play() override;
  void Pause() override;
  void Stop() override;
  void Next() override;
  void Prev() override;
  void Step() override;
  void Back() override;
  void Eject() override { Close(); }
  // "Playing", "Paused", "Stopped" or "No media", then the position and length.
  std::string StateText() const;

private:
  void RequireMedia() const;
  qint64 FrameMilliseconds() const;
  QMediaPlayer* player_ = nullptr;
  std::string unavailable_; // why there is no player
  std::string error_;       // raised while the present file loads
};

class MediaPlayerWindow : public QWidget {
public:
  explicit MediaPlayerWindow(QWidget* parent = nullptr);
  ~MediaPlayerWindow() override;
  TFmAviPlayer& Model() { return *model_; }
  QtMediaControl& Control() { return *control_; }
  QMenu* PopupMenu() const { return popup_; }
  void Pull();

private:
  std::unique_ptr<QtMediaControl> control_;
  std::unique_ptr<TFmAviPlayer> model_;
  QLabel* state_ = nullptr;
  QMenu* popup_ = nullptr;
};

// The player as a document of the data browser; freed with the browser's removal or reset.
class MediaDocument : public MdiDocument {
public:
  explicit MediaDocument(MainWindow& main);
  MediaPlayerWindow* Window() const { return static_cast<MediaPlayerWindow*>(widget_.data()); }
  void SetCaption(const std::string& caption) override;
  std::string MediaPathName() const override;
  void SetMediaFile(const std::string& fileName) override;
  void OpenMedia() override;
  void CloseMedia() override;
};

// Registers the media player with the data browser.
void InstallMediaPlayer(MainWindow& main);

} // namespace quelmar
