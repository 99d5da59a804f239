#include "solver/matrix_fill_fast_modes.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "layout/state.h"
#include "solver/basis_transforms.h"
#include "solver/box_modes.h"
#include "solver/fill_mode_work.h"
#include "solver/stack_green.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr bool Cosine = true;
constexpr bool Sine = false;

std::size_t At(int level) {
  return static_cast<std::size_t>(level - 1);
}

template <typename List> const auto& Record(const List& list, int pos) {
  if (pos < 0 || static_cast<std::size_t>(pos) >= list.size())
    throw std::out_of_range("per-level cell count beyond its cell list");
  return *list[static_cast<std::size_t>(pos)];
}

// One cell's basis function as the product of an x profile and a z profile.
struct SeparableCell {
  enum class Kind { Jx, SpecialJx, Jy, Jz, SpecialJz } kind;
  const void* record;
  double sqrtVolume;
};

// The x factor of a cell's projection onto a mode with kx > 0 (rooftop or half along x for x
// cells, a sine pulse otherwise); the arguments are those of the per-mode transform.
double XFactor(const SeparableCell& c, double kx, double kx2, double q, double q2, double Lx) {
  switch (c.kind) {
  case SeparableCell::Kind::Jx: {
    const auto& r = *static_cast<const TElListaJx*>(c.record);
    return RooftopProjection(r.Sup2x, r.Supx, r.Infx, r.l1x, r.l2x, Cosine, kx, kx2, q, q2, Lx);
  }
  case SeparableCell::Kind::SpecialJx: {
    const auto& r = *static_cast<const TElListaSpecialJx*>(c.record);
    return r.halfLeft
               ? RisingHalfProjection(r.Sup2x, r.Supx, r.Infx, r.l1x, r.l2x, Cosine, kx, kx2, q, q2, Lx)
               : FallingHalfProjection(r.Sup2x, r.Supx, r.Infx, r.l1x, r.l2x, Cosine, kx, kx2, q, q2, Lx);
  }
  case SeparableCell::Kind::Jy: {
    const auto& r = *static_cast<const TElListaJy*>(c.record);
    return PulseProjection(r.Supx, r.Infx, Sine, kx, Lx);
  }
  case SeparableCell::Kind::Jz: {
    const auto& r = *static_cast<const TElListaJz*>(c.record);
    return PulseProjection(r.Supx, r.Infx, Sine, kx, Lx);
  }
  case SeparableCell::Kind::SpecialJz: {
    const auto& r = *static_cast<const TElListaSpecialJz*>(c.record);
    return PulseProjection(r.Supx, r.Infx, Sine, kx, Lx);
  }
  }
  return 0;
}

// The z factor likewise (a sine pulse for x and y cells, rooftop or half along z for z cells).
double ZFactor(const SeparableCell& c, double kz, double kz2, double q, double q2, double Lz) {
  switch (c.kind) {
  case SeparableCell::Kind::Jx: {
    const auto& r = *static_cast<const TElListaJx*>(c.record);
    return PulseProjection(r.supz, r.infz, Sine, kz, Lz);
  }
  case SeparableCell::Kind::SpecialJx: {
    const auto& r = *static_cast<const TElListaSpecialJx*>(c.record);
    return PulseProjection(r.supz, r.infz, Sine, kz, Lz);
  }
  case SeparableCell::Kind::Jy: {
    const auto& r = *static_cast<const TElListaJy*>(c.record);
    return PulseProjection(r.supz, r.infz, Sine, kz, Lz);
  }
  case SeparableCell::Kind::Jz: {
    const auto& r = *static_cast<const TElListaJz*>(c.record);
    return RooftopProjection(r.Sup2z, r.supz, r.infz, r.l1z, r.l2z, Cosine, kz, kz2, q, q2, Lz);
  }
  case SeparableCell::Kind::SpecialJz: {
    const auto& r = *static_cast<const TElListaSpecialJz*>(c.record);
    return r.halfTop
               ? RisingHalfProjection(r.Sup2z, r.supz, r.infz, r.l1z, r.l2z, Cosine, kz, kz2, q, q2, Lz)
               : FallingHalfProjection(r.Sup2z, r.supz, r.infz, r.l1z, r.l2z, Cosine, kz, kz2, q, q2, Lz);
  }
  }
  return 0;
}

