/*
 * Copies a shape's material into a mesh cell and works out the square root of a cell's volume. The
 * SetCellMaterial overloads choose a template by cell type: cells with one material set go through
 * FillOneSet, rooftops through FillTwoSets, which gives both sets the same shape's values. The
 * rooftop overloads then set the control layers themselves.
 */
#include "layout/cell_material.h"

#include <cmath>

#include "layout/solver_values.h"

namespace quelmar {

// The range check comes before the tables are read, so a layer such as 0 or 51 never indexes them.
// With area 4, HLayer 2 and NfyLayer 2 the result is sqrt(4 * 2 / 2) = 2.
double CellSqrtVolume(double area, int dLayer) {
  if (dLayer < 1 || dLayer > 50) return 0.0;
  const auto l = static_cast<std::size_t>(dLayer);
  return std::sqrt(area * HLayer[l] / NfyLayer[l]);
}

namespace {

// scaleFact counts only while scaleResistivity is exactly 1; with any other value the cell gets
// the neutral factor 1.
double ScalingOf(const TMyShape& s) {
  return s.scaleResistivity == 1 ? s.scaleFact : 1.0;
}

// The one-set cells share their field names; the rooftops' two sets are filled through it.
template <typename Cell> void FillOneSet(Cell& c, const TMyShape& s) {
  c.resistivity = s.Resistivity;
  c.epsr = s.epsr;
  c.scalingResFact = ScalingOf(s);
  c.gm = s.gm;
  c.tau = s.tau;
  c.ctrlPlane = s.ctrlPlane();
  c.tand = s.tand;
  c.ResistivityExp = s.ResistivityExp;
  c.epsrExp = s.epsrExp;
  c.gmExp = s.gmExp;
  c.tauExp = s.tauExp;
  c.tandExp = s.tandExp;
  c.MDielectric = s.Material == 1;
  c.ForceSkinEffect = s.ForceSkinEffect == 1;
  c.MActive = s.Active();
  c.HorizChan = s.HorizChan();
  c.ctrlLayer = s.ctrlLayer;
  c.mDLayer = s.DLayer;
}

template <typename Roof> void FillTwoSets(Roof& c, const TMyShape& s) {
  c.resistivity1 = c.resistivity2 = s.Resistivity;
  c.epsr1 = c.epsr2 = s.epsr;
  c.scalingResFact1 = c.scalingResFact2 = ScalingOf(s);
  c.gm1 = c.gm2 = s.gm;
  c.tau1 = c.tau2 = s.tau;
  c.ctrlPlane1 = c.ctrlPlane2 = s.ctrlPlane();
  c.tand1 = c.tand2 = s.tand;
  c.ResistivityExp1 = c.ResistivityExp2 = s.ResistivityExp;
  c.epsrExp1 = c.epsrExp2 = s.epsrExp;
  c.gmExp1 = c.gmExp2 = s.gmExp;
  c.tauExp1 = c.tauExp2 = s.tauExp;
  c.tandExp1 = c.tandExp2 = s.tandExp;
  c.MDielectric1 = c.MDielectric2 = s.Material == 1;
  c.ForceSkinEffect1 = c.ForceSkinEffect2 = s.ForceSkinEffect == 1;
  c.MActive1 = c.MActive2 = s.Active();
  c.HorizChan1 = c.HorizChan2 = s.HorizChan();
  c.mDLayer = s.DLayer;
}

} // namespace

void SetCellMaterial(TElListaJx& c, const TMyShape& s) {
  FillTwoSets(c, s);
  // The second field is spelled CtrlLayer2 here but ctrlLayer2 in TElListaJz, so FillTwoSets
  // cannot name it for both.
  c.ctrlLayer1 = c.CtrlLayer2 = s.ctrlLayer;
}

void SetCellMaterial(TElListaJz& c, const TMyShape& s) {
  FillTwoSets(c, s);
  c.ctrlLayer1 = c.ctrlLayer2 = s.ctrlLayer;
}

void SetCellMaterial(TElListaJy& c, const TMyShape& s) {
  FillOneSet(c, s);
}
void SetCellMaterial(TElListaSpecialJx& c, const TMyShape& s) {
  FillOneSet(c, s);
}
void SetCellMaterial(TElListaSpecialJz& c, const TMyShape& s) {
  FillOneSet(c, s);
}

} // namespace quelmar
