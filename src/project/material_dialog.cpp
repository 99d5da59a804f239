#include "project/material_dialog.h"

#include <cmath>
#include <string>
#include <tuple>

#include "layout/layout_services.h"
#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/project_services.h"
#include "solver_settings/expression.h"
#include "solver_settings/kept_expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TResistDlg1 ResistDlg1;

bool KeepsExpression(const std::string& text) {
  return KeepsValueExpression(ExprParser, text, ProgramProjectServices().IncludesVariables(text));
}

bool KeepsThicknessExpression(const std::string& text) {
  return KeepsThicknessExpression(ExprParser, text, ProgramProjectServices().IncludesVariables(text));
}

TExpressionValue ReadExpressionValue(const std::string& text) {
  ExprParser.SetVar("f", FMinGHz * 1e9);
  TExpressionValue f;
  f.Value = EvaluateExpression(text);
  if (KeepsExpression(text)) f.Exp = text;
  return f;
}

namespace {

constexpr TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr TColor kConductor = Rgb(0, 0, 255), kConductorUn = Rgb(255, 255, 0);
constexpr TColor kDielectric = Rgb(0, 128, 0), kDielectricUn = Rgb(0, 255, 0);
constexpr TColor kActive = Rgb(228, 114, 97), kActiveUn = Rgb(244, 202, 196);

using Field = TExpressionValue;

Field ReadField(const std::string& text) {
  return ReadExpressionValue(text);
}

std::string ValueText(const std::string& exp, double v, int digits) {
  return exp.empty() ? FloatToStrF(v, FloatFormat::General, digits, 0) : exp;
}

bool InStack(int layer) {
  return layer >= 0 && layer <= MaxLayers;
}

double LayerThickness(const TMyShape& s) {
  return InStack(s.DLayer) ? HLayer[s.DLayer] : 0.0;
}

// Every field of the window, read before anything changes.
struct MaterialValues {
  Field Resistivity, epsr, tand, gm, tau;
  double scaleLength = 0;     // [m]
  bool keepScaleFact = false; // the thickness field shows the shape's own fraction
  double ctrlPlane = 0;       // [m]
};

// The texts the window shows for a shape's values.
struct ShownTexts {
  std::string Resistivity, ScaleFact, epsr, tand, gm, tau, ctrlPlane;
};
ShownTexts ShownTextsOf(const TMyShape& s) {
  return {ValueText(s.ResistivityExp, s.Resistivity, 15),
          FloatToStrF(s.scaleFact * LayerThickness(s) / LengthUnit, FloatFormat::General, 8, 0),
          ValueText(s.epsrExp, s.epsr, 15),
          ValueText(s.tandExp, s.tand, 15),
          ValueText(s.gmExp, s.gm, 8),
          ValueText(s.tauExp, s.tau, 8),
          FloatToStrF(s.ctrlPlane() / LengthUnit, FloatFormat::General, 8, 0)};
}

// The values for one shape: a field left as the window shows this shape's value keeps the value
// itself, not the digits of its text, so that OK without an edit changes nothing.
MaterialValues ValuesFor(const TMyShape& s, const TResistDlg1& d, MaterialValues v) {
  const ShownTexts shown = ShownTextsOf(s);
  if (d.EResistivity == shown.Resistivity) v.Resistivity = {s.Resistivity, s.ResistivityExp};
  v.keepScaleFact = d.EScaleFact == shown.ScaleFact;
  if (d.Epermittivity == shown.epsr) v.epsr = {s.epsr, s.epsrExp};
  if (d.Edtand == shown.tand) v.tand = {s.tand, s.tandExp};
  if (d.Egm == shown.gm) v.gm = {s.gm, s.gmExp};
  if (d.ETau == shown.tau) v.tau = {s.tau, s.tauExp};
  if (d.ECtrlPlane == shown.ctrlPlane) v.ctrlPlane = s.ctrlPlane();
  return v;
}

bool ReadAll(const TResistDlg1& d, MaterialValues& v) {
  try {
    v.Resistivity = ReadField(d.EResistivity);
    v.scaleLength = EvaluateExpression(d.EScaleFact) * LengthUnit;
    if (d.CbIsDielectric) {
      v.epsr = ReadField(d.Epermittivity);
      v.tand = ReadField(d.Edtand);
    }
    if (d.cbControlledSource) {
      v.gm = ReadField(d.Egm);
      v.tau = ReadField(d.ETau);
      v.ctrlPlane = EvaluateExpression(d.ECtrlPlane) * LengthUnit;
    }
    return true;
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
    return false;
  }
}

// Every field the window writes into a shape, as the project keeps it.
auto WrittenFields(const TMyShape& s) {
  return std::tuple(s.Resistivity, s.ResistivityExp, s.scaleFact, s.scaleResistivity, s.ForceSkinEffect,
                    s.Material, s.epsr, s.epsrExp, s.tand, s.tandExp, s.Active(), s.gm, s.gmExp, s.tau,
                    s.tauExp, s.ctrlPlane(), s.ctrlLayer, s.HorizChan(), s.StdColor, s.UnselColor);
}

// The material of a shape as results depend on it. A conductor's permittivity and loss tangent
// are read by nothing (OK on a conductor clears them), and its colours by no run.
bool SameMaterial(const TMyShape& a, const TMyShape& b) {
  const bool dielectric = a.Material == 1 || b.Material == 1;
  return a.Resistivity == b.Resistivity && a.ResistivityExp == b.ResistivityExp &&
         a.scaleFact == b.scaleFact && a.scaleResistivity == b.scaleResistivity &&
         a.ForceSkinEffect == b.ForceSkinEffect && a.Material == b.Material &&
         (!dielectric ||
          (a.epsr == b.epsr && a.epsrExp == b.epsrExp && a.tand == b.tand && a.tandExp == b.tandExp)) &&
         a.Active() == b.Active() && a.gm == b.gm && a.gmExp == b.gmExp && a.tau == b.tau &&
         a.tauExp == b.tauExp && a.ctrlPlane() == b.ctrlPlane() && a.ctrlLayer == b.ctrlLayer &&
         a.HorizChan() == b.HorizChan();
}

void ScaleResistivityRemark(const TMyShape& s) {
  if (s.scaleResistivity == 1 && InStack(s.DLayer) && NfyLayer[s.DLayer] > 1)
    LogAdd("Warning: the \"scale resistivity\" option should not be used if the layer embedding the "
           "conductor has more than 1 vertical (thickness direction) subsections [Ny>1]");
}

// In 2.5D mode the odd-numbered layers carry conductors of no thickness: a brick there has no
// volume and leaves the structure as it was.
void PathLayerBrickRemark(const TMyShape& s) {
  const int displayNumber = NSubs - s.DLayer - 1;
  if (!Mode25D || displayNumber % 2 == 0 || !(s.Material == 1 || s.Active())) return;
  LogAddOnce("Warning: layer " + std::to_string(displayNumber) +
             " is a path layer of zero thickness in 2.5D mode: a brick on it has no volume and does not "
             "change the structure; place it on a via layer");
}

void CommonValues(const TResistDlg1& d, const MaterialValues& v, TMyShape& s) {
  s.Resistivity = v.Resistivity.Value;
  s.ResistivityExp = v.Resistivity.Exp;
  const double h = LayerThickness(s);
  if (h > 0 && !v.keepScaleFact) s.scaleFact = v.scaleLength / h; // a fraction of the layer's thickness
  s.scaleResistivity = d.CBScaleRes ? 1 : 0;
  s.ForceSkinEffect = d.CbSkin ? 1 : 0;
}

// The dielectric checks; `blocked` tells whether a blocking message was shown in this pass.
void DielectricValues(const MaterialValues& v, TMyShape& s, bool& blocked, bool& muWarned,
                      bool permeabilityBeforeResistivity) {
  s.Material = 1;
  s.epsr = v.epsr.Value;
  s.epsrExp = v.epsr.Exp;
  s.tand = v.tand.Value;
  s.tandExp = v.tand.Exp;
  const int L = InStack(s.DLayer) ? s.DLayer : 0;
  if (!blocked && IsEqualRel(s.epsr, EpsLayer[L].Re)) {
    Beep(BeepKind::Warning);
    MessageDlg(
        "Warning: the dielectric brick cannot assume the same permittivity of the embedding substrate!",
        mtWarning, {mbOK}, 0);
    blocked = true;
  }
  auto mu = [&] {
    if (!muWarned && MuLayer[L].Re > 1.000000001) {
      MessageDlg("Warning: the inserted dielectric brick will share the magnetic permeability (>1) of its "
                 "embedding layer",
                 mtWarning, {mbOK}, 0);
      muWarned = true;
    }
  };
  if (permeabilityBeforeResistivity) mu();
  if (!blocked && IsEqualRel(s.Resistivity, 0)) {
    Beep(BeepKind::Warning);
    MessageDlg("Warning: the dielectric brick cannot assume zero resistivity!", mtWarning, {mbOK}, 0);
    blocked = true;
  }
  if (!permeabilityBeforeResistivity) mu();
}

// The thickness to scale the resistivity to, where a shape would take it (it was edited, and the
// shape's layer has a thickness): a length of no more than 0 would store a fraction of the layer
// that is no thickness at all, so nothing changes and the window says why.
bool ThicknessAccepted(const TResistDlg1& d, const MaterialValues& read, const std::vector<TMyShape*>& shapes,
                       bool skipActive) {
  if (read.scaleLength > 0) return true;
  for (const TMyShape* s : shapes) {
    if (skipActive && s->Active()) continue;
    if (LayerThickness(*s) > 0 && !ValuesFor(*s, d, read).keepScaleFact) {
      Beep();
      MessageDlg("Invalid thickness value", mtError, {mbOK}, 0);
      return false;
    }
  }
  return true;
}

// After a pass: a changed material drops the stored results; another change (a colour) only wants
// a save. A pass that changed nothing (OK without an edit) leaves the project as it was.
void AfterPass(bool materialChanged, bool written) {
  if (materialChanged)
    MarkProjectModified(StaleAll);
  else if (written)
    MarkProjectModified(StaleFileVersion);
}

// A standard box side from a twentieth to three times the box's side; else the user is told
// which side is off ("x" or "z") and which way.
bool StdBoxSizeAccepted(double size, double box, const std::string& side) {
  if (size < box / 20) {
    MessageDlg("Invalid value for " + side + " size: too small", mtInformation, {mbOK}, 0);
    return false;
  }
  if (size > 3 * box) {
    MessageDlg("Invalid value for " + side + " size: too large", mtInformation, {mbOK}, 0);
    return false;
  }
  return true;
}

} // namespace

