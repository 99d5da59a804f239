// Set-up shared by the reference and fast matrix fills: the work-vector check, the per-level
// material and slicing values of the stack at the request's frequency, and the stack routines' work storage
// with the per-mode Green's function matrices computed into it. Lengths in metres, wavenumbers in rad/m. The
// work storage is owned by one fill and released with it; a stack routine's failure is noted in the fill's
// result (the first one kept), a short work vector throws std::invalid_argument.
#pragma once

#include <memory>
#include <vector>

#include "numerics/complex_matrix.h"
#include "solver/asymptotic_matrices.h"
#include "solver/basis_transforms.h"
#include "solver/block_accumulation.h"
#include "solver/fill_request.h"
#include "solver/stack_green.h"

namespace quelmar {

// Work storage of the stack routines, kept across the modes of one fill: immittance tables,
// transfer matrices and ratios, and the five Green's function matrices indexed by global
// sub-level. A Green's entry that a mode does not write keeps its earlier value.
struct ModeWork {
  ModeWork(int subLevels, int transferCount) : S(subLevels) {
    for (int i = 0; i < transferCount; ++i) {
      tm.push_back(std::make_unique<OwnedComplexMatrix>(2, 2));
      te.push_back(std::make_unique<OwnedComplexMatrix>(2, 2));
      tmPointers.push_back(tm.back()->Get());
      tePointers.push_back(te.back()->Get());
    }
    for (auto& g : green)
      g = std::make_unique<OwnedComplexMatrix>(S, S);
  }
  int S;
  ImmittanceTable ZupTM{}, ZdnTM{}, ZupTE{}, ZdnTE{}, ZTM{}, ZTE{}, ZpTM{}, ZpTE{}, gamma{};
  std::unique_ptr<TransferRatioTable> R_TM = std::make_unique<TransferRatioTable>();
  std::unique_ptr<TransferRatioTable> R_TE = std::make_unique<TransferRatioTable>();
  std::vector<std::unique_ptr<OwnedComplexMatrix>> tm, te;
  std::vector<PComplexMatrix> tmPointers, tePointers;
  OwnedComplexMatrix scratch1{2, 2}, scratch2{2, 2};
  std::unique_ptr<OwnedComplexMatrix> green[5];
  TGreenMatrices Green() const {
    return {green[0]->Get(), green[1]->Get(), green[2]->Get(), green[3]->Get(), green[4]->Get()};
  }
};

// Throws std::invalid_argument when a work vector of the request is shorter than the structure
// (full: the active-brick vectors are read too). The caller sizes them from the same counts, so a
// short one is a broken invariant, refused before anything is read or written through it.
void CheckFillWorkVectors(const TFillRequest& rq, bool full);

// Per-level material and slicing values of the stack at the frequency of fs, for the run's levels.
TLevelValues BuildLevelValues(const TFrequencyState& fs, const TLevelTables& tables);

// Sum of the levels' sub-level counts.
int CountSubLevels(const TLevelValues& levels, const TLevelTables& tables);

// Transfer matrices the stack routines need for a stack of subLevels sub-levels.
int TransferCount(const TLevelTables& tables, int subLevels);

// The stack Green's function of one mode between every ordered pair of non-empty levels (or
// sub-levels: G is not symmetric in its points) of the run's levels, written into the work's
// five matrices.
void ComputeModeGreen(ModeWork& w, const TLevelTables& levels, const TEmptyLayerFlags& emptyLayer,
                      const TFrequencyState& fs, double kx2, double kz2, TFillResult& result);

// Whether this fill works with the asymptotic estimate: it is on, its tail matrices fit the
// structure (M3 too when full), and the stack is not conductive. A conductivity sigma makes the
// dielectric loss sigma / (omega eps0) change with frequency unlike the rest of the tail, so a
// conductive stack sums every mode at every frequency (and says so once in the log).
bool EstimateApplies(const TFillRequest& rq, const AsymptoticMatrix& M1, const AsymptoticMatrix& M2,
                     const AsymptoticMatrix& M3, bool full);

// The last mode index summed along x and z (lx, lz), the last outside the tail (ax, az) and the
// index steps. Reusing a stored tail sums only the modes up to the asymptotic counts; computing
// one sums them all and sends those beyond into the tail. A magnetic side wall doubles the mode
// length and keeps odd indices only.
struct TFillModeBounds {
  int lx, ax, lz, az, stepX, stepZ;
};
TFillModeBounds FillModeBounds(const TFillRequest& rq, bool estimate, bool reuse);

// Wavenumbers [rad/m] of mode index i along x and j along z (doubled lengths at magnetic walls).
double ModeKx(const TFillRequest& rq, int i);
double ModeKz(const TFillRequest& rq, int j);

// Mode (kx, kz) with profile wavenumber q as the transforms take it, in the request's box.
TModeProjection ModeProjection(const TFillRequest& rq, double kx, double kz, double q, double q2);

// The end of a fill once the modes are summed: the stored tail (when estimated), the closed-form
// material terms and the mirror into a symmetric matrix; with active bricks (full) the matrix is
// already complete row by row, so it is mirrored first and the closed-form terms go into both
// triangles. m3Rows is the full-form third tail matrix, read with active bricks only.
void FinishFill(PComplexMatrix Z, const AsymptoticMatrix& M1, const AsymptoticMatrix& M2,
                PComplexMatrix m3Rows, const TFillRequest& rq, bool estimate, bool full);

} // namespace quelmar
