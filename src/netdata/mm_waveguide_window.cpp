/*
 * Builds a multimode calibration file from loaded standards and brings it back in as a data
 * source. Each load runs through LoadStandard, which adds a data set to ExtDataSources and leaves
 * its position in one of the index fields. BCreateClick checks those positions, computes one
 * matrix per frequency of the Thru, saves the text and reads the file back. The edit handlers keep
 * guide sizes and short distances in metres, while the edits show display units. settingCb blocks
 * loading while another load or a link update is under way.
 */
#include "netdata/mm_waveguide_window.h"

#include <cmath>

#include "layout/state.h"
#include "netdata/calibration_standard.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_import.h"
#include "netdata/waveguide_calibration.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver_settings/expression.h"

namespace quelmar {

TFmMMWaveguide FmMMWaveguide;

namespace {

// An index of -1 means nothing is loaded. Ports, Points and Diagonal index the store unchecked, so
// this test has to come before them.
bool ValidSource(int k) {
  return k >= 0 && k < static_cast<int>(ExtDataSources.size());
}
std::size_t At(int k) {
  return static_cast<std::size_t>(k);
}
int Ports(int k) {
  return ExtDataSources[At(k)].PortCount;
}
// Points usable at once: as many matrices as frequencies.
std::size_t Points(int k) {
  return std::min(ExtDataSources[At(k)].Matrices.size(), ExtDataSources[At(k)].Frequencies.size());
}
// Metres to display units with eight digits: 0.0229 m at a LengthUnit of 0.001 gives "22.9". A
// unit of zero or less gives "0" instead of a division by zero.
std::string Length(double metres) {
  return LengthUnit > 0 ? FloatToStrF(metres / LengthUnit, FloatFormat::General, 8, 0) : std::string("0");
}

// The first count diagonal entries of source k at point i.
std::vector<Complesso> Diagonal(int k, std::size_t i, int count) {
  // Only the diagonal is read, so coupling between modes in the file plays no part. The matrix
  // must have at least count rows, which MissingInput checks beforehand.
  std::vector<Complesso> y(static_cast<std::size_t>(count));
  for (int p = 0; p < count; ++p)
    y[static_cast<std::size_t>(p)] = ExtDataSources[At(k)].Matrices[i][p][p];
  return y;
}

} // namespace

// Takes the box's X and Z sizes as guide width and height and marks every source as not loaded.
// The short distances start at 0, which MissingInput refuses for a short, so the user has to enter
// one first.
void TFmMMWaveguide::FormCreate() {
  a_wg = BoxDimX;
  b_wg = BoxDimZ;
  d_wg = d_wg2 = 0;
  epsr = mur = 1;
  IndexThruStd = IndexMatchStd = IndexShort2Std = IndexCalibration = -1;
  indexLoadedSt1 = indexLoadedSt2 = -1;
  numPropagatingModes = 0;
  settingCb = false;
  Ewidth.SetText(Length(a_wg));
  EHeight.SetText(Length(b_wg));
  EEpsr.SetText("1");
  EMur.SetText("1");
  EShortDistance.SetText("0");
  EshortDistance2.SetText("0");
}

void TFmMMWaveguide::FormActivate() {
  // The hook may fill a_wg and b_wg, so it must run before the edits are written from them.
  if (BeforeShow) BeforeShow();
  Ewidth.SetText(Length(a_wg));
  EHeight.SetText(Length(b_wg));
  Notify();
}

// The fields take the sizes directly, not by way of the texts, so they keep full precision while
// the edits show eight digits.
void TFmMMWaveguide::SetGuideSizes(double width, double height) {
  a_wg = width;
  b_wg = height;
  Ewidth.SetText(Length(a_wg));
  EHeight.SetText(Length(b_wg));
  Notify();
}

// The text is an expression in display units: "22.9" at a LengthUnit of 0.001 stores 0.0229 m. The
// sign is not checked here; MissingInput refuses sizes that are not above zero when the file is
// created.
void TFmMMWaveguide::EwidthExit() {
  a_wg = EvaluateExpression(Ewidth.Text) * LengthUnit;
}
void TFmMMWaveguide::EHeightExit() {
  b_wg = EvaluateExpression(EHeight.Text) * LengthUnit;
}
// A relative value, so no length unit is applied.
void TFmMMWaveguide::EEpsrExit() {
  epsr = EvaluateExpression(EEpsr.Text);
}
void TFmMMWaveguide::EMurExit() {
  mur = EvaluateExpression(EMur.Text);
}

// Stores the evaluated length in value. The limit of 1e-9 is in metres, after the unit is applied,
// and a negative length passes because the magnitude is tested. An entry of 0 at a LengthUnit of
// 0.001 ends as "1.0" in the edit and 0.001 m in value.
double TFmMMWaveguide::ShortLength(TEditField& field, double& value) {
  value = EvaluateExpression(field.Text) * LengthUnit;
  // A short at the ports' plane has no finite admittance.
  if (std::fabs(value) < 1e-9) {
    MessageDlg("The Short length cannot be zero", mtError, {mbOK}, 0);
    field.SetText("1.0");
    value = 1.0 * LengthUnit;
    Notify();
  }
  return value;
}

void TFmMMWaveguide::EShortDistanceExit() {
  ShortLength(EShortDistance, d_wg);
}
void TFmMMWaveguide::EshortDistance2Exit() {
  ShortLength(EshortDistance2, d_wg2);
}

// One routine serves all five roles. The slots table is indexed by the numeric value of which, so
// its rows must stay in the order of the Source enum.
void TFmMMWaveguide::LoadStandard(Source which, const TFileChooser& choose) {
  // The Thru's and the standards' own boxes are cleared on cancel or failure; the loads have none.
  const TStandardSlot slots[5] = {
      {&IndexThruStd, &CbThru, &CbThruCaption, "Thru Std: ", "Thru Std. added as data source"},
      {&IndexMatchStd, &CbMatch, &CbMatchCaption, "Matched Std: ", "Matched Std. added as data source;"},
      {&IndexShort2Std, &cbShort2, &cbShort2Caption,
       "Shorted Std: ", "Shorted Std. 2 for advanced calibration added as data source;"},
      {&indexLoadedSt1, nullptr, &CbMatchCaption, "Loaded: ", "Loaded Std. added as data source;"},
      {&indexLoadedSt2, nullptr, &cbShort2Caption, "Loaded: ", "Loaded Std2. added as data source;"}};
  // A load is refused while another is running, or between BeginLinkUpdate and EndLinkUpdate,
  // which use the same flag.
  if (settingCb) return;
  settingCb = true;
  DialogFilter = "Touchstone|*.s?p; *.z?p; *.y?p";
  DialogDefaultExt = "Y?P";
  const bool thru = which == Source::Thru;
  LoadStandardSource(
      slots[static_cast<int>(which)], choose,
      [thru](const std::string& path, std::string& error) {
        LoadNetMatrixFromFile(path, error);
        // With an error text set, nothing is taken from the end of the store, since the last data
        // set there could belong to an earlier load.
        if (!error.empty()) return false;
        // A Thru joins n ports to n ports.
        const int ports = ExtDataSources.back().PortCount;
        if (ports >= 1 && (!thru || ports % 2 == 0)) return true;
        // The file is already in the store when its ports are checked, so a refused one is taken
        // off the end again; positions held for other sources stay right. A Thru of 3 ports is
        // removed here, while a standard of 3 ports is kept.
        RemoveDataSet(static_cast<int>(ExtDataSources.size()) - 1);
        error = thru ? "a Thru needs an even number of ports, it has " + std::to_string(ports)
                     : "the file has no port";
        return false;
      },
      StatusText);
  settingCb = false;
  // Which boxes must be ticked depends on what was just loaded. This is only a first gate for the
  // button: BCreateClick tests the sources themselves again.
  switch (which) {
  case Source::Standard2:
    BCreateEnabled = CbMatch && CbThru && cbShort2;
    break;
  case Source::Load2:
    BCreateEnabled = cbShort2 && CbThru;
    break;
  default:
    BCreateEnabled = CbMatch && CbThru;
  }
  Notify();
}

void TFmMMWaveguide::CbThruClick(const TFileChooser& choose) {
  LoadStandard(Source::Thru, choose);
}
void TFmMMWaveguide::CbMatchClick(const TFileChooser& choose) {
  LoadStandard(Source::Standard1, choose);
}
void TFmMMWaveguide::cbShort2Click(const TFileChooser& choose) {
  LoadStandard(Source::Standard2, choose);
}
void TFmMMWaveguide::BLoad1Click(const TFileChooser& choose) {
  LoadStandard(Source::Load1, choose);
}
void TFmMMWaveguide::Bload2Click(const TFileChooser& choose) {
  LoadStandard(Source::Load2, choose);
}

// The flag chooses between a short at d_wg and the resistive match for standard 1. It has no
// effect on the admittances while CbLoad1 is set, because BCreateClick looks at CbLoad1 first.
void TFmMMWaveguide::CbReactiveClick() {
  CbReactive = !CbReactive;
  CbMatchCaption = CbReactive ? "Load Shorted Load 1" : "Load 377 Ohm Standard";
  MenuStandard1Caption = CbReactive ? "Load Shorted load 1" : "Load 377 Ohm Standard";
  Notify();
}

// A termination from a file replaces the computed one, so the short distance is hidden while the
// load button is enabled. Switching it off returns to the caption that fits CbReactive.
void TFmMMWaveguide::CbLoad1Click() {
  CbLoad1 = !CbLoad1;
  CbMatchCaption = CbLoad1      ? "Standard 1; termination loaded from file"
                   : CbReactive ? "Load Shorted Load 1"
                                : "Standard at 377 Ohm";
  BLoad1Enabled = CbLoad1;
  ShortDistanceVisible = !CbLoad1;
  Notify();
}

// Standard 2 has no resistive choice: without a file it is a short at d_wg2.
void TFmMMWaveguide::cbLoad2Click() {
  cbLoad2 = !cbLoad2;
  cbShort2Caption = cbLoad2 ? "Standard 2; termination loaded from file" : "Shorted load 2";
  Bload2Enabled = cbLoad2;
  ShortDistance2Visible = !cbLoad2;
  Notify();
}

// IndexThruStd must be valid on entry, as its point count is read at once. Tests only the inputs
// that the current check boxes will make BCreateClick use.
std::string TFmMMWaveguide::MissingInput(int n) const {
  const std::size_t points = Points(IndexThruStd);
  auto termination = [&](int k, const char* which) -> std::string {
    if (!ValidSource(k)) return std::string("the termination data of ") + which + " are not loaded";
    // A termination may have more ports or points than needed. The first n diagonal entries are
    // used, and points are matched by position in the list.
    if (Ports(k) < n || Points(k) < points)
      return std::string("the termination data of ") + which + " do not cover every mode and frequency";
    return {};
  };
  if (CbLoad1) {
    if (std::string e = termination(indexLoadedSt1, "standard 1"); !e.empty()) return e;
  } else if (CbReactive && std::fabs(d_wg) < 1e-9) {
    return "the short distance of standard 1 cannot be zero";
  }
  if (cbShort2) {
    if (cbLoad2) {
      if (std::string e = termination(indexLoadedSt2, "standard 2"); !e.empty()) return e;
    } else if (std::fabs(d_wg2) < 1e-9) {
      return "the short distance of standard 2 cannot be zero";
    }
  }
  // Written as a negated comparison so that a NaN size is refused too.
  if (!(a_wg > 0) || !(b_wg > 0)) return "the waveguide width and height must be above zero";
  return {};
}

// Runs in a fixed order: check the selection, compute all points, ask for the path, write, then
// load the result. A failed check returns before any file is touched.
void TFmMMWaveguide::BCreateClick(const TFileChooser& choose) {
  const char* invalid = ";  your current selection is invalid";
  // Comes first because every later check indexes the store with these positions.
  if (!ValidSource(IndexThruStd) || !ValidSource(IndexMatchStd) ||
      (cbShort2 && !ValidSource(IndexShort2Std))) {
    MessageDlg(std::string("A standard of the calibration is not loaded") + invalid, mtError, {mbOK}, 0);
    return;
  }
  const int N = Ports(IndexThruStd);
  const int n = N / 2;
  const std::size_t points = Points(IndexThruStd);
  // Comparing the doubled count also refuses an odd Thru: no whole number doubled gives 7. A Thru
  // of 8 ports gives n = 4 and needs a standard of 4 ports.
  if (Ports(IndexMatchStd) * 2 != N || n < 1) {
    MessageDlg(
        std::string("the number of ports of the network files Thru and Match [or short] does not appear "
                    "to be consistent") +
            invalid,
        mtError, {mbOK}, 0);
    return;
  }
  if (Points(IndexMatchStd) != points) {
    MessageDlg(std::string("the number of frequency points of the two network files (match and short) is not "
                           "equal") +
                   invalid,
               mtError, {mbOK}, 0);
    return;
  }
  // The first standard is known to have n ports by now, so equality with it gives standard 2 n
  // ports as well.
  if (cbShort2 && Ports(IndexShort2Std) != Ports(IndexMatchStd)) {
    MessageDlg(
        std::string("the number of ports of the two network files (Match and Short) does not appear to be "
                    "consistent") +
            invalid,
        mtError, {mbOK}, 0);
    return;
  }
  if (cbShort2 && Points(IndexShort2Std) != points) {
    MessageDlg(std::string("the number of frequency points of the two network files (short2 and Thru) is not "
                           "equal") +
                   invalid,
               mtError, {mbOK}, 0);
    return;
  }
  if (const std::string missing = MissingInput(n); !missing.empty()) {
    MessageDlg(missing + invalid, mtError, {mbOK}, 0);
    return;
  }
  // Only a warning; the calculation goes on. N is even here, so this means at least four modes.
  if (N > 6 && CbReactive) MessageDlg("Be careful: degenerate eigenvalues", mtError, {mbOK}, 0);

  // Everything is computed before the save dialog: a cancelled command writes nothing.
  std::string text, report;
  AppendMultimodeHeader(text);
  const MatrixList& thru = ExtDataSources[At(IndexThruStd)].Matrices;
  for (std::size_t k = 0; k < points; ++k) {
    // The Thru's frequency stands for all sources at this point; the other matrices are picked by
    // the same index k.
    const double f = ExtDataSources[At(IndexThruStd)].Frequencies[k];
    // A new point for each frequency, so admittances of standard 2 cannot carry over from the
    // previous pass.
    MultimodePoint p;
    p.n = n;
    p.f = f;
    p.T = thru[k].Get();
    p.M = ExtDataSources[At(IndexMatchStd)].Matrices[k].Get();
    p.reactive = CbReactive;
    p.dontInvert = CbdontInvert;
    // Order of precedence for standard 1: the loaded termination, then the short, then the match.
    // MissingInput follows the same order, so a change here needs one there.
    if (CbLoad1)
      p.y1 = Diagonal(indexLoadedSt1, k, n);
    else if (CbReactive)
      numPropagatingModes = ShortedModeAdmittances(n, f, a_wg, b_wg, d_wg, epsr, mur, p.y1);
    else
      FillMatchAdmittances(n, p.y1);
    if (cbShort2) {
      p.S = ExtDataSources[At(IndexShort2Std)].Matrices[k].Get();
      if (cbLoad2)
        p.y2 = Diagonal(indexLoadedSt2, k, n);
      else
        numPropagatingModes = ShortedModeAdmittances(n, f, a_wg, b_wg, d_wg2, epsr, mur, p.y2);
      LogAdd("N Propagating modes at " + ShortestText(f) + ": " + std::to_string(numPropagatingModes));
    }
    // Eigenvalue text is collected only when standard 2 is used and the report is wanted;
    // otherwise a null pointer is passed.
    const OwnedComplexMatrix Z = MultimodeCalibrationMatrix(p, cbShort2 && cbReport ? &report : nullptr);
    AppendMultimodeBlock(text, f, Z);
  }

  // The extension carries the full port count N, not the mode count: n = 4 gives "y8p".
  DialogFilter = "Touchstone|*.y" + std::to_string(N) + "p";
  DialogDefaultExt = "y" + std::to_string(N) + "p";
  const std::optional<std::string> path = choose ? choose("MultiCal") : std::nullopt;
  if (!path) return;
  // A refused overwrite writes nothing and loads the file already there.
  const bool write = !FileExists(*path) || MessageDlg("File " + *path + " does exist: overwrite? ", mtWarning,
                                                      mbOKCancel, 0) == mrOk;
  if (write) {
    // A failed save returns before the loading step, so an older file at that path is not taken
    // for the new result.
    if (const int code = SaveFileAtomically(*path, text); code != 0) {
      MessageDlg("Writing of file " + *path + " failed: " + IOErrorMessage(code), mtError, {mbOK}, 0);
      return;
    }
    // The report goes beside the calibration file.
    if (cbShort2 && cbReport) {
      const std::string folder = ExtractFilePath(*path);
      const std::string reportPath = folder + "Eigenvalues.txt";
      // A failure here is only shown: the calibration file is already written and is still loaded
      // below. The report name is fixed, so a second run in the same folder writes to the same
      // path without asking.
      if (const int code = SaveFileAtomically(reportPath, report); code != 0)
        MessageDlg("Writing of file " + reportPath + " failed: " + IOErrorMessage(code), mtError, {mbOK}, 0);
    }
  }
  std::string error;
  // The result is read back from disk, so the data source holds what the file holds, including the
  // digits lost in its text.
  LoadNetMatrixFromFile(*path, error);
  if (!error.empty()) {
    MessageDlg("Unable to open " + *path + ": " + error, mtWarning, {mbOK}, 0);
  } else {
    FmDataBrowser.AddSourceOnList(*path);
    StatusText = "Calibration Std. added as data source";
    // Relies on the loader putting the new data set at the end of the store.
    IndexCalibration = static_cast<int>(ExtDataSources.size()) - 1;
  }
  Notify();
}

// The argument is a position in the list SourceLinks returns, so boxes must follow the order of
// its first three entries. Only the check box is cleared here, not the index.
void TFmMMWaveguide::LinkCut(std::size_t which) {
  bool* boxes[3] = {&CbThru, &CbMatch, &cbShort2};
  // The calibration and the terminations: the link alone goes.
  if (which >= 3) return;
  *boxes[which] = false;
  StatusText = "Link to calibration file deleted by user";
}

// Ends what BeginLinkUpdate started: loading is allowed again, and the button is set anew because
// LinkCut may have cleared boxes.
void TFmMMWaveguide::EndLinkUpdate() {
  settingCb = false;
  BCreateEnabled = CbMatch && CbThru;
  Notify();
}

} // namespace quelmar
