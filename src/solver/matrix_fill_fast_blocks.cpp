#include "solver/matrix_fill_fast_blocks.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "layout/state.h"
#include "numerics/blas_threads.h"
#include "numerics/physical_constants.h"
#include "solver/matrix_fill_fast.h"
#include "solver/tail_frequency_fit.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

static_assert(sizeof(Complesso) == 2 * sizeof(double),
              "the products view complex matrices as interleaved doubles");

namespace {

inline std::size_t At(int level) {
  return static_cast<std::size_t>(level - 1);
}

double* Base(PComplexMatrix M) {
  return reinterpret_cast<double*>(ComplexMatrixBase(M));
}

// One current family: per-level unknown offsets, cell offsets and cell counts.
struct Family {
  const NfyType& unknownOffset;
  const NfyType& cellOffset;
  const NfyType& vDim;
};

Family XOf(const FastFillContext& c) {
  return {c.numbering->UnknownOffsetX, c.numbering->CellOffsetX, c.cells->VDimx};
}
Family YOf(const FastFillContext& c) {
  return {c.numbering->UnknownOffsetY, c.numbering->CellOffsetY, c.cells->VDimY};
}
Family ZOf(const FastFillContext& c) {
  return {c.numbering->UnknownOffsetZ, c.numbering->CellOffsetZ, c.cells->VDimz};
}

// Whether every coefficient of the family is exactly zero in the chunk's modes (the axial modes
// leave whole families at zero).
bool FamilyIsZero(const Family& fam, const FastChunk& ch, int levels) {
  const std::size_t cap = static_cast<std::size_t>(ch.capacity);
  for (int l = 1; l <= levels; ++l) {
    const std::size_t first = static_cast<std::size_t>(fam.cellOffset[At(l)]) * cap;
    const std::size_t last = first + static_cast<std::size_t>(fam.vDim[At(l)]) * cap;
    for (std::size_t k = first; k < last; ++k)
      if (ch.T[k] != 0.0) return false;
  }
  return true;
}

bool AllFinite(const std::vector<Complesso>& w, int count) {
  for (int m = 0; m < count; ++m)
    if (!std::isfinite(w[static_cast<std::size_t>(m)].Re) ||
        !std::isfinite(w[static_cast<std::size_t>(m)].Im))
      return false;
  return true;
}

// The part of a chunk's spectral weights a block's product needs. A lossless stack in a closed
// box gives purely reactive weights (the impedance matrix is imaginary); the complex arithmetic
// of the Green's functions leaves only rounding in their real parts (cos(pi/2) and the like,
// measured up to 4e-15 of the imaginary part), which adds nothing but that rounding to the
// matrix. Such a block needs one real product instead of two. Any physical loss (a loss tangent,
// a radiating wall) gives real parts far above kRoundingShare and keeps both.
enum class WeightParts { Both, RealOnly, ImaginaryOnly };

constexpr double kRoundingShare = 1e-13;

WeightParts NeededParts(const std::vector<Complesso>& w, int count) {
  bool imaginary = true, real = true;
  for (int m = 0; m < count && (imaginary || real); ++m) {
    const double re = std::fabs(w[static_cast<std::size_t>(m)].Re),
                 im = std::fabs(w[static_cast<std::size_t>(m)].Im);
    imaginary = imaginary && re <= kRoundingShare * im;
    real = real && im <= kRoundingShare * re;
  }
  return imaginary ? WeightParts::ImaginaryOnly : real ? WeightParts::RealOnly : WeightParts::Both;
}

bool AllZero(const std::vector<Complesso>& w, int count) {
  for (int m = 0; m < count; ++m)
    if (w[static_cast<std::size_t>(m)].Re != 0 || w[static_cast<std::size_t>(m)].Im != 0) return false;
  return true;
}

// Every block is cut into tiles of at most the tuning's tileRows rows and tileColumns columns,
// each one matrix product on one BLAS thread; the fill's threads take the tiles side by side. The
// cut does not depend on the number of threads, so every entry sums the same terms in the same
// order whatever that number: the matrix is the same bit for bit on any count of threads.

// Each thread's scratch: the weighted operand of its tile's columns, kept while the thread's
// next tile has the same columns of the same block, and the product of a tile that goes through
// a scratch.
struct TileScratch {
  std::vector<double> operand, tile;
  std::size_t batch = 0, block = 0;
  int c0 = -1, cols = 0;
};

// Where a block's products go: an interleaved contiguous matrix of row stride ldc doubles at the
// block's first entry C, or the upper rows of a tail matrix (packed or not) at row r, column k.
struct BlockTarget {
  double* C = nullptr;
  std::size_t ldc = 0;
  Complesso* const* rows = nullptr;
  std::size_t r = 0, k = 0;
};

// One block operand pair: rows from T1 (v1 cells), columns from T2 (v2 cells), both with leading
// dimension ld; C is the block's first entry in an interleaved matrix of row stride ldc doubles.
struct BlockProduct {
  const double* T1;
  int v1;
  const double* T2;
  int v2;
  bool upperOnly;  // the block of a family with itself on one level and sub-level
  bool zeroFactor; // one of the families is zero in every mode of the chunk
  bool lowerFree;  // below the diagonal anything may be written: the mirror overwrites it
  WeightParts parts = WeightParts::Both;
};

// Rows [r0, r0 + rows) against columns [c0, c0 + cols) of a block. `scratch`: the product goes
// through a scratch and only entries on or right of the block's diagonal (all of them unless
// `upper`) are added; else it is added straight into the contiguous target.
struct Tile {
  int r0, rows, c0, cols;
  bool scratch;
};

// The blocks of a chunk waiting for their products, with their spectral weights, and their
// tiles: the fill's threads take every waiting tile of the chunk in one batch, since the blocks'
// targets are disjoint, and each batch costs the threads one meeting. Each tile weights the
// columns it reads itself, so no block's whole weighted operand is ever held (at N ~ 2000 those
// took a sixth of Z per chunk).
struct PendingBlock {
  BlockProduct p;
  BlockTarget to;
};

struct ProductBuffers {
  std::vector<std::vector<Complesso>> weights; // per waiting block: its K spectral weights
  std::vector<PendingBlock> blocks;
  std::vector<std::pair<std::size_t, Tile>> tiles; // block and tile
  std::size_t batch = 0;                           // batches run so far
  std::vector<TileScratch> scratch;                // per fill thread
};

// The tiles of a block, row panel by row panel: a block of a family with itself from each panel's
// diagonal tile on (in a symmetric fill the tile's lower half takes scrap, which the mirror
// overwrites; else the diagonal tile goes through a scratch). Every block a tail receives lies in
// its upper triangle, the only part packed rows hold, and goes through a scratch.
std::vector<Tile> BlockTiles(const BlockProduct& p, bool toRows, const TFillTuning& tuning) {
  std::vector<Tile> tiles;
  const int panelRows = std::max(1, tuning.tileRows), panelColumns = std::max(1, tuning.tileColumns);
  const auto columns = [&](int r0, int rows, int from, bool scratch) {
    for (int c0 = from; c0 < p.v2; c0 += panelColumns)
      tiles.push_back({r0, rows, c0, std::min(c0 + panelColumns, p.v2) - c0, scratch});
  };
  for (int i0 = 0; i0 < p.v1; i0 += panelRows) {
    const int i1 = std::min(i0 + panelRows, p.v1), rows = i1 - i0;
    if (toRows) {
      columns(i0, rows, p.upperOnly ? i0 : 0, true);
    } else if (!p.upperOnly || p.lowerFree) {
      columns(i0, rows, p.upperOnly ? i0 : 0, false);
    } else {
      tiles.push_back({i0, rows, i0, rows, true});
      columns(i0, rows, i1, false);
    }
  }
  return tiles;
}

// The weighted operand of the tile's columns in the thread's scratch, rows 2c = T2[c0 + c] Re w and
// 2c + 1 = T2[c0 + c] Im w, each of ld doubles (the products read their first K); a block that
// needs one part of the weights gets only row c = T2[c0 + c] times that part.
const double* WeightedColumns(const BlockProduct& p, int ld, int K, const Complesso* w, const Tile& t,
                              std::size_t batch, std::size_t block, TileScratch& scratch) {
  if (scratch.batch == batch && scratch.block == block && scratch.c0 == t.c0 && scratch.cols == t.cols)
    return scratch.operand.data();
  const std::size_t L = static_cast<std::size_t>(ld), k = static_cast<std::size_t>(K);
  const bool both = p.parts == WeightParts::Both, imaginary = p.parts == WeightParts::ImaginaryOnly;
  const std::size_t rowsPerColumn = both ? 2 : 1;
  // Only grown: every entry a product reads is written below.
  if (const std::size_t need = rowsPerColumn * static_cast<std::size_t>(t.cols) * L;
      scratch.operand.size() < need)
    scratch.operand.resize(need);
  for (std::size_t c = 0; c < static_cast<std::size_t>(t.cols); ++c) {
    const double* t2 = p.T2 + (static_cast<std::size_t>(t.c0) + c) * L;
    double* re = scratch.operand.data() + rowsPerColumn * c * L;
    if (!both) {
      for (std::size_t m = 0; m < k; ++m)
        re[m] = t2[m] * (imaginary ? w[m].Im : w[m].Re);
      continue;
    }
    double* im = re + L;
    for (std::size_t m = 0; m < k; ++m) {
      re[m] = t2[m] * w[m].Re;
      im[m] = t2[m] * w[m].Im;
    }
  }
  scratch.batch = batch, scratch.block = block, scratch.c0 = t.c0, scratch.cols = t.cols;
  return scratch.operand.data();
}

void AddTile(const BlockProduct& p, int ld, int K, const double* bc, const BlockTarget& to, const Tile& t,
             TileScratch& scratch) {
  const std::size_t L = static_cast<std::size_t>(ld);
  const double* a = p.T1 + static_cast<std::size_t>(t.r0) * L;
  const bool both = p.parts == WeightParts::Both;
  if (!t.scratch && both) {
    double* c = to.C + static_cast<std::size_t>(t.r0) * to.ldc + 2 * static_cast<std::size_t>(t.c0);
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, t.rows, 2 * t.cols, K, 1.0, a, ld, bc, ld, 1.0, c,
                static_cast<int>(to.ldc));
    return;
  }
  // One part of the weights: the product is that part of each entry, added beside the other.
  const std::size_t stride = (both ? 2 : 1) * static_cast<std::size_t>(t.cols);
  // Only grown: the product overwrites what it reads (beta 0), so stale entries never count.
  if (const std::size_t need = static_cast<std::size_t>(t.rows) * stride; scratch.tile.size() < need)
    scratch.tile.resize(need);
  double* tile = scratch.tile.data();
  cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, t.rows, static_cast<int>(stride), K, 1.0, a, ld, bc,
              ld, 0.0, tile, static_cast<int>(stride));
  const int part = p.parts == WeightParts::ImaginaryOnly ? 1 : 0;
  const auto rowAt = [&](int r) {
    return to.rows != nullptr
               ? reinterpret_cast<double*>(to.rows[to.r + static_cast<std::size_t>(t.r0 + r)] + to.k +
                                           static_cast<std::size_t>(t.c0))
               : to.C + static_cast<std::size_t>(t.r0 + r) * to.ldc + 2 * static_cast<std::size_t>(t.c0);
  };
  for (int r = 0; r < t.rows; ++r) {
    // First column of the row to add, relative to the tile: the diagonal for a block of a family
    // with itself.
    const int first = p.upperOnly ? std::max(0, t.r0 + r - t.c0) : 0;
    const double* src = tile + static_cast<std::size_t>(r) * stride;
    double* row = rowAt(r);
    // Each row of the target lies far from the last: ask for the next one while this one is added.
    if (r + 1 < t.rows) {
      const char* next = reinterpret_cast<const char*>(rowAt(r + 1));
      for (std::size_t b = 0; b < 2 * sizeof(double) * static_cast<std::size_t>(t.cols); b += 64)
        __builtin_prefetch(next + b, 1);
    }
    if (!both) {
      for (int c = first; c < t.cols; ++c)
        row[2 * c + part] = row[2 * c + part] + src[c];
      continue;
    }
    for (int c = first; c < t.cols; ++c) {
      row[2 * c] = row[2 * c] + src[2 * c];
      row[2 * c + 1] = row[2 * c + 1] + src[2 * c + 1];
    }
  }
}