void TResistDlg1::OKBtnClick() {
  ModalResult = 1;
}
void TResistDlg1::BAllClick() {
  ModalResult = 12;
}

void TResistDlg1::CbIsDielectricClick() {
  LocalModified = true;
  if (CbIsDielectric && !GroupDielVisible) {
    sampleColor = kDielectric;
    SampleColorUn = kDielectricUn;
    GroupDielVisible = true;
    // A dielectric brick with zero resistivity would be a perfect conductor, which OK refuses: a
    // good insulator's value is filled in instead. At 1e12 Ohm m the conduction current is below
    // 1e-10 of the displacement current (omega eps0 = 0.056 S/m at 1 GHz).
    double resistivity = 1;
    try {
      resistivity = EvaluateExpression(EResistivity);
    } catch (const std::exception&) {
      // A text that does not read is reported by OK as before.
    }
    if (IsEqualRel(resistivity, 0)) EResistivity = kDielectricResistivity;
  } else if (!CbIsDielectric && GroupDielVisible) {
    sampleColor = cbControlledSource ? kActive : kConductor;
    SampleColorUn = cbControlledSource ? kActiveUn : kConductorUn;
    GroupDielVisible = false;
  }
}

void TResistDlg1::cbControlledSourceClick() {
  LocalModified = true;
  GroupChannelVisible = cbControlledSource;
  BAllEnabled = !cbControlledSource;
  // An active brick is a conductor of its own kind: neither a dielectric, nor scaled, nor forced
  // to the skin-effect model.
  CbIsDielectricVisible = CBScaleResVisible = CbSkinVisible = !cbControlledSource;
  if (cbControlledSource) {
    sampleColor = kActive;
    SampleColorUn = kActiveUn;
    CbIsDielectric = CBScaleRes = CbSkin = false;
    GroupDielVisible = GrScaleResVisible = false;
    EResistivityChange();
  } else {
    Label1Red = false;
    sampleColor = CbIsDielectric ? kDielectric : kConductor;
    SampleColorUn = CbIsDielectric ? kDielectricUn : kConductorUn;
  }
}

