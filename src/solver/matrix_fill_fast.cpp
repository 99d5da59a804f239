#include "solver/matrix_fill_fast.h"

#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

#include "layout/state.h"
#include "numerics/blas_threads.h"
#include "numerics/task_pool.h"
#include "platform/events.h"
#include "solver/asymptotic_tail.h"
#include "solver/box_modes.h"
#include "solver/closed_form_terms.h"
#include "solver/fill_mode_work.h"
#include "solver/matrix_fill.h"
#include "solver/matrix_fill_fast_blocks.h"
#include "solver/matrix_fill_fast_modes.h"
#include "solver/stack_green.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
thread_local int fillThreadsHere = 0;
} // namespace

void SetFillThreadsOnThisThread(int threads) {
  fillThreadsHere = threads;
}

int FillThreadCount() {
  if (BlasThreadPolicy == TBlasThreadPolicy::OneThread) return 1;
  return fillThreadsHere > 0 ? std::min(fillThreadsHere, ThreadCeiling()) : BlasThreadLimit();
}

// A Z this large (N ~ 1450) takes hundreds of milliseconds to fill: taking the scratch's pages
// back after returning them costs nothing beside that.
constexpr std::size_t kTrimAfterFillBytes = std::size_t{32} << 20;

TFillResult FillGreenMatrixFast(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2,
                                AsymptoticMatrix& M3, const TFillRequest& rq, RunObserver& observer) {
  // Declared first, so that it runs after every buffer of the fill is freed: the chunks'
  // coefficients and the threads' scratch (some megabytes at N ~ 2000) go back to the system
  // instead of staying in the allocator's free lists, where each fill's and solve's leftovers
  // would add up beside Z and the tails. Only for a large Z or a tail pass (once a run, where a
  // run's memory peaks): the next fill takes the returned pages back with page faults, which a
  // small structure's fill of a few milliseconds, repeated at every frequency, would spend most
  // of its time on (a sweep of the stub took twice as long).
  struct ReturnFreedMemory {
    bool trim;
    ~ReturnFreedMemory() {
      if (trim) malloc_trim(0);
    }
  } returnFreedMemory{static_cast<std::size_t>(rq.N) * static_cast<std::size_t>(rq.N) * sizeof(Complesso) >=
                      kTrimAfterFillBytes};
  TFillResult result;
  const TStructureCells& cells = *rq.cells;
  const TUnknownNumbering& num = *rq.numbering;
  const bool full = rq.activeTerms;
  CheckFillWorkVectors(rq, full);
  const std::size_t cellCount = static_cast<std::size_t>(rq.numX + rq.numY + rq.numZ);

  const bool estimate = EstimateApplies(rq, M1, M2, M3, full);
  const bool reuse = estimate && rq.asymptoticAvailable;
  const bool computeTail = estimate && !reuse;
  if (computeTail) returnFreedMemory.trim = true;
  // A tail-only fill writes no Z and reaches its tails through the request's rows.
  const bool tailOnly = rq.tailOnlyM1 != nullptr;
  // The products write through Z's contiguous block (the tails through their rows); a Z whose
  // rows were exchanged is filled the reference way.
  if (!tailOnly && !RowsInMemoryOrder(Z, rq.N, rq.N))
    return FillGreenMatrixReference(Z, M1, M2, M3, rq, observer);

  const TLevelValues levels = BuildLevelValues(*rq.frequency, *rq.levels);
  const int subLevels = CountSubLevels(levels, *rq.levels);
  if (subLevels > MaxSubLevels || subLevels < 0) {
    result.modesComplete = false;
    result.stackStatus = StackStatus::BadSubSections;
    return result;
  }
  const int S = subLevels > 0 ? subLevels : 1;

  // Mode bounds and wavenumbers as the reference sets them.
  const TFillModeBounds bounds = FillModeBounds(rq, estimate, reuse);
  const int lx = bounds.lx, ax = bounds.ax, lz = bounds.lz, az = bounds.az;
  const int stepX = bounds.stepX, stepZ = bounds.stepZ;
  observer.SetCurrentProgressMax(reuse ? rq.NMaxApp : rq.NMax);
  result.tailComputed = computeTail;
  result.tailAdded = estimate;
  const auto kxOf = [&](int i) { return ModeKx(rq, i); };
  const auto kzOf = [&](int j) { return ModeKz(rq, j); };
  std::vector<double> xs, zs;
  for (int i = 1; i <= lx; i += stepX)
    xs.push_back(kxOf(i));
  for (int j = 1; j <= lz; j += stepZ)
    zs.push_back(kzOf(j));

  // The products run tile by tile on the fill's threads, each on one BLAS thread: OpenBLAS's
  // thread count is process-wide, and one-thread calls are the only ones safe side by side.
  // A small matrix has too few tiles to share.
  TTaskPool pool(std::min(FillThreadCount(), std::max(1, rq.N / std::max(1, rq.tuning.tileRows))));
  FastModeSource source(rq, levels, S, full, xs, zs, pool);
  // The chunk keeps every mode's S x S Green's matrices: with many sub-levels fewer modes per
  // chunk bound that storage to some megabytes.
  const int greenBytesPerMode = 5 * S * S * static_cast<int>(sizeof(Complesso));
  const int greenCapacity = std::max(16, (8 << 20) / greenBytesPerMode);
  // A tail fitted in the fill takes every tail mode at two frequencies, so twice its Green's
  // functions.
  const bool fitted = computeTail && !tailOnly && !full && rq.tailFitFrequency != nullptr;
  std::optional<TLevelValues> secondLevels;
  if (fitted) secondLevels = BuildLevelValues(*rq.tailFitFrequency, *rq.levels);
  // No chunk longer than the modes of its kind: a tail pass sums a few dozen ordinary modes, and
  // each chunk holds a coefficient per cell and mode. (A chunk ends at every change of loop
  // anyway, so the chunks and their sums are the same.)
  int ordinaryModes = 0, tailModes = 0;
  const auto count = [&](bool tailMode) { ++(tailMode ? tailModes : ordinaryModes); };
  if (!rq.rightWallPMC)
    for (int j = 1; j <= lz; j += stepZ)
      count(j > az);
  if (!rq.lowerWallPMC)
    for (int i = 1; i <= lx; i += stepX)
      count(i > ax);
  for (int i = 1; i <= lx; i += stepX)
    for (int j = 1; j <= lz; j += stepZ)
      count(i > ax || j > az);
  const int capacity = std::max(1, std::min({rq.tuning.chunkModes, greenCapacity, ordinaryModes}));
  const int tailCapacity = std::max(
      1, std::min({rq.tuning.tailChunkModes, fitted ? greenCapacity / 2 : greenCapacity, tailModes}));
  const int cellInt = static_cast<int>(cellCount);
  FastChunk ordinary(cellInt, capacity, S, false, full);
  std::optional<FastChunk> tail;
  if (computeTail) tail.emplace(cellInt, tailCapacity, S, true, full, fitted);
  FastProductStorage storage;
  SetBlasThreadsNow(1);
  const FastFillContext ctx{&levels,
                            &rq.levels->LevelSubStart,
                            &num,
                            &cells,
                            rq.N,
                            tailOnly ? nullptr : Z,
                            !computeTail ? nullptr
                            : tailOnly   ? rq.tailOnlyM1
                                         : M1.WritableUpperRows(),
                            !computeTail ? nullptr
                            : tailOnly   ? rq.tailOnlyM2
                                         : M2.WritableUpperRows(),
                            full,
                            rq.frequency->freqGHz,
                            secondLevels ? &*secondLevels : nullptr,
                            &pool,
                            &storage,
                            rq.materials,
                            &rq.tuning};
  std::optional<FastActiveTerms> active;
  if (full && !tailOnly) active.emplace(ctx, rq.ActiveCellFlags);

  const auto flush = [&](FastChunk& ch) {
    if (ch.count == 0) return;
    source.LoadWaiting(ch, result, pool);
    if (tailOnly && !ch.tail) {
      // The low modes are still loaded, in their order, so that every tail mode sees what it sees
      // in a whole fill; only their sums are skipped.
      ch.Clear();
      return;
    }
    AccumulateFastChunk(ctx, ch);
    if (active && active->Any()) active->AddChunk(ch);
    ch.Clear();
  };
  const FastChunk* lastChunk = nullptr;
  int lastSlot = 0, modesSummed = 0;
  // One mode: into the chunk of its kind, then the message pump and the host's answer exactly
  // as after every mode of the reference; a full chunk gets its inputs and is summed at once.
  const auto visit = [&](const FastMode& mode) {
    FastChunk& ch = mode.tail ? *tail : ordinary;
    if (ch.count > 0 && ch.loop != mode.loop) flush(ch); // an axial chunk zeroes whole families
    source.Add(mode, ch, result);
    lastChunk = &ch, lastSlot = ch.count - 1;
    ++modesSummed;
    ProcessMessages();
    if (const std::optional<bool> terminated = observer.HostUserHasTerminated()) rq.HostAnswered(*terminated);
    if (ch.count == ch.capacity) flush(ch);
  };

  if (!rq.rightWallPMC) {
    for (int j = 1; j <= lz && !rq.CancelRequested(); j += stepZ)
      visit({0, kzOf(j), j > az, 1, 0, (j - 1) / stepZ});
  }
  if (!rq.lowerWallPMC) {
    for (int i = 1; i <= lx && !rq.CancelRequested(); i += stepX)
      visit({kxOf(i), 0, i > ax, 2, (i - 1) / stepX, 0});
  }
  int xIndex = 0;
  for (int i = 1; i <= lx && !rq.CancelRequested(); i += stepX, ++xIndex) {
    int zIndex = 0;
    for (int j = 1; j <= lz && !rq.CancelRequested(); j += stepZ, ++zIndex)
      visit({kxOf(i), kzOf(j), i > ax || j > az, 3, xIndex, zIndex});
    observer.StepCurrentProgress();
  }
  // Everything visited is summed, so an abort leaves exactly the modes of the loops so far.
  flush(ordinary);
  if (tail) flush(*tail);
  // Failures at the fit's second frequency count after the fill's own.
  if (result.stackStatus == StackStatus::Ok) result.stackStatus = source.SecondFrequencyStatus();
  const int nx = static_cast<int>(xs.size()), nz = static_cast<int>(zs.size());
  result.modesComplete = modesSummed == (rq.rightWallPMC ? 0 : nz) + (rq.lowerWallPMC ? 0 : nx) + nx * nz;
  if (tailOnly) return result;
  if (lastChunk != nullptr) {
    // The caller's work vector ends with the last mode's coefficients, as after the reference.
    const std::size_t cap = static_cast<std::size_t>(lastChunk->capacity);
    for (std::size_t c = 0; c < cellCount; ++c)
      rq.CellModeCoefficients[c] = lastChunk->T[c * cap + static_cast<std::size_t>(lastSlot)];
  }
  if (active) active->Finish(Z, computeTail ? M3.FullRows() : nullptr);

  FinishFill(Z, M1, M2, M3.FullRows(), rq, estimate, full);
  return result;
}

} // namespace quelmar
