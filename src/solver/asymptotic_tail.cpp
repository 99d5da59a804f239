#include "solver/asymptotic_tail.h"

#include <algorithm>
#include <cstddef>

#include "layout/cells.h"
#include "layout/state.h"
#include "numerics/blas_threads.h"
#include "numerics/physical_constants.h"
#include "numerics/task_pool.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

bool SkipUnpaidTailPass = true;

namespace {

int tailPasses = 0;

constexpr int SideM1[4] = {AsymLeftM1, AsymRightM1, AsymTopM1, AsymBottomM1};
constexpr int SideM2[4] = {AsymLeftM2, AsymRightM2, AsymTopM2, AsymBottomM2};

// Box modes of a fill summing nx x nz modes: the kx = 0 and kz = 0 rows and the nx nz others.
double ModesSummed(int nx, int nz) {
  return static_cast<double>(nx) + nz + static_cast<double>(nx) * nz;
}

// Zeroed matrix of order n in the form it is kept in (packed for the symmetric tails), reusing
// the storage when it already has that order and form.
void ZeroedOfOrder(TTailCache& cache, int index, int n) {
  AsymptoticMatrix& m = cache.AsymMatrices[static_cast<std::size_t>(index)];
  const bool packed = KeptPacked(cache, index);
  if (m.Allocated() && m.Order() == n && m.Packed() == packed) {
    m.Zero();
  } else if (packed) {
    m.AllocatePacked(n);
  } else {
    m.Allocate(n);
  }
}

} // namespace

void AddAsymptoticMatrices(PComplexMatrix Z, const Complesso* const* M1, const Complesso* const* M2,
                           const Complesso* const* M3, int N, double f, const NfyType& unknownOffsetY,
                           const NfyType& unknownOffsetZ, std::span<const double> UnknownDelays,
                           bool activeTerms) {
  const int ny = unknownOffsetY[0]; // first y unknown
  const int nz = unknownOffsetZ[0]; // first z unknown
  const bool full = activeTerms;
  // Only a tail fitted over two frequencies (a structure with vertical currents) holds a current
  // part outside the x-x and z-z blocks.
  const bool fittedTail = nz > ny;
  // Each row of Z takes its own sums: rows are shared out to the run's threads in pieces.
  const auto addRows = [&](std::size_t first, std::size_t last) {
    for (int i = static_cast<int>(first); i < static_cast<int>(last); ++i) {
      Complesso* row = Z[i];
      Complesso delay = ComplexOne;
      if (full) CEXP({0, MinusTwoPiGiga * f * UnknownDelays[static_cast<std::size_t>(i)]}, delay);
      for (int j = full ? 0 : i; j < N; ++j) {
        Complesso& z = row[j];
        if (j < i && MODULO(z) <= 1e-80) continue; // left to the mirror
        const int lo = j < i ? j : i, hi = j < i ? i : j;
        Complesso part;
        // Charge part: stored times the frequency it was computed at, scales as 1 / f.
        CRDIV(M1[lo][hi], f, part);
        CSUM(z, part, z);
        if (full) {
          CRDIV(M3[i][j], f, part);
          CMULT(part, delay, part);
          CSUM(z, part, z);
        }
        if (fittedTail || (i < ny && j < ny) || (i >= nz && j >= nz)) {
          // Current part, stored over the frequency, scales as f: of two x or two z unknowns, or
          // of any pair when the tail was fitted over two frequencies.
          CRMULT(M2[lo][hi], f, part);
          CSUM(z, part, z);
        }
      }
    }
  };
  if (N <= 0) return;
  const std::size_t n = static_cast<std::size_t>(N);
  const int threads = BulkPassThreads(n * n * sizeof(Complesso));
  ForEachPiece(n, 16, threads, addRows);
}

void SymmetrizeMatrix(PComplexMatrix Z, int N, bool activeTerms) {
  if (N <= 0) return;
  const bool keepLower = activeTerms;
  // Each task mirrors a band of kBand upper rows into the same band of lower columns, tile by
  // tile, so that the writes down a column stay in cache; the bands touch disjoint entries.
  constexpr int kBand = 64;
  const auto mirror = [&](std::size_t first, std::size_t last) {
    for (std::size_t band = first; band < last; ++band) {
      const int i0 = static_cast<int>(band) * kBand, i1 = std::min(N, i0 + kBand);
      for (int j0 = i0; j0 < N; j0 += kBand) {
        const int j1 = std::min(N, j0 + kBand);
        for (int i = i0; i < i1; ++i)
          for (int j = std::max(i, j0); j < j1; ++j)
            if (!keepLower || MODULO(Z[j][i]) < 1e-80) Z[j][i] = Z[i][j];
      }
    }
  };
  const std::size_t n = static_cast<std::size_t>(N);
  const int threads = BulkPassThreads(n * n * sizeof(Complesso));
  ForEachPiece((n + kBand - 1) / kBand, 1, threads, mirror);
}

