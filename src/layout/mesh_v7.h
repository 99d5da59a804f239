// The mesh generators of version-7 projects, kept so that such a project meshes exactly as it
// did until it is edited: rectangles (border lines without spacing tests, contact points without
// an inside test) and polygons (refinement of every vertex interval before the contact lines), both
// without the plausibility question, internal ports, 2.5D level rules, junction half cells or
// magnetic-wall tests, and with the older material copy (no active flag, no expressions). Lengths
// in metres; same contract and effects as MeshRectangle.
#pragma once

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/port.h"
#include "layout/shape.h"

namespace quelmar {

void MeshRectangleV7(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                     TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& contacts,
                     TPortList& ports, TPortList& planePorts, NfyType& vDimx, NfyType& vDimY, NfyType& vDimz,
                     NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                     int shapeIndex, int planePortIndex);

void MeshPolygonV7(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                   TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& contacts,
                   TPortList& ports, TPortList& planePorts, NfyType& vDimx, NfyType& vDimY, NfyType& vDimz,
                   NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                   int shapeIndex, int planePortIndex);

} // namespace quelmar