// The projection of an x cell's x profile (or a z cell's z profile) onto the k = 0 mode; 0 for
// the other kinds, whose factor along that axis is a sine pulse that vanishes there.
double MeanFactor(const SeparableCell& c, double q, double q2, double Lx, double Lz) {
  switch (c.kind) {
  case SeparableCell::Kind::Jx: {
    const auto& r = *static_cast<const TElListaJx*>(c.record);
    return RooftopMeanProjection(r.Sup2x, r.Supx, r.Infx, r.l1x, r.l2x, q, q2, Lx);
  }
  case SeparableCell::Kind::SpecialJx: {
    const auto& r = *static_cast<const TElListaSpecialJx*>(c.record);
    return r.halfLeft ? RisingHalfMeanProjection(r.Sup2x, r.Supx, r.Infx, r.l1x, r.l2x, q, q2, Lx)
                      : FallingHalfMeanProjection(r.Sup2x, r.Supx, r.Infx, r.l1x, r.l2x, q, q2, Lx);
  }
  case SeparableCell::Kind::Jz: {
    const auto& r = *static_cast<const TElListaJz*>(c.record);
    return RooftopMeanProjection(r.Sup2z, r.supz, r.infz, r.l1z, r.l2z, q, q2, Lz);
  }
  case SeparableCell::Kind::SpecialJz: {
    const auto& r = *static_cast<const TElListaSpecialJz*>(c.record);
    return r.halfTop ? RisingHalfMeanProjection(r.Sup2z, r.supz, r.infz, r.l1z, r.l2z, q, q2, Lz)
                     : FallingHalfMeanProjection(r.Sup2z, r.supz, r.infz, r.l1z, r.l2z, q, q2, Lz);
  }
  case SeparableCell::Kind::Jy:
    return 0;
  }
  return 0;
}

bool IsXCell(const SeparableCell& c) {
  return c.record != nullptr &&
         (c.kind == SeparableCell::Kind::Jx || c.kind == SeparableCell::Kind::SpecialJx);
}
bool IsZCell(const SeparableCell& c) {
  return c.record != nullptr &&
         (c.kind == SeparableCell::Kind::Jz || c.kind == SeparableCell::Kind::SpecialJz);
}

// Every cell by its cell index, found by walking the lists level by level with running
// positions, as the per-mode transforms do.
std::vector<SeparableCell> SeparableCells(const TStructureCells& cells, const TUnknownNumbering& num,
                                          int levels, std::size_t cellCount) {
  std::vector<SeparableCell> out(cellCount, {SeparableCell::Kind::Jy, nullptr, 1.0});
  const auto put = [&](int index, SeparableCell c) {
    if (index < 0 || static_cast<std::size_t>(index) >= out.size())
      throw std::out_of_range("cell or unknown index beyond its vector");
    out[static_cast<std::size_t>(index)] = c;
  };
  using K = SeparableCell::Kind;
  int pJx = 0, pSx = 0, pJy = 0, pJz = 0, pSz = 0;
  for (int L = 1; L <= levels; ++L) {
    const std::size_t e = At(L);
    const int nx = cells.VNdimx[e], allx = cells.VDimx[e];
    for (int n = 0; n < nx; ++n) {
      const auto& r = Record(*cells.ListaJx, pJx++);
      put(num.CellOffsetX[e] + n, {K::Jx, &r, r.SQRTvolume});
    }
    for (int n = nx; n < allx; ++n) {
      const auto& r = Record(*cells.ListaSpecialJx, pSx++);
      put(num.CellOffsetX[e] + n, {K::SpecialJx, &r, r.SQRTvolume});
    }
    for (int n = 0; n < cells.VDimY[e]; ++n) {
      const auto& r = Record(*cells.ListaJy, pJy++);
      put(num.CellOffsetY[e] + n, {K::Jy, &r, r.SQRTvolume});
    }
    const int nz = cells.VNDimz[e], allz = cells.VDimz[e];
    for (int n = 0; n < nz; ++n) {
      const auto& r = Record(*cells.ListaJz, pJz++);
      put(num.CellOffsetZ[e] + n, {K::Jz, &r, r.SQRTvolume});
    }
    for (int n = nz; n < allz; ++n) {
      const auto& r = Record(*cells.ListaSpecialJz, pSz++);
      put(num.CellOffsetZ[e] + n, {K::SpecialJz, &r, r.SQRTvolume});
    }
  }
  return out;
}

} // namespace