// Runs every waiting tile on the fill's threads.
void RunWaitingTiles(ProductBuffers& buf, int ld, int K, TTaskPool& pool) {
  if (buf.tiles.empty()) return;
  const std::size_t batch = ++buf.batch;
  buf.scratch.resize(static_cast<std::size_t>(pool.Threads()));
  pool.Run(buf.tiles.size(), [&](std::size_t i, int thread) {
    const auto& [block, tile] = buf.tiles[i];
    const PendingBlock& pb = buf.blocks[block];
    TileScratch& scratch = buf.scratch[static_cast<std::size_t>(thread)];
    const double* b = WeightedColumns(pb.p, ld, K, buf.weights[block].data(), tile, batch, block, scratch);
    AddTile(pb.p, ld, K, b, pb.to, tile, scratch);
  });
  buf.blocks.clear();
  buf.tiles.clear();
}

// C += T1 diag(w) T2^T over the chunk's K modes: with B' rows 2c = T2[c] Re w and 2c + 1 =
// T2[c] Im w, the interleaved block is the real product T1 B'^T. The block's tiles wait for
// RunWaitingTiles.
void AddBlock(const BlockProduct& p, int K, const std::vector<Complesso>& w, const BlockTarget& to,
              const TFillTuning& tuning, ProductBuffers& buf) {
  if (p.v1 == 0 || p.v2 == 0 || K == 0) return;
  // Every term is an exact zero; a non-finite weight still goes through so that it shows.
  const bool finite = AllFinite(w, K);
  if (finite && (p.zeroFactor || AllZero(w, K))) return;
  const std::size_t block = buf.blocks.size();
  // Kept with the block: the caller reuses its vector for the next one.
  if (buf.weights.size() <= block) buf.weights.resize(block + 1);
  buf.weights[block].assign(w.begin(), w.begin() + K);
  buf.blocks.push_back({p, to});
  if (finite && tuning.onePartProducts) buf.blocks.back().p.parts = NeededParts(w, K);
  std::vector<Tile> tiles = BlockTiles(p, to.rows != nullptr, tuning);
  // Column panel by column panel, so that a thread's next tile often reads the columns it has
  // weighted already (the order of disjoint tiles changes no sum).
  std::stable_sort(tiles.begin(), tiles.end(), [](const Tile& a, const Tile& b) { return a.c0 < b.c0; });
  for (const Tile& tile : tiles)
    buf.tiles.emplace_back(block, tile);
}

} // namespace

