/*
 * Checks the layer dialogs' texts and turns them into layer values, then carries out changes to
 * the dielectric stack. ReadValues touches nothing global in the stack; its result goes into
 * OpenLayer or SetLayerValues, which write the solver's layer arrays and the names together.
 * Adding, inserting and deleting also renumber the shapes, because a shape stores its layer number
 * rather than a link to the layer. Names are held from index 0 while layers count from 1, and
 * lists and tabs count display numbers from the top.
 */
#include "project/layer_stack.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/material_dialog.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TOKRightDlg OKRightDlg;
TFmDeleteDialog FmDeleteDialog;

namespace {

void ShowError(const std::string& text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}

// An unreadable text counts as one sub-section here; callers that must report it parse the text
// themselves.
int NyOf(const std::string& text) {
  std::int32_t ny = 1;
  return TryStrToInt(text, ny) ? ny : 1;
}

// The names list holds one name per layer, also after a project that stored fewer.
void FitLayerNames() {
  LayerNames.resize(static_cast<std::size_t>(std::max(NSubs, 0)));
}

// Layers `layer`..NSubs-1 (as numbered before) move up by one; NSubs grows.
void OpenLayer(int layer, const TLayerValues& values) {
  // The names were fitted to the old count before the stack grew, so this position exists and the
  // later names shift with their layers. Fitting only afterwards would append the blank at the end
  // and leave them one place off.
  FitLayerNames();
  // The new layer starts as a copy of the one it displaces, so it inherits that layer's imaginary
  // parts of permittivity and permeability; SetLayerValues below replaces only the real ones.
  InsertStackLayer(layer, LayerStack.Layer(layer));
  LayerNames.insert(LayerNames.begin() + (layer - 1), values.Name);
  for (auto& shape : ListaOggetti)
    if (shape->DLayer >= layer) shape->DLayer += 1;
  SetLayerValues(layer, values);
}

} // namespace

void TOKRightDlg::ENyChange() {
  std::int32_t ny = 0;
  if (TryStrToInt(ENy, ny) && ny < 3) CbNonUniform = false;
}

void TOKRightDlg::ENyExit() {
  std::int32_t ny = 0;
  if (!TryStrToInt(ENy, ny)) {
    ShowError("Ny: Wrong Format!");
    ENy = "1";
    return;
  }
  if (ny < 3) CbNonUniform = false;
}

void TOKRightDlg::SetCbNonUniform(bool checked) {
  CbNonUniform = checked;
  // Non-uniform slicing needs at least three sub-sections.
  if (checked && NyOf(ENy) < 3) ENy = "3";
}

void TOKRightDlg::ENonUniformExit() {
  // At least 1, so that the limit 1/ny below never divides by zero. With ny = 4 a factor of 0.25
  // passes and 0.3 is put back to 1e-4.
  const int ny = std::max(NyOf(ENy), 1);
  double value = 0;
  try {
    value = EvaluateExpression(ENonUniform);
  } catch (const std::exception&) {
    ShowError("Non-Uniformity factor: Wrong Format!");
    ENonUniform = "1e-4";
    return;
  }
  if (value <= 0 || value > 1.0 / ny) {
    ShowError("Non-Uniformity factor: invalid value; it must be greater than zero and smaller than " +
              FloatToStrF(1.0 / ny, FloatFormat::General, 8, 0));
    ENonUniform = "1e-4";
  }
}

void TOKRightDlg::FoldConstant(std::string& text) {
  // A text that KeepsExpression accepts stays as typed, so that ReadValues can still store it as
  // an expression beside its value.
  if (!KeepsExpression(text)) text = ShortestText(EvaluateExpression(text));
}

void TOKRightDlg::ShowReminder(bool oddDisplayNumber) {
  MaterialGreyed = oddDisplayNumber;
  MemoReminderVisible = oddDisplayNumber;
}

// List index j stands for display number j + 1. A layer placed before it takes number j + 1, which
// is odd for even j; one placed after it takes j + 2, which is odd for odd j.
void TOKRightDlg::ComboWhereChange() {
  if (!Mode25D) return;
  const bool after = RBeforeAfter == 1;
  const bool oddIndex = ComboWhereIndex % 2 != 0;
  ShowReminder(after ? oddIndex : !oddIndex);
}

