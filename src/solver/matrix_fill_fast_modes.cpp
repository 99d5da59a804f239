#include "solver/matrix_fill_fast_modes.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "layout/state.h"
#include "solver/basis_transforms.h"
#include "solver/box_modes.h"
#include "solver/stack_green.h"
#include "solver/state.h"

namespace quelmar {

namespace {

constexpr bool Cosine = true;
constexpr bool Sine = false;

std::size_t At(int level) {
  return static_cast<std::size_t>(level - 1);
}

// A 2 x 2 or S x S complex matrix released with the fill.
struct OwnedMatrix {
  OwnedMatrix(int rows, int cols) : n(rows), m(cols) {
    AllocComplexMatrix(M, n, m);
    ZeroComplexMatrix(M, n, m);
  }
  ~OwnedMatrix() { FreeComplexMatrix(M, n, m); }
  OwnedMatrix(const OwnedMatrix&) = delete;
  OwnedMatrix& operator=(const OwnedMatrix&) = delete;
  PComplexMatrix M = nullptr;
  int n, m;
};

// Work storage of the stack routines, kept across the modes of one fill: a Green's entry that a
// mode does not write keeps its earlier value, as in the reference fill.
struct ModeWork {
  ModeWork(int subLevels, int transferCount) : S(subLevels) {
    for (int i = 0; i < transferCount; ++i) {
      tm.push_back(std::make_unique<OwnedMatrix>(2, 2));
      te.push_back(std::make_unique<OwnedMatrix>(2, 2));
      tmPointers.push_back(tm.back()->M);
      tePointers.push_back(te.back()->M);
    }
    for (auto& g : green)
      g = std::make_unique<OwnedMatrix>(S, S);
  }
  int S;
  ImmittanceTable ZupTM{}, ZdnTM{}, ZupTE{}, ZdnTE{}, ZTM{}, ZTE{}, ZpTM{}, ZpTE{}, gamma{};
  std::unique_ptr<TransferRatioTable> R_TM = std::make_unique<TransferRatioTable>();
  std::unique_ptr<TransferRatioTable> R_TE = std::make_unique<TransferRatioTable>();
  std::vector<std::unique_ptr<OwnedMatrix>> tm, te;
  std::vector<PComplexMatrix> tmPointers, tePointers;
  OwnedMatrix scratch1{2, 2}, scratch2{2, 2};
  std::unique_ptr<OwnedMatrix> green[5];
};

void Note(StackStatus status, TFillResult& result) {
  if (status != StackStatus::Ok && result.stackStatus == StackStatus::Ok) result.stackStatus = status;
}

// The stack Green's function of one mode between every ordered pair of non-empty levels (or
// sub-levels), written into the work's five S x S matrices.
void ComputeGreen(ModeWork& w, const TLevelValues& lv, const NfyType& subStart,
                  const TEmptyLayerFlags& emptyLayer, double k0, double kx2, double kz2,
                  TFillResult& result) {
  const std::span<const PComplexMatrix> tTM(w.tmPointers), tTE(w.tePointers);
  PComplexMatrix G1 = w.green[0]->M, G2 = w.green[1]->M, G3 = w.green[2]->M, G4 = w.green[3]->M,
                 G5 = w.green[4]->M;
  if (Mode25D) {
    StackImmittance25D(w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZTM, w.ZTE, w.ZpTM, w.ZpTE, w.gamma,
                       OmegaEpsLayer, OmegaMuLayer, k0, kx2, kz2);
    StackTransfer25D(w.gamma, OmegaEps0, OmegaMu0, w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZTM, w.ZTE, w.ZpTM,
                     w.ZpTE, tTM, tTE, w.scratch1.M, w.scratch2.M, *w.R_TM, *w.R_TE);
    for (int p = 1; p <= NumConductorLevels; ++p) {
      for (int q = 1; q <= NumConductorLevels; ++q) {
        if (emptyLayer[At(p)] || emptyLayer[At(q)]) continue;
        const int i = subStart[At(p)], j = subStart[At(q)];
        Note(StackGreenFunction25D(w.gamma, HLayer, NfyLayer, NfFactorLayer, kz2, kx2, w.ZTM, w.ZTE, w.ZupTM,
                                   w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZpTM, w.ZpTE, *w.R_TM, *w.R_TE, 0, 0, p, q,
                                   G1[i][j], G2[i][j], G3[i][j], G4[i][j], G5[i][j]),
             result);
      }
    }
    return;
  }
  StackImmittance(w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZTM, w.ZTE, w.ZpTM, w.ZpTE, w.gamma, NfFactorLayer,
                  NfyLayer, OmegaEpsLayer, OmegaMuLayer, k0, kx2, kz2, lv.NfyLevel, subStart);
  StackTransfer(w.gamma, lv.NfFactorLevel, lv.NfyLevel, subStart, OmegaEps0, OmegaMu0, w.ZupTM, w.ZdnTM,
                w.ZupTE, w.ZdnTE, w.ZTM, w.ZTE, w.ZpTM, w.ZpTE, tTM, tTE, w.scratch1.M, w.scratch2.M, *w.R_TM,
                *w.R_TE);
  for (int p = 1; p <= NumConductorLevels; ++p) {
    for (int q = 1; q <= NumConductorLevels; ++q) {
      if (emptyLayer[At(p)] || emptyLayer[At(q)]) continue;
      const int mp = lv.NfyLevel[At(p)], mq = lv.NfyLevel[At(q)];
      for (int s = 0; s < mp; ++s) {
        for (int t = 0; t < mq; ++t) {
          // Matrix rows count sub-levels downwards from the level; the tables count upwards.
          const int i = subStart[At(p)] + s, j = subStart[At(q)] + t;
          const int ri = subStart[At(p)] + mp - s - 1, rj = subStart[At(q)] + mq - t - 1;
          Note(StackGreenFunction(w.gamma, HLayer, NfyLayer, NfFactorLayer, kz2, kx2, w.ZTM, w.ZTE, w.ZupTM,
                                  w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZpTM, w.ZpTE, *w.R_TM, *w.R_TE, s, t, p, q, i,
                                  j, ri, rj, G1[i][j], G2[i][j], G3[i][j], G4[i][j], G5[i][j]),
               result);
        }
      }
    }
  }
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
                                          std::size_t cellCount) {
  std::vector<SeparableCell> out(cellCount, {SeparableCell::Kind::Jy, nullptr, 1.0});
  const auto put = [&](int index, SeparableCell c) {
    if (index < 0 || static_cast<std::size_t>(index) >= out.size())
      throw std::out_of_range("cell or unknown index beyond its vector");
    out[static_cast<std::size_t>(index)] = c;
  };
  using K = SeparableCell::Kind;
  int pJx = 0, pSx = 0, pJy = 0, pJz = 0, pSz = 0;
  for (int L = 1; L <= NumConductorLevels; ++L) {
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

TLevelValues BuildFastLevelValues() {
  TLevelValues v;
  for (int l = 1; l <= NumConductorLevels; ++l) {
    const std::size_t k = static_cast<std::size_t>(NSubs - l - 1);
    v.NfyLevel[At(l)] = NfyLayer[k];
    v.NfFactorLevel[At(l)] = NfFactorLayer[k];
    v.HLevel[At(l)] = HLayer[k];
    CMULT(OmegaEps0, EpsLayer[k], v.OmegaEpsLevel[At(l)]);
    Complesso jOmegaEps;
    CMULT(v.OmegaEpsLevel[At(l)], ComplexJ, jOmegaEps);
    CDIV(ComplexOne, jOmegaEps, v.InvJOmegaEpsLevel[At(l)]);
  }
  return v;
}

FastChunk::FastChunk(int cellCount, int cap, int subLevels, bool isTail, bool active)
    : cells(cellCount), capacity(cap), S(subLevels), tail(isTail) {
  const std::size_t n = static_cast<std::size_t>(cells) * static_cast<std::size_t>(capacity);
  T.assign(n, 0.0);
  if (active) A.assign(n, 0.0);
  modes.resize(static_cast<std::size_t>(capacity));
  green.resize(static_cast<std::size_t>(capacity) * 5 * static_cast<std::size_t>(S) *
               static_cast<std::size_t>(S));
}

struct FastModeSource::Impl {
  const TFillRequest& rq;
  const TLevelValues& levels;
  bool active;
  std::size_t cellCount;
  ModeWork work;
  std::vector<SeparableCell> cells = {};
  std::size_t nx = 0, nz = 0;
  std::vector<double> xFactors = {}, zFactors = {}; // cell c, index i at c * nx + i (and c * nz + j)
  std::vector<double> meanFactors = {};             // per cell: its own profile on the k = 0 mode
};

FastModeSource::FastModeSource(const TFillRequest& rq, const TLevelValues& levels, int subLevels, bool active,
                               std::span<const double> xWavenumbers, std::span<const double> zWavenumbers) {
  const std::size_t cellCount = static_cast<std::size_t>(rq.numX + rq.numY + rq.numZ);
  const int transferCount = (Mode25D ? NumConductorLevels : subLevels) + 1;
  impl_ = std::unique_ptr<Impl>(new Impl{rq, levels, active, cellCount, ModeWork(subLevels, transferCount)});
  Impl& m = *impl_;
  m.nx = xWavenumbers.size(), m.nz = zWavenumbers.size();
  if (xWavenumbers.empty() && zWavenumbers.empty()) return; // no modes at all
  m.cells = SeparableCells(*rq.cells, *rq.numbering, cellCount);
  const double Lx = ModeLengthX(rq.a), Lz = ModeLengthZ(rq.b);
  const double q = rq.K0Asymp, q2 = rq.K0AsympSquared;
  m.xFactors.resize(cellCount * m.nx);
  m.zFactors.resize(cellCount * m.nz);
  m.meanFactors.resize(cellCount);
  for (std::size_t c = 0; c < cellCount; ++c) {
    if (m.cells[c].record == nullptr) continue; // a cell no level owns stays 0, as in the transforms
    m.meanFactors[c] = MeanFactor(m.cells[c], q, q2, Lx, Lz);
    for (std::size_t i = 0; i < m.nx; ++i) {
      const double kx = xWavenumbers[i];
      m.xFactors[c * m.nx + i] = XFactor(m.cells[c], kx, kx * kx, q, q2, Lx);
    }
    for (std::size_t j = 0; j < m.nz; ++j) {
      const double kz = zWavenumbers[j];
      m.zFactors[c * m.nz + j] = ZFactor(m.cells[c], kz, kz * kz, q, q2, Lz);
    }
  }
}

FastModeSource::~FastModeSource() = default;

void FastModeSource::Load(const FastMode& mode, FastChunk& chunk, TFillResult& result) {
  Impl& m = *impl_;
  const TFillRequest& rq = m.rq;
  const TStructureCells& cells = *rq.cells;
  const TUnknownNumbering& num = *rq.numbering;
  const std::size_t slot = static_cast<std::size_t>(chunk.count);
  const std::size_t cap = static_cast<std::size_t>(chunk.capacity);
  const double kx = mode.kx, kz = mode.kz;

  if (mode.loop == 3) {
    if (m.active) {
      // The control weights use the current K0; the reference leaves the last mode's values in
      // the caller's vector, and so does this.
      ModeTransformActive(rq.CellActiveCoefficients, kz, kz * kz, kx, kx * kx, rq.K0, rq.K0Squared, rq.a,
                          rq.b, cells.VDimx, cells.VDimY, cells.VDimz, cells.VNdimx, cells.VNDimz,
                          num.CellOffsetX, num.CellOffsetY, num.CellOffsetZ, *cells.ListaJx,
                          *cells.ListaSpecialJx, *cells.ListaJy, *cells.ListaJz, *cells.ListaSpecialJz,
                          m.levels.NfFactorLevel);
    }
    const std::size_t i = static_cast<std::size_t>(mode.xIndex), j = static_cast<std::size_t>(mode.zIndex);
    for (std::size_t c = 0; c < m.cellCount; ++c) {
      double v = 0.0;
      // Same product and division as the per-mode transform: x factor times z factor over
      // the cell's normalisation.
      if (m.cells[c].record != nullptr)
        v = m.xFactors[c * m.nx + i] * m.zFactors[c * m.nz + j] / m.cells[c].sqrtVolume;
      chunk.T[c * cap + slot] = v;
    }
  } else if (mode.loop == 1) {
    // kx = 0: x cells only, their mean along x times their z pulse, over the normalisation.
    const std::size_t j = static_cast<std::size_t>(mode.zIndex);
    for (std::size_t c = 0; c < m.cellCount; ++c) {
      double v = 0.0;
      if (IsXCell(m.cells[c])) v = m.meanFactors[c] * m.zFactors[c * m.nz + j] / m.cells[c].sqrtVolume;
      chunk.T[c * cap + slot] = v;
    }
  } else {
    // kz = 0: z cells only, their x pulse times their mean along z.
    const std::size_t i = static_cast<std::size_t>(mode.xIndex);
    for (std::size_t c = 0; c < m.cellCount; ++c) {
      double v = 0.0;
      if (IsZCell(m.cells[c])) v = m.xFactors[c * m.nx + i] * m.meanFactors[c] / m.cells[c].sqrtVolume;
      chunk.T[c * cap + slot] = v;
    }
  }
  if (m.active) {
    // Axial modes read whatever the vector holds (the caller's zeros before loop 3).
    for (std::size_t c = 0; c < m.cellCount; ++c)
      chunk.A[c * cap + slot] = rq.CellActiveCoefficients[c];
  }

  const double kx2 = kx * kx, kz2 = kz * kz;
  chunk.modes[slot] = {kx, kx2, kz, kz2, kx2 + kz2};
  ComputeGreen(m.work, m.levels, *rq.levelSubStart, cells.EmptyLayer, rq.K0, kx2, kz2, result);
  const std::size_t S = static_cast<std::size_t>(chunk.S);
  for (std::size_t g = 0; g < 5; ++g) {
    Complesso* out = &chunk.green[(slot * 5 + g) * S * S];
    for (std::size_t r = 0; r < S; ++r)
      std::copy(m.work.green[g]->M[r], m.work.green[g]->M[r] + S, out + r * S);
  }
  chunk.loop = mode.loop;
  ++chunk.count;
}

} // namespace quelmar
