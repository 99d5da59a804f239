/*
 * The state and actions behind the waveguide calibration window. Loaded files live in
 * ExtDataSources, and the model keeps their indices, with -1 for none. The Thru and one load
 * standard enable BCreateClick, which computes the calibration, saves it and reads it back as the
 * active calibration. CalibrationChanged then derives the port flags and labels and refreshes the
 * charts. User actions that can alter the stored state take a Stored() snapshot first and compare
 * it at the end. SettingCb is set during loads so that a click handler entered meanwhile does not
 * load again.
 */
#include "netdata/waveguide_window.h"

#include <cmath>
#include <utility>

#include "layout/state.h"
#include "netdata/calibration_standard.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_import.h"
#include "netdata/waveguide_calibration.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmWaveguide FmWaveguide;

namespace {

// Covers both -1 for no source and an index beyond the end of the store.
bool ValidSource(int k) {
  return k >= 0 && k < static_cast<int>(ExtDataSources.size());
}

// Reads path as a data source holding at least minPorts (exactly when exact) ports: true with the
// source last in the store, else the error text and the store as it was.
bool LoadSource(const std::string& path, int minPorts, bool exact, std::string& error) {
  LoadNetMatrixFromFile(path, error);
  if (!error.empty()) return false;
  const int last = static_cast<int>(ExtDataSources.size()) - 1;
  const int ports = last >= 0 ? ExtDataSources[static_cast<std::size_t>(last)].PortCount : 0;
  if (ports < minPorts || (exact && ports != minPorts)) {
    // The new set is the last one, so taking it out shifts no other source's index.
    RemoveDataSet(last);
    error = exact ? "a " + std::to_string(minPorts) + "-port file is needed, it has " + std::to_string(ports)
                  : "the file has no port";
    return false;
  }
  return true;
}

// A length as its edit shows it, in the display unit.
std::string LengthText(double metres) {
  // LengthUnit is the display unit in metres: 0.02286 m with a unit of 0.001 gives 22.86. The exit
  // methods compare against this same text to detect an edit.
  return FloatToStrF(metres / LengthUnit, FloatFormat::General, 8, 0);
}

} // namespace

// CalFile counts only while a calibration is active; a path left over from an earlier one then
// makes no difference.
TFmWaveguide::TStored TFmWaveguide::Stored() const {
  return {CbCalibration,
          CbCalibration ? CalFile : std::string(),
          EnableCalibrationatPort1Checked,
          EnableCalibrationatPort2Checked,
          awg,
          shortLength};
}

void TFmWaveguide::MarkModifiedSince(const TStored& before) const {
  if (Stored() != before) MarkProjectModified();
}

void TFmWaveguide::FormCreate() {
  IndexThruStd = IndexMatchStd = indexReactiveStd = IndexCalibration = -1;
  CalFile.clear();
  // The width starts as the box's x dimension at the time of this call and does not follow it
  // afterwards.
  awg = BoxDimX;
  shortLength = 1.0;
}

void TFmWaveguide::Show() {
  // Runs before the texts are made, so a length or unit changed by the hook is already shown.
  if (BeforeShow) BeforeShow();
  Ewidth.SetText(LengthText(awg));
  Ed.SetText(LengthText(shortLength));
  Notify();
}

void TFmWaveguide::SetGuideWidth(double width) {
  awg = width;
  // LengthText divides by the unit, so the text waits until a unit is set. Unlike EwidthExit this
  // neither calls LengthsChanged nor marks the project.
  if (LengthUnit > 0) Ewidth.SetText(LengthText(awg));
  Notify();
}