void TResistDlg1::EResistivityChange() {
  bool zero = false;
  try {
    ExprParser.SetVar("f", FMaxGHz * 1e9);
    zero = EvaluateExpression(EResistivity) == 0.0;
  } catch (const std::exception&) {
    // A text being typed need not read yet: OK reports it.
  }
  Label1Red = cbControlledSource && zero;
}

void TResistDlg1::RadioDirectionClick() {
  LabCtrlPlane = RadioDirectionIndex == 1 ? "Control Plane z=" : "Control Plane x=";
}

void TResistDlg1::RadioCalibrationClick() {
  GRCalibrationBoxVisible = RadioCalibrationIndex == 2;
  LocalModified = true;
}

void TResistDlg1::CBScaleResClick() {
  LocalModified = true;
  GrScaleResVisible = CBScaleRes;
}

void TResistDlg1::EScaleFactExit(const std::string& previousText) {
  double v = 0;
  try {
    v = EvaluateExpression(EScaleFact);
  } catch (const std::exception&) {
    v = 0;
  }
  if (!(v > 0)) {
    Beep();
    MessageDlg("Invalid thickness value", mtError, {mbOK}, 0);
    EScaleFact = previousText;
  } else {
    EScaleFact = EScaleFactAccepted = FloatToStrF(v, FloatFormat::General, 15, 0);
  }
}

