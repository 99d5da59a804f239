#include "app/preferences_controls.h"

#include <algorithm>

#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h" // SameLogLine: whole-text comparison ignoring ASCII case
#include "platform/number_text.h"
#include "project/preferences.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmPreferencesControls FmPreferencesControls;

namespace {
constexpr int DefaultUndoLevels = 10;

std::string FactorText() {
  return FloatToStrF(EvanescentFactor, FloatFormat::General, 8, 0);
}
} // namespace

void TFmPreferencesControls::FormCreate(const std::string& startStyle,
                                        const std::vector<std::string>& platformStyles) {
  CbAutoresizeChecked = false;
  FmPreferences.RadioSolver.ItemIndex = PreferenceValues.SolverChoice;
  FmPreferences.UndoMaxStackSize = DefaultUndoLevels;
  ListStyles = {startStyle};
  ListStylesIndex = 0;
  // Style names are matched without regard to letter case ("fusion" is "Fusion").
  for (const std::string& name : platformStyles)
    if (std::none_of(ListStyles.begin(), ListStyles.end(),
                     [&](const std::string& s) { return SameLogLine(s, name); }))
      ListStyles.push_back(name);
}

void TFmPreferencesControls::SetCbAutoresize(bool checked) {
  CbAutoresizeChecked = checked;
  // The project's flag is set by its reader before the box, so loading a project edits nothing.
  if (checked != AutoResizeRects) {
    MarkProjectModified(StaleAll);
  }
  AutoResizeRects = checked;
}

void TFmPreferencesControls::SetRadioCalibration(int index) {
  if (index == RadioCalibrationIndex) return;
  RadioCalibrationIndex = index;
  MarkProjectModified(StaleFileVersion);
}

void TFmPreferencesControls::EUndoLevelsExit() {
  const int levels = StrToInt(FmPreferences.EUndoLevels); // EConvertError: depth unchanged
  FmPreferences.UndoMaxStackSize = levels;
  if (levels < 0) {
    MessageDlg("Invalid value for undo number of levels", mtError, {mbOK}, 0);
    FmPreferences.UndoMaxStackSize = DefaultUndoLevels;
    FmPreferences.EUndoLevels = IntToStr(DefaultUndoLevels);
  }
}

void TFmPreferencesControls::EMaxArgExit() {
  // The mark stays after an accepted value, so the next exit asks again; every value put back
  // clears it.
  if (!EMaxArg.Modified || MessageDlg(EMaxArgWarning, mtWarning, mbYesNo, 0, mrNo) != mrYes) {
    EMaxArg.SetText(FactorText());
    return;
  }
  const double value = StrToFloat(EMaxArg.Text); // EConvertError: nothing changes
  if (value > 0 && value < 20) {
    EditSolverOptions([&](TSolverOptions& o) { o.EvanescentFactor = value; });
    return;
  }
  MessageDlg("value must be greater than zero and less than 20", mtError, {mbOK}, 0);
  EMaxArg.SetText(FactorText());
}

void TFmPreferencesControls::SetCbAdvancedSett(bool checked) {
  CbAdvancedSett = checked;
  PanelAdvVisible = checked;
}

void TFmPreferencesControls::SetcbWarnsAboutScripts(bool checked) {
  FmPreferences.cbWarnsAboutScripts = checked;
  PreferenceValues.WarnAboutScripts = checked;
}

} // namespace quelmar
