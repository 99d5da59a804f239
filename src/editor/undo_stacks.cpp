#include "editor/undo_stacks.h"

#include <algorithm>

namespace quelmar {

TShapeList CopyShapes(const TShapeList& shapes) {
  TShapeList copy;
  copy.reserve(shapes.size());
  for (const auto& s : shapes) {
    auto c = std::make_unique<TMyShape>();
    c->Assign(*s);
    c->Visible = false;
    copy.push_back(std::move(c));
  }
  return copy;
}

TPortList CopyPorts(const TPortList& ports) {
  TPortList copy;
  copy.reserve(ports.size());
  for (const auto& p : ports) {
    auto c = std::make_unique<TEdgePort>();
    c->Assign(*p);
    c->Visible = false;
    copy.push_back(std::move(c));
  }
  return copy;
}

bool TUndoStacks::Push(const TShapeList& shapes, const TPortList& ports, int depth) {
  if (depth <= 0) return false;
  const bool full = Count() >= depth;
  StackListeOggetti.push_back(CopyShapes(shapes));
  StackListePorte.push_back(CopyPorts(ports));
  if (full) {
    StackListeOggetti.erase(StackListeOggetti.begin());
    StackListePorte.erase(StackListePorte.begin());
  }
  currentUndoIndex = Count() - 2;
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