// The values are read only to see whether a field throws and are then dropped; whoever opened the
// dialog has to call ReadValues again.
void TOKRightDlg::OKBtnClick() {
  try {
    (void)ReadValues();
  } catch (const std::exception& e) {
    ShowError(e.what());
    return;
  }
  ModalResult = 1;
}

void TOKRightDlg::BHelpClick() {
  OpenHelpTopic(HelpContext);
  ModalResult = 2;
}

TLayerValues TOKRightDlg::ReadValues() const {
  TLayerValues v;
  const TExpressionValue eps = ReadExpressionValue(Eer1);
  const TExpressionValue mu = ReadExpressionValue(Emu);
  const TExpressionValue sigma = ReadExpressionValue(ESigma);
  const TExpressionValue tand = ReadExpressionValue(Etand);
  v.Eps = eps.Value, v.EpsExpr = eps.Exp;
  v.Mu = mu.Value, v.MuExpr = mu.Exp;
  v.Sigma = sigma.Value, v.SigmaExpr = sigma.Exp;
  v.Tand = tand.Value, v.TandExpr = tand.Exp;
  // The thickness relies on the material reads above having set the frequency variable. With
  // millimetres as the unit, "0.635" becomes 6.35e-4 m.
  v.H = EvaluateExpression(Eh) * LengthUnit;
  if (KeepsThicknessExpression(Eh)) v.HExpr = Eh;
  std::int32_t ny = 0;
  if (!SubsectionsVisible) {
    ny = NyOf(ENy);
  } else if (!TryStrToInt(ENy, ny) || ny < 1) {
    throw EConvertError("Ny: Wrong Format!");
  }
  v.Ny = std::max(ny, 1);
  // A factor of exactly 1/Ny means uniform slicing, 0.25 for four sub-sections; the material
  // dialog compares against it before it allows a controlled source.
  v.NfFactor = 1.0 / v.Ny;
  if (CbNonUniform && SubsectionsVisible) {
    v.NfFactor = EvaluateExpression(ENonUniform);
    if (v.NfFactor <= 0 || v.NfFactor > 1.0 / v.Ny)
      throw EConvertError(
          "Non-Uniformity factor: invalid value; it must be greater than zero and smaller than " +
          FloatToStrF(1.0 / v.Ny, FloatFormat::General, 8, 0));
  }
  v.Name = ELayerName;
  return v;
}

void TFmDeleteDialog::ComboWhereChange() {
  // Index 0 is display number 1, which is layer NSubs - 2 and so name index NSubs - 3: with six
  // layers, layer 4 at index 3. An index outside the names gives an empty comment.
  const int at = NSubs - ComboWhereIndex - 3;
  LabComment = at >= 0 && at < static_cast<int>(LayerNames.size()) ? LayerNames[static_cast<std::size_t>(at)]
                                                                   : std::string();
}

void SetLayerValues(int layer, const TLayerValues& v) {
  const auto L = static_cast<std::size_t>(layer);
  // The dialog gives real parts; the imaginary parts stay as the layer had them.
  TStackLayer l = LayerStack.Layer(layer);
  l.Eps.Re = v.Eps;
  l.Mu.Re = v.Mu;
  l.Sigma = v.Sigma;
  l.Tand = v.Tand;
  l.H = v.H;
  l.Nfy = v.Ny;
  l.NfFactor = v.NfFactor;
  l.EpsExpr = v.EpsExpr;
  l.MuExpr = v.MuExpr;
  l.SigmaExpr = v.SigmaExpr;
  l.TandExpr = v.TandExpr;
  l.HExpr = v.HExpr;
  SetStackLayer(layer, l);
  FitLayerNames();
  LayerNames[L - 1] = v.Name;
}

void AddLayerAtBottom(const TLayerValues& values) {
  // Layer 1 lies beyond the bottom wall and stays; the new layer is the lowest inner one.
  OpenLayer(2, values);
}

void InsertLayer(int layer, const TLayerValues& values) {
  OpenLayer(layer, values);
}

// The count is the one after insertion. With seven layers and list index 0, "before" gives layer 5
// (display number 1) and "after" gives layer 4 (display number 2).
int InsertedLayer(int listIndex, bool after, int newLayerCount) {
  const int s = after ? newLayerCount - listIndex - 2 : newLayerCount - listIndex - 1;
  return s - 1;
}