struct FastProductStorage::Buffers {
  ProductBuffers product;
};

FastProductStorage::FastProductStorage() : buffers_(std::make_unique<Buffers>()) {}

FastProductStorage::~FastProductStorage() = default;

namespace {

// The products of one chunk: operands, targets and the block loops of the reference order.
class ChunkBlocks {
public:
  ChunkBlocks(const FastFillContext& ctx, const FastChunk& ch)
      : ctx_(ctx), ch_(ch), K_(ch.count), ld_(ch.capacity), f_(ctx.freqGHz), f2_(ctx.freqGHz * 0.5),
        lv2_(ctx.secondLevels), lowerFree_(!ch.tail && !ctx.activeTerms),
        N2_(2 * static_cast<std::size_t>(ctx.N)), w1_(static_cast<std::size_t>(ch.count)),
        w2_(static_cast<std::size_t>(ch.count)),
        buf_(ctx.storage != nullptr ? ctx.storage->Get().product : own_) {
    if (!ch.tail) z_ = Base(ctx.Z);
    if (ch.fitted && lv2_ == nullptr)
      throw std::logic_error("a fitted tail chunk without its second frequency");
  }

  // x-x or z-z: -(tmK2 g1 + teK2 g5) / kt^2; the tail splits it into the TM part (charge, 1/f,
  // stored times f) into M1 and the TE part (current, f, stored over f) into M2.
  void HorizontalDiagonal(const Family& fam, bool xFamily) {
    const bool zero = FamilyIsZero(fam, ch_, ctx_.levels->NumConductorLevels);
    ForLevelPairs(true, [&](int l1, int s, int l2, int t) {
      const int gi = SubStart(l1) + s, gj = SubStart(l2) + t;
      for (int m = 0; m < K_; ++m) {
        const TModeWavenumbers& k = ch_.modes[static_cast<std::size_t>(m)];
        const double tmK2 = xFamily ? k.kx2 : k.kz2, teK2 = xFamily ? k.kz2 : k.kx2;
        const std::size_t um = static_cast<std::size_t>(m);
        if (!ch_.tail) {
          const Complesso tm = Scale(ch_.G(m, 0, gi, gj), tmK2), te = Scale(ch_.G(m, 4, gi, gj), teK2);
          w1_[um] = Scale({tm.Re + te.Re, tm.Im + te.Im}, -1 / k.kt2);
          continue;
        }
        // The TM part times f and the TE part over f, at the fill's frequency or the second one.
        const auto split = [&](bool second, double f, Complesso& tmPart, Complesso& tePart) {
          const Complesso tm = Scale(second ? ch_.G2(m, 0, gi, gj) : ch_.G(m, 0, gi, gj), tmK2);
          const Complesso te = Scale(second ? ch_.G2(m, 4, gi, gj) : ch_.G(m, 4, gi, gj), teK2);
          tmPart = Scale(tm, -f / k.kt2);
          tePart = Scale(te, -1 / (f * k.kt2));
        };
        split(false, f_, w1_[um], w2_[um]);
        if (ch_.fitted) {
          Complesso tm2, te2;
          split(true, f2_, tm2, te2);
          Fit(um, tm2, te2);
        }
      }
      const BlockProduct p = Operands(fam, l1, fam, l2, l1 == l2 && s == t, zero);
      AddBlock(p, K_, w1_, Target(ctx_.M1, fam, l1, s, fam, l2, t), *ctx_.tuning, buf_);
      if (ch_.tail) AddBlock(p, K_, w2_, Target(ctx_.M2, fam, l1, s, fam, l2, t), *ctx_.tuning, buf_);
    });
  }

