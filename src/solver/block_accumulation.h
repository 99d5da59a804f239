// One box mode's contribution to the moment-method matrix, block by block (x-x, x-y, x-z, y-y,
// y-z, z-z): each entry is the product of the two cells' mode coefficients, a spectral factor of
// kx, kz and kt^2, and the stack Green's function between the two cells' sub-levels. Cells of
// active bricks (controlled sources) add delayed terms. Modes beyond the asymptotic counts (tail)
// go, scaled with the fill's frequency, into the asymptotic matrices instead: M1 holds the
// 1/f part times f, M2 the f part divided by f (x-x and z-z only), M3 the active part times f
// without its delay. The routines only add into the caller's matrices and report nothing.
#pragma once

#include <array>
#include <cstdint>

#include "numerics/complex_matrix.h"
#include "solver/cell_materials.h"
#include "solver/numbering.h"

namespace quelmar {

// Per conductor level values of the stack; like every per-level array, level L at element L - 1.
struct TLevelValues {
  int NumConductorLevels = 0;                           // the run's conductor levels
  NfyType NfyLevel{};                                   // sub-levels of the level
  std::array<double, MaxLevels> NfFactorLevel{};        // outer sub-section fraction
  std::array<double, MaxLevels> HLevel{};               // [m] thickness of the layer above
  std::array<Complesso, MaxLevels> OmegaEpsLevel{};     // omega eps0 epsr [S/m]
  std::array<Complesso, MaxLevels> InvJOmegaEpsLevel{}; // 1 / (j omega eps0 epsr)
};

// Wavenumbers of one box mode [rad/m] and their squares; kt2 = kx2 + kz2 is never 0.
struct TModeWavenumbers {
  double kx = 0, kx2 = 0, kz = 0, kz2 = 0, kt2 = 0;
};

// The stack Green's function of one mode, S x S, indexed by global sub-level: G1 TM and G5 TE
// horizontal-horizontal, G2 horizontal (row) to vertical (column), G3 = G1 - G5, G4
// vertical-vertical.
struct TGreenMatrices {
  PComplexMatrix G1 = nullptr, G2 = nullptr, G3 = nullptr, G4 = nullptr, G5 = nullptr;
};

// Everything one accumulation call reads, borrowed from the fill.
struct TBlockInputs {
  TModeWavenumbers mode;
  TGreenMatrices green;
  const TLevelValues* levels = nullptr;
  const NfyType* levelSubStart = nullptr;
  const TUnknownNumbering* numbering = nullptr;
  const TStructureCells* cells = nullptr;         // counts; records give active cells' control and delay
  const TCellMaterials* materials = nullptr;      // the frequency's material values; none: the records'
  const double* CellModeCoefficients = nullptr;   // T, one per cell (cell numbering)
  const double* CellActiveCoefficients = nullptr; // A, one per cell; read for active cells only
  const std::uint8_t* ActiveCellFlags = nullptr;  // 1 = the cell carries a controlled current
  double freqGHz = 0;                             // [GHz] the fill's frequency: scales the tail terms
  bool tail = false;                              // the mode lies beyond the asymptotic counts
  bool activeTerms = false; // the main structure's active bricks add delayed terms (TFillRequest)
};

// First sub-level and first cell of the inner loops: diagonal blocks visit the upper triangle.
inline int SubLevelLoopStart(int s, int l2, int l1) {
  return l2 == l1 ? s : 0;
}
inline int CellLoopStart(int c, int l2, int l1, int t, int s) {
  return (t == s && l2 == l1) ? c : 0;
}

void AccumulateXX(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M2, PComplexMatrix M3,
                  const TBlockInputs& in);
void AccumulateXY(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M3, const TBlockInputs& in);
void AccumulateXZ(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M3, const TBlockInputs& in);
void AccumulateYY(PComplexMatrix Z, PComplexMatrix M1, const TBlockInputs& in);
void AccumulateYZ(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M3, const TBlockInputs& in);
void AccumulateZZ(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M2, PComplexMatrix M3,
                  const TBlockInputs& in);

} // namespace quelmar
