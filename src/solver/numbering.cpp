/*
 * Turns per-level cell counts into the start positions of each conductor level's unknowns, cells
 * and list entries. Levels count from 1 and run opposite to the layer stack. Level tables taken
 * from the stack supply the weights with which cells become unknowns, and running sums over lower
 * levels give the offsets. A separate step gathers a mesh's lists and counts into one view for the
 * solver.
 */
#include "solver/numbering.h"

#include <cstddef>

#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

int NumUnknowns = 0;
std::array<int, 4> NumUnknownsStd{};

namespace {

// Level 1 is element 0; level 0 would wrap to a huge index.
std::size_t At(int level) {
  return static_cast<std::size_t>(level - 1);
}

// Levels beyond MaxLevels are dropped silently, which bounds every loop that uses this count.
int Levels(int numConductorLevels) {
  return numConductorLevels < MaxLevels ? numConductorLevels : MaxLevels;
}

// Sum over levels 1 .. level - 1 of weight(k) * counts[k].
template <typename Weight> int PartialSum(int level, const NfyType& counts, Weight weight) {
  // The bound is exclusive: with counts 3, 2 and weights 2, 4, level 1 gives 0, level 2 gives 6
  // and level 3 gives the total, 14.
  int sum = 0;
  for (int k = 1; k < level; ++k)
    sum += weight(k) * counts[At(k)];
  return sum;
}

} // namespace

int LevelSubCount(int level, const TLayerStack& stack) {
  return stack.NfyLayer[static_cast<std::size_t>(stack.NSubs - level - 1)];
}

int CumulativeLevelCounts(NfyType& levelSubStart, const TLayerStack& stack, int numConductorLevels) {
  int sum = 0;
  for (int l = 1; l <= Levels(numConductorLevels); ++l) {
    // Stored before adding, so counts 2 and 4 give starts 0 and 2 and return 6.
    levelSubStart[At(l)] = sum;
    sum += LevelSubCount(l, stack);
  }
  return sum;
}

TLevelTables LevelTablesOf(const TLayerStack& stack, int numConductorLevels, bool mode25D) {
  TLevelTables t;
  t.NumConductorLevels = numConductorLevels;
  t.Mode25D = mode25D;
  // With NSubs 5 this visits levels 1 and 2, layers 3 and 2; layers 0, 1 and the last are not
  // read.
  for (int l = 1; l <= stack.NSubs - 3 && l <= MaxLevels; ++l) {
    const std::size_t layer = static_cast<std::size_t>(stack.NSubs - 1 - l);
    t.NfyLevel[At(l)] = stack.NfyLayer[layer];
    t.HLevel[At(l)] = stack.HLayer[layer];
    t.NfFactorLevel[At(l)] = stack.NfFactorLayer[layer];
  }
  CumulativeLevelCounts(t.LevelSubStart, stack, numConductorLevels);
  return t;
}

int CountUnknowns(const NfyType& vDimx, const NfyType& vDimY, const NfyType& vDimz, NfyType& unknownOffsetX,
                  NfyType& unknownOffsetY, NfyType& unknownOffsetZ, const TLevelTables& tables) {
  // All X unknowns come first, then Y, then Z, each ordered by level. One level with 3, 2 and 1
  // cells and weight 2 gives offsets 0, 6 and 10, total 12.
  const int levels = Levels(tables.NumConductorLevels);
  const auto m = [&](int k) { return LevelValue(tables.NfyLevel, k); };
  const int numX = PartialSum(levels + 1, vDimx, m);
  const int numY = PartialSum(levels + 1, vDimY, m);
  const int numZ = PartialSum(levels + 1, vDimz, m);
  for (int l = 1; l <= levels; ++l) {
    unknownOffsetX[At(l)] = PartialSum(l, vDimx, m);
    unknownOffsetY[At(l)] = numX + PartialSum(l, vDimY, m);
    unknownOffsetZ[At(l)] = numX + numY + PartialSum(l, vDimz, m);
  }
  return numX + numY + numZ;
}

void UnknownBlockOffsets(int numX, int numY, int /*numZ*/, const NfyType& vDimx, const NfyType& vDimY,
                         const NfyType& vDimz, NfyType& cellOffsetX, NfyType& cellOffsetY,
                         NfyType& cellOffsetZ, const TLevelTables& levels) {
  // Unit weight counts cells, so the blocks adjoin only if numX and numY are cell totals too.
  const auto one = [](int) { return 1; };
  for (int l = 1; l <= Levels(levels.NumConductorLevels); ++l) {
    cellOffsetX[At(l)] = PartialSum(l, vDimx, one);
    cellOffsetY[At(l)] = numX + PartialSum(l, vDimY, one);
    cellOffsetZ[At(l)] = numX + numY + PartialSum(l, vDimz, one);
  }
}

void UnknownOffsets(const NfyType& vDimx, const NfyType& vDimY, const NfyType& vDimz, const NfyType& vNdimx,
                    const NfyType& vNDimz, NfyType& listOffsetJx, NfyType& listOffsetJy,
                    NfyType& listOffsetJz, NfyType& listOffsetSpecialJx, NfyType& listOffsetSpecialJz,
                    const TLevelTables& levels) {
  int jx = 0, jy = 0, jz = 0, specialJx = 0, specialJz = 0;
  for (int l = 1; l <= Levels(levels.NumConductorLevels); ++l) {
    const std::size_t i = At(l);
    listOffsetJx[i] = jx;
    listOffsetJy[i] = jy;
    listOffsetJz[i] = jz;
    listOffsetSpecialJx[i] = specialJx;
    listOffsetSpecialJz[i] = specialJz;
    jx += vNdimx[i];
    jy += vDimY[i];
    jz += vNDimz[i];
    // The full count includes the special cells: 5 with 3 ordinary advances the special list by 2.
    specialJx += vDimx[i] - vNdimx[i];
    specialJz += vDimz[i] - vNDimz[i];
  }
}

TStructureCells StructureCellsOf(const TMesh& mesh) {
  TStructureCells c;
  // The lists are held by address, so the mesh must outlive the result.
  c.ListaJx = &mesh.ListaJx;
  c.ListaSpecialJx = &mesh.ListaSpecialJx;
  c.ListaJy = &mesh.ListaJy;
  c.ListaJz = &mesh.ListaJz;
  c.ListaSpecialJz = &mesh.ListaSpecialJz;
  c.VDimx = mesh.VDimx;
  c.VDimY = mesh.VDimY;
  c.VDimz = mesh.VDimz;
  c.VNdimx = mesh.VNdimx;
  c.VNDimz = mesh.VNDimz;
  c.EmptyLayer = mesh.EmptyLayer;
  c.ActiveBrickPresent = mesh.ActiveBrickPresent;
  return c;
}

TStructureCells MainStructureCells() {
  return StructureCellsOf(ProjectMesh);
}

} // namespace quelmar
