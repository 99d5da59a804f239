#include "project/mesh_options.h"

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

const char* const NoMeshJx =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jx";
const char* const NoMeshJz =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jz";

bool Evaluates(const std::string& text, double& value) {
  try {
    value = EvaluateExpression(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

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

} // namespace

void TFmMeshOption::CBUniformMeshClick() {
  const bool uniform = CBUniformMesh == TCheckBoxState::cbChecked;
  GCellsEnabled = GCellsVisible = uniform;
  CellSizesEnabled = !uniform;
}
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
  for (const auto& [text, ticked] : {std::pair{NoMeshJx, CkDrawBx}, std::pair{NoMeshJz, CkDrawBz}}) {
    const int at = FmEvents.Memo1.Lines.IndexOf(text);
    if (at >= 0 && ticked) FmEvents.Memo1.Lines.Delete(at);
  }
  ModalResult = 1;
  return true;
}

bool TFmMeshOption::BapplyToAllClick() {
  if (!Button1Click()) return false;
  ModalResult = mrApplyToAll;
  return true;
}

bool ReadMeshOptionValues(const TFmMeshOption& dlg, TMeshOptionValues& out) {
  TMeshOptionValues v;
  std::int32_t cx = 0, cz = 0;
  if (!Evaluates(dlg.Ex, v.FracLambdax) || !Evaluates(dlg.Ez, v.FracLambdaz) ||
      !Evaluates(dlg.Erx, v.BorderRatiox) || !Evaluates(dlg.Erz, v.BorderRatioz) ||
      !TryStrToInt(dlg.Ecellx, cx) || !TryStrToInt(dlg.ECellz, cz))
    return false;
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
  dlg.Ex = General8(shape.FracLambdax / LengthUnit);
  dlg.Ez = General8(shape.FracLambdaz / LengthUnit);
  dlg.Erx = General8(shape.BorderRatiox);
  dlg.Erz = General8(shape.BorderRatioz);
  dlg.Lbx = " Cell size x [" + unitName + "]:";
  dlg.Lbz = " Cell size z [" + unitName + "]:";
  dlg.Ecellx = std::to_string(shape.numCellx);
  dlg.ECellz = std::to_string(shape.numCellz);
  dlg.CBUniformMesh = shape.UniformMesh ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
  dlg.cbNoShadow = shape.noShadowMesh;
  dlg.CBUniformMeshClick();
  // A rectangle shows the grey third state, which reads as not ticked.
  if (shape.Shape() == TNewShapeType::stNRectangle) dlg.CBUniformMesh = TCheckBoxState::cbGrayed;
  dlg.SetCkDrawBx(shape.DrawBorderx == 1);
  dlg.SetCkDrawBz(shape.DrawBorderz == 1);
}

void ApplyMeshOptions(TMyShape& shape, const TMeshOptionValues& values) {
  MarkProjectModified(StaleAll);
  if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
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
}

void MeshOptions1Click(TMeshOptionsHost& host) {
  host.ShowRefImage(true);
  TMyShape* selected = host.SelectedShape();
  if (!selected) {
    host.ShowRefImage(false);
    return;
  }
  // Cleared before the dialog: a cancelled one leaves them cleared.
  MarkResultsStale();
  FillMeshOptionDialog(FmMeshOption, *selected, host.UnitName());
  FmMeshOption.ModalResult = 0;
  const int result = host.ShowModal(FmMeshOption);
  TMeshOptionValues values;
  // The window closes with OK only after its fields were checked; read them once more so that
  // nothing is applied from a field that does not read.
  if ((result == 1 || result == mrApplyToAll) && ReadMeshOptionValues(FmMeshOption, values)) {
    std::vector<TMyShape*> targets = host.GroupSelection();
    if (result == mrApplyToAll) {
      targets.clear();
      for (const auto& s : ListaOggetti)
        targets.push_back(s.get());
    }
    for (TMyShape* s : targets)
      ApplyMeshOptions(*s, values);
    host.DisableResultCommands();
    InvalidateAnimation();
    if (Mesh1Checked) host.MeshStructure();
  }
  host.PushListeOggetti();
  host.ShowRefImage(false);
}

} // namespace quelmar
