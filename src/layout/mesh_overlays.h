// The mesh overlays the editor offers for inspection: the outline of every cell of one direction
// with its position in its list, as drawing commands in pixels of the editor's image (Image1,
// which shows the whole box). The editor's canvas replays them in order on top of the layout
// until the next redraw. Reads the structure's cell lists and the editor's layer state.
#pragma once

#include <string>
#include <vector>

#include "layout/cells.h"

namespace quelmar {

struct TOverlayCommand {
  enum class TKind { Rectangle, Label };
  TKind Kind = TKind::Rectangle;
  // Rectangle: closed line (X0, Z0) -> (X0, Z1) -> (X1, Z1) -> (X1, Z0) -> (X0, Z0).
  // Label: Text written at (X0, Z0).
  int X0 = 0, Z0 = 0, X1 = 0, Z1 = 0;
  std::string Text;
};
using TMeshOverlay = std::vector<TOverlayCommand>;

// x rooftops (label n and a blank, then "a1" / "a2" for active sets), then half x rooftops
// ("L" n / "R" n). Only cells of the current layer unless all layers are shown.
TMeshOverlay DumpMeshX();
// Vertical cells (label n, then " A" for an active cell).
TMeshOverlay DumpMeshY();
// z rooftops, then half z rooftops ("HT" n / "HB" n).
TMeshOverlay DumpMeshZ();
// Every cell of a de-embedding standard, whatever its layer: the rooftops labelled with their
// position, the halves with "L" / "R" (x) or "T" / "B" (z) and their position.
TMeshOverlay DumpStandardX(const TJxList& roofs, const TSpecialJxList& halves);
TMeshOverlay DumpStandardZ(const TJzList& roofs, const TSpecialJzList& halves);

} // namespace quelmar
