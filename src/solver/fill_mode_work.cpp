/*
 * Supplies the steps of a matrix fill that sums over box modes: checking the work vectors,
 * deriving each level's values, evaluating the stack's Green's functions for one mode, setting the
 * mode limits, and completing the matrix. BuildLevelValues comes before the sub-level counts,
 * which read its slice numbers. The estimate flag links two steps: it shortens one pair of limits
 * in FillModeBounds and makes FinishFill add the asymptotic matrices. FinishFill belongs after the
 * mode sums, since it mirrors the matrix.
 */
#include "solver/fill_mode_work.h"

#include <cstddef>
#include <span>
#include <stdexcept>

#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/message_log.h"
#include "solver/asymptotic_tail.h"
#include "solver/box_modes.h"
#include "solver/closed_form_terms.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

std::size_t At(int level) {
  return static_cast<std::size_t>(level - 1);
}

// Keeps the first status that is not Ok; later ones do not replace it, and the fill carries on.
void Note(StackStatus status, TFillResult& result) {
  if (status != StackStatus::Ok && result.stackStatus == StackStatus::Ok) result.stackStatus = status;
}

// Whether a layer that shapes the stack's Green's function conducts. An end layer counts only
// where it terminates the stack as a material (no wall closes that side).
bool ConductiveStack(const TFrequencyState& fs) {
  for (int i = 1; i <= fs.nSubs && i <= MaxLayers; ++i) {
    if (fs.sigmaLayer[static_cast<std::size_t>(i)] == 0) continue;
    if (i > 1 && i < fs.nSubs) return true;
    const bool bottom = i == 1;
    const TEnclosureWalls& w = fs.walls;
    const bool walled = bottom ? (w.BottomWallClosed || w.BottomWallPMC || w.BottomWallOpen)
                               : (w.TopWallClosed || w.TopWallPMC || w.TopWallOpen);
    // A conducting end layer behind a wall does not end the search, as the layers above it still
    // have to be tested.
    if (!walled) return true;
  }
  return false;
}

} // namespace

// Throws before any work is done. The mode coefficients are needed in both cases, the other
// vectors only for a full fill; the delays are counted per unknown (N), the rest per cell.
void CheckFillWorkVectors(const TFillRequest& rq, bool full) {
  if (rq.frequency == nullptr) throw std::invalid_argument("FillGreenMatrix: no frequency in the request");
  const std::size_t cellCount = static_cast<std::size_t>(rq.numX + rq.numY + rq.numZ);
  if (rq.CellModeCoefficients.size() < cellCount ||
      (full && (rq.CellActiveCoefficients.size() < cellCount || rq.ActiveCellFlags.size() < cellCount ||
                rq.UnknownDelays.size() < static_cast<std::size_t>(rq.N))))
    throw std::invalid_argument("FillGreenMatrix: a work vector is shorter than the structure");
}

// The level's material and slicing, from the layer k(l) = nSubs - l - 1 it lies at the bottom of.
TLevelValues BuildLevelValues(const TFrequencyState& fs, const TLevelTables& tables) {
  TLevelValues v;
  v.NumConductorLevels = tables.NumConductorLevels;
  for (int l = 1; l <= tables.NumConductorLevels; ++l) {
    // With nSubs = 5, level 1 takes layer 3. The index is not checked here, so the level count
    // must stay at or below nSubs - 2 to keep k at 1 or more.
    const std::size_t k = static_cast<std::size_t>(fs.nSubs - l - 1);
    v.NfyLevel[At(l)] = fs.nfyLayer[k];
    v.NfFactorLevel[At(l)] = fs.nfFactorLayer[k];
    v.HLevel[At(l)] = fs.hLayer[k];
    CMULT(fs.omegaEps0, fs.epsLayer[k], v.OmegaEpsLevel[At(l)]);
    Complesso jOmegaEps;
    CMULT(v.OmegaEpsLevel[At(l)], ComplexJ, jOmegaEps);
    // This is 1 / (j omega eps): an omega eps of 2 gives -0.5j.
    CDIV(ComplexOne, jOmegaEps, v.InvJOmegaEpsLevel[At(l)]);
  }
  return v;
}

int CountSubLevels(const TLevelValues& levels, const TLevelTables& tables) {
  int subLevels = 0;
  for (int l = 1; l <= tables.NumConductorLevels; ++l)
    subLevels += levels.NfyLevel[At(l)];
  return subLevels;
}

