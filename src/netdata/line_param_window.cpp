/*
 * Turns the standard matrices stored for one wall into a curve of line impedance, effective
 * permittivity or propagation constant against frequency. UpdateWalls lists the sides that have a
 * usable standard and selects the first. The control handlers store their choice and end in
 * PlotParams, which rebuilds X and Y by asking LineValue for one point at a time. BSaveClick reads
 * the same LineValue, but writes the complex value before any part or dB scale is taken.
 */
#include "netdata/line_param_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "layout/cells.h"
#include "layout/state.h"
#include "netdata/line_characteristics.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "numerics/scalar_helpers.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmPlotLineParam FmPlotLineParam;

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Degrees = 57.29577951308232;
const char* const kSideNames[4] = {"Left Port", "Right Port", "Top Port", "Bottom Port"};

// The list order is the side numbering used throughout: 0 left, 1 right, 2 top, 3 bottom, as in
// kSideNames. The index is not checked, so a side of -1 must be caught by the caller.
const TPortList& WallPorts(int side) {
  const TPortList* lists[4] = {&ListaPorteDL, &ListaPorteDR, &ListaPorteDT, &ListaPorteDB};
  return *lists[side];
}

// Phase in (-pi, pi].
double Phase(Complesso v) {
  double p = FaseOf(v.Im, v.Re);
  // One full turn at most is taken off: 3 pi/2 becomes -pi/2.
  if (p > Pi) p -= 2 * Pi;
  return p;
}

} // namespace

const std::vector<std::string>& TFmPlotLineParam::TypeItems() {
  static const std::vector<std::string> items = {"Zo", "Eeff", "Complex Propagation Constant"};
  return items;
}

const std::vector<std::string>& TFmPlotLineParam::PartItems() {
  static const std::vector<std::string> items = {"Mag", "Re", "Im", "Angle (Deg)"};
  return items;
}

// Combo items are numbered without the sides that have no standard. If only the top and bottom
// walls have one, item 0 is side 2. The result is -1 when nothing is selected, and must be tested
// before it is used as an index.
int TFmPlotLineParam::Side() const {
  if (ComboPort < 0 || ComboPort >= static_cast<int>(ComboPortSides.size())) return -1;
  return ComboPortSides[static_cast<std::size_t>(ComboPort)];
}

double TFmPlotLineParam::LineLength(int side) const {
  // An automatic standard is the calibration box: the line reaches its middle.
  const bool automatic = NetdataServices.ExportEnvironmentNow &&
                         NetdataServices.ExportEnvironmentNow().AutoDeEmb[static_cast<std::size_t>(side)];
  // Left and right walls take the horizontal box size, top and bottom the vertical one.
  if (automatic) return (side < 2 ? HStdBoxSize : VStdBoxSize) / 2;
  // This is also the length used when no ExportEnvironmentNow is set.
  return DeEmbDistance[static_cast<std::size_t>(side)];
}

std::size_t TFmPlotLineParam::PointCount() const {
  const int side = Side();
  if (side < 0) return 0;
  // The two lists may differ in length: 10 frequencies with 7 matrices give 7 points, so neither
  // is read past its end.
  return std::min(FrequencyList.size(), StdYMatrices[static_cast<std::size_t>(side)].size());
}

bool TFmPlotLineParam::UpdateWalls() {
  ComboPortItems.clear();
  ComboPortSides.clear();
  for (int s = 0; s < 4; ++s) {
    const MatrixList& list = StdYMatrices[static_cast<std::size_t>(s)];
    // Only the first matrix is looked at. Two rows are the least that holds a line's wall end and
    // far end.
    if (!list.empty() && list.front().Rows() >= 2 && !WallPorts(s).empty()) {
      ComboPortItems.push_back(kSideNames[s]);
      ComboPortSides.push_back(s);
    }
  }
  if (ComboPortItems.empty()) {
    ComboPort = -1;
    // Without a side the old curve must go too, or it would stay on show with no item to explain
    // it.
    X.clear();
    Y.clear();
    Notify();
    return false;
  }
  ComboPort = 0;
  ComboTypeParam = 0;
  ComboPortChange(0);
  return true;
}