void TFmWaveguide::LoadStandard(Standard which, const TFileChooser& choose) {
  if (SettingCb) return;
  SettingCb = true;
  struct Row {
    TStandardSlot slot;
    const char *filter, *ext;
  };
  // Indexed by the value of Standard, so the rows must keep the order of that enum.
  const Row rows[3] = {
      {{&IndexThruStd, &CbThru, &CbThruCaption, "Thru Std: ", "Thru Std. added as data source"},
       "Touchstone|*.s2p; *.z2p; *.y2p",
       "Y2P"},
      {{&IndexMatchStd, &CbMatch, &CbMatchCaption, "Matched Std: ", "Matched Std. added as data source;"},
       "Touchstone|*.s1p; *.z1p; *.y1p",
       "Y1P"},
      {{&indexReactiveStd, &CBReactive, &CBReactiveCaption,
        "Short Std: ", "Short Std. added as data source;"},
       "Touchstone|*.s1p; *.z1p; *.y1p",
       "Y1P"}};
  const Row& row = rows[static_cast<int>(which)];
  DialogFilter = row.filter;
  DialogDefaultExt = row.ext;
  // The Thru's coupling is its y21: only a 2-port will do; a load uses its y11.
  const bool thru = which == Standard::Thru;
  // The Thru must have exactly two ports, a load at least one.
  const bool loaded = LoadStandardSource(
      row.slot, choose,
      [thru](const std::string& path, std::string& error) {
        return LoadSource(path, thru ? 2 : 1, thru, error);
      },
      StatusText);
  // A calibration uses one load standard, so loading one drops the other. Just the tick and the
  // index go; the data source stays in the store.
  if (loaded && which == Standard::Match) {
    CBReactive = false;
    indexReactiveStd = -1;
  } else if (loaded && which == Standard::Short) {
    CbMatch = false;
    IndexMatchStd = -1;
  }
  SettingCb = false;
  BCreateEnabled = CbThru && (CbMatch || CBReactive);
  if (which == Standard::Short) GroupLengthVisible = CBReactive;
  Notify();
}

void TFmWaveguide::CbThruClick(const TFileChooser& choose) {
  LoadStandard(Standard::Thru, choose);
}
void TFmWaveguide::CbMatchClick(const TFileChooser& choose) {
  LoadStandard(Standard::Match, choose);
}
void TFmWaveguide::CBReactiveClick(const TFileChooser& choose) {
  LoadStandard(Standard::Short, choose);
}

// A click starts over: the index is reset before the dialog, and cancelling it switches the
// calibration off. LoadCalFile does not mark the project, so the snapshot taken here does.
void TFmWaveguide::CbCalibrationClick(const TFileChooser& choose) {
  const TStored before = Stored();
  if (!SettingCb) {
    SettingCb = true;
    DialogFilter = "Touchstone|*.s2p; *.z2p; *.y2p";
    DialogDefaultExt = "Y2P";
    IndexCalibration = -1;
    const std::optional<std::string> path = choose ? choose("") : std::nullopt;
    if (path) {
      std::string error;
      LoadCalFile(*path, error);
      if (!error.empty()) MessageDlg("Unable to open " + *path + ": " + error, mtError, {mbOK}, 0);
    } else {
      CbCalibration = false;
    }
    SettingCb = false;
  }
  CalibrationChanged();
  MarkModifiedSince(before);
}

void TFmWaveguide::LoadCalFile(const std::string& FileName, std::string& errorString) {
  SettingCb = true;
  IndexCalibration = -1;
  // On failure CalFile keeps its old value, which Stored() ignores once CbCalibration is false.
  if (!LoadSource(FileName, 2, true, errorString)) {
    CbCalibration = false;
  } else {
    StatusText = "Calibration Std. added as data source";
    IndexCalibration = static_cast<int>(ExtDataSources.size()) - 1;
    CbCalibration = true;
    CalFile = FileName;
    FmDataBrowser.AddSourceOnList(FileName);
  }
  SettingCb = false;
  CalibrationChanged();
}

// The order matters: the enabled flags follow CbCalibration, the checks are cleared without a
// calibration, and the labels and the data browser's TE box use the result. If the calibration
// goes while port 1 is checked, both the check and the label go with it.
void TFmWaveguide::CalibrationChanged(bool redraw) {
  EnableCalibrationatPort1Enabled = EnableCalibrationatPort2Enabled = CbCalibration;
  if (!CbCalibration) EnableCalibrationatPort1Checked = EnableCalibrationatPort2Checked = false;
  LbCal1Visible = EnableCalibrationatPort1Checked && EnableCalibrationatPort1Enabled;
  LbCal2Visible = EnableCalibrationatPort2Checked && EnableCalibrationatPort2Enabled;
  if (LbCal1Visible || LbCal2Visible)
    FmDataBrowser.ShowcbTE();
  else
    FmDataBrowser.HidecbTE();
  if (redraw) FmDataBrowser.PlotData(true);
  Notify();
}

