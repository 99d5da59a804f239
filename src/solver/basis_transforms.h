// Per-mode coefficients of a structure's cells: the projection of every cell's basis function
// onto one box mode (x and z rooftops, half rooftops and vertical pulses, each divided by the
// cell's SQRTvolume), the control weights of the active bricks, and the once-per-run tables of
// active cells and unknown delays. Per-cell vectors are indexed by the cell numbering (CellOffsetX
// [L] + c ...), UnknownDelays by the unknown numbering; the caller allocates and zeroes them.
// Per-level arrays hold level L at element L - 1 (kernel_arrays.h). The routines walk the levels
// 1 .. NumConductorLevels and trust the counts; a count that runs past a list or a vector is a
// broken invariant of the mesher and throws std::out_of_range instead of writing out of bounds.
#pragma once

#include <cstdint>
#include <span>

#include "layout/cells.h"
#include "solver/kernel_arrays.h"

namespace quelmar {

// Modes with kx > 0 and kz > 0. q is the profile wavenumber (K0Asymp), a and b the box [m].
void ModeTransform(std::span<double> CellModeCoefficients, double kz, double kz2, double kx,
                   double kx2, double q, double q2, double a, double b, const NfyType& VDimx,
                   const NfyType& VDimY, const NfyType& VDimz, const NfyType& VNdimx,
                   const NfyType& VNDimz, const NfyType& CellOffsetX, const NfyType& CellOffsetY,
                   const NfyType& CellOffsetZ, const TJxList& ListaJx,
                   const TSpecialJxList& ListaSpecialJx, const TJyList& ListaJy,
                   const TJzList& ListaJz, const TSpecialJzList& ListaSpecialJz);

// Axial modes (kx = 0 or kz = 0, tested exactly): x cells only for kx = 0, z cells only for
// kx != 0, y cells always 0.
void ModeTransformAxial(std::span<double> CellModeCoefficients, double kz, double kz2, double kx,
                        double kx2, double q, double q2, double a, double b,
                        const NfyType& VDimx, const NfyType& VDimY, const NfyType& VDimz,
                        const NfyType& VNdimx, const NfyType& VNDimz, const NfyType& CellOffsetX,
                        const NfyType& CellOffsetY, const NfyType& CellOffsetZ,
                        const TJxList& ListaJx, const TSpecialJxList& ListaSpecialJx,
                        const TJyList& ListaJy, const TJzList& ListaJz,
                        const TSpecialJzList& ListaSpecialJz);

// Control coefficients of the active bricks for a mode with kx > 0, kz > 0; the profile
// wavenumber is the current K0. NfFactorLevel is the sub-layer factor of the layer above each
// level. Only x and z cells are written; y cells are left as they are.
void ModeTransformActive(std::span<double> CellActiveCoefficients, double kz, double kz2,
                         double kx, double kx2, double K0, double K0Squared, double a, double b,
                         const NfyType& VDimx, const NfyType& VDimY, const NfyType& VDimz,
                         const NfyType& VNdimx, const NfyType& VNDimz,
                         const NfyType& CellOffsetX, const NfyType& CellOffsetY,
                         const NfyType& CellOffsetZ, const TJxList& ListaJx,
                         const TSpecialJxList& ListaSpecialJx, const TJyList& ListaJy,
                         const TJzList& ListaJz, const TSpecialJzList& ListaSpecialJz,
                         const LevelRealArray& NfFactorLevel);

// Sets 1 for every cell that carries the controlled channel current of an active brick (channel
// along x when HorizChan, along z otherwise; |gm| must exceed 1e-9). Other cells keep their value.
void MarkActiveCells(std::span<std::uint8_t> ActiveCellFlags, const NfyType& VDimx,
                     const NfyType& VDimY, const NfyType& VDimz, const NfyType& VNdimx,
                     const NfyType& VNDimz, const NfyType& CellOffsetX, const NfyType& CellOffsetY,
                     const NfyType& CellOffsetZ, const TJxList& ListaJx,
                     const TSpecialJxList& ListaSpecialJx, const TJyList& ListaJy,
                     const TJzList& ListaJz, const TSpecialJzList& ListaSpecialJz);

// Delay [s] of every unknown of the main structure (repeated for each sub-level of its level):
// the brick delay of the cell's channel half, 0 for cells without one and for all y unknowns.
void FillUnknownDelays(std::span<double> UnknownDelays, const NfyType& VDimx,
                       const NfyType& VDimY, const NfyType& VDimz, const NfyType& VNdimx,
                       const NfyType& VNDimz, const NfyType& ListOffsetJx,
                       const NfyType& ListOffsetJy, const NfyType& ListOffsetJz,
                       const NfyType& ListOffsetSpecialJx, const NfyType& ListOffsetSpecialJz,
                       const TJxList& ListaJx, const TSpecialJxList& ListaSpecialJx,
                       const TJyList& ListaJy, const TJzList& ListaJz,
                       const TSpecialJzList& ListaSpecialJz, const NfyType& NfyLevel,
                       const NfyType& UnknownOffsetX, const NfyType& UnknownOffsetY,
                       const NfyType& UnknownOffsetZ);

}  // namespace quelmar
