#include "solver/matrix_fill.h"

#include <cstddef>
#include <stdexcept>

#include "layout/state.h"
#include "platform/events.h"
#include "solver/asymptotic_tail.h"
#include "solver/basis_transforms.h"
#include "solver/block_accumulation.h"
#include "solver/box_modes.h"
#include "solver/closed_form_terms.h"
#include "solver/fill_mode_work.h"
#include "solver/matrix_fill_fast.h"
#include "solver/tail_frequency_fit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// The stack Green's function of one mode between every pair of non-empty levels (every ordered
// pair: G is not symmetric in its points), then the six block accumulations.
void AddModeContribution(ModeWork& w, const TBlockInputs& in, const TLevelTables& levels,
                         const TFrequencyState& fs, const TEmptyLayerFlags& emptyLayer, PComplexMatrix Z,
                         PComplexMatrix M1, PComplexMatrix M2, PComplexMatrix M3, TFillResult& result,
                         bool greenOnly) {
  const double kx2 = in.mode.kx2, kz2 = in.mode.kz2;
  ComputeModeGreen(w, levels, emptyLayer, fs, kx2, kz2, result);
  if (greenOnly) return;
  AccumulateXX(Z, M1, M2, M3, in);
  AccumulateXY(Z, M1, M3, in);
  AccumulateXZ(Z, M1, M3, in);
  AccumulateYY(Z, M1, in);
  AccumulateYZ(Z, M1, M3, in);
  AccumulateZZ(Z, M1, M2, M3, in);
}

// Number of indices 1, 1 + step, ... up to bound.
int IndexCount(int bound, int step) {
  return bound >= 1 ? (bound - 1) / step + 1 : 0;
}

} // namespace

namespace {

TStructureFill ChosenFill(RunObserver& observer) {
  return [&observer](const TFillRequest& at, PComplexMatrix z, AsymptoticMatrix& m1, AsymptoticMatrix& m2,
                     AsymptoticMatrix& m3) {
    return at.tuning.fast ? FillGreenMatrixFast(z, m1, m2, m3, at, observer)
                          : FillGreenMatrixReference(z, m1, m2, m3, at, observer);
  };
}

} // namespace

TFillResult FillGreenMatrix(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                            AsymptoticMatrix& M3, const TFillRequest& rq, RunObserver& observer) {
  const TStructureFill fill = ChosenFill(observer);
  if (rq.frequency == nullptr) throw std::invalid_argument("FillGreenMatrix: no frequency in the request");
  const bool fitted = TailFitPending(rq, M1, M2, M3);
  // The fast fill fits the tail in the pass, mode by mode: no second fill at all.
  if (fitted && !rq.activeTerms && rq.tuning.fast && rq.tuning.fitsTailInPass &&
      RowsInMemoryOrder(Z, rq.N, rq.N)) {
    const TFrequencyState second = TailFitSecondFrequency(*rq.frequency);
    TFillRequest both = rq;
    both.tailFitFrequency = &second;
    return FillGreenMatrixFast(Z, M1, M2, M3, both, observer);
  }
  // Deferred: the caller completes the tail once Z is free to hold the half-frequency tail.
  if (fitted && rq.deferTailFit && !rq.activeTerms) {
    TFillResult result = fill(rq, Z, M1, M2, M3);
    result.tailFitPending = result.tailComputed && result.modesComplete;
    return result;
  }
  // Else summed at half the frequency first, so that the fill at this frequency is the last to
  // write Z.
  AsymptoticMatrix g2;
  TFillResult half;
  if (fitted && !TailAtHalfFrequency(Z, M1, M2, M3, rq, half, g2, fill)) return half;
  TFillResult result = fill(rq, Z, M1, M2, M3);
  if (result.stackStatus == StackStatus::Ok) result.stackStatus = half.stackStatus;
  if (fitted && result.tailComputed && result.modesComplete)
    FitTailOverFrequency(M1, M2, g2, rq.frequency->freqGHz);
  return result;
}

TFillResult FitTailAtHalfFrequency(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                   const TFillRequest& rq, RunObserver& observer) {
  if (rq.frequency == nullptr)
    throw std::invalid_argument("FitTailAtHalfFrequency: no frequency in the request");
  TFillResult result;
  FitTailWithHalfFrequencyIn(Z, M1, M2, rq, result, ChosenFill(observer));
  return result;
}

