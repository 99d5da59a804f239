// The conductor commands of the Action menu: the dimension and position of the selected
// rectangle typed in the box-dimensions dialog, the menu's enabling and real-time meshing.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "editor/edit_shape_window.h"
#include "editor/polygon_tool.h"
#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr const char* kCaution =
    "CAUTION: this object has a parameter-dependent position/size, while being attached to an edge port; The "
    "Edge port(s) will be automatically deleted if the object no longer touches the box as effect of the "
    "modification of the parameter";

// A typed text is kept only when it names a project variable.
std::string KeptExpression(const std::string& text) {
  return ProgramProjectServices().IncludesVariables(text) ? text : std::string();
}

} // namespace

void TFmEditShape::xdimension1Click() {
  if (RefusedWhileComputing()) return;
  RefImageVisible = true;
  TMyShape* S = LastSelectedShape();
  if (S && S->Shape() == TNewShapeType::stNPolygon) {
    EditPolygonDimensions(*this, *S);
    PushListeOggetti();
  }
  if (!S || S->Shape() != TNewShapeType::stNRectangle) {
    RefImageVisible = false;
    NotifyChanged();
    return;
  }
  TDLGBoxDim& d = DLGBoxDim;
  d.HelpContext = 210;
  d.ModalResult = mrApply;
  d.Panel1Visible = true;
  d.ComboWhereItems.clear();
  for (int i = 1; i <= NSubs - 3; ++i)
    d.ComboWhereItems.push_back(std::to_string(i));
  d.ComboWhereItemIndex = NSubs - S->DLayer - 2;
  const bool sense = SenseLayerOn && S->DLayer == NSubs - 2;
  while (d.ModalResult == mrApply || d.ModalResult == mrRoundDim) {
    d.GroupBox1Enabled = d.GroupPositionEnabled = d.BDisplaceEnabled = d.ComboWhereEnabled =
        d.BResistivityEnabled = !sense;
    d.GroupPositionVisible = d.LabRightxVisible = d.LabrightyVisible = true;
    const auto show = [&](TEditField& field, double metres, const std::string& expression) {
      if (expression.empty())
        d.ShowLength(field, metres);
      else
        field.SetText(expression);
    };
    show(d.Ea, S->Dimx, S->DimxExp);
    show(d.Eb, S->Dimz, S->DimzExp);
    show(d.Eposx, S->Posx, S->PosxExp);
    show(d.Eposy, S->Posy, S->PosyExp);
    d.LabRightx = "Right  x: " + LengthText((S->Posx + S->Dimx) / LengthUnit);
    d.Labrighty = "Bottom z: " + LengthText((S->Posy + S->Dimz) / LengthUnit);
    d.Caption = "Conductor Dimensions";
    d.ModalResult = ShowShapeDialog ? ShowShapeDialog(d) : mrCancel;
    if (d.ModalResult != mrOk && d.ModalResult != mrApply && d.ModalResult != mrRoundDim) break;
    const bool round = d.ModalResult == mrRoundDim;
    // Only a pass that moves, resizes or relayers the shape marks the layout changed: OK
    // without an edit keeps the results.
    const auto placement = [S] {
      return std::tuple(S->Posx, S->Posy, S->Dimx, S->Dimz, S->PosxExp, S->PosyExp, S->DimxExp, S->DimzExp,
                        S->DLayer);
    };
    const auto before = placement();
    const auto markIfChanged = [&] {
      if (placement() != before) MarkLayoutChanged();
    };

    // Each value in turn; a text that does not evaluate keeps the values taken before it.
    // The exact lengths behind unedited texts: OK without an edit moves nothing.
    const auto position = [&](const TEditField& f) {
      return std::max(round ? std::round(d.Metres(f) / LengthUnit) * LengthUnit : d.Metres(f), 0.0);
    };
    const auto size = [&](const TEditField& f) {
      return round ? std::max(std::round(d.Metres(f) / LengthUnit), 1.0) * LengthUnit : d.Metres(f);
    };
    std::optional<double> posx, posy, dimx, dimz;
    std::string fault;
    try {
      posx = position(d.Eposx);
      posy = position(d.Eposy);
      dimx = std::min(size(d.Ea), BoxDimX - *posx);
      dimz = std::min(size(d.Eb), BoxDimZ - *posy);
    } catch (const std::exception& e) {
      fault = e.what();
    }
    // A rectangle of no or negative size would break every pixel mapping and the mesher:
    // refused, nothing of this pass applied, the dialog shown again.
    const auto empty = [](const std::optional<double>& dim) {
      return dim && (!(*dim > 0) || IsEqualRel(*dim, 0));
    };
    if (empty(dimx) || empty(dimz)) {
      MessageDlg(InvalidValueText, mtError, {mbOK}, 0);
      d.ModalResult = mrApply;
      continue;
    }
    const auto take = [](const std::optional<double>& value, double& field, std::string& expression,
                         const TEditField& text) {
      if (!value) return;
      field = *value;
      expression = KeptExpression(text.Text);
    };
    take(posx, S->Posx, S->PosxExp, d.Eposx);
    take(posy, S->Posy, S->PosyExp, d.Eposy);
    take(dimx, S->Dimx, S->DimxExp, d.Ea);
    take(dimz, S->Dimz, S->DimzExp, d.Eb);
    const auto outline = [S] {
      S->BorderxL = S->Posx;
      S->BorderyT = S->Posy;
      S->BorderxR = S->Posx + S->Dimx;
      S->BorderyB = S->Posy + S->Dimz;
    };
    if (!fault.empty()) {
      MessageDlg("Wrong format " + fault, mtError, {mbOK}, 0);
      // The outline follows the values kept, so that the shape stays whole.
      outline();
      S->AssignItsRect();
      markIfChanged();
      DrawShapes(true);
      continue;
    }
    const bool xPort = S->PortL != -1 || S->PortR != -1, zPort = S->PortT != -1 || S->PortB != -1;
    if ((xPort && (!S->PosxExp.empty() || !S->DimxExp.empty())) ||
        (zPort && (!S->PosyExp.empty() || !S->DimzExp.empty())))
      MessageDlg(kCaution, mtWarning, {mbOK}, 0);
    outline();
    const int entry = d.ComboWhereItemIndex;
    if (SenseLayerOn && !sense && entry == 0)
      MessageDlg(NoMoveIntoSenseText, mtInformation, {mbOK}, 0);
    else if (entry >= 0)
      S->DLayer = NSubs - entry - 2;
    S->AssignItsRect();
    markIfChanged();
    DrawShapes(true);
  }
  PushListeOggetti();
  RefImageVisible = false;
  NotifyChanged();
}

void TFmEditShape::Addconductor1Click() {
  bool any = false;
  for (auto& p : ListaOggetti)
    any = any || p->Tag == 1;
  for (const char* n : {"Removeconductor1", "Modifyconductor1", "ResistivityMaterialspecif1",
                        "Highlightcontactshapes2", "Mirrorx2", "Mirrory2", "MeshOptions2"})
    Control(n).Enabled = any;
  NotifyChanged();
}

void TFmEditShape::Mesh1Click() {
  const bool wasOn = Mesh1Checked;
  Mesh1Checked = !wasOn;
  Control("Mesh1").Checked = Mesh1Checked;
  if (!wasOn) {
    if (!SimulationRunning()) MeshLayout();
  } else {
    const int at = FmEvents.Memo1.Lines.IndexOf(SlowRealTimeMeshHint);
    if (at >= 0) FmEvents.Memo1.Lines.Delete(at);
    DrawShapes(false);
  }
  NotifyChanged();
}

} // namespace quelmar
