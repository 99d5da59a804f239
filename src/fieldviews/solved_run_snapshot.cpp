// The one unit that reads the program's mesh, numbering, store and solver globals for the
// field views; everything else in the subsystem works on the value built here.
#include <algorithm>

#include "fieldviews/solved_run.h"
#include "layout/cells.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The brace list fills the geometry struct by position, so this order must follow the order in
// which TXCellGeometry takes its values; a swap of two lengths would still compile.
template <class Cell> TXCellGeometry XGeometry(const Cell& c) {
  return {c.Infx, c.Supx, c.Sup2x, c.l1x, c.l2x, c.infz, c.supz, c.SQRTvolume, c.lz, c.mDLayer};
}

template <class Cell> TZCellGeometry ZGeometry(const Cell& c) {
  return {c.Infx, c.Supx, c.infz, c.supz, c.Sup2z, c.l1z, c.l2z, c.SQRTvolume};
}

// The lists hold pointers, so each cell is dereferenced before conversion. The order is kept:
// entry i of the copy describes cell i of the list, which the offsets copied below rely on.
template <class List, class Out, class Convert>
void CopyCells(const List& list, std::vector<Out>& out, Convert convert) {
  out.reserve(list.size());
  for (const auto& cell : list)
    out.push_back(convert(*cell));
}

} // namespace

// Gathers everything into one TSolvedRunData and moves it into the result. A model keeps the run
// it was given, so whoever changes the globals must have a new snapshot taken.
TSolvedRun SnapshotSolvedRun() {
  TSolvedRunData d;
  CopyCells(ListaJx, d.ListaJx, [](const TElListaJx& c) { return XGeometry(c); });
  CopyCells(ListaSpecialJx, d.ListaSpecialJx, [](const TElListaSpecialJx& c) { return XGeometry(c); });
  CopyCells(ListaJz, d.ListaJz, [](const TElListaJz& c) { return ZGeometry(c); });
  CopyCells(ListaSpecialJz, d.ListaSpecialJz, [](const TElListaSpecialJz& c) { return ZGeometry(c); });
  // Jy cells have their own field set, with both lx and lz, so neither template above fits them.
  CopyCells(ListaJy, d.ListaJy, [](const TElListaJy& c) {
    return TYCellGeometry{c.Infx, c.Supx, c.infz, c.supz, c.SQRTvolume, c.lx, c.lz, c.mDLayer};
  });
  d.VDimx = VDimx;
  d.VDimY = VDimY;
  d.VDimz = VDimz;
  d.VNdimx = VNdimx;
  d.VNDimz = VNDimz;
  d.EmptyLayer = EmptyLayer;
  d.UnknownOffsetX = MainNumbering.UnknownOffsetX;
  d.UnknownOffsetY = MainNumbering.UnknownOffsetY;
  d.UnknownOffsetZ = MainNumbering.UnknownOffsetZ;
  d.ListOffsetJx = MainNumbering.ListOffsetJx;
  d.ListOffsetJy = MainNumbering.ListOffsetJy;
  d.ListOffsetJz = MainNumbering.ListOffsetJz;
  d.ListOffsetSpecialJx = MainNumbering.ListOffsetSpecialJx;
  d.ListOffsetSpecialJz = MainNumbering.ListOffsetSpecialJz;
  d.NumUnknowns = NumUnknowns;
  d.NumConductorLevels = NumConductorLevels;

  d.Frequencies = FrequencyList;
  const int nPorts = static_cast<int>(ListaPorte.size());
  // Each matrix is flattened row by row into nPorts x nPorts elements, the layout that
  // TSolvedRun::Y indexes.
  for (const OwnedComplexMatrix& m : ListRawMatrices) {
    std::vector<Complesso> y(static_cast<std::size_t>(nPorts) * static_cast<std::size_t>(nPorts));
    // The smaller of the two sizes bounds the copy. With 3 ports and a 2 x 2 matrix, elements 0,
    // 1, 3 and 4 are filled and the others keep their default value.
    for (int r = 0; r < std::min(nPorts, m.Rows()); ++r)
      for (int c = 0; c < std::min(nPorts, m.Cols()); ++c)
        y[static_cast<std::size_t>(r * nPorts + c)] = m[r][c];
    d.RawY.push_back(std::move(y));
  }
  // The outer index is the port and the inner one the frequency, as PortVector reads them.
  d.PortJ.resize(PortCurrentLists.size());
  for (std::size_t p = 0; p < PortCurrentLists.size(); ++p)
    for (const OwnedComplexVector& v : PortCurrentLists[p])
      d.PortJ[p].emplace_back(v.Get(), v.Get() + v.Size());
  for (const auto& port : ListaPorte)
    d.Ports.push_back({port->Zo, port->ZoExpRe, port->ZoExpIm, port->Orientation});

  d.AsymptoticAvailable = AsymptoticAvailable;
  d.FAsymp = FAsymp;
  d.SenseLayerOn = SenseLayerOn;
  d.SenseLayerResistivity = SenseLayerResistivity;
  d.BoxDimX = BoxDimX;
  d.BoxDimZ = BoxDimZ;
  d.Mode25D = Mode25D;
  d.NSubs = NSubs;
  d.HLayer.assign(HLayer.begin(), HLayer.end());
  d.NfFactorLayer.assign(NfFactorLayer.begin(), NfFactorLayer.end());
  d.NfyLayer.assign(NfyLayer.begin(), NfyLayer.end());
  // Only the real part of each layer's mu is kept.
  for (const Complesso& mu : MuLayer)
    d.MuLayer.push_back(mu.Re);
  return TSolvedRun(std::move(d));
}

} // namespace quelmar
