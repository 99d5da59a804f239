// Helpers for the tests and benchmarks that mesh whole structures and run sweeps through the
// global project state: a run store that keeps only the frequencies and counts the side
// standards' matrices, the meshing of a left or right standard from a piece of a line, a strip
// with a via to ground, and the clean-up of the mesher's global lists and the tail matrices.
// Header-only; everything works on the process-wide state, so callers are single-threaded.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "../support/layer_stack_edit.h"
#include "../support/program_level_tables.h"
#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/layout_services.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "solver/asymptotic_matrices.h"
#include "solver/numbering.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// Keeps the frequencies in order and counts the side matrices; stores no matrix, so whatever
// the run writes afterwards gets none (the writers skip them).
class SweepCountingStore : public TRunStore {
public:
  bool FrequencyIndexExists(double f, int& index) override {
    index = static_cast<int>(std::lower_bound(freqs.begin(), freqs.end(), f) - freqs.begin());
    return false;
  }
  void InsertResultMatrix(double f, int index, PComplexMatrix, int) override {
    freqs.insert(freqs.begin() + index, f);
  }
  void InsertDeembedMatrix(double, int, PComplexMatrix, int, int) override { ++sideMatrices; }
  int FrequencyCount() const override { return static_cast<int>(freqs.size()); }
  double Frequency(int i) const override { return freqs[static_cast<std::size_t>(i)]; }
  const OwnedComplexMatrix* RawMatrix(int) const override { return nullptr; }
  int DeembedMatrixCount(int) const override { return 0; }
  const OwnedComplexMatrix* DeembedMatrix(int, int) const override { return nullptr; }
  int CurrentVectorCount(int) const override { return 0; }
  PComplexArray CurrentVector(int, int) const override { return nullptr; }
  bool DeembedAvailable() const override { return false; }
  void ClearCalibratedMatrices() override {}
  void ExportDeembedded(const std::string&, const TRunExportStructure&) override {}
  void KeepSolvedRun(TSolvedRun) override {}

  std::vector<double> freqs;
  int sideMatrices = 0;
};

// Makes `piece` the first `length` [m] of `line` from the left wall, meshed with the line's cells
// as the standard generation scales them (box length over the border ratio). Ports are the
// caller's.
inline void CutStandardPiece(TMyShape& piece, const TMyShape& line, double length) {
  piece.Assign(line);
  piece.Dimx = length;
  piece.BorderxR = length;
  piece.AssignItsRect();
  piece.FracLambdax = BoxDimX / piece.BorderRatiox;
  piece.FracLambdaz = BoxDimZ / piece.BorderRatioz;
}

// Meshes `piece`, `length` [m] long, into the lists of side s's standard (0: left, 1: right),
// whose wall and plane ports the caller has set up; shapeIndex and planePortIndex as MeshRectangle
// takes them.
inline void MeshSideStandard(int s, TMyShape& piece, TContactLists& contacts, double length, int shapeIndex,
                             int planePortIndex) {
  if (s == 0)
    MeshRectangle(piece, ListaJxDL, ListaJyDL, ListaJzDL, ListaSpecialJxDL, ListaSpecialJzDL, contacts,
                  ListaPorteDL, ListaPortePlaneDL, VDimxDL, VDimYDL, VDimzDL, VNdimxDL, VNDimzDL, true, true,
                  length, BoxDimZ, shapeIndex, planePortIndex);
  else
    MeshRectangle(piece, ListaJxDR, ListaJyDR, ListaJzDR, ListaSpecialJxDR, ListaSpecialJzDR, contacts,
                  ListaPorteDR, ListaPortePlaneDR, VDimxDR, VDimYDR, VDimzDR, VNdimxDR, VNDimzDR, true, true,
                  length, BoxDimZ, shapeIndex, planePortIndex);
}

