// Order of the moment-method unknowns and the per-level offset arrays of one structure (the main
// structure or a de-embedding standard). Unknowns run family by family (x, y, z), then level,
// then sub-level, then cell (rooftops before half rooftops); every cell of a level is repeated
// once per vertical sub-section of the level's layer. All per-level arrays are NfyType: level l
// at element l - 1, like the mesher's per-level counts. No failure paths.
#pragma once

#include <array>

#include "layout/cells.h"
#include "solver/kernel_arrays.h"
#include "solver_settings/dielectric_stack.h"

namespace quelmar {

// Offsets of one structure's unknowns, cells and list positions per level.
struct TUnknownNumbering {
  NfyType UnknownOffsetX{}, UnknownOffsetY{}, UnknownOffsetZ{}; // first unknown of the level
  NfyType CellOffsetX{}, CellOffsetY{}, CellOffsetZ{};          // first cell index of the level
  NfyType ListOffsetJx{}, ListOffsetJy{}, ListOffsetJz{};       // first list position
  NfyType ListOffsetSpecialJx{}, ListOffsetSpecialJz{};
};

// The cells of one structure, borrowed from their owner (the mesher's lists and counts).
struct TStructureCells {
  const TJxList* ListaJx = nullptr;
  const TSpecialJxList* ListaSpecialJx = nullptr;
  const TJyList* ListaJy = nullptr;
  const TJzList* ListaJz = nullptr;
  const TSpecialJzList* ListaSpecialJz = nullptr;
  NfyType VDimx{}, VDimY{}, VDimz{}, VNdimx{}, VNDimz{};
  TEmptyLayerFlags EmptyLayer{};
  // Active bricks among the structure's cells: their delayed terms make its matrix unsymmetric
  // (a de-embedding standard never holds them).
  bool ActiveBrickPresent = false;
};

// The level tables (kernel_arrays.h) of `stack` with numConductorLevels levels.
TLevelTables LevelTablesOf(const TLayerStack& stack, int numConductorLevels, bool mode25D);

// The main structure's unknown count, read by the asymptotic file's save and load.
extern int NumUnknowns;
extern std::array<int, 4> NumUnknownsStd; // per side: left, right, top, bottom; 0 = no standard

// Sub-level count m(l) of conductor level l in `stack`: NfyLayer of the layer NSubs - l - 1 below
// it.
int LevelSubCount(int level, const TLayerStack& stack = LayerStack);

// LevelSubStart[l] = m(1) + ... + m(l - 1) for l = 1 .. numConductorLevels; returns the total
// number of sub-levels S.
int CumulativeLevelCounts(NfyType& levelSubStart, const TLayerStack& stack, int numConductorLevels);

// The routines below walk the levels 1 .. levels.NumConductorLevels of the tables they are given
// (a run passes its own).

// Unknown offsets of the three families from the per-level cell counts; returns the number of
// unknowns N = sum of m(l) (VDimx + VDimY + VDimz).
int CountUnknowns(const NfyType& vDimx, const NfyType& vDimY, const NfyType& vDimz, NfyType& unknownOffsetX,
                  NfyType& unknownOffsetY, NfyType& unknownOffsetZ, const TLevelTables& levels);

// Cell index offsets (each cell counted once) from the totals of x, y and z cells.
void UnknownBlockOffsets(int numX, int numY, int numZ, const NfyType& vDimx, const NfyType& vDimY,
                         const NfyType& vDimz, NfyType& cellOffsetX, NfyType& cellOffsetY,
                         NfyType& cellOffsetZ, const TLevelTables& levels);

// Positions of each level's first cell in the five lists.
void UnknownOffsets(const NfyType& vDimx, const NfyType& vDimY, const NfyType& vDimz, const NfyType& vNdimx,
                    const NfyType& vNDimz, NfyType& listOffsetJx, NfyType& listOffsetJy,
                    NfyType& listOffsetJz, NfyType& listOffsetSpecialJx, NfyType& listOffsetSpecialJz,
                    const TLevelTables& levels);

// A mesh's lists and counts, borrowed from it.
TStructureCells StructureCellsOf(const TMesh& mesh);
// The same of the program's mesh.
TStructureCells MainStructureCells();

} // namespace quelmar
