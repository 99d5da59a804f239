#include "layout/cells.h"

#include "layout/cell_index.h"
#include "layout/port.h"
#include "numerics/geometry.h"

namespace quelmar {

TJxList ListaJx;
TJyList ListaJy;
TJzList ListaJz;
TSpecialJxList ListaSpecialJx;
TSpecialJzList ListaSpecialJz;
NfyType VDimx{}, VDimY{}, VDimz{}, VNdimx{}, VNDimz{};
TEmptyLayerFlags EmptyLayer{};

TJxList ListaJxDL, ListaJxDR, ListaJxDT, ListaJxDB;
TJyList ListaJyDL, ListaJyDR, ListaJyDT, ListaJyDB;
TJzList ListaJzDL, ListaJzDR, ListaJzDT, ListaJzDB;
TSpecialJxList ListaSpecialJxDL, ListaSpecialJxDR, ListaSpecialJxDT, ListaSpecialJxDB;
TSpecialJzList ListaSpecialJzDL, ListaSpecialJzDR, ListaSpecialJzDT, ListaSpecialJzDB;
TPortList ListaPorteDL, ListaPorteDR, ListaPorteDT, ListaPorteDB;
TPortList ListaPortePlaneDL, ListaPortePlaneDR, ListaPortePlaneDT, ListaPortePlaneDB;
NfyType VDimxDL{}, VDimYDL{}, VDimzDL{}, VNdimxDL{}, VNDimzDL{};
NfyType VDimxDR{}, VDimYDR{}, VDimzDR{}, VNdimxDR{}, VNDimzDR{};
NfyType VDimxDT{}, VDimYDT{}, VDimzDT{}, VNdimxDT{}, VNDimzDT{};
NfyType VDimxDB{}, VDimYDB{}, VDimzDB{}, VNdimxDB{}, VNDimzDB{};
TEmptyLayerFlags EmptyLayerDL{}, EmptyLayerDR{}, EmptyLayerDT{}, EmptyLayerDB{};

void ClearMeshCells() {
  for (TJxList* l : {&ListaJx, &ListaJxDL, &ListaJxDR, &ListaJxDT, &ListaJxDB})
    l->clear();
  for (TJyList* l : {&ListaJy, &ListaJyDL, &ListaJyDR, &ListaJyDT, &ListaJyDB})
    l->clear();
  for (TJzList* l : {&ListaJz, &ListaJzDL, &ListaJzDR, &ListaJzDT, &ListaJzDB})
    l->clear();
  for (TSpecialJxList* l :
       {&ListaSpecialJx, &ListaSpecialJxDL, &ListaSpecialJxDR, &ListaSpecialJxDT, &ListaSpecialJxDB})
    l->clear();
  for (TSpecialJzList* l :
       {&ListaSpecialJz, &ListaSpecialJzDL, &ListaSpecialJzDR, &ListaSpecialJzDT, &ListaSpecialJzDB})
    l->clear();
  for (TPortList* l : {&ListaPorteDL, &ListaPorteDR, &ListaPorteDT, &ListaPorteDB, &ListaPortePlaneDL,
                       &ListaPortePlaneDR, &ListaPortePlaneDT, &ListaPortePlaneDB})
    l->clear();
  for (NfyType* a :
       {&VDimx,    &VDimY,    &VDimz,   &VNdimx,  &VNDimz,   &VDimxDL,  &VDimYDL, &VDimzDL, &VNdimxDL,
        &VNDimzDL, &VDimxDR,  &VDimYDR, &VDimzDR, &VNdimxDR, &VNDimzDR, &VDimxDT, &VDimYDT, &VDimzDT,
        &VNdimxDT, &VNDimzDT, &VDimxDB, &VDimYDB, &VDimzDB,  &VNdimxDB, &VNDimzDB})
    a->fill(0);
  for (TEmptyLayerFlags* f : {&EmptyLayer, &EmptyLayerDL, &EmptyLayerDR, &EmptyLayerDT, &EmptyLayerDB})
    f->fill(false);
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
