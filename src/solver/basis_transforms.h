// Per-mode coefficients of a structure's cells: the projection of every cell's basis function
// onto one box mode (x and z rooftops, half rooftops and vertical pulses, each divided by the
// cell's SQRTvolume), the control weights of the active bricks, and the once-per-run tables of
// active cells and unknown delays. Per-cell vectors are indexed by the cell numbering (CellOffsetX
// [L] + c ...), UnknownDelays by the unknown numbering; the caller allocates and zeroes them.
// Per-level arrays hold level L at element L - 1 (kernel_arrays.h). The routines walk the levels
// 1 .. levels.NumConductorLevels of the run's level tables and trust the counts; a count that runs past a
// list or a vector is a broken invariant of the mesher and throws std::out_of_range instead of writing out of
// bounds.
#pragma once

#include <cstdint>
#include <span>

#include "layout/cells.h"
#include "solver/cell_materials.h"
#include "solver/kernel_arrays.h"
#include "solver/numbering.h"

namespace quelmar {

// One box mode as the transforms take it: its wavenumbers and their squares, the profile
// wavenumber of the basis functions and its square (the caller forms the squares once per mode),
// and the normalisation lengths of the lateral mode functions (ModeLength) [m].
struct TModeProjection {
  double kx = 0, kx2 = 0, kz = 0, kz2 = 0; // [rad/m], [rad^2/m^2]
  double q = 0, q2 = 0;                    // [rad/m], [rad^2/m^2]
  double Lx = 0, Lz = 0;                   // [m]
};

// Modes with kx > 0 and kz > 0; q is K0Asymp. Writes every cell of the structure at its cell
// index (numbering.CellOffsetX ...).
void ModeTransform(std::span<double> CellModeCoefficients, const TModeProjection& mode,
                   const TStructureCells& cells, const TUnknownNumbering& numbering,
                   const TLevelTables& levels);

// Axial modes (kx = 0 or kz = 0, tested exactly): x cells only for kx = 0, z cells only for
// kx != 0, y cells always 0.
void ModeTransformAxial(std::span<double> CellModeCoefficients, const TModeProjection& mode,
                        const TStructureCells& cells, const TUnknownNumbering& numbering,
                        const TLevelTables& levels);

// Control coefficients of the active bricks for a mode with kx > 0, kz > 0; the profile
// wavenumber q is the current K0; the levels' NfFactorLevel is the sub-layer factor of the layer
// above each level. Only x and z cells are written; y cells are left as they are. gm and resistivity are
// those of `materials` (the frequency's) when given, else the records' own.
void ModeTransformActive(std::span<double> CellActiveCoefficients, const TModeProjection& mode,
                         const TStructureCells& cells, const TUnknownNumbering& numbering,
                         const TLevelTables& levels, const TCellMaterials* materials = nullptr);

// Sets 1 for every cell that carries the controlled channel current of an active brick (channel
// along x when HorizChan, along z otherwise; |gm| must exceed 1e-9). Other cells keep their value.
void MarkActiveCells(std::span<std::uint8_t> ActiveCellFlags, const NfyType& VDimx, const NfyType& VDimY,
                     const NfyType& VDimz, const NfyType& VNdimx, const NfyType& VNDimz,
                     const NfyType& CellOffsetX, const NfyType& CellOffsetY, const NfyType& CellOffsetZ,
                     const TJxList& ListaJx, const TSpecialJxList& ListaSpecialJx, const TJyList& ListaJy,
                     const TJzList& ListaJz, const TSpecialJzList& ListaSpecialJz,
                     const TLevelTables& levels);

// Delay [s] of every unknown of the main structure (repeated for each sub-level of its level):
// the brick delay of the cell's channel half, 0 for cells without one and for all y unknowns.
void FillUnknownDelays(std::span<double> UnknownDelays, const NfyType& VDimx, const NfyType& VDimY,
                       const NfyType& VDimz, const NfyType& VNdimx, const NfyType& VNDimz,
                       const NfyType& ListOffsetJx, const NfyType& ListOffsetJy, const NfyType& ListOffsetJz,
                       const NfyType& ListOffsetSpecialJx, const NfyType& ListOffsetSpecialJz,
                       const TJxList& ListaJx, const TSpecialJxList& ListaSpecialJx, const TJyList& ListaJy,
                       const TJzList& ListaJz, const TSpecialJzList& ListaSpecialJz,
                       const TLevelTables& levels, const NfyType& UnknownOffsetX,
                       const NfyType& UnknownOffsetY, const NfyType& UnknownOffsetZ);

} // namespace quelmar