  // x rows against y columns (G2 at (x, y) and kx) or y rows against z columns (G2 at (z, y) and
  // kz): -T1 T2 k_h G2 / (E1 E2); the tail takes it times f into M1.
  void HorizontalVertical(const Family& rows, const Family& cols, bool rowsHorizontal) {
    const bool zero = FamilyIsZero(rows, ch_, ctx_.levels->NumConductorLevels) ||
                      FamilyIsZero(cols, ch_, ctx_.levels->NumConductorLevels);
    const TLevelValues& lv = *ctx_.levels;
    ForLevelPairs(false, [&](int l1, int s, int l2, int t) {
      const Complesso e12 = Mul(lv.OmegaEpsLevel[At(l1)], lv.OmegaEpsLevel[At(l2)]);
      const Complesso secondE12 =
          ch_.fitted ? Mul(lv2_->OmegaEpsLevel[At(l1)], lv2_->OmegaEpsLevel[At(l2)]) : Complesso{};
      const int gi = SubStart(l1) + s, gj = SubStart(l2) + t;
      for (int m = 0; m < K_; ++m) {
        const TModeWavenumbers& k = ch_.modes[static_cast<std::size_t>(m)];
        const auto weight = [&](bool second) {
          const int i = rowsHorizontal ? gi : gj, j = rowsHorizontal ? gj : gi;
          const Complesso g2 = second ? ch_.G2(m, 1, i, j) : ch_.G(m, 1, i, j);
          const Complesso w = Div(Scale(g2, rowsHorizontal ? k.kx : k.kz), second ? secondE12 : e12);
          return Scale(w, ch_.tail ? -(second ? f2_ : f_) : -1.0);
        };
        w1_[static_cast<std::size_t>(m)] = weight(false);
        if (ch_.fitted) Fit(static_cast<std::size_t>(m), weight(true));
      }
      Deposit(Operands(rows, l1, cols, l2, false, zero), Target(ctx_.M1, rows, l1, s, cols, l2, t));
    });
  }