bool TFmPlotLineParam::LineValue(std::size_t i, Complesso& v, Complesso& exported,
                                 std::string& warning) const {
  const int side = Side();
  if (side < 0 || i >= PointCount()) return false;
  const double f = FrequencyList[i];
  const OwnedComplexMatrix& M = StdYMatrices[static_cast<std::size_t>(side)][i];
  const double L = LineLength(side);
  const double k0 = K0PerGHz * f; // [rad/m]
  Complesso Zo, gamma;
  warning.clear();
  // Each line takes two rows, one per end, so a 4 x 4 matrix describes two lines.
  const int lines = M.Rows() / 2;
  // The coupled solution needs both three wall ports and two lines. Otherwise
  // DeembedLineParameters reads just the upper left 2 x 2 block, whatever the size of the matrix.
  if (WallPorts(side).size() < 3 || lines < 2) {
    DeembedLineParameters(M.Get(), L, k0, f, Zo, gamma, warning);
  } else {
    std::vector<Complesso> zs(static_cast<std::size_t>(lines)), gs(static_cast<std::size_t>(lines));
    LineCharacteristic(M.Get(), 2 * lines, L, k0, f, zs.data(), gs.data(), warning);
    // ComboMode is -1 when the mode list is empty, and that list is counted from the wall ports,
    // not from this matrix. The clamp keeps the index inside zs and gs in both cases.
    const std::size_t m = static_cast<std::size_t>(std::clamp(ComboMode, 0, lines - 1));
    Zo = zs[m];
    gamma = gs[m];
    // A vanishing real part replaces any text LineCharacteristic has put in warning.
    if (Zo.Re < 1e-10)
      warning =
          "Warning: de-embedding plane larger than half wavelength; check de-embedding line parameters @" +
          FloatToStrF(f, FloatFormat::General, 15, 0) + " GHz";
  }
  switch (ComboTypeParam) {
  case 1: {
    // eps_eff = (beta / k0)^2 of the quasi-TEM line.
    const double eeff = (std::fabs(gamma.Re) / k0) * (std::fabs(gamma.Re) / k0);
    // A phase constant of twice k0 gives 4. The value is real, so its Im part plots as 0.
    v = exported = {eeff, 0.0};
    break;
  }
  case 2:
    // The file gets gamma itself while the plot gets j gamma. For gamma = 3 - 2j the file holds 3
    // and -2, and v is 2 + 3j.
    exported = gamma;
    v = {-gamma.Im, gamma.Re}; // j gamma: its real part is the attenuation
    break;
  default:
    v = exported = Zo;
  }
  return true;
}

void TFmPlotLineParam::MarkResultsOutOfDate(bool outOfDate) {
  const std::string caption = std::string(FeedingLineCaption) + (outOfDate ? ResultsOutOfDateMark : "");
  // An unchanged caption returns early, so repeated calls cause no needless redraw notice.
  if (caption == Caption) return;
  Caption = caption;
  Notify();
}

// SegnalaErrori lets the warnings through to the log. The control handlers pass false, so that
// trying out parts and scales does not beep and log the same warnings again.
void TFmPlotLineParam::PlotParams(bool SegnalaErrori) {
  Caption = std::string(FeedingLineCaption) + (ResultsOutOfDate() ? ResultsOutOfDateMark : "");
  X.clear();
  Y.clear();
  // A single frequency leaves no segment to draw, so the point itself has to be marked.
  PointMarks = FrequencyList.size() == 1;
  const std::size_t N = PointCount();
  for (std::size_t i = 0; i < N; ++i) {
    Complesso v, exported;
    std::string warning;
    if (!LineValue(i, v, exported, warning)) break;
    if (!warning.empty() && SegnalaErrori) {
      Beep();
      LogAdd(warning);
      LogAdd(" Note that de-embedded results are reliable anyway");
    }
    double y = 0;
    if (CheckDB) {
      // The logarithm needs magnitudes, so signs are dropped here: a real part of -10 plots as 20
      // dB.
      const double parts[4] = {MODULO(v), std::fabs(v.Re), std::fabs(v.Im), std::fabs(Phase(v)) * Degrees};
      y = 20 * SafeLog10(parts[std::clamp(PartPlotGroup, 0, 3)]);
    } else if (CkdBmm) {
      // Np/m into dB/mm: 20 log10(e^(alpha / 1000)).
      y = 20 * SafeLog10(std::exp(std::fabs(v.Re) / 1000));
    } else {
      const double parts[4] = {MODULO(v), v.Re, v.Im, Phase(v) * Degrees};
      y = parts[std::clamp(PartPlotGroup, 0, 3)];
    }
    X.push_back(FrequencyList[i]);
    Y.push_back(y);
  }
  Notify();
}

