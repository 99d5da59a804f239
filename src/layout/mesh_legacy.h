// The mesh generators of projects from file versions 1 to 4 (MeshShapeV4) and 5 to 6
// (MeshShapeV6), kept so that an older project meshes exactly as it did until it is edited.
// Every shape is meshed as its bounding rectangle; lines come from the edges of touching
// rectangles, the de-embedding planes and each version's border and subdivision rules; cells
// follow the older rules (no plausibility question, 2.5D levels, internal ports or junction
// halves; version 4 makes no existence test, so coinciding shapes duplicate their cells).
// Lengths in metres; same effects as MeshRectangle.
#pragma once

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/port.h"
#include "layout/shape.h"

namespace quelmar {

// The legacy contract: the x and z contact lists of BuildRectContactLists, then the arguments of
// MeshRectangle from the port list on.
void MeshShapeV4(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                 TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& xContacts,
                 TContactLists& zContacts, TPortList& ports, TPortList& planePorts, NfyType& vDimx,
                 NfyType& vDimY, NfyType& vDimz, NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX,
                 double boxX, double boxZ, int shapeIndex, int planePortIndex);

void MeshShapeV6(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                 TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& xContacts,
                 TContactLists& zContacts, TPortList& ports, TPortList& planePorts, NfyType& vDimx,
                 NfyType& vDimY, NfyType& vDimz, NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX,
                 double boxX, double boxZ, int shapeIndex, int planePortIndex);

// Version 4's no-mesh text for z rooftops.
inline constexpr const char* NoMeshJzTextV4 =
    "Warning: the current mesh options for the highlighted conductor(s)  produce no mesh for Jz";

} // namespace quelmar
