/*
 * Gathers what a finished run produced into one TSolvedRunData and moves it into the returned
 * TSolvedRun. The mesh cells and numbering go in first, then the store's matrices by frequency and
 * its current vectors by port, and last the port, structure and layer values. The inputs are only
 * read, through const references.
 */
#include "solver/solved_run_of.h"

#include "layout/port.h"
#include "solver/simulation_driver.h"

namespace quelmar {

namespace {

// The list holds pointers that are dereferenced unchecked, so none may be null. Results are
// appended in list order, one per cell.
template <class List, class Out, class Convert>
void CopyCells(const List& list, std::vector<Out>& out, Convert convert) {
  out.reserve(list.size());
  for (const auto& cell : list)
    out.push_back(convert(*cell));
}

} // namespace

TSolvedRun SolvedRunOf(const TMesh& mesh, const TUnknownNumbering& numbering, int unknowns,
                       const TPortList& ports, const TLayerStack& stack, const TSolvedRunStructure& structure,
                       const TRunStore& store) {
  TSolvedRunData d;
  CopyCells(mesh.ListaJx, d.ListaJx, [](const TElListaJx& c) { return XGeometry(c); });
  CopyCells(mesh.ListaSpecialJx, d.ListaSpecialJx, [](const TElListaSpecialJx& c) { return XGeometry(c); });
  CopyCells(mesh.ListaJz, d.ListaJz, [](const TElListaJz& c) { return ZGeometry(c); });
  CopyCells(mesh.ListaSpecialJz, d.ListaSpecialJz, [](const TElListaSpecialJz& c) { return ZGeometry(c); });
  CopyCells(mesh.ListaJy, d.ListaJy, [](const TElListaJy& c) {
    return TYCellGeometry{c.Infx, c.Supx, c.infz, c.supz, c.SQRTvolume, c.lx, c.lz, c.mDLayer};
  });
  d.VDimx = mesh.VDimx;
  d.VDimY = mesh.VDimY;
  d.VDimz = mesh.VDimz;
  d.VNdimx = mesh.VNdimx;
  d.VNDimz = mesh.VNDimz;
  d.EmptyLayer = mesh.EmptyLayer;
  d.UnknownOffsetX = numbering.UnknownOffsetX;
  d.UnknownOffsetY = numbering.UnknownOffsetY;
  d.UnknownOffsetZ = numbering.UnknownOffsetZ;
  d.ListOffsetJx = numbering.ListOffsetJx;
  d.ListOffsetJy = numbering.ListOffsetJy;
  d.ListOffsetJz = numbering.ListOffsetJz;
  d.ListOffsetSpecialJx = numbering.ListOffsetSpecialJx;
  d.ListOffsetSpecialJz = numbering.ListOffsetSpecialJz;
  d.NumUnknowns = unknowns;
  d.NumConductorLevels = structure.NumConductorLevels;

  // The store's results: Y as ports x ports, the current vectors per port and frequency.
  const int nPorts = static_cast<int>(ports.size());
  const auto n = static_cast<std::size_t>(nPorts);
  // A store that keeps no matrix or vector leaves zeros, or no currents from there on.
  for (int i = 0; i < store.FrequencyCount(); ++i) {
    d.Frequencies.push_back(store.Frequency(i));
    // Filled row by row: with 2 ports, row 1 column 0 lands at y[2]. One matrix is pushed per pass
    // even when the store has none, so RawY[i] stays paired with Frequencies[i].
    std::vector<Complesso> y(n * n);
    // A stored matrix of another order is none of this run's: zeros rather than entries read
    // past its end.
    if (const OwnedComplexMatrix* m = store.RawMatrix(i); HasOrder(m, nPorts))
      for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
          y[r * n + c] = (*m)[static_cast<int>(r)][c];
    d.RawY.push_back(std::move(y));
  }
  d.PortJ.resize(n);
  for (int p = 0; p < nPorts; ++p)
    for (int i = 0; i < store.CurrentVectorCount(p); ++i) {
      const PComplexArray J = store.CurrentVector(p, i);
      // Stopping instead of skipping keeps entry k of a port's list equal to the store's vector k;
      // the list may therefore be shorter than Frequencies.
      if (J == nullptr) break;
      // The pointer carries no length, so `unknowns` sets how many values are copied. A negative
      // count becomes 0 and gives an empty vector instead of a reversed range.
      d.PortJ[static_cast<std::size_t>(p)].emplace_back(J, J + std::max(unknowns, 0));
    }
  for (const auto& port : ports)
    d.Ports.push_back({port->Zo, port->ZoExpRe, port->ZoExpIm, port->Orientation});

  d.AsymptoticAvailable = structure.AsymptoticAvailable;
  d.FAsymp = structure.FAsymp;
  d.SenseLayerOn = structure.SenseLayerOn;
  d.SenseLayerResistivity = structure.SenseLayerResistivity;
  d.BoxDimX = structure.BoxDimX;
  d.BoxDimZ = structure.BoxDimZ;
  d.Mode25D = structure.Mode25D;
  d.NSubs = stack.NSubs;
  d.HLayer.assign(stack.HLayer.begin(), stack.HLayer.end());
  d.NfFactorLayer.assign(stack.NfFactorLayer.begin(), stack.NfFactorLayer.end());
  d.NfyLayer.assign(stack.NfyLayer.begin(), stack.NfyLayer.end());
  // Only the real part of each layer's mu is kept.
  for (const Complesso& mu : stack.MuLayer)
    d.MuLayer.push_back(mu.Re);
  return TSolvedRun(std::move(d));
}

} // namespace quelmar
