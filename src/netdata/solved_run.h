// A solved run: what a run leaves for the field views, made once when the run ends and kept by
// the network-data store. A value holding the cell geometry of the main structure, its per-level
// counts and numbering, the computed frequencies, the raw port admittances, the port current
// vectors and the port loads. Views evaluate from this value and never from the run's globals,
// so a later run, New or Open cannot pull data from under a drawing, and no view writes the
// solver's state. Metres, GHz, ohms; per-level arrays hold level k at element k - 1. Copies
// share their (immutable) data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layout/cells.h"
#include "numerics/complex.h"

namespace quelmar {

// The geometry of one x current cell (regular or half rooftop along x).
struct TXCellGeometry {
  double Infx = 0, Supx = 0, Sup2x = 0; // [m] start, peak, end of the rooftop
  double l1x = 0, l2x = 0;              // [m] rising and falling lengths
  double infz = 0, supz = 0;            // [m]
  double SQRTvolume = 0;                // normalisation divisor of the basis function
  double lz = 0;                        // [m] depth, for walking the cells of a level
  int mDLayer = 0;                      // dielectric layer holding the cell: level = NSubs - mDLayer - 1
};

// The geometry of one z current cell (regular or half rooftop along z).
struct TZCellGeometry {
  double Infx = 0, Supx = 0;            // [m]
  double infz = 0, supz = 0, Sup2z = 0; // [m] start, peak, end of the rooftop
  double l1z = 0, l2z = 0;              // [m]
  double SQRTvolume = 0;
};

// The geometry of one vertical current cell.
struct TYCellGeometry {
  double Infx = 0, Supx = 0; // [m]
  double infz = 0, supz = 0; // [m]
  double SQRTvolume = 0;
  double lx = 0, lz = 0; // [m] width and depth, for walking the cells of a level
  int mDLayer = 0;
};

// The geometry of a mesher's cell as the views keep it.
template <class Cell> TXCellGeometry XGeometry(const Cell& c) {
  return {c.Infx, c.Supx, c.Sup2x, c.l1x, c.l2x, c.infz, c.supz, c.SQRTvolume, c.lz, c.mDLayer};
}
template <class Cell> TZCellGeometry ZGeometry(const Cell& c) {
  return {c.Infx, c.Supx, c.infz, c.supz, c.Sup2z, c.l1z, c.l2z, c.SQRTvolume};
}

// What the views need of one port: its load and its polarity.
struct TPortLoad {
  Complesso Zo{50, 0};          // [ohm]
  std::string ZoExpRe, ZoExpIm; // evaluated per frequency when not empty ("f" in Hz)
  bool Orientation = false;
};

struct TSolvedRunData {
  std::vector<TXCellGeometry> ListaJx, ListaSpecialJx;
  std::vector<TYCellGeometry> ListaJy;
  std::vector<TZCellGeometry> ListaJz, ListaSpecialJz;
  NfyType VDimx{}, VDimY{}, VDimz{}, VNdimx{}, VNDimz{};
  TEmptyLayerFlags EmptyLayer{};
  NfyType UnknownOffsetX{}, UnknownOffsetY{}, UnknownOffsetZ{}; // 0-based unknown indices
  NfyType ListOffsetJx{}, ListOffsetJy{}, ListOffsetJz{};       // 0-based list positions
  NfyType ListOffsetSpecialJx{}, ListOffsetSpecialJz{};
  int NumUnknowns = 0;
  int NumConductorLevels = 0;

  std::vector<double> Frequencies;                        // [GHz], order of the store
  std::vector<std::vector<Complesso>> RawY;               // per frequency, ports x ports row-major
  std::vector<std::vector<std::vector<Complesso>>> PortJ; // [port][frequency][unknown]
  std::vector<TPortLoad> Ports;                           // port order

  bool AsymptoticAvailable = false;
  double FAsymp = 0; // [GHz] frequency the basis functions were built at when the flag is set
  bool SenseLayerOn = false;
  double SenseLayerResistivity = 0; // [ohm m]
  double BoxDimX = 0, BoxDimZ = 0;  // [m]
  bool Mode25D = false;
  // The stack, layer 1 at element 1 (element 0 unused).
  int NSubs = 0;
  std::vector<double> HLayer, NfFactorLayer; // [m], fraction of the thickness
  std::vector<int> NfyLayer;                 // slices of the layer
  std::vector<double> MuLayer;               // relative permeability (real part)
};

class TSolvedRun {
public:
  TSolvedRun() : data_(std::make_shared<const TSolvedRunData>()) {}
  explicit TSolvedRun(TSolvedRunData data) : data_(std::make_shared<const TSolvedRunData>(std::move(data))) {}

  const TSolvedRunData& operator*() const { return *data_; }
  const TSolvedRunData* operator->() const { return data_.get(); }

  int PortCount() const { return static_cast<int>(data_->Ports.size()); }
  int FrequencyCount() const { return static_cast<int>(data_->Frequencies.size()); }
  bool HasResults() const { return !data_->Frequencies.empty() && !data_->PortJ.empty(); }
  // The coefficient vector of port at frequency index fi; nullptr when the run holds none.
  const std::vector<Complesso>* PortVector(int port, int fi) const;
  // Y[row][col] of the raw admittance matrix at frequency index fi (0 outside).
  Complesso Y(int fi, int row, int col) const;

  // Slices of conductor level L (NfyLayer of the layer below it), at least 1.
  int SliceCount(int level) const;
  // Height [m] of slice s of level L: the bottom of layer D = NSubs - L - 1 (the thicknesses of
  // layers 2 .. D - 1) plus the slice's offset within the layer.
  double SliceHeight(int level, int slice) const;

private:
  std::shared_ptr<const TSolvedRunData> data_;
};

// A view's frequency selector over a solved run: the texts shown (GHz) and, as each entry's item
// data, the index of its frequency in the run the view draws. A frequency a run in progress has
// delivered is listed at once but has no index (-1) until that run hands over its solved run, so
// an entry never names one frequency and draws another.
struct TRunFrequencySelector {
  std::vector<std::string> Items;
  std::vector<int> RunIndex; // parallel to Items
  int Index = -1;            // the selected entry, -1 = none

  // The run's frequencies in its order, the first selected.
  void List(const TSolvedRun& run);
  void Clear();
  // A frequency of the run in progress, inserted at `where` (clamped) without an index.
  void InsertPending(int where, const std::string& text);
  // The run index of the selected entry, -1 when none or pending.
  int Selected() const;
};

} // namespace quelmar
