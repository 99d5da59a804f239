/*
 * Drives a media player control for one document at a time and tells the window when to refresh. A
 * file picked by the user is opened at once, while SetDocument only names it and needs Open
 * afterwards. Failures while loading a picked file or pressing a button end in a message box;
 * those of Open pass to its caller.
 */
#include "netdata/media_player_window.h"

#include <exception>

#include "platform/dialogs.h"

namespace quelmar {

void TFmAviPlayer::Report(const std::exception& e) const {
  MessageDlg(MediaPlayerErrorPrefix + std::string(e.what()), mtError, {mbOK}, 0);
}

void TFmAviPlayer::Loadmediafromfile1Click(const std::function<std::optional<std::string>()>& chooseFile) {
  const std::optional<std::string> path = chooseFile ? chooseFile() : std::nullopt;
  if (!path) return;
  // Kept because the player's file name must change before Open can be tried.
  const std::string previous = MediaPlayer1.FileName;
  try {
    MediaPlayer1.FileName = *path;
    MediaPlayer1.Open();
  } catch (const std::exception& e) {
    Report(e);
    // The window keeps its document: the player takes it back, if it had one.
    MediaPlayer1.FileName = previous;
    // A second failure is swallowed, as the user has already been told of the first.
    if (!previous.empty()) try {
        MediaPlayer1.Open();
      } catch (const std::exception&) {
      }
    Notify();
    return;
  }
  // Reached only after a successful open, so a failed load leaves Caption and pathname on the
  // former document.
  Caption = "Media document " + *path;
  pathname = *path;
  Notify();
}

void TFmAviPlayer::SetDocument(const std::string& fileName) {
  MediaPlayer1.FileName = fileName;
  pathname = fileName;
  Notify();
}

void TFmAviPlayer::Open() {
  MediaPlayer1.Open(); // the caller reports a failure
  Notify();
}

void TFmAviPlayer::Close() {
  try {
    MediaPlayer1.Close();
  } catch (const std::exception&) {
    // Closing a player that holds nothing is no error.
  }
  // Only the player's name is cleared; pathname stays, so SetDocument must run again before the
  // next Open.
  MediaPlayer1.FileName.clear();
  Notify();
}

void TFmAviPlayer::Press(TMediaButton button) {
  try {
    switch (button) {
    case TMediaButton::Play:
      MediaPlayer1.Play();
      break;
    case TMediaButton::Pause:
      MediaPlayer1.Pause();
      break;
    case TMediaButton::Stop:
      MediaPlayer1.Stop();
      break;
    case TMediaButton::Next:
      MediaPlayer1.Next();
      break;
    case TMediaButton::Prev:
      MediaPlayer1.Prev();
      break;
    case TMediaButton::Step:
      MediaPlayer1.Step();
      break;
    case TMediaButton::Back:
      MediaPlayer1.Back();
      break;
    case TMediaButton::Eject:
      MediaPlayer1.Eject();
      break;
    }
  } catch (const std::exception& e) {
    Report(e);
  }
  // Listeners are told after a failed command as well.
  Notify();
}

} // namespace quelmar