FastChunk::FastChunk(int cellCount, int cap, int subLevels, bool isTail, bool active, bool isFitted)
    : cells(cellCount), capacity(cap), S(subLevels), tail(isTail), fitted(isTail && isFitted),
      T(static_cast<std::size_t>(std::max(cellCount, 0)) * static_cast<std::size_t>(std::max(cap, 0))) {
  const std::size_t n = T.size();
  if (active) A.assign(n, 0.0);
  modes.resize(static_cast<std::size_t>(capacity));
  green.resize(static_cast<std::size_t>(capacity) * 5 * static_cast<std::size_t>(S) *
               static_cast<std::size_t>(S));
  if (fitted) green2.resize(green.size());
}

struct FastModeSource::Impl {
  const TFillRequest& rq;
  const TLevelValues& levels;
  bool active;
  std::size_t cellCount;
  ModeWork work;
  std::vector<std::unique_ptr<ModeWork>> threadWork = {}; // pool threads 1 ..: their own storage
  std::vector<TFillResult> modeResults = {};              // per waiting mode (then at the second frequency)
  StackStatus secondStatus = StackStatus::Ok;
  std::vector<SeparableCell> cells = {};
  std::size_t nz = 0;
  // The z factors of every cell and z index (cell c, index j at c * nz + j). The x factors are
  // computed as the modes come (a chunk's loop-3 modes run through a few x indices, each with all
  // z indices): a table of them would hold cells x nx values, at N ~ 2000 more than a megabyte
  // beside Z while the tail is summed.
  std::vector<double> zFactors = {};
  std::span<const double> xWavenumbers = {};
  double Lx = 0, q = 0, q2 = 0;
  std::vector<double> currentX = {}; // one mode at a time: every cell's x factor at currentXIndex
  int currentXIndex = -1;
  double XFactorOf(std::size_t c, int xIndex) const {
    const double kx = xWavenumbers[static_cast<std::size_t>(xIndex)];
    return XFactor(cells[c], kx, kx * kx, q, q2, Lx);
  }
  std::vector<double> meanFactors = {}; // per cell: its own profile on the k = 0 mode
};

FastModeSource::FastModeSource(const TFillRequest& rq, const TLevelValues& levels, int subLevels, bool active,
                               std::span<const double> xWavenumbers, std::span<const double> zWavenumbers,
                               TTaskPool& pool) {
  const std::size_t cellCount = static_cast<std::size_t>(rq.numX + rq.numY + rq.numZ);
  impl_ = std::unique_ptr<Impl>(
      new Impl{rq, levels, active, cellCount, ModeWork(subLevels, TransferCount(*rq.levels, subLevels))});
  Impl& m = *impl_;
  m.nz = zWavenumbers.size();
  if (xWavenumbers.empty() && zWavenumbers.empty()) return; // no modes at all
  m.cells = SeparableCells(*rq.cells, *rq.numbering, rq.levels->NumConductorLevels, cellCount);
  const double Lx = ModeLength(rq.a, rq.rightWallPMC), Lz = ModeLength(rq.b, rq.lowerWallPMC);
  const double q = rq.K0Asymp, q2 = rq.K0AsympSquared;
  m.xWavenumbers = xWavenumbers, m.Lx = Lx, m.q = q, m.q2 = q2;
  m.zFactors.resize(cellCount * m.nz);
  m.meanFactors.resize(cellCount);
  // Cell by cell, a range of cells per task.
  constexpr std::size_t kCellsPerTask = 64;
  pool.Run((cellCount + kCellsPerTask - 1) / kCellsPerTask, [&](std::size_t task, int) {
    const std::size_t last = std::min(cellCount, (task + 1) * kCellsPerTask);
    for (std::size_t c = task * kCellsPerTask; c < last; ++c) {
      if (m.cells[c].record == nullptr) continue; // a cell no level owns stays 0, as in the transforms
      m.meanFactors[c] = MeanFactor(m.cells[c], q, q2, Lx, Lz);
      for (std::size_t j = 0; j < m.nz; ++j) {
        const double kz = zWavenumbers[j];
        m.zFactors[c * m.nz + j] = ZFactor(m.cells[c], kz, kz * kz, q, q2, Lz);
      }
    }
  });
}

