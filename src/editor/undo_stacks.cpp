#include "editor/undo_stacks.h"

#include <algorithm>

namespace quelmar {

namespace {

// Copies `from` into `into`, reusing the objects `into` holds. A snapshot's copies are private
// to the stacks and every restore copies them again, so a reused object carries nothing over.
template <class T, class List> void CopyInto(List& into, const List& from) {
  into.resize(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (!into[i]) into[i] = std::make_unique<T>();
    into[i]->Assign(*from[i]);
    into[i]->Visible = false;
  }
}

} // namespace

TShapeList CopyShapes(const TShapeList& shapes) {
  TShapeList copy;
  CopyInto<TMyShape>(copy, shapes);
  return copy;
}

TPortList CopyPorts(const TPortList& ports) {
  TPortList copy;
  CopyInto<TEdgePort>(copy, ports);
  return copy;
}

bool TUndoStacks::Push(const TShapeList& shapes, const TPortList& ports, int depth) {
  if (depth <= 0) return false;
  // After some Undos the layout is snapshot currentUndoIndex + 1; an edit made there starts a new
  // branch, so the undone snapshots after it go. Otherwise the next Undo would restore one of them
  // and take back the edit together with the Undo before it.
  const int shown = currentUndoIndex + 1;
  if (shown >= 0 && shown + 1 < Count()) {
    StackListeOggetti.resize(static_cast<std::size_t>(shown) + 1);
    StackListePorte.resize(static_cast<std::size_t>(shown) + 1);
  }
  TShapeList shapeCopy;
  TPortList portCopy;
  if (Count() >= depth) {
    // The oldest snapshot goes; its objects take the new copy (a long session then allocates
    // nothing per edit).
    shapeCopy = std::move(StackListeOggetti.front());
    portCopy = std::move(StackListePorte.front());
    StackListeOggetti.erase(StackListeOggetti.begin());
    StackListePorte.erase(StackListePorte.begin());
  }
  CopyInto<TMyShape>(shapeCopy, shapes);
  CopyInto<TEdgePort>(portCopy, ports);
  StackListeOggetti.push_back(std::move(shapeCopy));
  StackListePorte.push_back(std::move(portCopy));
  currentUndoIndex = Count() - 2;
  return true;
}

bool TUndoStacks::ShowsLayout(const TShapeList& shapes, const TPortList& ports) const {
  const int k = currentUndoIndex + 1;
  if (k < 0 || k >= Count()) return false;
  const TShapeList& s0 = StackListeOggetti[static_cast<std::size_t>(k)];
  const TPortList& p0 = StackListePorte[static_cast<std::size_t>(k)];
  if (s0.size() != shapes.size() || p0.size() != ports.size()) return false;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const TMyShape &a = *s0[i], &b = *shapes[i];
    if (a.Shape() != b.Shape() || a.DLayer != b.DLayer || a.Posx != b.Posx || a.Posy != b.Posy ||
        a.Dimx != b.Dimx || a.Dimz != b.Dimz || a.PortL != b.PortL || a.PortR != b.PortR ||
        a.PortT != b.PortT || a.PortB != b.PortB || a.RPoints.size() != b.RPoints.size())
      return false;
    for (std::size_t v = 0; v < a.RPoints.size(); ++v)
      if (a.RPoints[v].x != b.RPoints[v].x || a.RPoints[v].y != b.RPoints[v].y) return false;
  }
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const TEdgePort &a = *p0[i], &b = *ports[i];
    if (a.kind != b.kind || a.Layer != b.Layer || a.Horizontal != b.Horizontal ||
        a.Orientation != b.Orientation || a.PosInHostCond != b.PosInHostCond || a.Zo.Re != b.Zo.Re ||
        a.Zo.Im != b.Zo.Im)
      return false;
  }
  return true;
}

bool TUndoStacks::Pop(TShapeList& shapes, TPortList& ports) {
  if (currentUndoIndex < 0 || currentUndoIndex >= Count()) return false;
  const auto k = static_cast<std::size_t>(currentUndoIndex);
  shapes = CopyShapes(StackListeOggetti[k]);
  ports = CopyPorts(StackListePorte[k]);
  --currentUndoIndex;
  return true;
}

void TUndoStacks::Reset() {
  while (!StackListeOggetti.empty()) {
    StackListeOggetti.pop_back();
    StackListePorte.pop_back();
  }
  currentUndoIndex = -1;
}

bool TUndoStacks::PushEvent(TEEventType kind, const TMyShape* modiObj, int positionInList,
                            const TShapeList& shapes, const TPortList& ports, int depth) {
  if (depth <= 0) return false;
  // The snapshot is kept within the depth like any other, so the undo position always names
  // a snapshot that exists, however many imports and project loads came before.
  Push(shapes, ports, depth);
  StackListaEvents.push_front({kind, modiObj, positionInList});
  while (static_cast<int>(StackListaEvents.size()) > depth)
    StackListaEvents.pop_back();
  return true;
}

void TUndoStacks::ShapeRemoving(const TMyShape* shape) {
  for (TEditEvent& e : StackListaEvents)
    if (e.modiObj == shape) {
      e.modiObj = nullptr;
      e.positionInList = -1;
    }
}

} // namespace quelmar