bool AsymptoticTailPays(int passes, int nMax, int mMax, int nMaxApp, int mMaxApp, bool frequencyFit) {
  // A fill costs about its mode count (each mode's Green's functions and its share of the block
  // products). The tail pass sums every mode too, but the tail's x-x and z-z blocks go into two
  // matrices (M1 and M2), which makes it about kTailPassFills plain fills; fitted over frequency
  // it sums them all once more. Measured with bench/tail_skip_bench (BM_TailPayback: one BLAS
  // thread, CPU seconds, 64 x 32 modes against 12 x 12, N ~ 2000, the machine shared): the tail
  // pass took 2.4 plain fills, and the tail paid from 3 frequencies without a via, from 7 with
  // one (3 at N ~ 500, where each mode's Green's functions weigh more). The solves cost the same
  // either way and do not count.
  constexpr double kTailPassFills = 2.4;
  if (passes < 1) return false;
  const double all = ModesSummed(nMax, mMax), kept = ModesSummed(nMaxApp, mMaxApp);
  if (kept >= all) return false; // nothing beyond the estimate's modes
  const double tailPass = (frequencyFit ? 2.0 : 1.0) * kTailPassFills * all;
  return tailPass + (passes - 1) * kept < passes * all;
}

bool AsymptoticTailFits(const AsymptoticMatrix& m1, const AsymptoticMatrix& m2, const AsymptoticMatrix* m3,
                        int n) {
  const auto fits = [n](const AsymptoticMatrix& m) { return m.Allocated() && m.Order() == n; };
  return fits(m1) && fits(m2) && (m3 == nullptr || fits(*m3));
}

bool DropAsymptoticInfoThatDoesNotFit(TTailCache& cache, const TTailShape& shape) {
  if (!cache.AsymptoticAvailable) return false;
  auto& m = cache.AsymMatrices;
  bool fits = AsymptoticTailFits(m[AsymMainM1], m[AsymMainM2], shape.activeBricks ? &m[AsymMainM3] : nullptr,
                                 shape.n);
  for (int s = 0; s < 4 && fits; ++s) {
    const std::size_t side = static_cast<std::size_t>(s);
    if (shape.deembedded[side])
      fits = AsymptoticTailFits(m[static_cast<std::size_t>(SideM1[s])],
                                m[static_cast<std::size_t>(SideM2[s])], nullptr, shape.nStd[side]);
  }
  if (fits) return false;
  return DropTailInformation(cache); // releases every matrix, whatever the flags left behind
}

void PrepareAsymptoticStorage(TTailCache& cache, const TTailShape& shape,
                              const std::array<bool, 4>& copiedLater) {
  ZeroedOfOrder(cache, AsymMainM1, shape.n);
  ZeroedOfOrder(cache, AsymMainM2, shape.n);
  if (shape.activeBricks) {
    ZeroedOfOrder(cache, AsymMainM3, shape.n);
  } else {
    cache.AsymMatrices[AsymMainM3].Release();
  }
  for (int s = 0; s < 4; ++s) {
    const std::size_t side = static_cast<std::size_t>(s);
    if (!shape.deembedded[side]) continue;
    if (copiedLater[side]) {
      cache.AsymMatrices[static_cast<std::size_t>(SideM1[s])].Release();
      cache.AsymMatrices[static_cast<std::size_t>(SideM2[s])].Release();
      continue;
    }
    ZeroedOfOrder(cache, SideM1[s], shape.nStd[side]);
    ZeroedOfOrder(cache, SideM2[s], shape.nStd[side]);
  }
}

int TailPassesComputed() {
  return tailPasses;
}

bool ConcludeAsymptoticPass(TTailCache& cache, bool tailsComplete) {
  ++tailPasses;
  if (tailsComplete) {
    // From now on the tails are only read, at (min, max): half the memory holds them.
    for (int k = 0; k < AsymMatrixCount; ++k)
      if (KeptPacked(cache, k)) cache.AsymMatrices[static_cast<std::size_t>(k)].Pack();
    return true;
  }
  // A fill cut short summed only part of the tail: never keep it as if it were whole.
  for (AsymptoticMatrix& m : cache.AsymMatrices)
    m.Zero();
  return false;
}

} // namespace quelmar
