#include "project/deembed_planes.h"

#include <cmath>
#include <tuple>

#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/box_modes.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
constexpr const char* kSideNames[4] = {"Left", "Right", "Top", "Bottom"};

int SidePort(const TMyShape& s, int side) {
  const int ports[4] = {s.PortL, s.PortR, s.PortT, s.PortB};
  return ports[side];
}

void ClearLog() {
  FmEvents.Memo1.Lines.Clear();
}
} // namespace

std::string PlaneAccuracyRemark(double cutoffGHz, const char* sideName) {
  return "Remark: de-embedded results could lose accuracy over and near " +
         FloatToStrF(cutoffGHz, FloatFormat::Fixed, 8, 5) + " GHz: " +
         "the enclosure of the structure is a waveguide having a different number of over "
         "cut-off modes " +
         " with respect to the calibration structure for the " + sideName + " ports";
}

void VeriFyDeEmbeddingPlanes() {
  bool remarked = false;
  for (int s = 0; s < 4; ++s) {
    if (!(DeEmbDistance[s] > 1e-9)) continue;
    double cutoff = 0;
    if (!CompareCutoffLists(DeEmbDistance[s], cutoff, s < 2)) {
      LogAddOnce(PlaneAccuracyRemark(cutoff, kSideNames[s]));
      LogAddOnce(PlaneAccuracyHint);
      remarked = true;
    }
  }
  if (!remarked) ClearLog();
}

namespace {

// The material window in its distance guise: the material parts hidden, the calibration box shown.
void PrepareDistanceDialog(TResistDlg1& d, const std::string& unitName) {
  d.Label1 = "DeEmbedding distance [" + unitName + "]";
  d.GroupDielVisible = d.GroupChannelVisible = d.GrScaleResVisible = false;
  d.Ea = FloatToStrF(HStdBoxSize / LengthUnit, FloatFormat::General, 8, 0);
  d.Eb = FloatToStrF(VStdBoxSize / LengthUnit, FloatFormat::General, 8, 0);
  d.LabUnit3 = unitName;
  d.GRCalibrationBoxVisible = RadioCalibrationIndex == 2;
  d.PanelCalibrationVisible = true;
}

// A plane (or the calibration box) changed: the stored results no longer match the structure.
void MarkPlaneChanged(TDeEmbeddingPlaneHost& host) {
  MarkProjectModified(StaleAll);
  host.DisableResultCommands();
  RefPlaneCheckPending = true; // the next mesh checks the port shapes' reference planes
  ClearLog();
}

void FinishDistanceDialog(TResistDlg1& d) {
  d.PanelCalibrationVisible = false;
  VeriFyDeEmbeddingPlanes();
  if (ProjectModified() && !DisableMeshWarnings1Checked) MeshWarningShown = false;
}

// The distance typed in the display unit, as a distance from the wall in metres.
bool ReadDistance(const TResistDlg1& d, double& metres) {
  try {
    metres = std::fabs(EvaluateExpression(d.EResistivity) * LengthUnit);
    return true;
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
    return false;
  }
}

// The calibration box the window shows, which its size button and its choice set at once.
auto CalibrationBox() {
  return std::tuple(HStdBoxSize, VStdBoxSize, RadioCalibrationIndex);
}

// One pass of the window for one side, showing `shown` for its distance. OK with an edited text
// stores the distance it reads; a text left as shown keeps the exact distance behind it. Only a
// distance or a calibration box that differs afterwards (the box counts under Cancel too) drops
// the stored results. False when the typed distance does not read.
bool AskDistance(TDeEmbeddingPlaneHost& host, TResistDlg1& d, int side, const std::string& shown) {
  double& distance = DeEmbDistance[static_cast<std::size_t>(side)];
  const auto box = CalibrationBox();
  d.Caption = std::string("Plane reference distance for ") + kSideNames[side] + " Ports";
  d.EResistivity = shown;
  d.LocalModified = false;
  d.ModalResult = 0;
  const bool edited = host.ShowModal(d) == 1 && d.LocalModified && d.EResistivity != shown;
  double value = distance;
  const bool read = !edited || ReadDistance(d, value);
  const bool changed = value != distance || CalibrationBox() != box;
  distance = value;
  if (changed) MarkPlaneChanged(host);
  return read;
}

} // namespace

void SpecifydeEmbeddingplane1Click(TDeEmbeddingPlaneHost& host) {
  TMyShape* shape = host.SelectedShape();
  if (!shape) return;
  TResistDlg1& d = ResistDlg1;
  PrepareDistanceDialog(d, host.UnitName());
  for (int s = 0; s < 4; ++s) {
    if (SidePort(*shape, s) < 0) continue;
    if (!AskDistance(host, d, s, FloatToStrF(DeEmbDistance[s] / LengthUnit, FloatFormat::General, 15, 0))) {
      d.PanelCalibrationVisible = false;
      return;
    }
  }
  FinishDistanceDialog(d);
}

void EditReferencePlane(TDeEmbeddingPlaneHost& host, int side) {
  if (side < 0 || side > 3) return;
  TResistDlg1& d = ResistDlg1;
  PrepareDistanceDialog(d, host.UnitName());
  AskDistance(host, d, side, FloatToStr(DeEmbDistance[static_cast<std::size_t>(side)] / LengthUnit));
  FinishDistanceDialog(d);
}

} // namespace quelmar