  // x rows against z columns: G3 (-kz kx / kt^2).
  void XZ() {
    const Family xs = XOf(ctx_), zs = ZOf(ctx_);
    const bool zero = FamilyIsZero(xs, ch_, ctx_.levels->NumConductorLevels) ||
                      FamilyIsZero(zs, ch_, ctx_.levels->NumConductorLevels);
    ForLevelPairs(false, [&](int l1, int s, int l2, int t) {
      const int gi = SubStart(l1) + s, gj = SubStart(l2) + t;
      for (int m = 0; m < K_; ++m) {
        const TModeWavenumbers& k = ch_.modes[static_cast<std::size_t>(m)];
        const auto weight = [&](bool second) {
          const Complesso w =
              Scale(second ? ch_.G2(m, 2, gi, gj) : ch_.G(m, 2, gi, gj), -k.kz * k.kx / k.kt2);
          return ch_.tail ? Scale(w, second ? f2_ : f_) : w;
        };
        w1_[static_cast<std::size_t>(m)] = weight(false);
        if (ch_.fitted) Fit(static_cast<std::size_t>(m), weight(true));
      }
      Deposit(Operands(xs, l1, zs, l2, false, zero), Target(ctx_.M1, xs, l1, s, zs, l2, t));
    });
  }

  // y-y: -kt^2 G4, less the thickness term of the vertical current's own section on one
  // sub-level, d / (j omega eps).
  void YY() {
    const Family ys = YOf(ctx_);
    const bool zero = FamilyIsZero(ys, ch_, ctx_.levels->NumConductorLevels);
    const TLevelValues& lv = *ctx_.levels;
    ForLevelPairs(true, [&](int l1, int s, int l2, int t) {
      const int gi = SubStart(l1) + s, gj = SubStart(l2) + t;
      const std::size_t e1 = At(l1);
      const int n1 = lv.NfyLevel[e1];
      for (int m = 0; m < K_; ++m) {
        const TModeWavenumbers& k = ch_.modes[static_cast<std::size_t>(m)];
        const auto weight = [&](bool second) {
          const TLevelValues& at = second ? *lv2_ : lv;
          Complesso w = Scale(second ? ch_.G2(m, 3, gi, gj) : ch_.G(m, 3, gi, gj), -k.kt2);
          if (l1 == l2 && s == t) {
            const double hf = at.HLevel[e1], ff = at.NfFactorLevel[e1];
            const double d = (s > 0 && s < n1 - 1) ? hf * (1 - 2 * ff) / (n1 - 2) : hf * ff;
            w = Sub(w, Scale(at.InvJOmegaEpsLevel[e1], d));
          }
          return ch_.tail ? Scale(w, second ? f2_ : f_) : w;
        };
        w1_[static_cast<std::size_t>(m)] = weight(false);
        if (ch_.fitted) Fit(static_cast<std::size_t>(m), weight(true));
      }
      Deposit(Operands(ys, l1, ys, l2, l1 == l2 && s == t, zero), Target(ctx_.M1, ys, l1, s, ys, l2, t));
    });
  }

private:
  int SubStart(int level) const { return (*ctx_.levelSubStart)[At(level)]; }

