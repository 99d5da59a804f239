// "Multi-mode Waveguide calibration (GAM output: Generalized Admittance Matrix)": from a Thru of
// 2n ports, standard 1 (a 377-ohm match, a short, or a termination read from a data set) and an
// optional standard 2, writes the 2n-port admittance matrix between the n ports of one side and
// the n lowest modes of an a x b guide as a Touchstone Y file and loads it as a data source.
// Holds store positions of its sources (kept current by the data browser). Lengths in metres
// (the edits in display units); refusals end in message boxes and write nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netdata/circuit_window.h"
#include "netdata/data_browser.h"
#include "platform/edit_field.h"

namespace quelmar {

class TFmMMWaveguide : public TSourceLinkHolder {
public:
  // The program-wide instance is made before the box exists: FormCreate runs on first use.
  TFmMMWaveguide() = default;

  // --- fields ---
  double a_wg = 0, b_wg = 0;  // [m] guide width and height
  double d_wg = 0, d_wg2 = 0; // [m] short distances of standards 1 and 2
  double epsr = 1, mur = 1;
  int IndexThruStd = -1, IndexMatchStd = -1, IndexShort2Std = -1, IndexCalibration = -1;
  int numPropagatingModes = 0;
  int indexLoadedSt1 = -1, indexLoadedSt2 = -1;
  bool settingCb = false;

  // --- controls ---
  bool CbThru = false, CbMatch = false, CbReactive = false, cbShort2 = false, CbLoad1 = false,
       cbLoad2 = false, cbReport = false, CbdontInvert = false;
  std::string CbThruCaption = "&Thru Standard", CbMatchCaption = "Standard at 377 Ohm",
              cbShort2Caption = "&Shorted Load 2";
  std::string MenuStandard1Caption = "Load Resistive Standard";
  bool BLoad1Enabled = false, Bload2Enabled = false, BCreateEnabled = false;
  bool ShortDistanceVisible = true, ShortDistance2Visible = true;
  TEditField Ewidth, EHeight, EEpsr{"1"}, EMur{"1"}, EShortDistance{"0"}, EshortDistance2{"0"};
  std::string LabUnit;
  std::string StatusText =
      "Select a valid calibration file or standards in order to create a calibration file";
  std::string DialogFilter, DialogDefaultExt;

  std::function<void()> Changed;
  // Before the window shows: the box's sizes into a_wg and b_wg when they are 0, the unit's name.
  std::function<void()> BeforeShow;

  // --- handlers ---
  void FormCreate();
  void FormActivate();
  // The box changed: the guide takes its sizes [m].
  void SetGuideSizes(double width, double height);
  void EwidthExit();
  void EHeightExit();
  void EShortDistanceExit();
  void EshortDistance2Exit();
  void EEpsrExit();
  void EMurExit();
  void CbThruClick(const TFileChooser& choose);
  void CbMatchClick(const TFileChooser& choose);
  void cbShort2Click(const TFileChooser& choose);
  void BLoad1Click(const TFileChooser& choose);
  void Bload2Click(const TFileChooser& choose);
  void CbReactiveClick();
  void CbLoad1Click();
  void cbLoad2Click();
  void BCreateClick(const TFileChooser& choose);

  // --- data-browser links ---
  std::vector<int*> SourceLinks() override {
    return {&IndexThruStd,     &IndexMatchStd,  &IndexShort2Std,
            &IndexCalibration, &indexLoadedSt1, &indexLoadedSt2};
  }
  void BeginLinkUpdate() override { settingCb = true; }
  void LinkCut(std::size_t which) override;
  void EndLinkUpdate() override;

private:
  enum class Source { Thru, Standard1, Standard2, Load1, Load2 };
  void LoadStandard(Source which, const TFileChooser& choose);
  // The reason the selection cannot be computed, empty when it can (after the port checks).
  std::string MissingInput(int n) const;
  double ShortLength(TEditField& field, double& value);
  void Notify() const {
    if (Changed) Changed();
  }
};

extern TFmMMWaveguide FmMMWaveguide;

} // namespace quelmar
