// The mesh driver: makes the structure's mesh (cell lists, per-level counts, empty-level flags)
// from the editor's shapes and ports and returns it; MeshLayout installs it as the program's mesh.
// It sizes the de-embedding calibration box (returned in the mesh), removes shapes of zero size (with their
// ports), finds touching shapes and optionally stretches touching rectangles (the stretched layout stays),
// meshes every shape with the generator of the project's file version, then cleans up the result
// and writes hints to the message log. Lengths in metres.
#pragma once

#include <functional>
#include <string>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_cell_floor.h"
#include "layout/port.h"
#include "layout/state.h"

namespace quelmar {

// Generators of file versions 7 and later: the twenty arguments of MeshRectangle.
using TMeshGenerator = void (*)(TMyShape&, TJxList&, TJyList&, TJzList&, TSpecialJxList&, TSpecialJzList&,
                                TContactLists&, TPortList&, TPortList&, NfyType&, NfyType&, NfyType&,
                                NfyType&, NfyType&, bool, bool, double, double, int, int);
// Generators of file versions 1 to 6: separate x and z contact lists, then the same arguments.
using TLegacyMeshGenerator = void (*)(TMyShape&, TJxList&, TJyList&, TJzList&, TSpecialJxList&,
                                      TSpecialJzList&, TContactLists&, TContactLists&, TPortList&, TPortList&,
                                      NfyType&, NfyType&, NfyType&, NfyType&, NfyType&, bool, bool, double,
                                      double, int, int);

// The generator of each file-version band (MeshShapeV4, MeshShapeV6, MeshRectangleV7,
// MeshPolygonV7, MeshRectangle, MeshPolygon by default). An emptied slot is a generator not
// linked in, and meshing a shape that needs it throws std::logic_error.
struct TMeshGeneratorTable {
  TLegacyMeshGenerator V4 = nullptr;    // versions 1 to 4, rectangles and polygons
  TLegacyMeshGenerator V6 = nullptr;    // versions 5 and 6, rectangles and polygons
  TMeshGenerator RectangleV7 = nullptr; // version 7
  TMeshGenerator PolygonV7 = nullptr;
  TMeshGenerator Rectangle = nullptr; // version 8 and later (MeshRectangle by default)
  TMeshGenerator Polygon = nullptr;
};
extern TMeshGeneratorTable MeshGenerators;

// What one meshing made. A refused mesh has no cells and says why.
struct TMeshResult {
  TMesh Mesh;
  std::string Refusal;
};

// Meshes `shapes` in a boxX x boxZ box. shapesSettled runs once the zero-size shapes are gone and
// before the first cell is made, so the layout can be redrawn without them. rebuildingResults: the
// mesh is for rebuilding stored results, and keeps the calibration box they were computed with.
// Refuses (no cells)
// mesh options that ask for more cells than MeshCellLimit: the machine's memory at a few hundred
// bytes a cell, and never above kMaxMeshCells (whose unknowns no moment-method matrix could hold);
// and, once the lines are known and before the first cell is made, what `check` refuses of the
// cells the mesh is sure to hold (MeshCellFloor).
[[nodiscard]] TMeshResult MeshStructure(TShapeList& shapes, TPortList& ports, double boxX, double boxZ,
                                        const std::function<void()>& shapesSettled = {},
                                        bool rebuildingResults = false, const TMeshCellCheck& check = {});

// Meshes the editor's shapes and ports in the editor's box into the program's mesh (its calibration
// box and sense-layer resistivity into the settings), redrawing the
// layout once the zero-size shapes are gone and the reference planes that de-embedding does not use
// are cleared (ClearUnusedReferencePlanes); a refused mesh leaves no cells, sets AbortRequested
// and shows why in an error box. rebuildingResults and check as for MeshStructure.
void MeshLayout(bool rebuildingResults = false, const TMeshCellCheck& check = {});

// The box modes that the finest cells of `mesh` ask for along x and z, by the generators' rule
// (round(box / cell length)), and those cells' lengths [m]. Every cell counts, also the rooftops
// the clean-up joins from the halves of touching conductors: where the two conductors' mesh lines
// do not line up these are as narrow as the lines' offset, and no generator counted them.
struct TFinestCells {
  int modesX = 0, modesZ = 0;
  double lengthX = 0, lengthZ = 0;
};
TFinestCells FinestCells(const TMesh& mesh, double boxX, double boxZ);

inline constexpr double kMaxMeshCells = 1e7;
// The cells the shapes' mesh options ask for, counted from their sizes before meshing.
double ExpectedMeshCells(const TShapeList& shapes, double boxX, double boxZ);
double MeshCellLimit();
std::string MeshTooLargeText(double expected, double limit);

inline constexpr const char* NullSizeShapeText =
    "Caution! found a shape having null size. Removing shape from the list";
inline constexpr const char* NullSizeShapeSkippedText =
    "Caution! found a shape having null size. The shape is kept but not meshed in this step";
inline constexpr const char* SlowRealTimeMeshHint =
    "Hint: real-time mesh is rather slow in your structure; consider to disable real-time mesh "
    "[menu \"Action/Mesh\"] for quicker drawing";
inline constexpr const char* ModesHintLargeX =
    "Hint: the solution of your structure seems to require a large number of box modes in the x "
    "direction. Verify your mesh [check if there are vertical mesh line that are too close and "
    "that can be displaced]";
inline constexpr const char* ModesHintLargeZ =
    "Hint: the solution of your structure seems to require a large number of box modes in the z "
    "direction. Verify your mesh [check if there are horizontal mesh line that are too close and "
    "that can be displaced]";
inline constexpr const char* ModesHintSlightlyLargeX =
    "Hint: the solution of your structure seems to require a slightly large number of box modes "
    "in the x direction. Verify your mesh [check if there are vertical mesh line that are too "
    "close and that can be displaced]";
inline constexpr const char* ModesHintSlightlyLargeZ =
    "Hint: the solution of your structure seems to require a slightly large number of box modes "
    "in the z direction. Verify your mesh [check if there are horizontal mesh line that are too "
    "close and that can be displaced]";

} // namespace quelmar