  // Level pairs (all, or l2 >= l1 for a family with itself) and their sub-level pairs (t >= s on
  // one level for a family with itself), as the reference visits them.
  template <typename F> void ForLevelPairs(bool diagonal, F&& body) const {
    const TLevelValues& lv = *ctx_.levels;
    for (int l1 = 1; l1 <= lv.NumConductorLevels; ++l1)
      for (int l2 = diagonal ? l1 : 1; l2 <= lv.NumConductorLevels; ++l2)
        for (int s = 0; s < lv.NfyLevel[At(l1)]; ++s)
          for (int t = (diagonal && l1 == l2) ? s : 0; t < lv.NfyLevel[At(l2)]; ++t)
            body(l1, s, l2, t);
  }

  BlockProduct Operands(const Family& a, int l1, const Family& b, int l2, bool upper, bool zero) const {
    const std::size_t L = static_cast<std::size_t>(ld_);
    return {ch_.T.data() + static_cast<std::size_t>(a.cellOffset[At(l1)]) * L,
            a.vDim[At(l1)],
            ch_.T.data() + static_cast<std::size_t>(b.cellOffset[At(l2)]) * L,
            b.vDim[At(l2)],
            upper,
            zero,
            lowerFree_};
  }

  // The block of row unknowns (l1, s) and column unknowns (l2, t): in Z, or for a tail chunk in
  // the tail matrix `tail`.
  BlockTarget Target(PComplexMatrix tail, const Family& a, int l1, int s, const Family& b, int l2,
                     int t) const {
    const std::size_t r = static_cast<std::size_t>(a.unknownOffset[At(l1)] + s * a.vDim[At(l1)]);
    const std::size_t k = static_cast<std::size_t>(b.unknownOffset[At(l2)] + t * b.vDim[At(l2)]);
    if (ch_.tail) return {nullptr, 0, tail, r, k};
    return {z_ + r * N2_ + 2 * k, N2_, nullptr, 0, 0};
  }

  // M1 only, or for a fitted tail both parts: A into M1, B into M2 (at the same entries).
  void Deposit(const BlockProduct& p, const BlockTarget& to) {
    AddBlock(p, K_, w1_, to, *ctx_.tuning, buf_);
    if (ch_.fitted) AddBlock(p, K_, w2_, {nullptr, 0, ctx_.M2, to.r, to.k}, *ctx_.tuning, buf_);
  }

  // Mode m's share of the fitted tail, from its f T(f) at the fill's frequency (w1_ as the
  // charge part times f, w2_ as the current part over f) and at the second frequency (the
  // same parts): A into w1_, B into w2_. A block without a current part has none at either.
  void Fit(std::size_t m, Complesso secondCharge) {
    w2_[m] = ComplexZero;
    Fit(m, secondCharge, ComplexZero);
  }
  void Fit(std::size_t m, Complesso secondCharge, Complesso secondCurrent) {
    const double f1 = f_, f2 = f2_;
    const Complesso g1 = {w1_[m].Re + w2_[m].Re * f1 * f1, w1_[m].Im + w2_[m].Im * f1 * f1};
    const Complesso g2 = {secondCharge.Re + secondCurrent.Re * f2 * f2,
                          secondCharge.Im + secondCurrent.Im * f2 * f2};
    FitTailEntry(g1, g2, f1, w1_[m], w2_[m]);
  }

public:
  // The products of every block deposited so far.
  void Finish() { RunWaitingTiles(buf_, ld_, K_, *ctx_.pool); }

private:
  const FastFillContext& ctx_;
  const FastChunk& ch_;
  int K_, ld_;
  double f_, f2_;
  const TLevelValues* lv2_; // a fitted chunk's values at the second frequency
  // Z of a symmetric fill: its lower triangle is overwritten by the mirror after the modes (the
  // tail matrices and the matrix with active bricks keep theirs clean).
  bool lowerFree_;
  std::size_t N2_;
  double* z_ = nullptr;
  std::vector<Complesso> w1_, w2_;
  ProductBuffers own_;
  ProductBuffers& buf_;
};

} // namespace

