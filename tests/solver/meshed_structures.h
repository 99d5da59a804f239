// Helpers for the tests and benchmarks that mesh whole structures and run sweeps through the
// global project state: a run store that keeps only the frequencies and counts the side
// standards' matrices, the meshing of a left or right standard from a piece of a line, and the
// clean-up of the mesher's global lists and the tail matrices.
// Header-only; everything works on the process-wide state, so callers are single-threaded.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "layout/cells.h"
#include "layout/contacts.h"
#include "layout/mesh_rectangle.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "solver/asymptotic_matrices.h"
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
  void InsertResultMatrix(double f, int index, PComplexMatrix) override {
    freqs.insert(freqs.begin() + index, f);
  }
  void InsertDeembedMatrix(double, int, PComplexMatrix, int, int) override { ++sideMatrices; }
  int FrequencyCount() const override { return static_cast<int>(freqs.size()); }
  double Frequency(int i) const override { return freqs[static_cast<std::size_t>(i)]; }
  PComplexMatrix RawMatrix(int) const override { return nullptr; }
  int DeembedMatrixCount(int) const override { return 0; }
  PComplexMatrix DeembedMatrix(int, int) const override { return nullptr; }
  int CurrentVectorCount(int) const override { return 0; }
  PComplexArray CurrentVector(int, int) const override { return nullptr; }
  bool DeembedAvailable() const override { return false; }
  void ClearCalibratedMatrices() override {}
  void ExportDeembedded(const std::string&) override {}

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

// Releases the asymptotic tail matrices a sweep left and marks them unavailable.
inline void ReleaseTailMatrices() {
  for (AsymptoticMatrix& m : AsymMatrices)
    m.Release();
  AsymptoticAvailable = false;
}

} // namespace quelmar
