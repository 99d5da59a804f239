// The mesh generator of rectangular conductors in current projects: places mesh lines along x
// and z (contacts, de-embedding planes, internal ports, edge refinement, subdivision to the
// target cell length), then appends x and z rooftops, vertical cells and the half rooftops at
// walls and junctions, raising the per-level counts and linking the cells to the shape's ports.
// Also meshes the de-embedding standards (standard = true). Lengths in metres. Reports through
// the message log and the warning flags; raises nothing of its own.
#pragma once

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_lines.h"
#include "layout/port.h"
#include "layout/shape.h"

namespace quelmar {

// The generator contract of versions 7 and later (arguments in this order): the shape, the five
// cell lists, the contact lists (entry shapeIndex is the shape's), the port list the shape's port
// slots index, the plane-port list of a standard, the five per-level counts, standard, along x
// (a left/right standard), the box lengths, the shape index and the plane-port index (-1 none).
void MeshRectangle(TMyShape& shape, TJxList& jxList, TJyList& jyList, TJzList& jzList,
                   TSpecialJxList& specialJxList, TSpecialJzList& specialJzList, TContactLists& contacts,
                   TPortList& ports, TPortList& planePorts, NfyType& vDimx, NfyType& vDimY, NfyType& vDimz,
                   NfyType& vNdimx, NfyType& vNDimz, bool standard, bool alongX, double boxX, double boxZ,
                   int shapeIndex, int planePortIndex);

// The sorted lines MeshRectangle places on `shape` (x[0..m], z[0..n]), with the shape's own contact
// entries (null: none), without its questions, messages or cells.
void RectangleMeshLines(const TMyShape& shape, const TContactList* contacts, TPortList& ports, bool standard,
                        bool alongX, double boxX, double boxZ, TMeshLines& lines, int& m, int& n);

// The too-many-cells question of the generators.
inline constexpr const char* TooManyCellsText =
    "The highlighted conductor seems to contain too many mesh cells; mesh procedure may take a "
    "while However it is possible that this high number is a consequence of an error when drawing "
    "the structure. Such a condition  occurs if you have a very large structure with respect to "
    "the wavelength [e.g. you may have selected wrong units either when specifying the box size, "
    "or when setting the upper frequency of analysis] or simply you have manually selected very "
    "small mesh cells in the Mesh Options. Verify the size of cells in the \"Mesh Options\" window. "
    "If anything is correct you can avoid this warning be displayed by selecting Action/Disable "
    "Mesh Warnings";

} // namespace quelmar
