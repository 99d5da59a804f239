// The preferences window's handlers, and its controls that the preferences file does not keep.
// The stored preferences are FmPreferences (project/preferences.h) and the layout's
// CbAutoresizeChecked and RadioCalibrationIndex; the evanescent-mode factor is the solver's
// EvanescentFactor. Wrong entries are refused with a message and the previous value put back;
// a text that is no number raises the platform's conversion error (EConvertError), which the
// window's guard shows.
#pragma once

#include <string>
#include <vector>

#include "platform/edit_field.h"

namespace quelmar {

class TFmPreferencesControls {
public:
  static constexpr int HelpContext = 3400;
  static constexpr const char* EMaxArgWarning =
      "WARNING: modifying this parameter is strongly discouraged as it may affect the precision in "
      "evaluating the Green function; do you want to proceed? ";

  TEditField EMaxArg{"3"};
  bool CbAdvancedSett = false; // "Show Panel for  Advanced setting"
  bool PanelAdvVisible = false;
  std::vector<std::string> ListStyles;
  int ListStylesIndex = 0;

  // Creation: the auto-resize box unchecked, the solver choice and the undo depth at their
  // start values, and the style list: the program's start style first, then every style the
  // platform knows that is not listed yet.
  void FormCreate(const std::string& startStyle, const std::vector<std::string>& platformStyles);

  // "Auto Resize Rect. for overlap.": a state that differs from the project's auto-resize flag
  // is an edit of the project.
  void SetCbAutoresize(bool checked);
  // "Box size for Calibration Standard": the open project's own choice (it saves it with its
  // options), so another choice is an edit of the project.
  void SetRadioCalibration(int index);
  // Leaving "Number of Undo Levels": an integer of at least 0.
  void EUndoLevelsExit();
  // Leaving the attenuation factor: a user's edit is confirmed, then kept when 0 < value < 20.
  void EMaxArgExit();
  void SetCbAdvancedSett(bool checked);
  void SetcbWarnsAboutScripts(bool checked);
};

extern TFmPreferencesControls FmPreferencesControls;

} // namespace quelmar