FastModeSource::~FastModeSource() = default;

namespace {

// Mode coefficient of cell c: the same product and division as the per-mode transform (x factor
// times z factor over the cell's normalisation; an axial mode takes the mean profile along its
// zero wavenumber and leaves the other family at 0).
// `x` is the cell's x factor at the mode's x index (read for loops 2 and 3 only).
double Coefficient(const std::vector<SeparableCell>& cells, double x, const std::vector<double>& zFactors,
                   const std::vector<double>& meanFactors, std::size_t nz, std::size_t c,
                   const FastMode& mode) {
  const SeparableCell& cell = cells[c];
  const std::size_t j = static_cast<std::size_t>(mode.zIndex);
  if (mode.loop == 3) {
    if (cell.record == nullptr) return 0.0;
    return x * zFactors[c * nz + j] / cell.sqrtVolume;
  }
  if (mode.loop == 1) {
    // kx = 0: x cells only, their mean along x times their z pulse.
    if (!IsXCell(cell)) return 0.0;
    return meanFactors[c] * zFactors[c * nz + j] / cell.sqrtVolume;
  }
  // kz = 0: z cells only, their x pulse times their mean along z.
  if (!IsZCell(cell)) return 0.0;
  return x * meanFactors[c] / cell.sqrtVolume;
}

} // namespace

void FastModeSource::StoreGreen(const ModeWork& work, std::size_t slot, std::vector<Complesso>& green,
                                std::size_t S) {
  for (std::size_t g = 0; g < 5; ++g) {
    Complesso* out = &green[(slot * 5 + g) * S * S];
    for (std::size_t r = 0; r < S; ++r)
      std::copy(work.green[g]->Get()[r], work.green[g]->Get()[r] + S, out + r * S);
  }
}

void FastModeSource::Load(const FastMode& mode, FastChunk& chunk, TFillResult& result) {
  Impl& m = *impl_;
  const TFillRequest& rq = m.rq;
  const TStructureCells& cells = *rq.cells;
  const TUnknownNumbering& num = *rq.numbering;
  const std::size_t slot = static_cast<std::size_t>(chunk.count);
  const std::size_t cap = static_cast<std::size_t>(chunk.capacity);
  const double kx = mode.kx, kz = mode.kz;

  if (mode.loop == 3 && m.active) {
    // The control weights use the current K0; the reference leaves the last mode's values in
    // the caller's vector, and so does this.
    ModeTransformActive(rq.CellActiveCoefficients, ModeProjection(rq, kx, kz, rq.K0, rq.K0Squared), cells,
                        num, *rq.levels, rq.materials);
  }
  if (mode.loop != 1 && mode.xIndex != m.currentXIndex) {
    m.currentX.resize(m.cellCount);
    for (std::size_t c = 0; c < m.cellCount; ++c)
      m.currentX[c] = m.cells[c].record != nullptr ? m.XFactorOf(c, mode.xIndex) : 0.0;
    m.currentXIndex = mode.xIndex;
  }
  for (std::size_t c = 0; c < m.cellCount; ++c)
    chunk.T[c * cap + slot] =
        Coefficient(m.cells, mode.loop != 1 ? m.currentX[c] : 0.0, m.zFactors, m.meanFactors, m.nz, c, mode);
  if (m.active) {
    // Axial modes read whatever the vector holds (the caller's zeros before loop 3).
    for (std::size_t c = 0; c < m.cellCount; ++c)
      chunk.A[c * cap + slot] = rq.CellActiveCoefficients[c];
  }

  const double kx2 = kx * kx, kz2 = kz * kz;
  chunk.modes[slot] = {kx, kx2, kz, kz2, kx2 + kz2};
  ComputeModeGreen(m.work, *rq.levels, cells.EmptyLayer, *rq.frequency, kx2, kz2, result);
  StoreGreen(m.work, slot, chunk.green, static_cast<std::size_t>(chunk.S));
  chunk.loop = mode.loop;
  ++chunk.count;
}