// Three levels with seven sub-levels between them give 4 in the 2.5D mode and 8 otherwise.
int TransferCount(const TLevelTables& tables, int subLevels) {
  return (tables.Mode25D ? tables.NumConductorLevels : subLevels) + 1;
}

// Evaluates one mode (kx2, kz2) in a fixed order: the immittances fill the Z tables and gamma, the
// transfer step takes these to prepare its own tables, and the Green's functions take both. The
// results go to the same position [i][j] of five matrices.
void ComputeModeGreen(ModeWork& w, const TLevelTables& levels, const TEmptyLayerFlags& emptyLayer,
                      const TFrequencyState& fs, double kx2, double kz2, TFillResult& result) {
  const std::span<const PComplexMatrix> tTM(w.tmPointers), tTE(w.tePointers);
  PComplexMatrix G1 = w.green[0]->Get(), G2 = w.green[1]->Get(), G3 = w.green[2]->Get(),
                 G4 = w.green[3]->Get(), G5 = w.green[4]->Get();
  const NfyType& subStart = levels.LevelSubStart;
  const int NCL = levels.NumConductorLevels;
  if (levels.Mode25D) {
    StackImmittance25D(w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZTM, w.ZTE, w.ZpTM, w.ZpTE, w.gamma, fs, levels,
                       kx2, kz2);
    StackTransfer25D(w.gamma, fs, levels, w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZTM, w.ZTE, w.ZpTM, w.ZpTE,
                     tTM, tTE, w.scratch1.Get(), w.scratch2.Get(), *w.R_TM, *w.R_TE);
    for (int p = 1; p <= NCL; ++p) {
      for (int q = 1; q <= NCL; ++q) {
        // Pairs with an empty level are skipped, and their entries keep whatever the matrices held
        // before, so they must not be read as results of this mode.
        if (emptyLayer[At(p)] || emptyLayer[At(q)]) continue;
        // In the 2.5D mode a level pair has a single entry, at the first sub-level of each.
        const int i = subStart[At(p)], j = subStart[At(q)];
        Note(StackGreenFunction25D(w.gamma, fs, levels, w.ZTM, w.ZTE, w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE,
                                   w.ZpTM, w.ZpTE, *w.R_TM, *w.R_TE, p, q, G1[i][j], G2[i][j], G3[i][j],
                                   G4[i][j], G5[i][j]),
             result);
      }
    }
    return;
  }
  StackImmittance(w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZTM, w.ZTE, w.ZpTM, w.ZpTE, w.gamma, fs, levels, kx2,
                  kz2);
  StackTransfer(w.gamma, levels, fs, w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE, w.ZTM, w.ZTE, w.ZpTM, w.ZpTE, tTM,
                tTE, w.scratch1.Get(), w.scratch2.Get(), *w.R_TM, *w.R_TE);
  for (int p = 1; p <= NCL; ++p) {
    for (int q = 1; q <= NCL; ++q) {
      if (emptyLayer[At(p)] || emptyLayer[At(q)]) continue;
      const int mp = levels.NfyLevel[At(p)], mq = levels.NfyLevel[At(q)];
      for (int s = 0; s < mp; ++s) {
        for (int t = 0; t < mq; ++t) {
          // Matrix rows count sub-levels downwards from the level; the tables count upwards.
          const int i = subStart[At(p)] + s, j = subStart[At(q)] + t;
          // For a level starting at 4 with three slices, s = 0 gives i = 4 and ri = 6, while s = 2
          // gives i = 6 and ri = 4. The G matrices are indexed by i and j; the reversed pair is
          // only passed on.
          const int ri = subStart[At(p)] + mp - s - 1, rj = subStart[At(q)] + mq - t - 1;
          Note(StackGreenFunction(w.gamma, fs, levels, w.ZTM, w.ZTE, w.ZupTM, w.ZdnTM, w.ZupTE, w.ZdnTE,
                                  w.ZpTM, w.ZpTE, *w.R_TM, *w.R_TE, s, t, p, q, i, j, ri, rj, G1[i][j],
                                  G2[i][j], G3[i][j], G4[i][j], G5[i][j]),
               result);
        }
      }
    }
  }
}

