/*
 * Holds the project's mesh in one global object, with the functions that install, deep-copy and
 * clear it, and tells the mesher whether a list already has a cell with a given footprint. The
 * lookups go through per-thread indexes keyed by list address, which is why clearing the mesh also
 * drops the indexes.
 */
#include "layout/cells.h"

#include <utility>

#include "layout/cell_index.h"
#include "layout/port.h"
#include "numerics/geometry.h"

namespace quelmar {

TProjectMesh ProjectMesh;

// Only the TMesh part is replaced; whatever TProjectMesh adds to it keeps its present values.
void InstallMesh(TMesh mesh) {
  static_cast<TMesh&>(ProjectMesh) = std::move(mesh);
}

namespace {
// Clones each cell, so the copy shares none with the source. A null entry stays null, which keeps
// every position the same in both lists.
template <class List> List CopyOfList(const List& from) {
  List copy;
  copy.reserve(from.size());
  for (const auto& cell : from)
    copy.push_back(cell ? std::make_unique<typename List::value_type::element_type>(*cell) : nullptr);
  return copy;
}
} // namespace

// The cell lists own their cells through unique_ptr, so the members are copied by hand. A member
// added to the mesh must be listed here too, or the copy keeps its default.
TProjectMesh CopyOfMesh(const TProjectMesh& m) {
  TProjectMesh c;
  // The counts, flags and sizes first (a member-wise copy of everything but the owning lists).
  c.VDimx = m.VDimx, c.VDimY = m.VDimY, c.VDimz = m.VDimz, c.VNdimx = m.VNdimx, c.VNDimz = m.VNDimz;
  c.EmptyLayer = m.EmptyLayer;
  c.SuggestedModesX = m.SuggestedModesX, c.SuggestedModesZ = m.SuggestedModesZ;
  c.ActiveBrickPresent = m.ActiveBrickPresent, c.MaterialExpressionsUsed = m.MaterialExpressionsUsed;
  c.HStdBoxSize = m.HStdBoxSize, c.VStdBoxSize = m.VStdBoxSize;
  c.SenseLayerResistivity = m.SenseLayerResistivity;
  c.ListaJx = CopyOfList(m.ListaJx), c.ListaJy = CopyOfList(m.ListaJy), c.ListaJz = CopyOfList(m.ListaJz);
  c.ListaSpecialJx = CopyOfList(m.ListaSpecialJx), c.ListaSpecialJz = CopyOfList(m.ListaSpecialJz);
// S is pasted onto each member name, so DL turns ListaJx##S into ListaJxDL; one use copies one
// side's lists, ports and sizes.
#define QUELMAR_COPY_SIDE(S)                                                                                 \
  c.ListaJx##S = CopyOfList(m.ListaJx##S), c.ListaJy##S = CopyOfList(m.ListaJy##S);                          \
  c.ListaJz##S = CopyOfList(m.ListaJz##S), c.ListaSpecialJx##S = CopyOfList(m.ListaSpecialJx##S);            \
  c.ListaSpecialJz##S = CopyOfList(m.ListaSpecialJz##S);                                                     \
  c.ListaPorte##S = CopyOfPortList(m.ListaPorte##S),                                                         \
  c.ListaPortePlane##S = CopyOfPortList(m.ListaPortePlane##S);                                               \
  c.VDimx##S = m.VDimx##S, c.VDimY##S = m.VDimY##S, c.VDimz##S = m.VDimz##S;                                 \
  c.VNdimx##S = m.VNdimx##S, c.VNDimz##S = m.VNDimz##S, c.EmptyLayer##S = m.EmptyLayer##S;
  QUELMAR_COPY_SIDE(DL)
  QUELMAR_COPY_SIDE(DR)
  QUELMAR_COPY_SIDE(DT)
  QUELMAR_COPY_SIDE(DB)
#undef QUELMAR_COPY_SIDE
  return c;
}

// The emptied lists keep their addresses, so their old indexes would hold memory until a later
// lookup. Only the calling thread's indexes are dropped.
void ClearMeshCells() {
  ProjectMesh = TProjectMesh{};
  DropCellIndexes();
}

// Only cells appended since the last call are added to the index, which dereferences them, so no
// entry may be null. The far x corner is Sup2x here, while Jz cells pair Supx with Sup2z.
bool JxCellExists(const TJxList& list, double x1, double z1, double x2, double z2, int dLayer) {
  const auto footprint = [](const TElListaJx& c) {
    return TCellFootprint{c.Infx, c.infz, c.Sup2x, c.supz, c.mDLayer};
  };
  return CellIndexOf(list, footprint).Contains({x1, z1, x2, z2, dLayer});
}

bool JzCellExists(const TJzList& list, double x1, double z1, double x2, double z2, int dLayer) {
  const auto footprint = [](const TElListaJz& c) {
    return TCellFootprint{c.Infx, c.infz, c.Supx, c.Sup2z, c.mDLayer};
  };
  return CellIndexOf(list, footprint).Contains({x1, z1, x2, z2, dLayer});
}

bool JyCellExists(const TJyList& list, double x1, double z1, double x2, double z2, int dLayer) {
  const auto footprint = [](const TElListaJy& c) {
    return TCellFootprint{c.Infx, c.infz, c.Supx, c.supz, c.mDLayer};
  };
  return CellIndexOf(list, footprint).Contains({x1, z1, x2, z2, dLayer});
}

// Adds up the counts of the levels below this one, level 1 being counts[0]. With counts 3, 2, 4,
// level 3 starts at 3 + 2 = 5; level 1 or lower gives 0, and the sum stops at MaxLevels.
int LayerStartIndex(int level, NfyType counts) {
  int sum = 0;
  for (int k = 1; k <= level - 1 && k <= MaxLevels; ++k)
    sum += counts[static_cast<std::size_t>(k - 1)];
  return sum;
}

} // namespace quelmar