void TResistDlg1::BapplyClick() {
  double x = 0, z = 0;
  try {
    x = EvaluateExpression(Ea) * LengthUnit;
    z = EvaluateExpression(Eb) * LengthUnit;
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
    return;
  }
  if (!StdBoxSizeAccepted(x, BoxDimX, "x")) return;
  HStdBoxSize = x;
  if (!StdBoxSizeAccepted(z, BoxDimZ, "z")) return;
  VStdBoxSize = z;
}

void FillMaterialDialog(TResistDlg1& d, const TMyShape& s, const std::string& unitName) {
  d.Label1 = "Resistivity [Ohm m]";
  d.Label1Red = false;
  d.Caption = "Material Specifications";
  d.PanelCalibrationVisible = false;
  const ShownTexts shown = ShownTextsOf(s);
  d.EResistivity = shown.Resistivity;
  d.CbIsDielectricVisible = d.CBScaleResVisible = !s.Active();
  const bool anyPort = s.PortL > -1 || s.PortR > -1 || s.PortT > -1 || s.PortB > -1 || s.ViaPort > -1 ||
                       s.InternalPortV > -1 || s.InternalPortH > -1;
  d.cbControlledSourceVisible = !anyPort;
  d.EScaleFact = d.EScaleFactAccepted = shown.ScaleFact;
  d.LabUnit = d.LabUnit2 = d.LabUnit3 = unitName;
  d.GrColorVisible = true;
  d.sampleColor = s.StdColor;
  d.SampleColorUn = s.UnselColor;
  d.Epermittivity = shown.epsr;
  d.Edtand = shown.tand;
  d.GroupDielVisible = false;
  d.CbIsDielectric = s.Material == 1;
  d.CbIsDielectricClick();
  d.CBScaleRes = s.scaleResistivity == 1;
  d.GrScaleResVisible = d.CBScaleRes;
  d.ComboWhere.clear();
  for (int k = 1; k <= NSubs - 3; ++k)
    d.ComboWhere.push_back(std::to_string(k));
  d.ComboWhereIndex = s.ctrlLayer - 1;
  d.Egm = shown.gm;
  d.ETau = shown.tau;
  d.ECtrlPlane = shown.ctrlPlane;
  d.RadioDirectionIndex = s.HorizChan() ? 0 : 1;
  d.RadioDirectionClick();
  d.BAllEnabled = d.CBScaleResVisible = d.CbSkinVisible = true;
  d.CbSkin = s.ForceSkinEffect == 1;
  d.cbControlledSource = s.Active();
  d.cbControlledSourceClick();
  // The handlers set the samples to their kind's defaults (and an active brick's handler cleared
  // the material boxes, as a user's click would); the window shows the shape's own colours, which
  // OK without an edit keeps.
  d.sampleColor = s.StdColor;
  d.SampleColorUn = s.UnselColor;
  d.LocalModified = false;
}

