// TFmAviPlayer, caption "Media Player": one media document of the data browser (an animation
// saved with the project, any video or sound file). The player control it drives is the
// platform's (TMediaPlayerControl); opening a file only makes it ready, playback starts only
// from the Play button. Player failures reach the user as "Media Player error: " + message.
// Handlers throw only std::exception.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quelmar {

inline constexpr int AviPlayerHelpContext = 7008;
inline constexpr const char* MediaPlayerErrorPrefix = "Media Player error: ";

// What the window needs of a media player: a file name, open and close, and the eight buttons.
// Operations throw std::exception with the player's message.
class TMediaPlayerControl {
public:
  virtual ~TMediaPlayerControl() = default;
  std::string FileName;
  virtual void Open() = 0; // FileName, ready to play
  virtual void Close() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;  // back to the start
  virtual void Next() = 0;  // to the end
  virtual void Prev() = 0;  // to the start
  virtual void Step() = 0;  // one frame on
  virtual void Back() = 0;  // one frame back
  virtual void Eject() = 0; // the document leaves the player
};

enum class TMediaButton { Play, Pause, Stop, Next, Prev, Step, Back, Eject };

class TFmAviPlayer {
public:
  explicit TFmAviPlayer(TMediaPlayerControl& player) : MediaPlayer1(player) {}

  std::string Caption = "Media Player";
  std::string pathname; // the document shown; empty until one is set
  TMediaPlayerControl& MediaPlayer1;

  // "Load media from file": the chooser gets nothing and returns the chosen path (nothing:
  // cancelled).
  void Loadmediafromfile1Click(const std::function<std::optional<std::string>()>& chooseFile);
  // The data browser's part: a document named on creation, opened (not played) on request.
  void SetDocument(const std::string& fileName);
  void Open();
  // Closes the player and clears its file name.
  void Close();
  void Press(TMediaButton button);

  std::function<void()> Changed;

private:
  void Report(const std::exception& e) const;
  void Notify() const {
    if (Changed) Changed();
  }
};

} // namespace quelmar
