// What one matrix fill is asked to do and what it reports: the structure (cells, numbering,
// unknowns), the frequency with the stack's values at it, the box and its side walls, the mode
// counts, the wavenumbers, the work vectors, and the run's flags (active bricks, asymptotic
// estimate). Lengths in metres, wavenumbers in rad/m. The request borrows everything it points
// to; the caller keeps it alive over the fill.
#pragma once

#include <cstdint>
#include <span>

#include "numerics/complex_matrix.h"
#include "solver/cell_materials.h"
#include "solver/numbering.h"
#include "solver/run_cancel.h"
#include "solver/stack_green.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// How a fill does its sums. Every choice gives the same matrix to round-off, and the fast fill the
// same bits whatever its thread count; the defaults are the program's. A run hands its input's
// tuning to every fill it asks for.
struct TFillTuning {
  // The fast fill (matrix products over chunks of modes, matrix_fill_fast.h), else the reference
  // fill that sums entry by entry in the defining loop order.
  bool fast = true;
  // Whether a tail fitted over frequency is fitted in the fast fill that computes it, mode by mode:
  // the tail's blocks then take one product for each fitted part instead of the second fill at
  // half the frequency and the fit entry by entry afterwards, and no second fill holds its
  // scratch beside Z and the tails. Off, the two fills.
  bool fitsTailInPass = true;
  // Modes per matrix product at most (fewer when many sub-levels make each mode's Green's
  // matrices large); 64 to 128 suit OpenBLAS's kernels, and fewer, larger products suit its
  // threads.
  int chunkModes = 128;
  // Modes per product of the tail's chunks (the pass that computes the tail), at most likewise:
  // their products are added into the tail matrices through a scratch, a pass over those matrices
  // per chunk that costs about as much as the products of 128 modes, so longer chunks pay there.
  int tailChunkModes = 512;
  // Rows and columns of the tiles each block of Z is cut into (the fill's units of work). 128 x 64:
  // products of 128 rows suit OpenBLAS's kernels, and a block of the fill at N ~ 2000 gives dozens
  // of tiles for the threads to share. Every fill thread holds its tile's weighted columns, a
  // scratch product and OpenBLAS's packed copy of the columns, all in proportion to the tile's
  // width (and the weighted columns to the chunk's modes, 512 in the tail): at 512 columns they
  // came to about 3 MB a thread, which on 8 threads took a fill at N ~ 2000 from 2.5 to 3 times Z
  // at its peak; 64 columns hold the tail pass's fill at N ~ 2000 about 2 MB lower than 128, at
  // the same speed.
  int tileRows = 128;
  int tileColumns = 64;
  // Whether a block whose spectral weights are real or imaginary to within rounding (a lossless
  // stack in a closed box) takes one real product for that part only; off, every block takes
  // both parts, rounding included.
  bool onePartProducts = true;
  // How the closed-form terms find the rooftops that share a half cell: by coordinate buckets,
  // else by the reference scan over every pair of a row (AddClosedFormTerms; the same bits).
  bool closedFormBuckets = true;
};

// Everything one fill reads besides the run's settings (end walls); the stack comes with the
// frequency, the conductor levels with their tables, the stop request with the run's cancel.
struct TFillRequest {
  const TFrequencyState* frequency = nullptr; // the frequency and the stack's values at it
  const TStructureCells* cells = nullptr;
  // The cells' material values at this frequency (their evaluated expressions); none: the
  // records' own.
  const TCellMaterials* materials = nullptr;
  const TLevelTables* levels = nullptr; // the run's conductor levels: the standards lie in the same stack
  const TUnknownNumbering* numbering = nullptr;
  int N = 0;                                     // unknowns; Z and the tail matrices are N x N
  int numX = 0, numY = 0, numZ = 0;              // cells per family
  int NMax = 0, MMax = 0;                        // box modes along x and z
  int NMaxApp = 0, MMaxApp = 0;                  // modes summed exactly under the asymptotic estimate
  double a = 0, b = 0;                           // [m] box width (x) and depth (z)
  double K0 = 0, K0Squared = 0;                  // [rad/m] current frequency: active-brick weights only
  double K0Asymp = 0, K0AsympSquared = 0;        // [rad/m] basis-function wavenumber
  std::span<double> CellModeCoefficients;        // work vector, one per cell
  std::span<double> CellActiveCoefficients;      // work vector, active bricks only
  std::span<const std::uint8_t> ActiveCellFlags; // active bricks only
  std::span<const double> UnknownDelays;         // [s] per unknown, active bricks only
  // The main structure with active bricks (never a standard): their delayed terms make Z
  // unsymmetric, so whole rows are written and the mirror fills only empty lower entries.
  bool activeTerms = false;
  bool asymptoticOn = false;        // the asymptotic estimate is on
  bool asymptoticAvailable = false; // its tail is stored: re-added instead of computed
  bool rightWallPMC = false;        // magnetic wall x = a: odd x indices over a doubled length
  bool lowerWallPMC = false;        // magnetic wall z = b: likewise along z
  // A tail fitted over frequency (vertical currents, no active bricks) is left for
  // FitTailAtHalfFrequency, which the caller runs once it is done with Z: its half-frequency tail
  // then borrows Z's storage instead of a copy of its own.
  bool deferTailFit = false;
  // Tail-only fill (set by FitTailAtHalfFrequency): only the modes beyond the estimate's are
  // summed, into these upper rows (valid at [i][j] for j >= i, zero on entry); Z, the tail
  // matrices and the work vectors are left alone.
  PComplexMatrix tailOnlyM1 = nullptr;
  PComplexMatrix tailOnlyM2 = nullptr;
  // A tail fitted over frequency in the fill itself (fast fill, no active bricks): each tail mode
  // is also summed with the stack's values at this second frequency (half the request's), and
  // the fit, linear in the modes, goes mode by mode, so that M1 and M2 come out fitted.
  const TFrequencyState* tailFitFrequency = nullptr;
  // The run's stop request, polled after every mode: a request ends the mode loops, and an
  // automation host's answer to "terminated?" is written into it. None: the fill runs to its end.
  const TCancel* cancel = nullptr;
  TFillTuning tuning; // how the sums are done
  bool CancelRequested() const { return cancel != nullptr && cancel->Requested(); }
  // The host's answer: a terminate raises the request, a "not terminated" clears it.
  void HostAnswered(bool terminated) const {
    if (cancel == nullptr) return;
    if (terminated)
      cancel->Request();
    else
      cancel->Clear();
  }
};

struct TFillResult {
  bool modesComplete = true;                 // every box mode was summed (no abort cut the loops)
  bool tailComputed = false;                 // this fill diverted the high modes into the tail matrices
  bool tailAdded = false;                    // the tail matrices were added to Z
  bool tailFitPending = false;               // deferTailFit: FitTailAtHalfFrequency completes the tail
  StackStatus stackStatus = StackStatus::Ok; // first failure of a Green's function pair
};

} // namespace quelmar
