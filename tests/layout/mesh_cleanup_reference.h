// The mesher's clean-up as first written (scans, and a fresh search after every change), for
// tests that hold the clean-up the mesher uses to the same result on any list.
#pragma once

#include <vector>

#include "layout/cells.h"
#include "layout/port.h"

namespace quelmar::reference {

// keepOuter: the inner of two nested cells goes (MergeJyCells); else the outer (MergeJyCellsV10).
void MergeJyCells(TJyList& list, TPortList& ports, NfyType& vDimY, bool keepOuter);
void RemoveDuplicateSpecialJx(TSpecialJxList& halves, const TJxList& rooftops, NfyType& vDimx,
                              TPortList& ports);
void RemoveDuplicateSpecialJz(TSpecialJzList& halves, const TJzList& rooftops, NfyType& vDimz,
                              TPortList& ports);
void JoinHalfRooftopsX(TSpecialJxList& halves, TJxList& rooftops, NfyType& vDimx, NfyType& vNdimx,
                       TPortList& ports);
void JoinHalfRooftopsZ(TSpecialJzList& halves, TJzList& rooftops, NfyType& vDimz, NfyType& vNDimz,
                       TPortList& ports);
// One direction's lines 0..n, sorted, the lower of two closer than `gap` parked as MergedMeshLine.
void SortMeshLines(std::vector<double>& v, int& n, double gap);
bool JyCellExists(const TJyList& list, double x1, double z1, double x2, double z2, int dLayer);

} // namespace quelmar::reference