void AccumulateFastChunk(const FastFillContext& ctx, const FastChunk& chunk) {
  if (chunk.count == 0) return;
  ChunkBlocks blocks(ctx, chunk);
  blocks.HorizontalDiagonal(XOf(ctx), true);
  blocks.HorizontalVertical(XOf(ctx), YOf(ctx), true);
  blocks.XZ();
  blocks.YY();
  blocks.HorizontalVertical(YOf(ctx), ZOf(ctx), false);
  blocks.HorizontalDiagonal(ZOf(ctx), false);
  blocks.Finish();
}

// ---- active bricks ----

namespace {

template <typename List> const auto& Record(const List& list, int pos) {
  if (pos < 0 || static_cast<std::size_t>(pos) >= list.size())
    throw std::out_of_range("per-level cell count beyond its cell list");
  return *list[static_cast<std::size_t>(pos)];
}

} // namespace

FastActiveTerms::FastActiveTerms(const FastFillContext& ctx, std::span<const std::uint8_t> flags)
    : ctx_(ctx) {
  const TStructureCells& cells = *ctx.cells;
  const TUnknownNumbering& num = *ctx.numbering;
  activeUnknown_.assign(static_cast<std::size_t>(ctx.N), 0);
  for (int kind : {0, 2}) {
    const Family fam = kind == 0 ? XOf(ctx) : ZOf(ctx);
    for (int l = 1; l <= ctx.levels->NumConductorLevels; ++l) {
      const std::size_t e = At(l);
      for (int c = 0; c < fam.vDim[e]; ++c) {
        const int cellIndex = fam.cellOffset[e] + c;
        if (flags[static_cast<std::size_t>(cellIndex)] != 1) continue;
        // Control level and delay from the record: the first set when its brick is active.
        int control = 0;
        double tau = 0;
        if (kind == 0) {
          if (c < cells.VNdimx[e]) {
            const int k = num.ListOffsetJx[e] + c;
            const TElListaJx& r = Record(*cells.ListaJx, k);
            control = r.MActive1 ? r.ctrlLayer1 : r.CtrlLayer2;
            tau = CellMaterial(ctx.materials, r, static_cast<std::size_t>(k), r.MActive1 ? 1 : 2).tau;
          } else {
            const int k = num.ListOffsetSpecialJx[e] + c - cells.VNdimx[e];
            const TElListaSpecialJx& r = Record(*cells.ListaSpecialJx, k);
            control = r.ctrlLayer, tau = CellMaterial(ctx.materials, r, static_cast<std::size_t>(k)).tau;
          }
        } else {
          if (c < cells.VNDimz[e]) {
            const int k = num.ListOffsetJz[e] + c;
            const TElListaJz& r = Record(*cells.ListaJz, k);
            control = r.MActive1 ? r.ctrlLayer1 : r.ctrlLayer2;
            tau = CellMaterial(ctx.materials, r, static_cast<std::size_t>(k), r.MActive1 ? 1 : 2).tau;
          } else {
            const int k = num.ListOffsetSpecialJz[e] + c - cells.VNDimz[e];
            const TElListaSpecialJz& r = Record(*cells.ListaSpecialJz, k);
            control = r.ctrlLayer, tau = CellMaterial(ctx.materials, r, static_cast<std::size_t>(k)).tau;
          }
        }
        // A control level read from a project must name a conductor level of this structure.
        if (control < 1 || control > ctx.levels->NumConductorLevels) control = 0;
        cells_.push_back({kind, l, c, cellIndex, control, tau, {}, {}});
        for (int s = 0; s < ctx.levels->NfyLevel[e]; ++s)
          activeUnknown_[static_cast<std::size_t>(fam.unknownOffset[e] + s * fam.vDim[e] + c)] = 1;
      }
    }
  }
}

void FastActiveTerms::AddChunk(const FastChunk& chunk) {
  if (chunk.count == 0) return;
  for (ActiveCell& a : cells_)
    if (a.controlLevel != 0) AddCellChunk(a, chunk);
}

