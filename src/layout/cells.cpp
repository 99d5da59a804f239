#include "layout/cells.h"

#include <utility>

#include "layout/cell_index.h"
#include "layout/port.h"
#include "numerics/geometry.h"

namespace quelmar {

TProjectMesh ProjectMesh;

void InstallMesh(TMesh mesh) {
  static_cast<TMesh&>(ProjectMesh) = std::move(mesh);
}

void ClearMeshCells() {
  ProjectMesh = TProjectMesh{};
  DropCellIndexes();
}

namespace {
bool SameFootprint(double a1, double b1, double c1, double d1, double x1, double z1, double x2, double z2) {
  return IsEqualRel(a1, x1) && IsEqualRel(b1, x2) && IsEqualRel(c1, z1) && IsEqualRel(d1, z2);
}
} // namespace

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
  for (const auto& c : list)
    if (c->mDLayer == dLayer && SameFootprint(c->Infx, c->Supx, c->infz, c->supz, x1, z1, x2, z2))
      return true;
  return false;
}

int LayerStartIndex(int level, NfyType counts) {
  int sum = 0;
  for (int k = 1; k <= level - 1 && k <= MaxLevels; ++k)
    sum += counts[static_cast<std::size_t>(k - 1)];
  return sum;
}

} // namespace quelmar