// Empties the shapes, the port lists, the cell lists and the per-level cell counts of the main
// structure and both side standards (the mesher appends to them).
inline void ClearMeshedStructures() {
  ListaOggetti.clear();
  for (TPortList* l : {&ListaPorte, &ListaPorteDL, &ListaPorteDR, &ListaPortePlaneDL, &ListaPortePlaneDR})
    l->clear();
  for (TJxList* l : {&ListaJx, &ListaJxDL, &ListaJxDR})
    l->clear();
  for (TJyList* l : {&ListaJy, &ListaJyDL, &ListaJyDR})
    l->clear();
  for (TJzList* l : {&ListaJz, &ListaJzDL, &ListaJzDR})
    l->clear();
  for (TSpecialJxList* l : {&ListaSpecialJx, &ListaSpecialJxDL, &ListaSpecialJxDR})
    l->clear();
  for (TSpecialJzList* l : {&ListaSpecialJz, &ListaSpecialJzDL, &ListaSpecialJzDR})
    l->clear();
  for (NfyType* a : {&VDimx, &VDimY, &VDimz, &VNdimx, &VNDimz, &VDimxDL, &VDimYDL, &VDimzDL, &VNdimxDL,
                     &VNDimzDL, &VDimxDR, &VDimYDR, &VDimzDR, &VNdimxDR, &VNDimzDR})
    a->fill(0);
}

// The five-layer microstrip stack the structures here stand in: the ground plane right under a
// substrate `substrate` [m] thick (layer 2), the strips in the 10 nm layer 3 and `air` [m] up to the
// lid (layer 4); layers 1 and 5 only terminate the stack. One sub-section per layer; the
// permittivities are the caller's.
inline void SetMicrostripStack(double substrate, double air) {
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = 5;
    ls.HLayer = {};
    ls.HLayer[1] = 1000, ls.HLayer[2] = substrate, ls.HLayer[3] = 1e-8, ls.HLayer[4] = air,
    ls.HLayer[5] = 1000;
    ls.NfyLayer.fill(1);
  });
}

// The run flags and mesher settings of a plain sweep over a structure meshed in code: no results
// from file, active bricks or material expressions, conductor side walls, no abort; a 100 x 100
// grid without snapping on a 1000-pixel picture, the current format, the default merging band and
// calibration box, no layout hooks.
inline void StartPlainMeshedRun() {
  ActiveBrickPresent = MaterialExpressionsUsed = false;
  EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = ew.LowerWallPMC = false; });
  AbortRequested = false;
  GridX = GridZ = 100;
  FitInGrid = false;
  FileVersion = 15;
  Image1 = {0, 0, 1000, 1000};
  BandMax = 1000;
  RadioCalibrationIndex = 0;
  InstallProgramLayoutServices(nullptr);
}

// Unknowns of the main structure as meshed.
inline int MainUnknowns() {
  TUnknownNumbering num;
  const TStructureCells cells = MainStructureCells();
  return CountUnknowns(cells.VDimx, cells.VDimY, cells.VDimz, num.UnknownOffsetX, num.UnknownOffsetY,
                       num.UnknownOffsetZ, ProgramLevelTables());
}

// A microstrip between the two wall ports of an 8 x 4 mm box (`boxX` [m] long, when given): a 0.6 mm (50 ohm)
// strip on 0.635 mm of alumina (eps 9.8) with 3 mm of air up to the lid, and, when asked, a 0.6 x 0.6 mm via
// from the strip to the ground plane in its middle. Planar (2.5D) stack: the strip on level 1, the via cells
// on level 2, which spans the alumina down to the ground plane under it. Sets the stack and the box, then
// meshes the shapes with cells of `cell` [m] into empty lists; the strip takes cells of `stripCell` [m] when
// that is given.
inline void MeshViaToGround(double cell, bool via, double stripCell = 0, double boxX = 8e-3) {
  constexpr double mm = 1e-3;
  SetMicrostripStack(0.635 * mm, 3 * mm);
  EditLayerStack([&](TLayerStack& ls) {
    ls.NfFactorLayer.fill(1);
    for (std::size_t l = 1; l <= 5; ++l)
      ls.EpsLayer[l] = {l == 2 ? 9.8 : 1.0, 0}, ls.MuLayer[l] = {1, 0};
  });
  NumConductorLevels = 2;
  Mode25D = true;
  BoxDimX = boxX, BoxDimZ = 4 * mm;
  ClearMeshedStructures();
  const auto rect = [](double x, double z, double dx, double dz, int layer, double cellLength) {
    auto s = std::make_unique<TMyShape>();
    s->Posx = x, s->Posy = z, s->Dimx = dx, s->Dimz = dz;
    s->BorderxL = x, s->BorderxR = x + dx, s->BorderyT = z, s->BorderyB = z + dz;
    s->FracLambdax = s->FracLambdaz = cellLength;
    s->BorderRatiox = s->BorderRatioz = 20;
    s->Resistivity = 0;
    s->DLayer = layer;
    s->AssignItsRect();
    ListaOggetti.push_back(std::move(s));
    return ListaOggetti.back().get();
  };
  TMyShape* strip = rect(0, 1.7 * mm, BoxDimX, 0.6 * mm, 3, stripCell > 0 ? stripCell : cell);
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  strip->PortL = 0;
  strip->PortR = 1;
  if (via) rect(BoxDimX / 2 - 0.3 * mm, 1.7 * mm, 0.6 * mm, 0.6 * mm, 2, cell);
  MeshLayout();
}

