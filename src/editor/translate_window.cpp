/*
 * Moves or copies the shapes of one level to another, steered by a modal dialog whose state is the
 * one global FmDialogTransl. The menu command fills the dialog's lists and then loops: each turn
 * shows the dialog, takes the shift that its OK and Apply handlers have stored in metres, and runs
 * one pass over the shared shape list. Apply brings the dialog back after its pass, OK ends the
 * loop after it, and another result leaves at once. Computed results are dropped before a pass
 * touches the shapes, and just when it would change the layout.
 */
#include "editor/translate_window.h"

#include <algorithm>
#include <memory>

#include "editor/box_dimensions_window.h"
#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/mesh_options.h"
#include "project/project_format.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmDialogTransl FmDialogTransl;

namespace {

bool ReadShift(const TEditField& field, double& metres) {
  try {
    // The evaluation throws before the assignment, so a field that does not evaluate leaves the
    // previous shift as it was. With LengthUnit at 0.001, a field worth 5 gives 0.005.
    metres = EvaluateExpression(field.Text) * LengthUnit;
    return true;
  } catch (const std::exception&) {
    MessageDlg(WrongFormatText, mtError, {mbOK}, 0);
    return false;
  }
}

// One pass: every shape of level `from` (as the list stands now) moves, or is copied, to `to`.
void TranslatePass(TFmEditShape& e, const TFmDialogTransl& d) {
  // List index and level run in opposite directions: with NSubs at 6 the lists offer layers 1 to
  // 3, and their indices 0, 1 and 2 become levels 4, 3 and 2.
  const int from = NSubs - d.ComboWhereFromIndex - 2, to = NSubs - d.ComboWhereToIndex - 2;
  const std::size_t count = ListaOggetti.size(); // copies appended below are not visited again
  for (std::size_t i = 0; i < count; ++i) {
    if (ListaOggetti[i]->DLayer != from) continue;
    TMyShape* s = ListaOggetti[i].get();
    if (d.CBCopy) {
      auto copy = std::make_unique<TMyShape>();
      copy->Assign(*s);
      copy->PortL = copy->PortR = copy->PortT = copy->PortB = -1;
      copy->ViaPort = copy->InternalPortV = copy->InternalPortH = -1;
      copy->Pen().Color = clWhite;
      copy->Brush().Color = copy->StdColor;
      copy->Brush().Style = LayerHatch(NSubs, CurrentDLayer);
      // Pointed at the copy before the list takes ownership; the shape itself stays put on the
      // heap when the list grows, so s remains valid below.
      s = copy.get();
      ListaOggetti.push_back(std::move(copy));
    }
    s->DLayer = to;
    if (to >= 0 && to <= MaxLayers && SigmaLayer[static_cast<std::size_t>(to)] > 100)
      LogAdd(HighlyConductiveShapesRemark);
    s->MoveToNewSpacePos(s->Posx + d.Dx, s->Posy + d.Dz);
  }
  e.SortListaOggetti();
  e.PushListeOggetti();
  e.DrawShapes(true);
}

bool PassChangesTheLayout(const TFmDialogTransl& d) {
  const int from = NSubs - d.ComboWhereFromIndex - 2;
  const bool onLayer = std::any_of(ListaOggetti.begin(), ListaOggetti.end(),
                                   [from](const auto& s) { return s->DLayer == from; });
  return onLayer && (d.CBCopy || d.ComboWhereFromIndex != d.ComboWhereToIndex || d.Dx != 0.0 || d.Dz != 0.0);
}

} // namespace

int TFmDialogTransl::Execute() {
  ModalResult = 0;
  ModalResult = ShowModal ? ShowModal(*this) : mrCancel;
  return ModalResult;
}

bool TFmDialogTransl::DisxExit() {
  return ReadShift(Disx, Dx);
}

bool TFmDialogTransl::DiszExit() {
  return ReadShift(Disz, Dz);
}

bool TFmDialogTransl::BOkClick() {
  // The second field is not read when the first fails, so one press shows at most one message, and
  // ModalResult keeps its earlier value.
  if (!DisxExit() || !DiszExit()) return false;
  ModalResult = mrOk;
  return true;
}

bool TFmDialogTransl::BApplyClick() {
  if (!DisxExit() || !DiszExit()) return false;
  ModalResult = mrApply;
  return true;
}

void TFmDialogTransl::BCancelClick() {
  ModalResult = mrCancel;
}

void TranslateCopyMoveAllObjectsinlayer1Click(TFmEditShape& e) {
  if (e.RefusedWhileComputing()) return;
  TFmDialogTransl& d = FmDialogTransl;
  d.ComboWhereFromItems.clear();
  for (int i = 1; i <= NSubs - 3; ++i)
    d.ComboWhereFromItems.push_back(std::to_string(i));
  d.ComboWhereToItems = d.ComboWhereFromItems;
  d.ComboWhereFromIndex = d.ComboWhereToIndex = e.TabControl1TabIndex;
  d.LabUnit = DLGBoxDim.UnitName();
  d.ModalResult = mrApply;
  while (d.ModalResult == mrApply) {
    d.Execute();
    if (d.ModalResult != mrOk && d.ModalResult != mrApply) return;
    if (SenseLayerOn && (d.ComboWhereFromIndex == 0 || d.ComboWhereToIndex == 0)) {
      MessageDlg(SenseLayerTranslationText, mtInformation, {mbOK}, 0);
      return;
    }
    // A pass that moves nothing (no shift, the same layer, no copy, or no shape on the layer) keeps
    // the results: OK on the dialog as it opened changes no structure.
    if (!PassChangesTheLayout(d)) continue;
    InvalidateResults();
    FileVersion = 15;
    TranslatePass(e, d);
  }
}

} // namespace quelmar