void TFmWaveguide::EnableCalibrationatPort1Click() {
  // Taken before the flip; afterwards there would be no difference to find.
  const TStored before = Stored();
  EnableCalibrationatPort1Checked = !EnableCalibrationatPort1Checked;
  CalibrationChanged();
  MarkModifiedSince(before);
}

void TFmWaveguide::EnableCalibrationatPort2Click() {
  const TStored before = Stored();
  EnableCalibrationatPort2Checked = !EnableCalibrationatPort2Checked;
  CalibrationChanged();
  MarkModifiedSince(before);
}

// A check is accepted only with an active calibration, so the calibration has to be loaded before
// this is called.
void TFmWaveguide::SetPortChecks(bool port1, bool port2) {
  EnableCalibrationatPort1Checked = port1 && CbCalibration;
  EnableCalibrationatPort2Checked = port2 && CbCalibration;
  CalibrationChanged();
}

bool TFmWaveguide::CalibrationOK() const {
  // The index is tested before it is used; the later conditions rely on that order. The
  // calibration must cover exactly the project's frequencies, as nothing is interpolated here.
  return CbCalibration && ProjectResults.ResultsAvailable && ValidSource(IndexCalibration) &&
         ExtDataSources[static_cast<std::size_t>(IndexCalibration)].PortCount == 2 &&
         SameFrequencies(ExtDataSources[static_cast<std::size_t>(IndexCalibration)].Frequencies,
                         FrequencyList);
}

bool TFmWaveguide::readyToCreateCalibration() const {
  if (!CbThru || !(CbMatch || CBReactive)) return false;
  // The matched standard wins if both boxes are ticked; BCreateClick makes the same choice.
  const int load = CbMatch ? IndexMatchStd : indexReactiveStd;
  if (!ValidSource(IndexThruStd) || !ValidSource(load)) return false;
  if (ExtDataSources[static_cast<std::size_t>(IndexThruStd)].PortCount != 2 ||
      ExtDataSources[static_cast<std::size_t>(load)].PortCount < 1)
    return false;
  return SameFrequencies(ExtDataSources[static_cast<std::size_t>(IndexThruStd)].Frequencies,
                         ExtDataSources[static_cast<std::size_t>(load)].Frequencies);
}

void TFmWaveguide::BCreateClick(const TFileChooser& choose) {
  if (!readyToCreateCalibration()) {
    MessageDlg("Thru std. and Matched Std. (or Short Std.) are not defined over the same frequency points: "
               "unable to process calibration file",
               mtError, {mbOK}, 0);
    return;
  }
  // readyToCreateCalibration has checked both indices, so the casts cannot turn a -1 into a huge
  // index.
  const auto thru = static_cast<std::size_t>(IndexThruStd);
  const auto load = static_cast<std::size_t>(CbMatch ? IndexMatchStd : indexReactiveStd);
  // Computed before any dialog, so that a refused point leaves every file as it was.
  std::string error;
  // !CbMatch selects the short at shortLength. The guide's filling is taken from the real parts of
  // layer 2.
  const std::string text = SingleModeCalibrationText(
      ExtDataSources[thru].Matrices, ExtDataSources[thru].Frequencies, ExtDataSources[load].Matrices,
      !CbMatch, awg, shortLength, EpsLayer[2].Re, MuLayer[2].Re, error);
  if (!error.empty()) {
    MessageDlg(error, mtError, {mbOK}, 0);
    return;
  }
  DialogFilter = "Touchstone|*.y2p";
  DialogDefaultExt = "y2p";
  const std::optional<std::string> path = choose ? choose("Cal") : std::nullopt;
  if (!path) return;
  if (FileExists(*path) &&
      MessageDlg("File " + *path + " does exist: overwrite? ", mtWarning, mbOKCancel, 0) != mrOk)
    return;
  // The calibration fields are touched after this point, so a failed write leaves the current
  // calibration in use.
  if (const int code = SaveFileAtomically(*path, text); code != 0) {
    MessageDlg("Writing of file " + *path + " failed: " + IOErrorMessage(code), mtError, {mbOK}, 0);
    return;
  }
  const TStored before = Stored();
  SettingCb = true;
  CbCalibrationCaption = "Calibr. file: " + *path;
  CbCalibration = true;
  IndexCalibration = -1;
  // The file just written is read back, so the calibration in use is what the file holds. If that
  // fails the file stays but the calibration is switched off.
  if (!LoadSource(*path, 2, true, error)) {
    MessageDlg("Unable to open " + *path + ": " + error, mtWarning, {mbOK}, 0);
    CbCalibration = false;
  } else {
    IndexCalibration = static_cast<int>(ExtDataSources.size()) - 1;
    CalFile = *path;
    FmDataBrowser.AddSourceOnList(*path);
    StatusText = "Calibration Std. added as data source";
  }
  SettingCb = false;
  CalibrationChanged();
  MarkModifiedSince(before);
}