// A 10 mm through line, 2.5 mm wide, across a 10 x 10 mm conductor box (the stack and the mode
// counts are the caller's), meshed with cells of `cell` [m], with its two standards: 2 mm of the
// line from each wall, de-embedded at 1 mm, meshed as the standard generation meshes them. Sets
// the box, the side flags and lengths; the lists are emptied first. The strip is copper unless
// `resistivity` [ohm m] says otherwise (0: a lossless conductor).
inline void MeshLineWithStandards(double cell, double resistivity = 1.7e-8) {
  constexpr double mm = 1e-3;
  BoxDimX = BoxDimZ = 10 * mm;
  ClearMeshedStructures();
  auto line = std::make_unique<TMyShape>();
  line->Posx = 0;
  line->Posy = 3.75 * mm;
  line->Dimx = 10 * mm;
  line->Dimz = 2.5 * mm;
  line->BorderxL = 0;
  line->BorderxR = 10 * mm;
  line->BorderyT = 3.75 * mm;
  line->BorderyB = 6.25 * mm;
  line->FracLambdax = line->FracLambdaz = cell;
  line->BorderRatiox = line->BorderRatioz = 10 * mm / cell; // the standards' cells as the line's
  line->Resistivity = resistivity;
  line->DLayer = 3;
  line->AssignItsRect();
  ListaOggetti.push_back(std::move(line));
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  ListaOggetti[0]->PortL = 0;
  ListaOggetti[0]->PortR = 1;
  MeshLayout();

  // Each side's standard: 2 mm of the line from the wall, mirrored about the 1 mm plane.
  TPortList* walls[2] = {&ListaPorteDL, &ListaPorteDR};
  TPortList* planes[2] = {&ListaPortePlaneDL, &ListaPortePlaneDR};
  TContactLists contacts;
  BuildPolygonContactLists(ListaOggetti, contacts, true);
  for (int s = 0; s < 2; ++s) {
    TMyShape copy;
    CutStandardPiece(copy, *ListaOggetti[0], 2 * mm);
    (s == 0 ? copy.PortL : copy.PortR) = 0;
    (s == 0 ? copy.PortR : copy.PortL) = 1;
    walls[s]->push_back(std::make_unique<TEdgePort>());
    walls[s]->push_back(std::make_unique<TEdgePort>());
    planes[s]->push_back(std::make_unique<TEdgePort>());
    MeshSideStandard(s, copy, contacts, 2 * mm, 0, 0);
  }
  SideHasPorts = {true, true, false, false};
  StdLength = {2 * mm, 2 * mm, 0, 0};
  StdUseMainModes = {false, false, false, false};
}

// The through line's benchmark sweep on the stack the caller set: `points` frequencies from 1 GHz
// to fMaxGHz, 16 x 16 box modes with the tail beyond 5 x 5, both sides de-embedded; the line and
// its standards meshed with `cell` [m], the strip of `resistivity` [ohm m].
inline void MeshLineSweep(double cell, int points, double fMaxGHz, double resistivity = 1.7e-8) {
  NumConductorLevels = 1;
  EditFrequencyPlan([&](TFrequencyPlan& fp) {
    fp.FMinGHz = 1;
    fp.FMaxGHz = fMaxGHz;
    fp.NStep = points;
    fp.UserFrequencyList.clear();
  });
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
  ProjectTailCache.AsymptoticAvailable = false;
  EditModeCounts([&](TModeCounts& mc) {
    mc.NMax = mc.MMax = 16;
    mc.NMaxApp = mc.MMaxApp = 5;
  });
  EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
  StartPlainMeshedRun();
  MeshLineWithStandards(cell, resistivity);
}

// Releases the asymptotic tail matrices a sweep left and marks them unavailable.
inline void ReleaseTailMatrices() {
  for (AsymptoticMatrix& m : AsymMatrices)
    m.Release();
  ProjectTailCache.AsymptoticAvailable = false;
}

} // namespace quelmar
