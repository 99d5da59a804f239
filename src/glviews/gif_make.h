// TFmGIFMake, caption "Make AVI": writes the animation's frames from its start to its stop frame
// into an AVI file through the one AVI writer, at the animation picture's size and the rate of
// the animation window's rate combo. Its preview holds a copy of frame 0, put there when the
// animation window opens it.
#pragma once

#include <functional>
#include <string>

#include "glviews/anim_window.h"
#include "glviews/scene.h"
#include "netdata/circuit_window.h"

namespace quelmar {

// What one export writes.
struct TAviExportSettings {
  int Width = 0, Height = 0; // the animation picture's
  int FPS = 1;
  int First = 0, Last = -1; // frame indices, cut to the frames that exist
};

class TFmGIFMake {
public:
  // --- controls ---
  TBitmap32 ImageAnimate; // the preview; empty when there is no frame
  bool Visible = false;
  bool ButtonAbortEnabled = false; // "&Abort" does nothing
  std::string SaveDialogDefaultExt = "AVI";
  int ProgressBar = 0;      // [%] of the frames of the export under way or just written
  std::string Confirmation; // what the last export wrote; empty before one succeeded

  std::function<void()> Changed;

  // The animation window's "&Save To AVI" (after its pause): a copy of frame 0 into the preview,
  // and the window shows.
  void Show(const TAnimForm& anim);
  void BCloseClick();
  void FormDestroy();
  // The export. The rate is read before the dialog (EConvertError for a text that is not an
  // integer); an animation without frames is refused before it too. A cancelled dialog or a
  // refused overwrite writes nothing and is no error (false). A file that cannot be written
  // throws TAviError naming it and the reason, and leaves no file; anim.animSaved is set only
  // after success.
  bool BSaveAVIClick(TAnimForm& anim, const TFileChooser& choose);

  // The recorder's settings for the animation as it stands (rate text read strictly).
  static TAviExportSettings Settings(const TAnimForm& anim);

private:
  void Notify() const {
    if (Changed) Changed();
  }
};

extern TFmGIFMake FmGIFMake;

} // namespace quelmar
