#include "project/deembed_planes.h"

#include <cmath>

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
  if (ProjectModified && !DisableMeshWarnings1Checked) MeshWarningShown = false;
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

} // namespace

void SpecifydeEmbeddingplane1Click(TDeEmbeddingPlaneHost& host) {
  TMyShape* shape = host.SelectedShape();
  if (!shape) return;
  MarkResultsStale();
  TResistDlg1& d = ResistDlg1;
  PrepareDistanceDialog(d, host.UnitName());
  for (int s = 0; s < 4; ++s) {
    if (SidePort(*shape, s) < 0) continue;
    d.Caption = std::string("Plane reference distance for ") + kSideNames[s] + " Ports";
    d.EResistivity = FloatToStrF(DeEmbDistance[s] / LengthUnit, FloatFormat::General, 15, 0);
    d.LocalModified = false;
    d.ModalResult = 0;
    if (host.ShowModal(d) != 1 || !d.LocalModified) continue;
    double value = 0;
    if (!ReadDistance(d, value)) {
      d.PanelCalibrationVisible = false;
      return;
    }
    DeEmbDistance[s] = value;
    MarkPlaneChanged(host);
  }
  FinishDistanceDialog(d);
}

void EditReferencePlane(TDeEmbeddingPlaneHost& host, int side) {
  if (side < 0 || side > 3) return;
  TResistDlg1& d = ResistDlg1;
  PrepareDistanceDialog(d, host.UnitName());
  d.Caption = std::string("Plane reference distance for ") + kSideNames[side] + " Ports";
  d.EResistivity = FloatToStr(DeEmbDistance[static_cast<std::size_t>(side)] / LengthUnit);
  d.LocalModified = false;
  d.ModalResult = 0;
  const int result = host.ShowModal(d);
  double value = 0;
  if (result == 1 && d.LocalModified && ReadDistance(d, value))
    DeEmbDistance[static_cast<std::size_t>(side)] = value;
  // A box-size option sets the mark at once, so even a Cancel may have changed the standards.
  if (d.LocalModified) MarkPlaneChanged(host);
  FinishDistanceDialog(d);
}

} // namespace quelmar
