// The editor's undo history: whole-layout snapshots (a copy of every shape and every port) taken
// after each edit, at most D of them, D being the preferences' "Number of Undo Levels" read at
// every snapshot (0 switches undo off). currentUndoIndex names the snapshot the next Undo
// restores (-1: none); restoring leaves the snapshot in the stacks for Redo, and an edit after
// some Undos drops the undone snapshots, so each Undo takes back one edit. The importers add an event record
// beside their snapshot; nothing replays those records. A snapshot costs memory in proportion to the layout.
#pragma once

#include <deque>
#include <vector>

#include "layout/port.h"
#include "layout/shape.h"

namespace quelmar {

enum class TEEventType : unsigned char {
  eAddShape,
  eDelShape,
  eModifyShape,
  eAddPort,
  eDelPort,
  eModifyPort,
  eModifyGroupShapes
};

struct TEditEvent {
  TEEventType kind = TEEventType::eModifyGroupShapes;
  const TMyShape* modiObj = nullptr; // not owned; cleared when the shape is released
  int positionInList = -1;
};

class TUndoStacks {
public:
  std::vector<TShapeList> StackListeOggetti;
  std::vector<TPortList> StackListePorte;
  std::deque<TEditEvent> StackListaEvents; // newest first
  int currentUndoIndex = -1;

  int Count() const { return static_cast<int>(StackListeOggetti.size()); }
  // Appends a snapshot of the layout, dropping the oldest beyond `depth`; false when depth = 0.
  bool Push(const TShapeList& shapes, const TPortList& ports, int depth);
  // Puts copies of snapshot currentUndoIndex in place of the layout and steps the index back;
  // false (nothing changed) when there is no snapshot to restore.
  bool Pop(TShapeList& shapes, TPortList& ports);
  // The layout is the snapshot Undo and Redo last showed (or the newest one taken): same shapes
  // in the same places and layers, same ports. A press that may start a drag takes no snapshot
  // then, so each Undo still takes back one action.
  bool ShowsLayout(const TShapeList& shapes, const TPortList& ports) const;
  // The index Redo restores: one past the last restored, at most the newest.
  void StepForward() { currentUndoIndex = std::min(currentUndoIndex + 2, Count() - 1); }
  void Reset();
  // The importers' record: a snapshot and an event record, both kept within `depth`, the undo
  // position inside the snapshot stacks. False when depth = 0.
  bool PushEvent(TEEventType kind, const TMyShape* modiObj, int positionInList, const TShapeList& shapes,
                 const TPortList& ports, int depth);
  // A shape is being released: no record may keep pointing at it.
  void ShapeRemoving(const TMyShape* shape);
};

// Deep copies of a shape list and a port list.
TShapeList CopyShapes(const TShapeList& shapes);
TPortList CopyPorts(const TPortList& ports);

} // namespace quelmar
