/*
 * Keeps a list of slider panels in step with the variable sheet, which holds the real values. User
 * input goes from a panel through ApplyPanelValue into the sheet, and SetTunersToVarValues brings
 * the sheet's values back into all panels. The changing flag keeps slider moves made during that
 * round trip from being taken for user input. Handlers end by calling NotifyChanged so that the
 * view can redraw.
 */
#include "design/tuner_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "design/macro_model.h"
#include "design/optimizer_window.h"
#include "design/variables_sheet.h"
#include "netdata/data_browser.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"

namespace quelmar {

TFmTuner FmTuner;

std::string TunerNumberText(double value) {
  return FloatToStrF(value, FloatFormat::General, 8, 3);
}

// Position 25 in a range of 2 to 4 gives 0.25 * 2 + 2 = 2.5, and PositionFromValue turns 2.5 back
// into 25.
double TFmTuner::ValueFromPosition(int position, double min, double max) {
  return position / 100.0 * (max - min) + min;
}

int TFmTuner::PositionFromValue(double value, double min, double max) {
  if (!(max != min)) return 0;
  const double p = std::trunc((value - min) / (max - min) * 100);
  // The negated test also sends NaN to 0, before the cast to int, which is undefined for NaN.
  if (!(p > 0)) return 0;
  return p >= 100 ? 100 : static_cast<int>(p);
}

// The maximum comes before the minimum here, unlike in PositionFromValue. A second panel for the
// same variable is not refused, but lookups by name find only the first.
void TFmTuner::AddTrackPanel(double dMax, double dMin, double nominal, const std::string& variable) {
  TTrackPanel panel;
  panel.Caption = variable;
  panel.EMax = TunerNumberText(dMax);
  panel.EMin = TunerNumberText(dMin);
  panel.ENom = TunerNumberText(nominal);
  panel.Position = PositionFromValue(nominal, dMin, dMax);
  Panels.push_back(std::move(panel));
  NotifyChanged();
}

int TFmTuner::PanelIndexForVariable(const std::string& variable) const {
  for (std::size_t i = 0; i < Panels.size(); ++i)
    if (Panels[i].Caption == variable) return static_cast<int>(i);
  return -1;
}

void TFmTuner::RemovePanelForVariable(const std::string& variable) {
  const int i = PanelIndexForVariable(variable);
  if (i < 0) return;
  Panels.erase(Panels.begin() + i);
  NotifyChanged();
}

void TFmTuner::RemoveAllPanels() {
  Panels.clear();
  NotifyChanged();
}

void TFmTuner::SetTunersToVarValues() {
  for (TTrackPanel& panel : Panels) {
    double min = StrToFloat(panel.EMin);
    double max = StrToFloat(panel.EMax);
    // The field takes the sheet's expression as text, while slider and range use its evaluated
    // number. With a range of 0 to 10 and a value of 12, the maximum becomes 12 and the position
    // 100.
    panel.ENom = VariablesSheet.ExpressionOf(panel.Caption);
    const double value = EvaluateExpression(panel.ENom);
    // The range only widens, never narrows.
    if (value < min) min = value, panel.EMin = TunerNumberText(value);
    if (value > max) max = value, panel.EMax = TunerNumberText(value);
    panel.Position = PositionFromValue(value, min, max);
  }
  NotifyChanged();
}

void TFmTuner::ApplyPanelValue(const TTrackPanel& panel, const std::string& text) {
  // Refused before the row is written: the sliders go back to what the sheet holds.
  if (VariablesSheet.RefusesEdits()) return SetTunersToVarValues();
  // Copied so that the sheet calls do not depend on a reference into Panels.
  const std::string name = panel.Caption;
  VariablesSheet.SetRowExpression(name, text);
  VariablesSheet.UpdateCLICK();
}

void TFmTuner::TrackBar1Change(int index, int position) {
  if (changing || index < 0 || index >= static_cast<int>(Panels.size())) return;
  changing = true;
  // Clears the flag on every way out, exceptions included; otherwise one bad number in a field
  // would leave all sliders dead.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{changing};
  TTrackPanel& panel = Panels[static_cast<std::size_t>(index)];
  panel.Position = std::clamp(position, 0, 100);
  const double value = ValueFromPosition(panel.Position, StrToFloat(panel.EMin), StrToFloat(panel.EMax));
  panel.ENom = TunerNumberText(value);
  // The sheet gets the value from FloatToStr, not the field's text, which is cut to 8 significant
  // digits.
  if (CbAutoUpdate) ApplyPanelValue(panel, FloatToStr(value));
  // With a macro model the charts can follow the slider at once.
  CbMacroModelVisible = FmMacroModel.macromodelAvailable;
  if (CbMacroModelVisible && CbMacroModel) FmDataBrowser.PlotData(true);
  NotifyChanged();
}

void TFmTuner::Enom1Exit(int index) {
  if (index < 0 || index >= static_cast<int>(Panels.size())) return;
  try {
    // Parsed before the sheet is touched, so a text that is no number leaves the variable as it
    // was.
    const double value = StrToFloat(Panels[static_cast<std::size_t>(index)].ENom);
    if (CbAutoUpdate) ApplyPanelValue(Panels[static_cast<std::size_t>(index)], FloatToStr(value));
    SetTunersToVarValues();
  } catch (const std::exception&) {
    MessageDlg("Wrong Format", mtError, {mbOK}, 0);
  }
  NotifyChanged();
}

void TFmTuner::EMax1Exit(int index) {
  if (index < 0 || index >= static_cast<int>(Panels.size())) return;
  try {
    // Both texts are tested before the refresh, which would otherwise have updated the panels
    // ahead of this one when it failed. A range typed too narrow for the current value is widened
    // again.
    const TTrackPanel& panel = Panels[static_cast<std::size_t>(index)];
    (void)StrToFloat(panel.EMin);
    (void)StrToFloat(panel.EMax);
    SetTunersToVarValues();
  } catch (const std::exception&) {
    MessageDlg("Wrong Format", mtError, {mbOK}, 0);
  }
  NotifyChanged();
}

void TFmTuner::CbAutoUpdateClick(bool checked) {
  CbAutoUpdate = checked;
  BManualUpdateEnabled = !checked;
  NotifyChanged();
}

void TFmTuner::BManualUpdateClick() {
  if (VariablesSheet.RefusesEdits()) return SetTunersToVarValues();
  // Every slider's value is read before the first apply, which moves the others to the sheet.
  std::vector<std::pair<std::string, std::string>> values;
  for (TTrackPanel& panel : Panels) {
    // The slider position is the source here, not the text in the nominal field.
    panel.ENom =
        TunerNumberText(ValueFromPosition(panel.Position, StrToFloat(panel.EMin), StrToFloat(panel.EMax)));
    values.emplace_back(panel.Caption, panel.ENom);
  }
  for (const auto& [name, text] : values) {
    VariablesSheet.SetRowExpression(name, text);
    VariablesSheet.UpdateCLICK();
  }
  NotifyChanged();
}

void TFmTuner::BRevertClick() {
  // The revert must come first, because the panels are then filled from the sheet.
  OptimizerWindow.BRevertClick();
  SetTunersToVarValues();
}

} // namespace quelmar
