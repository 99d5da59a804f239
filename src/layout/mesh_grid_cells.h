// The cell stage every mesh generator shares: on the grid of a shape's sorted x and z mesh lines
// it appends x rooftops, vertical cells and z rooftops with their half rooftops at walls and
// junctions, raises the per-level counts, links the cells to the shape's ports and writes the
// no-mesh warnings. The generations of the mesher differ only in the rules passed in. Lengths in
// metres; cells are appended to the caller's lists, which own them.
#pragma once

#include <vector>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_lines.h"
#include "layout/port.h"
#include "layout/shape.h"

namespace quelmar {

// Where a rooftop may get a half cell because the conductor continues into a touching shape.
enum class TJunctionHalves { None, RowEnds, Anywhere };

struct TGridCellRules {
  bool Mode25DLevels = true;    // 2.5D projects: rooftops on odd levels, vertical cells on even
  bool StaircaseInside = false; // polygon: a grid cell exists when its centre is strictly inside
  bool TestRooftops = true;     // skip rooftops an earlier shape already made (JxCellExists...)
  bool TestVerticals = true;    // skip vertical cells an earlier shape already made
  TJunctionHalves Junction = TJunctionHalves::RowEnds;
  bool WallPMC = true;            // a magnetic side wall takes no half cells
  bool LegacyHalves = false;      // far halves keep Sup2x (Sup2z) = 0, near halves start at exactly 0
  bool OneHalfPerRooftop = false; // the near half only when the far one was not made
  bool RooftopModes = true;       // rooftops raise the suggested mode counts (2.5D projects only)
  bool InternalPorts = true;
  bool FullMaterial = true;           // else: no active flag, no expressions, no loss tangent
  const char* NoMeshJzText = nullptr; // null: the current text
  // The red outline of a cell too small for the box is left out while the mesh warnings are
  // switched off (the current rectangles only: the other generators outline such cells always).
  bool SmallCellOutlineFollowsWarnings = true;
  // The pen of the mesh lines and cells drawn over the editor's picture (a red outline aside).
  TColor Pen = clWhite;
};

// One generator call's targets and arguments (the generator contract, bundled).
struct TGridCellTargets {
  TJxList& JxList;
  TJyList& JyList;
  TJzList& JzList;
  TSpecialJxList& SpecialJxList;
  TSpecialJzList& SpecialJzList;
  TPortList& Ports;
  TPortList& PlanePorts;
  NfyType& VDimx;
  NfyType& VDimY;
  NfyType& VDimz;
  NfyType& VNdimx;
  NfyType& VNDimz;
  bool Standard;
  bool AlongX;
  double BoxX; // [m]
  double BoxZ; // [m]
  int PlanePortIndex;
  const TContactList* Contacts; // the shape's own contact entries; null = none
};

// Collects the box modes the smallest cells ask for (round(box / cell length), the largest of
// each direction) from every grid stage run on this thread while it is open, into x and z; an
// inner scope takes over until it closes. Cells made outside any scope report nowhere.
class TSuggestedModesScope {
public:
  TSuggestedModesScope(int& x, int& z);
  ~TSuggestedModesScope();
  TSuggestedModesScope(const TSuggestedModesScope&) = delete;
  TSuggestedModesScope& operator=(const TSuggestedModesScope&) = delete;

private:
  int* outerX_;
  int* outerZ_;
};

// Cells on lines x[0..m] and z[0..n] (sorted).
void MakeGridCells(TMyShape& shape, const TMeshLines& lines, int m, int n, const TGridCellRules& rules,
                   TGridCellTargets& t);

// Grid cells (i, j) of lines x[0..m] and z[0..n], at i * n + j: 1 when the cell's middle lies
// strictly inside the shape's outline (a polygon's staircase).
std::vector<char> GridCellsInside(const TMyShape& shape, const TMeshLines& lines, int m, int n);

// The port list's item `index`, or null for -1 and for an index outside the list.
TEdgePort* PortAt(TPortList& ports, int index);

// The too-many-cells question of the current generators: suspicion by the mesh options (more than
// 100 cells across the shape in a direction), red pen, the question with `text`. True when the user chose
// Abort (AbortRequested is then set).
bool TooManyCellsAbort(TMyShape& shape, double boxX, double boxZ, const char* text);

inline constexpr const char* NoMeshJxText =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jx";
inline constexpr const char* NoMeshJzText =
    "Warning: the current mesh options for the highlighted conductor  produce no mesh for Jz";

} // namespace quelmar