bool ApplyMaterialOK(const TResistDlg1& d, const std::vector<TMyShape*>& selection) {
  MaterialValues read;
  if (!ReadAll(d, read) || !ThicknessAccepted(d, read, selection, false)) return false;
  bool blocked = false, muWarned = false, changed = false, written = false;
  for (TMyShape* s : selection) {
    TMyShape before;
    before.Assign(*s);
    const MaterialValues v = ValuesFor(*s, d, read);
    CommonValues(d, v, *s);
    s->SetActive(d.cbControlledSource);
    if (s->Active()) {
      s->gm = v.gm.Value;
      s->gmExp = v.gm.Exp;
      s->tau = v.tau.Value;
      s->tauExp = v.tau.Exp;
      s->SetctrlPlane(v.ctrlPlane);
      s->ctrlLayer = d.ComboWhereIndex + 1;
      s->SetHorizChan(d.RadioDirectionIndex != 1);
      const double lo = s->HorizChan() ? s->Posx : s->Posy;
      const double hi = lo + (s->HorizChan() ? s->Dimx : s->Dimz);
      if (!(lo <= s->ctrlPlane() && s->ctrlPlane() <= hi))
        MessageDlg("Be careful: the control plane is defined outside the channel; its co-ordinates should "
                   "should fall in the channel",
                   mtInformation, {mbOK}, 0);
      if (NSubs - s->DLayer == s->ctrlLayer + 1)
        MessageDlg("Be careful: the control layer should not be the same containing the channel",
                   mtInformation, {mbOK}, 0);
      if (IsEqualAbs(s->Resistivity, 0) && !blocked) {
        Beep(BeepKind::Warning);
        MessageDlg("A controlled source cannot be applied to an ideal conductor; please modify the "
                   "resistivity value",
                   mtError, {mbOK}, 0);
        blocked = true;
      }
      const int L = InStack(s->DLayer) ? s->DLayer : 0;
      if (s->Active() && !blocked && NfyLayer[L] > 0 && !IsEqualRel(NfFactorLayer[L], 1.0 / NfyLayer[L])) {
        Beep(BeepKind::Warning);
        MessageDlg("A controlled source cannot be inserted into a layer having \"non-uniform\" slicing",
                   mtError, {mbOK}, 0);
        s->SetActive(false);
        blocked = true;
      }
    }
    if (d.CbIsDielectric) {
      DielectricValues(v, *s, blocked, muWarned, false);
    } else {
      s->Material = -2;
      s->epsr = s->tand = 0;
      s->epsrExp.clear();
      s->tandExp.clear();
    }
    s->StdColor = d.sampleColor;
    s->UnselColor = d.SampleColorUn;
    PathLayerBrickRemark(*s);
    changed = changed || !SameMaterial(before, *s);
    written = written || WrittenFields(before) != WrittenFields(*s);
  }
  AfterPass(changed, written);
  if (!selection.empty()) ScaleResistivityRemark(*selection.back());
  return !blocked;
}

bool ApplyMaterialToAll(const TResistDlg1& d, const std::vector<TMyShape*>& shapes) {
  MaterialValues read;
  if (!ReadAll(d, read) || !ThicknessAccepted(d, read, shapes, true)) return false;
  bool blocked = false, muWarned = false, changed = false, written = false;
  for (TMyShape* s : shapes) {
    if (s->Active()) continue;
    TMyShape before;
    before.Assign(*s);
    const MaterialValues v = ValuesFor(*s, d, read);
    CommonValues(d, v, *s);
    s->StdColor = d.sampleColor;
    s->UnselColor = d.SampleColorUn;
    // Without "is a dielectric" a brick's dielectric values stay as they are.
    if (d.CbIsDielectric) DielectricValues(v, *s, blocked, muWarned, true);
    PathLayerBrickRemark(*s);
    ScaleResistivityRemark(*s);
    changed = changed || !SameMaterial(before, *s);
    written = written || WrittenFields(before) != WrittenFields(*s);
  }
  AfterPass(changed, written);
  return !blocked;
}

void Resistivity1Click(TMaterialHost& host) {
  TMyShape* selected = host.SelectedShape();
  if (!selected) return;
  for (;;) {
    FillMaterialDialog(ResistDlg1, *selected, host.UnitName());
    ResistDlg1.ModalResult = 0;
    const int result = host.ShowModal(ResistDlg1);
    bool again = false;
    if (result == 1 || result == 12) {
      host.PushListeOggetti();
      if (result == 1) {
        again = !ApplyMaterialOK(ResistDlg1, host.GroupSelection());
      } else {
        std::vector<TMyShape*> all;
        for (const auto& s : ListaOggetti)
          all.push_back(s.get());
        again = !ApplyMaterialToAll(ResistDlg1, all);
      }
      host.DrawShapes();
    }
    host.PushListeOggetti();
    // No one can answer a window shown again in an unattended run.
    if (!again || IsUnattended()) break;
  }
}

} // namespace quelmar