void TFmPlotLineParam::PartPlotGroupClick(int part) {
  PartPlotGroup = part;
  // The dB/mm box depends on the part as well as on the type, so a new part goes through the type
  // handler, which also redraws.
  ComboTypeParamChange(ComboTypeParam);
}

void TFmPlotLineParam::ComboTypeParamChange(int type) {
  ComboTypeParam = std::clamp(type, 0, 2);
  Legend = TypeItems()[static_cast<std::size_t>(ComboTypeParam)];
  // Only the real part of j gamma is an attenuation, so dB/mm is offered for this one pair of
  // choices and cleared for the others.
  if (ComboTypeParam == 2 && PartPlotGroup == 1) {
    if (CheckDB) CkdBmm = true;
    CheckDBEnabled = false;
    CkdBmmEnabled = true;
  } else {
    CkdBmm = false;
    CkdBmmEnabled = false;
    CheckDBEnabled = true;
  }
  PlotParams(false);
}

void TFmPlotLineParam::ComboPortChange(int item) {
  ComboPort = item;
  const int side = Side();
  ComboModeItems.clear();
  const int n = side < 0 ? 0 : static_cast<int>(WallPorts(side).size()) / 2;
  for (int k = 1; k <= n; ++k)
    ComboModeItems.push_back(std::to_string(k));
  // The items count from 1 but ComboMode counts from 0, so the first mode is index 0.
  ComboMode = ComboModeItems.empty() ? -1 : 0;
  // Three ports is the same limit at which LineValue turns to the coupled lines.
  GrModeVisible = side >= 0 && WallPorts(side).size() >= 3;
  PlotParams(false);
}

void TFmPlotLineParam::CheckDBClick(bool on) {
  CheckDB = on;
  PlotParams(false);
}

void TFmPlotLineParam::CkdBmmClick(bool on) {
  CkdBmm = on;
  PlotParams(false);
}

void TFmPlotLineParam::ComboModeChange(int item) {
  ComboMode = item;
  PlotParams(false);
}

void TFmPlotLineParam::xyplotMouseMove(double xGHz, double y, int px, int py) {
  // While CheckDValue is on the status text is left alone, but the mouse position is still stored.
  if (!CheckDValue)
    StatusText = "x: " + FloatToStrF(xGHz, FloatFormat::General, 8, 0) +
                 " GHz; y: " + FloatToStrF(y, FloatFormat::General, 8, 0);
  LocPosX = px;
  LocPosY = py;
  Notify();
}

void TFmPlotLineParam::BSaveClick(const TFileChooser& choose) {
  // The window may still draw the standards of the structure before its last edit; a file of
  // them would pass for the structure's own.
  if (StoredSimulationResults() == TStoredResults::OutOfDate) {
    MessageDlg(ResultsOutOfDateText, mtInformation, {mbOK}, 0);
    return;
  }
  const std::optional<std::string> path = choose ? choose("") : std::nullopt;
  // A cancelled or absent chooser ends the save silently.
  if (!path) return;
  if (FileExists(*path) &&
      MessageDlg("File " + *path + " does exist: overwrite? ", mtWarning, mbOKCancel, 0) != mrOk)
    return;
  std::string text;
  const std::size_t N = PointCount();
  // Each text line holds the frequency in GHz, then the real and imaginary parts. Warnings are
  // dropped here.
  for (std::size_t i = 0; i < N; ++i) {
    Complesso v, exported;
    std::string warning;
    if (!LineValue(i, v, exported, warning)) break;
    text +=
        RealText23(FrequencyList[i]) + " " + RealText23(exported.Re) + " " + RealText23(exported.Im) + "\r\n";
  }
  // The text is complete before the file is touched, and a code of 0 means success.
  if (const int code = SaveFileAtomically(*path, text); code != 0)
    MessageDlg(IOErrorMessage(code), mtError, {mbOK}, 0);
}

} // namespace quelmar