void FastModeSource::Add(const FastMode& mode, FastChunk& chunk, TFillResult& result) {
  if (impl_->active) {
    if (chunk.fitted) throw std::logic_error("a tail with active bricks is not fitted in the fill");
    Load(mode, chunk, result);
    return;
  }
  chunk.waiting.push_back(mode);
  chunk.loop = mode.loop;
  ++chunk.count;
}

void FastModeSource::LoadWaiting(FastChunk& chunk, TFillResult& result, TTaskPool& pool) {
  if (chunk.waiting.empty()) return;
  Impl& m = *impl_;
  const TFillRequest& rq = m.rq;
  const std::size_t waiting = chunk.waiting.size();
  const std::size_t first = static_cast<std::size_t>(chunk.count) - waiting;
  const std::size_t cap = static_cast<std::size_t>(chunk.capacity);
  // Every mode's stack routines start from the same storage state, whichever thread takes it:
  // entries a mode does not write are never written by any mode of the fill.
  if (m.threadWork.size() + 1 < static_cast<std::size_t>(pool.Threads()))
    m.threadWork.resize(static_cast<std::size_t>(pool.Threads()) - 1);
  // A fitted chunk's modes are computed once more at the second frequency, tasks waiting ..
  // 2 waiting - 1.
  const std::size_t greenTasks = chunk.fitted ? 2 * waiting : waiting;
  m.modeResults.assign(greenTasks, TFillResult{});
  // Cell ranges of T: each task writes whole runs of a row, no two tasks one cache line. 64 cells
  // a task: the coefficients of a tail chunk (512 modes) over a few thousand cells come in dozens
  // of tasks for the threads to share, not a handful.
  constexpr std::size_t kCellsPerTask = 64;
  const std::size_t cellTasks = (m.cellCount + kCellsPerTask - 1) / kCellsPerTask;
  pool.Run(greenTasks + cellTasks, [&](std::size_t task, int thread) {
    if (task < greenTasks) {
      const bool second = task >= waiting;
      const std::size_t k = second ? task - waiting : task;
      const FastMode& mode = chunk.waiting[k];
      ModeWork* work = &m.work;
      if (thread > 0) {
        std::unique_ptr<ModeWork>& own = m.threadWork[static_cast<std::size_t>(thread) - 1];
        if (!own) own = std::make_unique<ModeWork>(m.work.S, TransferCount(*rq.levels, m.work.S));
        work = own.get();
      }
      const double kx2 = mode.kx * mode.kx, kz2 = mode.kz * mode.kz;
      if (!second) chunk.modes[first + k] = {mode.kx, kx2, mode.kz, kz2, kx2 + kz2};
      ComputeModeGreen(*work, *rq.levels, rq.cells->EmptyLayer, second ? *rq.tailFitFrequency : *rq.frequency,
                       kx2, kz2, m.modeResults[task]);
      StoreGreen(*work, first + k, second ? chunk.green2 : chunk.green, static_cast<std::size_t>(chunk.S));
      return;
    }
    const std::size_t c0 = (task - greenTasks) * kCellsPerTask,
                      c1 = std::min(m.cellCount, c0 + kCellsPerTask);
    for (std::size_t c = c0; c < c1; ++c) {
      double* row = chunk.T.data() + c * cap + first;
      int xIndex = -1;
      double x = 0;
      for (std::size_t k = 0; k < waiting; ++k) {
        const FastMode& mode = chunk.waiting[k];
        if (mode.loop != 1 && mode.xIndex != xIndex && m.cells[c].record != nullptr)
          x = m.XFactorOf(c, mode.xIndex), xIndex = mode.xIndex;
        row[k] = Coefficient(m.cells, x, m.zFactors, m.meanFactors, m.nz, c, mode);
      }
    }
  });
  for (std::size_t k = 0; k < greenTasks; ++k) {
    StackStatus& status = k < waiting ? result.stackStatus : m.secondStatus;
    if (status == StackStatus::Ok && m.modeResults[k].stackStatus != StackStatus::Ok)
      status = m.modeResults[k].stackStatus;
  }
  chunk.waiting.clear();
}

StackStatus FastModeSource::SecondFrequencyStatus() const {
  return impl_->secondStatus;
}

} // namespace quelmar
