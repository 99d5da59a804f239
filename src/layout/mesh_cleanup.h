// Clean-up of a freshly meshed structure and the bookkeeping of the ports' cell positions:
// nested vertical cells merged, half rooftops that duplicate a rooftop dropped, half rooftops of
// touching shapes joined into whole rooftops (inserted at the start of their level), stray halves
// removed. Every insertion or removal renumbers the port positions that refer to that list. Each
// step gives what a search over every pair, begun again after each change, gives, in time that
// grows with the cells (and the nested or joined pairs), not with their square.
#pragma once

#include "layout/cells.h"
#include "layout/port.h"
#include "layout/state.h"

namespace quelmar {

// The slot of shape s's internal port feeding along x (horizontal) or z, when s lies on interface
// mDLayer, the port's line is `peak` and s's outline holds `foot`; -1 otherwise.
int FeedingPortSlot(const TMyShape& s, const TPortList& ports, int mDLayer, double peak, TRealPoint foot,
                    bool horizontal);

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