bool EstimateApplies(const TFillRequest& rq, const AsymptoticMatrix& M1, const AsymptoticMatrix& M2,
                     const AsymptoticMatrix& M3, bool full) {
  if (!rq.asymptoticOn) return false;
  // Conduction adds a loss term to the permittivity that goes as sigma / omega, so a tail taken at
  // one frequency cannot simply be rescaled to another.
  if (ConductiveStack(*rq.frequency)) {
    LogAddOnce("Asymptotic estimate not used: the substrate conducts (sigma > 0), so the tail of the "
               "modes does not scale with frequency; all modes are summed at every frequency");
    return false;
  }
  // M3 takes part only in a full fill; otherwise null tells the check to do without it.
  return AsymptoticTailFits(M1, M2, full ? &M3 : nullptr, rq.N);
}

// Reuse outranks the estimate. With NMax = 100 and NMaxApp = 30, reuse gives lx = ax = 30, the
// estimate alone lx = 100 and ax = 30, and neither gives 100 for both.
TFillModeBounds FillModeBounds(const TFillRequest& rq, bool estimate, bool reuse) {
  int lx = rq.NMax, ax = rq.NMax, lz = rq.MMax, az = rq.MMax;
  if (reuse) {
    lx = ax = rq.NMaxApp;
    lz = az = rq.MMaxApp;
  } else if (estimate) {
    ax = rq.NMaxApp;
    az = rq.MMaxApp;
  }
  // A magnetic wall halves the wavenumber per index, so limit and step double together. A limit of
  // 100 becomes 200, and ModeKx(200) = 200 BoxPi / (2a) is the same highest wavenumber as before.
  const int stepX = rq.rightWallPMC ? 2 : 1, stepZ = rq.lowerWallPMC ? 2 : 1;
  lx *= stepX, ax *= stepX, lz *= stepZ, az *= stepZ;
  return {lx, ax, lz, az, stepX, stepZ};
}

// i is an index in the stepping of FillModeBounds; both must see the same rightWallPMC, or the
// wavenumbers come out wrong by a factor of two.
double ModeKx(const TFillRequest& rq, int i) {
  return rq.rightWallPMC ? i * BoxPi / (2 * rq.a) : i * BoxPi / rq.a;
}

double ModeKz(const TFillRequest& rq, int j) {
  return rq.lowerWallPMC ? j * BoxPi / (2 * rq.b) : j * BoxPi / rq.b;
}

TModeProjection ModeProjection(const TFillRequest& rq, double kx, double kz, double q, double q2) {
  // The values are matched to the fields by position, so this order must follow the struct. q and
  // q2 are passed on as given, without checking one against the other.
  return {
      kx, kx * kx, kz, kz * kz, q, q2, ModeLength(rq.a, rq.rightWallPMC), ModeLength(rq.b, rq.lowerWallPMC)};
}

void FinishFill(PComplexMatrix Z, const AsymptoticMatrix& M1, const AsymptoticMatrix& M2,
                PComplexMatrix m3Rows, const TFillRequest& rq, bool estimate, bool full) {
  // The request's cells, numbering, levels and frequency must all be set, as they are dereferenced
  // here.
  const TStructureCells& cells = *rq.cells;
  const TUnknownNumbering& num = *rq.numbering;
  if (estimate) {
    // Added before either call of SymmetrizeMatrix, because only the upper rows are supplied and
    // the mirroring has to carry them across.
    AddAsymptoticMatrices(Z, M1.UpperRows(), M2.UpperRows(), m3Rows, rq.N, rq.frequency->freqGHz,
                          num.UnknownOffsetY, num.UnknownOffsetZ, rq.UnknownDelays, full);
  }
  if (full) {
    SymmetrizeMatrix(Z, rq.N, full);
    // In a full fill the matrix is already mirrored and nothing mirrors it again, so what this
    // call writes is final.
    AddClosedFormTerms(Z, cells, num, rq.levels->NumConductorLevels, *rq.frequency, rq.K0Asymp, full,
                       rq.materials, rq.tuning.closedFormBuckets);
  } else {
    AddClosedFormTerms(Z, cells, num, rq.levels->NumConductorLevels, *rq.frequency, rq.K0Asymp, full,
                       rq.materials, rq.tuning.closedFormBuckets);
    // Here the mirroring comes last, so it also covers the closed-form terms just added. Swapping
    // the two calls would leave those terms out of it.
    SymmetrizeMatrix(Z, rq.N, full);
  }
}

} // namespace quelmar