// Per mode and per other point (family, level lo, sub-level to), the delayed coefficient of the
// active cell; then one product over the chunk's modes with the other family's coefficients of
// that level gives the active row's entries against all its cells.
void FastActiveTerms::AddCellChunk(ActiveCell& a, const FastChunk& ch) {
  const TLevelValues& lv = *ctx_.levels;
  const NfyType& subStart = *ctx_.levelSubStart;
  const int K = ch.count, lc = a.controlLevel;
  const std::size_t cap = static_cast<std::size_t>(ch.capacity);
  const double f = ctx_.freqGHz;
  std::vector<Complesso>& target = ch.tail ? a.tail : a.ordinary;
  if (target.empty()) target.assign(static_cast<std::size_t>(ctx_.N), ComplexZero);
  std::vector<double> u(2 * cap);
  const double* activeCoefficients = ch.A.data() + static_cast<std::size_t>(a.cellIndex) * cap;
  const std::size_t ec = At(lc);
  const int subC = subStart[ec], nC = lv.NfyLevel[ec];
  for (int family = 0; family < 3; ++family) {
    const Family fam = family == 0 ? XOf(ctx_) : family == 1 ? YOf(ctx_) : ZOf(ctx_);
    for (int lo = 1; lo <= lv.NumConductorLevels; ++lo) {
      const std::size_t eo = At(lo);
      const int v = fam.vDim[eo];
      if (v == 0) continue;
      for (int to = 0; to < lv.NfyLevel[eo]; ++to) {
        const int go = subStart[eo] + to;
        for (int m = 0; m < K; ++m) {
          const TModeWavenumbers& k = ch.modes[static_cast<std::size_t>(m)];
          const double aA = activeCoefficients[m];
          Complesso c;
          if (family != 1) {
            // Field of the controlling vertical current at a horizontal other cell: G2 summed
            // over the control sub-levels, times the other cell's wavenumber over both omega eps.
            Complesso p = ComplexZero;
            for (int cs = 0; cs < nC; ++cs) {
              const Complesso g = ch.G(m, 1, go, subC + cs);
              p = {p.Re + g.Re, p.Im + g.Im};
            }
            p = Scale(p, family == 0 ? k.kx : k.kz);
            p = Div(p, Mul(lv.OmegaEpsLevel[ec], lv.OmegaEpsLevel[eo]));
            c = Scale(p, -aA);
          } else {
            // A vertical other cell: -kt^2 G4 over the control sub-levels, less the section term
            // H F / (j omega eps) of the control level where the sub-levels coincide.
            Complesso p = ComplexZero;
            for (int cs = 0; cs < nC; ++cs) {
              Complesso term = Scale(ch.G(m, 3, subC + cs, go), -k.kt2);
              if (cs == to && lc == lo)
                term = Sub(term, Scale(lv.InvJOmegaEpsLevel[ec], lv.HLevel[ec] * lv.NfFactorLevel[ec]));
              p = {p.Re + term.Re, p.Im + term.Im};
            }
            c = Scale(p, aA);
          }
          if (ch.tail) c = Scale(c, f);
          u[static_cast<std::size_t>(m)] = c.Re;
          u[cap + static_cast<std::size_t>(m)] = c.Im;
        }
        const double* T = ch.T.data() + static_cast<std::size_t>(fam.cellOffset[eo]) * cap;
        double* out = reinterpret_cast<double*>(target.data() + fam.unknownOffset[eo] + to * v);
        TBlasCallThreads threads(4.0 * v * K);
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, v, 2, K, 1.0, T, static_cast<int>(cap), u.data(),
                    static_cast<int>(cap), 1.0, out, 2);
      }
    }
  }
}

void FastActiveTerms::Finish(PComplexMatrix Z, PComplexMatrix M3) {
  const int N = ctx_.N;
  // The ordinary term of a pair with an active cell in both triangles: the upper entry holds
  // exactly that sum so far (the delayed terms are still apart), written once per pair.
  for (int a = 0; a < N; ++a) {
    if (activeUnknown_[static_cast<std::size_t>(a)] == 0) continue;
    for (int j = 0; j < a; ++j)
      Z[a][j] = Z[j][a];
    for (int i = a + 1; i < N; ++i)
      if (activeUnknown_[static_cast<std::size_t>(i)] == 0) Z[i][a] = Z[a][i];
  }
  const double f = ctx_.freqGHz;
  const TLevelValues& lv = *ctx_.levels;
  for (const ActiveCell& a : cells_) {
    if (a.controlLevel == 0) continue;
    const Family fam = a.kind == 0 ? XOf(ctx_) : ZOf(ctx_);
    const std::size_t e = At(a.level);
    Complesso delay;
    CEXP({0, MinusTwoPiGiga * f * a.tau}, delay);
    for (int s = 0; s < lv.NfyLevel[e]; ++s) {
      const int row = fam.unknownOffset[e] + s * fam.vDim[e] + a.cell;
      if (!a.ordinary.empty()) {
        for (int k = 0; k < N; ++k) {
          const Complesso v = Mul(a.ordinary[static_cast<std::size_t>(k)], delay);
          Z[row][k] = {Z[row][k].Re + v.Re, Z[row][k].Im + v.Im};
        }
      }
      if (!a.tail.empty() && M3 != nullptr) {
        for (int k = 0; k < N; ++k) {
          const Complesso& v = a.tail[static_cast<std::size_t>(k)];
          M3[row][k] = {M3[row][k].Re + v.Re, M3[row][k].Im + v.Im};
        }
      }
    }
  }
}

} // namespace quelmar
