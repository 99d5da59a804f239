// The editor's own clipboard (copy, cut, paste arm the placement of the next click) and the
// contact highlight of the shapes touching the selected one.
#include <algorithm>

#include "editor/edit_shape_window.h"
#include "layout/contacts.h"
#include "layout/state.h"
#include "platform/dialogs.h"

namespace quelmar {

namespace {

constexpr TColor clAqua = 0xFFFF00; // red 0, green 255, blue 255
constexpr const char* kNoContact = "No object is close (contact) to the selcted item";

} // namespace

void TFmEditShape::Copy1Click() {
  const std::vector<TMyShape*> selection = GroupOfShapes.ListofShapes();
  const auto enablePaste = [this] {
    for (const char* n : {"Paste1", "Paste2", "ToolBPaste", "PasteCTRLV1"})
      Control(n).Enabled = true;
  };
  if (selection.size() >= 2) {
    enablePaste();
  } else {
    if (TMyShape* last = LastSelectedShape()) {
      ClipboardShape = last;
      enablePaste();
    }
  }
  BufGroupOfShapes.ListofShapes() = selection;
  BufGroupOfShapes.SetShapeRect();
  PruneClipboard();
  NotifyChanged();
}

void TFmEditShape::Paste1Click() {
  if (RefusedWhileComputing()) return;
  if (BufGroupOfShapes.ListofShapes().size() > 1)
    PastingGroup = true;
  else if (ClipboardShape)
    pastingCond = true;
  else
    return;
  // The pending figure starts at the picture's corner and follows the pointer from there.
  CursorX = CursorY = 0;
  RubberBand = CurrentBand(Readout(CursorX, CursorY));
  NotifyChanged();
}

void TFmEditShape::Cut1Click() {
  if (RefusedWhileComputing()) return;
  auto& selection = GroupOfShapes.ListofShapes();
  selection.clear();
  for (auto& s : ListaOggetti)
    if (s->Tag == 1) selection.push_back(s.get());
  Copy1Click();
  FormKeyDown(46, 0);
}

void TFmEditShape::Highlightcontactshapes1Click() {
  int selected = -1;
  for (std::size_t i = 0; i < ListaOggetti.size(); ++i)
    if (ListaOggetti[i]->Tag == 1) selected = static_cast<int>(i);
  if (selected < 0) return;
  const TMyShape& s = *ListaOggetti[static_cast<std::size_t>(selected)];
  // Only shapes whose bounds reach the selected shape's can touch it: the contact test runs on
  // copies of those, so a click stays fast on a large layout.
  const double margin = 1e-9 * std::max(BoxDimX, BoxDimZ) + 1e-12;
  TShapeList near;
  std::vector<TMyShape*> original;
  const auto addCopy = [&](TMyShape& shape) {
    auto c = std::make_unique<TMyShape>();
    c->Assign(shape);
    near.push_back(std::move(c));
    original.push_back(&shape);
  };
  addCopy(*ListaOggetti[static_cast<std::size_t>(selected)]);
  for (auto& q : ListaOggetti) {
    if (q.get() == &s || std::abs(q->DLayer - s.DLayer) > 1) continue;
    if (q->Posx > s.Posx + s.Dimx + margin || q->Posx + q->Dimx < s.Posx - margin ||
        q->Posy > s.Posy + s.Dimz + margin || q->Posy + q->Dimz < s.Posy - margin)
      continue;
    addCopy(*q);
  }
  bool outlined = false;
  if (near.size() > 1) {
    TContactLists lists;
    BuildPolygonContactLists(near, lists, false);
    if (const TContactList* mine = ContactsOfShape(lists, 0))
      for (const auto& entry : *mine)
        ForEachContactShape(*entry, [&](int j) {
          if (j <= 0 || j >= static_cast<int>(original.size())) return;
          TMyShape& q = *original[static_cast<std::size_t>(j)];
          q.Pen().Width = 3;
          q.Pen().Color = clAqua;
          outlined = true;
        });
  }
  NotifyChanged();
  if (!outlined) MessageDlg(kNoContact, mtInformation, {mbOK}, 0);
}

} // namespace quelmar
