// Clean-up of a freshly meshed structure and the bookkeeping of the ports' cell positions:
// nested vertical cells merged, half rooftops that duplicate a rooftop dropped, half rooftops of
// touching shapes joined into whole rooftops (inserted at the start of their level), stray halves
// removed. Every insertion or removal renumbers the port positions that refer to that list.
#pragma once

#include "layout/cells.h"
#include "layout/port.h"
#include "layout/state.h"

namespace quelmar {

// Edge ports whose Horizontal equals `direction`: positions above p drop by one, the last entry
// equal to p is removed.
void RemovePortCellIndex(TPortList& ports, bool direction, int p);
// Internal ports whose Horizontal equals `direction`: positions >= p rise by one.
void ShiftPortCellIndices(TPortList& ports, bool direction, int p);
// Some edge or internal port whose Horizontal equals `direction` lists p.
bool CellHasPort(int p, const TPortList& ports, bool direction);
// The first shape whose x-feeding internal port lies on the rooftop's peak gets position p.
void AttachInternalPortH(int p, const TShapeList& shapes, TPortList& ports, const TElListaJx& cell);
// The first shape whose z-feeding internal port lies on the rooftop's peak gets position p.
void AttachInternalPortV(int p, const TShapeList& shapes, TPortList& ports, const TElListaJz& cell);

// Of two nested vertical cells of one interface the inner one goes (MergeJyCells) or the outer
// one (MergeJyCellsV10); via ports are renumbered.
void MergeJyCells(TJyList& list, TPortList& ports, NfyType& vDimY);
void MergeJyCellsV10(TJyList& list, TPortList& ports, NfyType& vDimY);

void RemoveDuplicateSpecialJz(TSpecialJzList& halves, const TJzList& rooftops, NfyType& vDimz,
                              TPortList& ports);
void RemoveDuplicateSpecialJx(TSpecialJxList& halves, const TJxList& rooftops, NfyType& vDimx,
                              TPortList& ports);

// Joins opposite halves with a common peak into rooftops, then removes the halves that lie
// neither at a side wall nor under a port. Reads BoxDimX/BoxDimZ and MeshedShapeList().
void JoinHalfRooftopsX(TSpecialJxList& halves, TJxList& rooftops, NfyType& vDimx, NfyType& vNdimx,
                       TPortList& ports);
void JoinHalfRooftopsZ(TSpecialJzList& halves, TJzList& rooftops, NfyType& vDimz, NfyType& vNDimz,
                       TPortList& ports);

// Level of a cell's interface: NSubs - dLayer - 1.
int LevelOfDLayer(int dLayer);
// Raises or lowers a per-level count; a level outside 1..50 has no element and is left alone.
void AddToLevel(NfyType& counts, int level, int delta);

} // namespace quelmar