void DeleteLayer(int layer) {
  FitLayerNames();
  LayerNames.erase(LayerNames.begin() + (layer - 1));
  for (std::size_t i = 0; i < ListaOggetti.size();) {
    TMyShape& shape = *ListaOggetti[i];
    if (shape.DLayer == layer) {
      shape.Visible = false;
      // Highest port first, so that the indices still to delete stay valid.
      std::array<int, 7> ports{shape.PortL,   shape.PortR,         shape.PortT,        shape.PortB,
                               shape.ViaPort, shape.InternalPortV, shape.InternalPortH};
      std::sort(ports.begin(), ports.end(), std::greater<>());
      for (int port : ports)
        if (port >= 0) DeletePort(ListaOggetti, ListaPorte, port);
      // Listeners are told while the shape still exists; the erase below ends the reference, and i
      // stays put because the next shape slides into this place.
      NotifyShapeRemoving(&shape);
      ListaOggetti.erase(ListaOggetti.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (shape.DLayer > layer) shape.DLayer -= 1;
    ++i;
  }
  // The stack shrinks last, since fitting the names above needs the old NSubs.
  DeleteStackLayer(layer);
}

void SliceOccupiedLayers() {
  std::array<bool, MaxLayers + 2> occupied{};
  int top = NumConductorLevels; // the count may predate the latest shapes
  for (const auto& shape : ListaOggetti) {
    const int k = NSubs - shape->DLayer - 1;
    if (k < 1 || k > MaxLayers) continue;
    occupied[static_cast<std::size_t>(k)] = true;
    top = std::max(top, k);
  }
  // Capping at MaxLayers keeps the look at k + 1 below inside the array, which has two spare
  // places.
  top = std::min(top, MaxLayers);
  // A path layer needs vertical cells where a conductor on it meets a via above or below.
  for (int k = 1; k <= top; k += 2) {
    const auto at = static_cast<std::size_t>(k);
    // Shapes on display numbers 1 and 2 cause layer 1 to be sliced; a shape on 1 alone does not.
    if (!occupied[at] || !(occupied[at + 1] || (k >= 3 && occupied[at - 1]))) continue;
    const auto L = static_cast<std::size_t>(NSubs - k - 1);
    if (L < 1 || HLayer[L] <= 1e-7) continue;
    TStackLayer sliced = LayerStack.Layer(static_cast<int>(L));
    // This replaces whatever slicing the layer had, including one typed in the dialog.
    sliced.Nfy = 3;
    sliced.NfFactor = 1e-4;
    SetStackLayer(static_cast<int>(L), sliced);
  }
}

std::vector<std::string> LayerTabCaptions() {
  std::vector<std::string> captions;
  // The outermost layers get no tab: with five layers there are two, "Layer 1" for layer 3 and
  // "Layer 2" for layer 2.
  for (int k = 1; k <= NSubs - 3; ++k)
    captions.push_back("Layer " + IntToStr(k));
  return captions;
}

std::string LengthUnitName() {
  struct Unit {
    const char* name;
    double metres;
  };
  static constexpr std::array<Unit, 4> kMetric{{{"m", 1}, {"cm", 0.01}, {"mm", 0.001}, {"um", 1e-6}}};
  static constexpr std::array<Unit, 4> kImperial{
      {{"mil", 2.54e-5}, {"inch", 0.0254}, {"foot", 0.3048}, {"mile", 1609.344}}};
  // The name of the unit every typed length is multiplied by. The unit the project was opened
  // with is not enough: a new project, the preferences and the box dialog change LengthUnit
  // without it, and a label naming another unit makes 0.635 a thousand times too thin.
  for (const auto* units : {&kMetric, &kImperial})
    for (const Unit& u : *units)
      if (std::fabs(LengthUnit - u.metres) <= 1e-5 * u.metres) return u.name;
  // Reached only when LengthUnit matches none of the units above; the clamp keeps a stray index
  // inside the tables.
  const auto i = static_cast<std::size_t>(std::clamp(ProjectView.UnitIndex, 0, 3));
  return ProjectView.CbMetric ? kMetric[i].name : kImperial[i].name;
}

} // namespace quelmar