TFillResult FillGreenMatrixReference(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                     AsymptoticMatrix& M3, const TFillRequest& rq, RunObserver& observer) {
  TFillResult result;
  const TStructureCells& cells = *rq.cells;
  const TUnknownNumbering& num = *rq.numbering;
  const bool full = rq.activeTerms;
  CheckFillWorkVectors(rq, full);

  // 1. Per-level values and the number of sub-levels.
  const TLevelValues levels = BuildLevelValues(*rq.frequency, *rq.levels);
  const int subLevels = CountSubLevels(levels, *rq.levels);
  if (subLevels > MaxSubLevels || subLevels < 0) {
    // The transfer tables hold 49 sub-levels; a larger stack is refused before any mode.
    result.modesComplete = false;
    result.stackStatus = StackStatus::BadSubSections;
    return result;
  }

  // 2. Work storage of the stack routines.
  ModeWork work(subLevels > 0 ? subLevels : 1, TransferCount(*rq.levels, subLevels));

  // 3. Mode bounds. A tail that does not fit this structure is neither computed nor added: the
  // fill then sums every mode.
  const bool estimate = EstimateApplies(rq, M1, M2, M3, full);
  const bool reuse = estimate && rq.asymptoticAvailable;
  const TFillModeBounds bounds = FillModeBounds(rq, estimate, reuse);
  const int lx = bounds.lx, ax = bounds.ax, lz = bounds.lz, az = bounds.az;
  const int stepX = bounds.stepX, stepZ = bounds.stepZ;
  observer.SetCurrentProgressMax(reuse ? rq.NMaxApp : rq.NMax);
  result.tailComputed = estimate && !reuse;
  result.tailAdded = estimate;
  // The tail is written in its upper triangle, packed or not; a stored tail is only read.
  // A tail-only fill sums only the tail modes, into the request's rows, and leaves Z alone.
  const bool tailOnly = rq.tailOnlyM1 != nullptr;
  const PComplexMatrix tailM1 = !result.tailComputed ? nullptr
                                : tailOnly           ? rq.tailOnlyM1
                                                     : M1.WritableUpperRows();
  const PComplexMatrix tailM2 = !result.tailComputed ? nullptr
                                : tailOnly           ? rq.tailOnlyM2
                                                     : M2.WritableUpperRows();
  const PComplexMatrix activeM3 = M3.FullRows(); // never packed: read on both sides of the diagonal

  // 4. Wavenumbers of index i along x and j along z.
  const auto kxOf = [&](int i) { return ModeKx(rq, i); };
  const auto kzOf = [&](int j) { return ModeKz(rq, j); };

  TBlockInputs in;
  in.green = work.Green();
  in.levels = &levels;
  in.freqGHz = rq.frequency->freqGHz;
  in.levelSubStart = &rq.levels->LevelSubStart;
  in.numbering = &num;
  in.cells = &cells;
  in.materials = rq.materials;
  in.CellModeCoefficients = rq.CellModeCoefficients.data();
  in.CellActiveCoefficients = rq.CellActiveCoefficients.data();
  in.ActiveCellFlags = rq.ActiveCellFlags.data();
  in.activeTerms = full;

  int modesSummed = 0;
  const auto addMode = [&](double kx, double kz, bool tail) {
    in.mode = {kx, kx * kx, kz, kz * kz, kx * kx + kz * kz};
    in.tail = tail;
    AddModeContribution(work, in, *rq.levels, *rq.frequency, cells.EmptyLayer, tailOnly ? nullptr : Z, tailM1,
                        tailM2, activeM3, result, tailOnly && !tail);
    ++modesSummed;
    // 8. Let the progress window's abort through; a hidden automation host is asked instead.
    ProcessMessages();
    if (const std::optional<bool> terminated = observer.HostUserHasTerminated()) rq.HostAnswered(*terminated);
  };
  const auto axial = [&](double kx, double kz) {
    ModeTransformAxial(rq.CellModeCoefficients, ModeProjection(rq, kx, kz, rq.K0Asymp, rq.K0AsympSquared),
                       cells, num, *rq.levels);
  };

  // 5. Loop 1: kx = 0 (no such modes behind a magnetic wall x = a).
  if (!rq.rightWallPMC) {
    for (int j = 1; j <= lz && !rq.CancelRequested(); j += stepZ) {
      axial(0, kzOf(j));
      addMode(0, kzOf(j), j > az);
    }
  }
  // 6. Loop 2: kz = 0.
  if (!rq.lowerWallPMC) {
    for (int i = 1; i <= lx && !rq.CancelRequested(); i += stepX) {
      axial(kxOf(i), 0);
      addMode(kxOf(i), 0, i > ax);
    }
  }
  // 7. Loop 3: both nonzero; the active bricks' control weights use the current K0.
  for (int i = 1; i <= lx && !rq.CancelRequested(); i += stepX) {
    const double kx = kxOf(i);
    for (int j = 1; j <= lz && !rq.CancelRequested(); j += stepZ) {
      const double kz = kzOf(j);
      if (full) {
        ModeTransformActive(rq.CellActiveCoefficients, ModeProjection(rq, kx, kz, rq.K0, rq.K0Squared), cells,
                            num, *rq.levels, rq.materials);
      }
      ModeTransform(rq.CellModeCoefficients, ModeProjection(rq, kx, kz, rq.K0Asymp, rq.K0AsympSquared), cells,
                    num, *rq.levels);
      addMode(kx, kz, i > ax || j > az);
    }
    observer.StepCurrentProgress();
  }
  const int nx = IndexCount(lx, stepX), nz = IndexCount(lz, stepZ);
  result.modesComplete = modesSummed == (rq.rightWallPMC ? 0 : nz) + (rq.lowerWallPMC ? 0 : nx) + nx * nz;
  if (tailOnly) return result;

  // 9. to 12. The tail, the closed-form terms and the mirror; with active bricks the mirror
  // comes first, so the closed-form terms are written into both triangles themselves.
  FinishFill(Z, M1, M2, activeM3, rq, estimate, full);
  return result;
}

} // namespace quelmar
