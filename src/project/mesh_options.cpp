/*
 * Runs the mesh options window from opening to applying. The command fills the shared window from
 * the selected shape, lets the host show it, reads the fields back into one set of values and
 * applies them to the selected group or to every shape in the layout. The two edge-mesh boxes
 * travel separately, through the shared defaults that their setters write and the application
 * reads. Result commands and the mesh are refreshed once, after the last shape, and only if some
 * shape changed.
 */
#include "project/mesh_options.h"

#include <tuple>

#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/result_window_commands.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TDrawBorderDefaults DrawBorderDefaults;
TFmMeshOption FmMeshOption;

namespace {

// The message log is searched for these texts, so their wording, double space included, has to
// match the logged warning.
const char* const NoMeshJx =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jx";
const char* const NoMeshJz =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jz";

// Turns a parser exception into false; value then keeps what it held before the call.
bool Evaluates(const std::string& text, double& value) {
  try {
    value = EvaluateExpression(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// False means the field's text has already been replaced by resetText.
bool FieldExit(std::string& field, const char* resetText) {
  double v = 0;
  if (Evaluates(field, v)) return true;
  Beep();
  MessageDlg(WrongFormatText, mtError, {mbOK}, 0);
  field = resetText;
  return false;
}

std::string General8(double v) {
  return FloatToStrF(v, FloatFormat::General, 8, 0);
}

// The texts the window shows for a shape's sizes and edge distances.
struct TShownTexts {
  std::string Ex, Ez, Erx, Erz;
};
// Both filling the window and detecting untouched fields use these texts, so the two must keep the
// same formatting.
TShownTexts ShownTexts(const TMyShape& shape) {
  return {General8(shape.FracLambdax / LengthUnit), General8(shape.FracLambdaz / LengthUnit),
          General8(shape.BorderRatiox), General8(shape.BorderRatioz)};
}

// The values for one shape: a field left as the window shows this shape's value keeps the value
// itself, not the 8 digits of its text, so that OK without an edit changes nothing.
TMeshOptionValues ValuesFor(const TMyShape& shape, const TFmMeshOption& dlg, TMeshOptionValues v) {
  // With a LengthUnit of 0.001, a stored third of a millimetre shows as 0.33333333; reading that
  // back would shorten the number, so a matching text keeps the stored one. The comparison is made
  // per target, so each shape is matched against its own texts.
  const TShownTexts shown = ShownTexts(shape);
  if (dlg.Ex == shown.Ex) v.FracLambdax = shape.FracLambdax;
  if (dlg.Ez == shown.Ez) v.FracLambdaz = shape.FracLambdaz;
  if (dlg.Erx == shown.Erx) v.BorderRatiox = shape.BorderRatiox;
  if (dlg.Erz == shown.Erz) v.BorderRatioz = shape.BorderRatioz;
  return v;
}

// A copy of the fields an application can write. A new mesh option must be added here too, or
// changing it alone would not count as a change.
auto MeshFields(const TMyShape& s) {
  return std::tuple(s.FracLambdax, s.FracLambdaz, s.BorderRatiox, s.BorderRatioz, s.DrawBorderx,
                    s.DrawBorderz, s.numCellx, s.numCellz, s.UniformMesh, s.noShadowMesh);
}

} // namespace

// The grey state counts as not uniform here, so it enables the cell sizes and hides the cell
// counts.
void TFmMeshOption::CBUniformMeshClick() {
  const bool uniform = CBUniformMesh == TCheckBoxState::cbChecked;
  GCellsEnabled = GCellsVisible = uniform;
  CellSizesEnabled = !uniform;
}
// Filling the window also comes through here, so the shared default follows the last shape shown
// as well as the user's ticks.
void TFmMeshOption::SetCkDrawBx(bool checked) {
  CkDrawBx = checked;
  DrawBorderXDefault = checked;
}
void TFmMeshOption::SetCkDrawBz(bool checked) {
  CkDrawBz = checked;
  DrawBorderZDefault = checked;
}
bool TFmMeshOption::ExExit() {
  return FieldExit(Ex, "1000");
}
bool TFmMeshOption::EzExit() {
  return FieldExit(Ez, "1000");
}
bool TFmMeshOption::ErxExit() {
  return FieldExit(Erx, "30");
}
bool TFmMeshOption::ErzExit() {
  return FieldExit(Erz, "30");
}

bool TFmMeshOption::Button1Click() {
  TMeshOptionValues v;
  if (!ReadMeshOptionValues(*this, v)) {
    Beep();
    MessageDlg(WrongFormatText, mtError, {mbOK}, 0);
    return false;
  }
  // Each ticked box removes at most one matching line; an unticked box leaves its warning in the
  // log.
  for (const auto& [text, ticked] : {std::pair{NoMeshJx, CkDrawBx}, std::pair{NoMeshJz, CkDrawBz}}) {
    const int at = FmEvents.Memo1.Lines.IndexOf(text);
    if (at >= 0 && ticked) FmEvents.Memo1.Lines.Delete(at);
  }
  ModalResult = 1;
  return true;
}

bool TFmMeshOption::BapplyToAllClick() {
  if (!Button1Click()) return false;
  // Must follow the OK step, which has just set the result to 1.
  ModalResult = mrApplyToAll;
  return true;
}

// Works on a local copy, so a failure leaves out untouched. The sizes and distances may be
// expressions, while the cell counts must read as plain integers.
bool ReadMeshOptionValues(const TFmMeshOption& dlg, TMeshOptionValues& out) {
  TMeshOptionValues v;
  std::int32_t cx = 0, cz = 0;
  if (!Evaluates(dlg.Ex, v.FracLambdax) || !Evaluates(dlg.Ez, v.FracLambdaz) ||
      !Evaluates(dlg.Erx, v.BorderRatiox) || !Evaluates(dlg.Erz, v.BorderRatioz) ||
      !TryStrToInt(dlg.Ecellx, cx) || !TryStrToInt(dlg.ECellz, cz))
    return false;
  // With a LengthUnit of 0.001, a field reading 0.5 becomes 0.0005 m.
  v.FracLambdax *= LengthUnit;
  v.FracLambdaz *= LengthUnit;
  v.numCellx = cx;
  v.numCellz = cz;
  v.UniformMesh = dlg.CBUniformMesh == TCheckBoxState::cbChecked;
  v.noShadowMesh = dlg.cbNoShadow;
  out = v;
  return true;
}

void FillMeshOptionDialog(TFmMeshOption& dlg, const TMyShape& shape, const std::string& unitName) {
  const TShownTexts shown = ShownTexts(shape);
  dlg.Ex = shown.Ex;
  dlg.Ez = shown.Ez;
  dlg.Erx = shown.Erx;
  dlg.Erz = shown.Erz;
  dlg.Lbx = " Cell size x [" + unitName + "]:";
  dlg.Lbz = " Cell size z [" + unitName + "]:";
  dlg.Ecellx = std::to_string(shape.numCellx);
  dlg.ECellz = std::to_string(shape.numCellz);
  dlg.CBUniformMesh = shape.UniformMesh ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
  dlg.cbNoShadow = shape.noShadowMesh;
  dlg.CBUniformMeshClick();
  // A rectangle shows the grey third state, which reads as not ticked.
  if (shape.Shape() == TNewShapeType::stNRectangle) dlg.CBUniformMesh = TCheckBoxState::cbGrayed;
  // Only a stored 1 ticks the box.
  dlg.SetCkDrawBx(shape.DrawBorderx == 1);
  dlg.SetCkDrawBz(shape.DrawBorderz == 1);
}

// Compares the fields before and after writing, which is how it knows whether the project was
// modified. The border flags come from the shared defaults, not from values.
bool ApplyMeshOptions(TMyShape& shape, const TMeshOptionValues& values) {
  const auto before = MeshFields(shape);
  shape.FracLambdax = values.FracLambdax;
  shape.FracLambdaz = values.FracLambdaz;
  shape.BorderRatiox = values.BorderRatiox;
  shape.BorderRatioz = values.BorderRatioz;
  shape.DrawBorderx = DrawBorderXDefault ? 1 : 0;
  shape.DrawBorderz = DrawBorderZDefault ? 1 : 0;
  shape.numCellx = values.numCellx;
  shape.numCellz = values.numCellz;
  shape.UniformMesh = values.UniformMesh;
  shape.noShadowMesh = values.noShadowMesh;
  if (MeshFields(shape) == before) return false;
  MarkProjectModified(StaleAll);
  // Lets the mesh warning appear again for the changed mesh, unless the user has disabled such
  // warnings.
  if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
  return true;
}

void MeshOptions1Click(TMeshOptionsHost& host) {
  host.ShowRefImage(true);
  TMyShape* selected = host.SelectedShape();
  if (!selected) {
    host.ShowRefImage(false);
    return;
  }
  FillMeshOptionDialog(FmMeshOption, *selected, host.UnitName());
  // The window object outlives each showing, so the result of the previous one is cleared first.
  FmMeshOption.ModalResult = 0;
  const int result = host.ShowModal(FmMeshOption);
  TMeshOptionValues values;
  // The window closes with OK only after its fields were checked; read them once more so that
  // nothing is applied from a field that does not read.
  if ((result == 1 || result == mrApplyToAll) && ReadMeshOptionValues(FmMeshOption, values)) {
    std::vector<TMyShape*> targets = host.GroupSelection();
    if (result == mrApplyToAll) {
      targets.clear();
      // The layout's list keeps ownership; targets only borrows the pointers.
      for (const auto& s : ListaOggetti)
        targets.push_back(s.get());
    }
    // Cancel, or OK without a change, leaves the results and the mesh as they were.
    bool changed = false;
    // The call stands left of the || so that it runs for every shape; the other way round, the
    // first change would skip the rest.
    for (TMyShape* s : targets)
      changed = ApplyMeshOptions(*s, ValuesFor(*s, FmMeshOption, values)) || changed;
    if (changed) {
      host.DisableResultCommands();
      InvalidateAnimation();
      if (Mesh1Checked) host.MeshStructure();
    }
  }
  host.PushListeOggetti();
  host.ShowRefImage(false);
}

} // namespace quelmar
