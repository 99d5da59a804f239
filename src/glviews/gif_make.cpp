/*
 * Exports the animation's frames to an AVI file after asking for a name and, if needed, for leave
 * to overwrite. Settings turns the animation window's state into a size, a rate and a frame
 * interval; BSaveAVIClick checks these before the dialog, then reports progress through Changed
 * while the writer runs.
 */
#include "glviews/gif_make.h"

#include <algorithm>
#include <filesystem>

#include "glviews/avi_writer.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/number_text.h"

namespace quelmar {

TFmGIFMake FmGIFMake;

void TFmGIFMake::Show(const TAnimForm& anim) {
  ImageAnimate = anim.AnimFrames.empty() ? TBitmap32() : anim.AnimFrames.front();
  ProgressBar = 0;
  Confirmation.clear();
  Visible = true;
  Notify();
}

void TFmGIFMake::BCloseClick() {
  Visible = false;
  Notify();
}

void TFmGIFMake::FormDestroy() {
  ImageAnimate = TBitmap32();
}

TAviExportSettings TFmGIFMake::Settings(const TAnimForm& anim) {
  TAviExportSettings s;
  s.Width = anim.ImageWidth;
  s.Height = anim.ImageHeight;
  // The recorder's rate is a byte of at least 1.
  s.FPS = std::clamp<int>(StrToInt(anim.ComboFPS), 1, 255);
  s.First = std::max(anim.AnimStartFrame, 0);
  // Without frames this is -1, below First, which BSaveAVIClick takes as nothing to save.
  s.Last = std::min(anim.AnimStopFrame, int(anim.AnimFrames.size()) - 1);
  return s;
}

bool TFmGIFMake::BSaveAVIClick(TAnimForm& anim, const TFileChooser& choose) {
  const TAviExportSettings s = Settings(anim);
  if (s.First > s.Last) throw TAviError("There is no animation to save");
  const std::optional<std::string> name = choose ? choose("") : std::nullopt;
  if (!name || name->empty()) return false;
  // With an error code a failed existence query counts as no file and throws nothing.
  std::error_code ec;
  if (std::filesystem::exists(*name, ec) &&
      MessageDlg("File " + *name + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) != mrOk)
    return false;
  ProgressBar = 0;
  Confirmation.clear();
  Notify();
  std::string error;
  const bool written = WriteAviFile(*name, anim.AnimFrames, s.First, s.Last, s.Width, s.Height, s.FPS, error,
                                    [this](int done, int all) {
                                      // Whole percent, rounded down: 1 of 3 frames shows 33. The
                                      // check First <= Last keeps the divisor above zero.
                                      ProgressBar = done * 100 / all;
                                      Notify();
                                      ProcessMessages();
                                    });
  if (!written) {
    ProgressBar = 0;
    Notify();
    throw TAviError(error);
  }
  anim.animSaved = true;
  Confirmation = "Saved " + std::to_string(s.Last - s.First + 1) + " frames to " + *name;
  Notify();
  return true;
}

} // namespace quelmar
