// "Waveguide Calibration Window": the single-mode waveguide calibration. Loads a Thru and a
// matched-load or short standard as data sources and builds the error box file from them, or
// loads an existing calibration file, and enables the calibration at port 1 and/or port 2 of a
// 2-port structure. Holds store positions of its sources (kept current by the data browser).
// Lengths in metres (the edits show display units); failures end in message boxes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netdata/circuit_window.h"
#include "netdata/data_browser.h"
#include "platform/edit_field.h"

namespace quelmar {

class TFmWaveguide : public TSourceLinkHolder {
public:
  TFmWaveguide() { FormCreate(); }

  // --- fields ---
  int IndexThruStd = -1;
  int IndexMatchStd = -1;
  int indexReactiveStd = -1;
  int IndexCalibration = -1;
  bool SettingCb = false;
  std::string CalFile;
  double awg = 0;         // [m]
  double shortLength = 1; // [m]

  // --- controls ---
  bool CbCalibration = false, CbThru = false, CbMatch = false, CBReactive = false;
  std::string CbCalibrationCaption = "&Calibration", CbThruCaption = "&Thru Standard",
              CbMatchCaption = "&Matched Load Standard", CBReactiveCaption = "&Short Standard";
  bool BCreateEnabled = false; // also "&Create Calibration"
  TEditField Ewidth, Ed;
  std::string LabUnit; // the length unit's name beside both edits
  bool GroupLengthVisible = false;
  bool LbCal1Visible = false, LbCal2Visible = false;
  bool EnableCalibrationatPort1Checked = false, EnableCalibrationatPort1Enabled = false;
  bool EnableCalibrationatPort2Checked = false, EnableCalibrationatPort2Enabled = false;
  std::string StatusText =
      "Select a valid calibration file or standards in order to create a calibration file";
  bool StayOnTop = true;
  // The file dialog the next chooser shows.
  std::string DialogFilter, DialogDefaultExt;

  std::function<void()> Changed;
  // awg or shortLength changed by the edits.
  std::function<void()> LengthsChanged;
  // Before the window shows: the project's awg and shortLength, the unit's name into LabUnit.
  std::function<void()> BeforeShow;
  // Set by the window: hides it (the project has no longer two ports).
  std::function<void()> HideWindow;

  // --- handlers ---
  void FormCreate();
  // The editor's command: the edits show awg and shortLength in the display unit.
  void Show();
  // The box changed: the guide is as wide as the box's larger side [m].
  void SetGuideWidth(double width);
  void CbCalibrationClick(const TFileChooser& choose);
  void CbThruClick(const TFileChooser& choose);
  void CbMatchClick(const TFileChooser& choose);
  void CBReactiveClick(const TFileChooser& choose);
  void BCreateClick(const TFileChooser& choose);
  void EnableCalibrationatPort1Click();
  void EnableCalibrationatPort2Click();
  void EwidthExit();
  void EdExit();

  // Loads FileName as the calibration; errorString empty on success.
  void LoadCalFile(const std::string& FileName, std::string& errorString);
  // The project's port checks, applied after its calibration file was loaded.
  void SetPortChecks(bool port1, bool port2);

  bool CalibrationOK() const;
  bool readyToCreateCalibration() const;
  // The calibration is applied at a port (its label shows).
  bool CalibrationAtPort(int port) const { return port == 1 ? LbCal1Visible : LbCal2Visible; }

  // --- data-browser links ---
  std::vector<int*> SourceLinks() override {
    return {&IndexThruStd, &IndexMatchStd, &indexReactiveStd, &IndexCalibration};
  }
  void BeginLinkUpdate() override { SettingCb = true; }
  void LinkCut(std::size_t which) override;
  void EndLinkUpdate() override;

private:
  // What the project file keeps of the window: the calibration box with its file, the port checks
  // and the two lengths. A handler that changes it marks the project modified; the computed
  // results stay valid, since the calibration is applied only when they are shown or exported.
  struct TStored {
    bool calibration;
    std::string file;
    bool port1, port2;
    double awg, shortLength;
    bool operator==(const TStored&) const = default;
  };
  TStored Stored() const;
  void MarkModifiedSince(const TStored& before) const;
  enum class Standard { Thru, Match, Short };
  void LoadStandard(Standard which, const TFileChooser& choose);
  // Port items, labels, the charts' TE10 boxes and a redraw, after the calibration changed.
  void CalibrationChanged(bool redraw = true);
  void Notify() const {
    if (Changed) Changed();
  }
  bool calibrationCut_ = false;
};

extern TFmWaveguide FmWaveguide;

} // namespace quelmar