void TFmWaveguide::EwidthExit() {
  // A field left as shown keeps the exact value behind its rounded text.
  if (Ewidth.Text == LengthText(awg)) return;
  const TStored before = Stored();
  // The text is in display units: 22.86 with a unit of 0.001 becomes 0.02286 m.
  awg = EvaluateExpression(Ewidth.Text) * LengthUnit;
  if (LengthsChanged) LengthsChanged();
  MarkModifiedSince(before);
}

void TFmWaveguide::EdExit() {
  if (Ed.Text == LengthText(shortLength)) return;
  const TStored before = Stored();
  shortLength = EvaluateExpression(Ed.Text) * LengthUnit;
  // The limit is in metres. A short at zero distance would put tan(beta L) = 0 in a denominator,
  // so one display unit takes its place.
  if (std::fabs(shortLength) < 1e-9) {
    MessageDlg("The Short length cannot be zero", mtError, {mbOK}, 0);
    Ed.SetText("1.0");
    shortLength = 1.0 * LengthUnit;
  }
  if (LengthsChanged) LengthsChanged();
  MarkModifiedSince(before);
  Notify();
}

// Resets what the window shows for one cut link and does not notify, so that several links can be
// cut in a row; EndLinkUpdate finishes the job once.
void TFmWaveguide::LinkCut(std::size_t which) {
  // In the order of SourceLinks: the box, the caption it gets back and what the status bar says.
  const struct {
    bool* box;
    std::string* caption;
    const char* restored;
    const char* status;
  } links[4] = {
      {&CbThru, &CbThruCaption, "Thru Standard ", "Link to Thru Std. file deleted by user"},
      {&CbMatch, &CbMatchCaption, "Matched Load Standard ", "Link to Matched Std. file deleted by user"},
      {&CBReactive, &CBReactiveCaption, "Short Standard ", "Link to Short Std. file deleted by user"},
      {&CbCalibration, &CbCalibrationCaption, "Calibration: ", "Link to calibration file deleted by user"},
  };
  if (which >= 4) return;
  *links[which].box = false;
  *links[which].caption = links[which].restored;
  StatusText = links[which].status;
  if (which == 2) GroupLengthVisible = false;
  if (which == 3) {
    CalFile.clear();
    // Remembered for EndLinkUpdate, which then clears the port checks and labels through
    // CalibrationChanged.
    calibrationCut_ = true;
  }
}

void TFmWaveguide::EndLinkUpdate() {
  SettingCb = false;
  // A cut Thru, or the loss of the last load standard, disables the create button here.
  BCreateEnabled = CbThru && (CbMatch || CBReactive);
  // The charts renumber their traces after the links and redraw then.
  if (std::exchange(calibrationCut_, false))
    CalibrationChanged(false);
  else
    Notify();
}

} // namespace quelmar
