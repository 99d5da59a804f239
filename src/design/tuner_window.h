// Variable Tuner (FmTuner): one panel per tuned variable with a vertical slider 0..100 between
// the minimum (top) and the maximum (bottom) and a nominal-value field. A slider the user moves
// writes its value into the variable sheet and applies it; the program repositioning a slider
// (after any apply of the sheet) never writes back, so a value typed or computed elsewhere is
// never rounded to the slider's grid. Minimum, maximum and nominal live as texts, as the edits
// hold them; a text that is no number raises EConvertError from the handlers that read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quelmar {

struct TTrackPanel {
  std::string Caption; // the variable's name
  std::string EMax, EMin, ENom;
  int Position = 0; // 0..100
};

class TFmTuner {
public:
  std::vector<TTrackPanel> Panels; // in creation order
  bool CbAutoUpdate = true;        // "Real-Time Update of variables"
  bool BManualUpdateEnabled = false;
  bool CbMacroModel = true; // "Tune on Macromodel"
  bool CbMacroModelVisible = false;
  bool changing = false;
  std::function<void()> Changed;

  // value = position / 100 * (max - min) + min; position = Trunc((value - min) / (max - min) * 100)
  // clamped to 0..100 (0 when the range is empty).
  static double ValueFromPosition(int position, double min, double max);
  static int PositionFromValue(double value, double min, double max);

  void AddTrackPanel(double dMax, double dMin, double nominal, const std::string& variable);
  int PanelIndexForVariable(const std::string& variable) const;
  void RemovePanelForVariable(const std::string& variable);
  void RemoveAllPanels();
  void SetTunersToVarValues();

  // The user moved panel `index`'s slider to `position`.
  void TrackBar1Change(int index, int position);
  // Leaving a panel's nominal field, or its minimum or maximum field, after editing it; errors
  // are shown as "Wrong Format".
  void Enom1Exit(int index);
  void EMax1Exit(int index);
  void CbAutoUpdateClick(bool checked);
  void BManualUpdateClick();
  void BRevertClick();

private:
  void ApplyPanelValue(const TTrackPanel& panel, const std::string& text);
  void NotifyChanged() {
    if (Changed) Changed();
  }
};

extern TFmTuner FmTuner;

// Numbers in the panel's edits: general format, 8 significant digits.
std::string TunerNumberText(double value);

} // namespace quelmar
