#include "solver/block_accumulation.h"

#include <cstddef>

#include "numerics/physical_constants.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Plain complex arithmetic of the inner loops (the textbook formulas of the complex library).
inline void AddTo(Complesso& entry, Complesso v) {
  entry.Re = entry.Re + v.Re;
  entry.Im = entry.Im + v.Im;
}

inline std::size_t At(int level) {
  return static_cast<std::size_t>(level - 1);
}

enum class Kind { X, Y, Z };

// One current family of the structure: its per-level unknown and cell offsets and counts.
struct Family {
  Kind kind;
  const NfyType& unknownOffset;
  const NfyType& cellOffset;
  const NfyType& vDim;
};

Family XFamily(const TBlockInputs& in) {
  return {Kind::X, in.numbering->UnknownOffsetX, in.numbering->CellOffsetX, in.cells->VDimx};
}
Family YFamily(const TBlockInputs& in) {
  return {Kind::Y, in.numbering->UnknownOffsetY, in.numbering->CellOffsetY, in.cells->VDimY};
}
Family ZFamily(const TBlockInputs& in) {
  return {Kind::Z, in.numbering->UnknownOffsetZ, in.numbering->CellOffsetZ, in.cells->VDimz};
}

// Control level and delay of an active horizontal cell, from its record.
struct Control {
  bool valid = false;
  int level = 0;
  double tau = 0; // [s]
};

Control ControlOf(const TBlockInputs& in, Kind kind, int level, int c) {
  const TStructureCells& cells = *in.cells;
  const TUnknownNumbering& num = *in.numbering;
  const std::size_t i = At(level);
  Control ctrl;
  if (kind == Kind::X) {
    if (c < cells.VNdimx[i]) {
      const std::size_t k = static_cast<std::size_t>(num.ListOffsetJx[i] + c);
      const TElListaJx& r = *(*cells.ListaJx)[k];
      ctrl = r.MActive1 ? Control{true, r.ctrlLayer1, CellMaterial(in.materials, r, k, 1).tau}
                        : Control{true, r.CtrlLayer2, CellMaterial(in.materials, r, k, 2).tau};
    } else {
      const std::size_t k = static_cast<std::size_t>(num.ListOffsetSpecialJx[i] + c - cells.VNdimx[i]);
      const TElListaSpecialJx& r = *(*cells.ListaSpecialJx)[k];
      ctrl = {true, r.ctrlLayer, CellMaterial(in.materials, r, k).tau};
    }
  } else if (kind == Kind::Z) {
    if (c < cells.VNDimz[i]) {
      const std::size_t k = static_cast<std::size_t>(num.ListOffsetJz[i] + c);
      const TElListaJz& r = *(*cells.ListaJz)[k];
      ctrl = r.MActive1 ? Control{true, r.ctrlLayer1, CellMaterial(in.materials, r, k, 1).tau}
                        : Control{true, r.ctrlLayer2, CellMaterial(in.materials, r, k, 2).tau};
    } else {
      const std::size_t k = static_cast<std::size_t>(num.ListOffsetSpecialJz[i] + c - cells.VNDimz[i]);
      const TElListaSpecialJz& r = *(*cells.ListaSpecialJz)[k];
      ctrl = {true, r.ctrlLayer, CellMaterial(in.materials, r, k).tau};
    }
  }
  // A control level read from a project must name a conductor level of this structure: its
  // sub-levels index the Green's matrices.
  ctrl.valid = ctrl.valid && ctrl.level >= 1 && ctrl.level <= in.levels->NumConductorLevels;
  return ctrl;
}

bool IsActive(const TBlockInputs& in, int cellIndex) {
  return in.ActiveCellFlags[static_cast<std::size_t>(cellIndex)] == 1;
}

int SubStart(const TBlockInputs& in, int level) {
  return (*in.levelSubStart)[At(level)];
}

// Field of the controlling vertical current at a horizontal other cell (level lo, sub-level to):
// the horizontal-vertical Green's function summed over the control level's sub-levels, times the
// other cell's wavenumber k_o over the two levels' omega eps.
Complesso HorizontalControlSum(const TBlockInputs& in, int lc, int lo, int to, double kOther) {
  const Complesso* row = in.green.G2[SubStart(in, lo) + to];
  Complesso p = ComplexZero;
  for (int c = 0; c < in.levels->NfyLevel[At(lc)]; ++c)
    AddTo(p, row[SubStart(in, lc) + c]);
  p = Scale(p, kOther);
  return Div(p, Mul(in.levels->OmegaEpsLevel[At(lc)], in.levels->OmegaEpsLevel[At(lo)]));
}

// The same for a vertical other cell: -kt^2 G4 summed over the control sub-levels; where the
// control sub-level is the other cell's own, the section term H F / (j omega eps) of the control
// level is taken off too (with the outer fraction F whatever the sub-level).
Complesso VerticalControlSum(const TBlockInputs& in, int lc, int lo, int to) {
  const std::size_t c0 = At(lc);
  Complesso p = ComplexZero;
  for (int c = 0; c < in.levels->NfyLevel[c0]; ++c) {
    Complesso term = Scale(in.green.G4[SubStart(in, lc) + c][SubStart(in, lo) + to], -in.mode.kt2);
    if (c == to && lc == lo) {
      const Complesso section =
          Scale(in.levels->InvJOmegaEpsLevel[c0], in.levels->HLevel[c0] * in.levels->NfFactorLevel[c0]);
      term = {term.Re - section.Re, term.Im - section.Im};
    }
    AddTo(p, term);
  }
  return p;
}

// Adds an active cell's term at (row, col): into Z with the delay of the active cell, or for a
// tail mode into M3 times f, the delay being applied when the tail is re-added.
void DepositActive(PComplexMatrix Z, PComplexMatrix M3, const TBlockInputs& in, int row, int col, Complesso o,
                   double tau) {
  const double f = in.freqGHz;
  if (in.tail) {
    AddTo(M3[row][col], Scale(o, f));
    return;
  }
  Complesso delay;
  CEXP({0, MinusTwoPiGiga * f * tau}, delay);
  AddTo(Z[row][col], Mul(o, delay));
}

double KOf(const TBlockInputs& in, Kind kind) {
  return kind == Kind::X ? in.mode.kx : in.mode.kz;
}

// Delayed term of active cell a (family fa, level la, cell ca, unknown ra) paired with the
// horizontal other cell o (family fo, level lo, sub-level to, cell co, unknown ko).
void ActiveOnHorizontal(PComplexMatrix Z, PComplexMatrix M3, const TBlockInputs& in, const Family& fa, int la,
                        int ca, int ra, const Family& fo, int lo, int to, int co, int ko) {
  const Control ctrl = ControlOf(in, fa.kind, la, ca);
  if (!ctrl.valid) return;
  const double aA = in.CellActiveCoefficients[fa.cellOffset[At(la)] + ca];
  const double tO = in.CellModeCoefficients[fo.cellOffset[At(lo)] + co];
  const Complesso p = HorizontalControlSum(in, ctrl.level, lo, to, KOf(in, fo.kind));
  DepositActive(Z, M3, in, ra, ko, Scale(p, -aA * tO), ctrl.tau);
}

// The same with a vertical other cell.
void ActiveOnVertical(PComplexMatrix Z, PComplexMatrix M3, const TBlockInputs& in, const Family& fa, int la,
                      int ca, int ra, const Family& fo, int lo, int to, int co, int ko) {
  const Control ctrl = ControlOf(in, fa.kind, la, ca);
  if (!ctrl.valid) return;
  const double aA = in.CellActiveCoefficients[fa.cellOffset[At(la)] + ca];
  const double tO = in.CellModeCoefficients[fo.cellOffset[At(lo)] + co];
  const Complesso p = VerticalControlSum(in, ctrl.level, lo, to);
  DepositActive(Z, M3, in, ra, ko, Scale(p, aA * tO), ctrl.tau);
}

// x-x or z-z: TM part tmK2 g1, TE part teK2 g5 (kx^2 and kz^2 for x, swapped for z).
void HorizontalDiagonal(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M2, PComplexMatrix M3,
                        const TBlockInputs& in, const Family& fam, double tmK2, double teK2) {
  const double f = in.freqGHz;
  const double kt2 = in.mode.kt2;
  const bool active = in.activeTerms;
  const double* T = in.CellModeCoefficients;
  for (int l1 = 1; l1 <= in.levels->NumConductorLevels; ++l1) {
    const int n1 = in.levels->NfyLevel[At(l1)], v1 = fam.vDim[At(l1)];
    const int u1 = fam.unknownOffset[At(l1)], cell1 = fam.cellOffset[At(l1)];
    for (int l2 = l1; l2 <= in.levels->NumConductorLevels; ++l2) {
      const int n2 = in.levels->NfyLevel[At(l2)], v2 = fam.vDim[At(l2)];
      const int u2 = fam.unknownOffset[At(l2)], cell2 = fam.cellOffset[At(l2)];
      for (int s = 0; s < n1; ++s) {
        for (int t = SubLevelLoopStart(s, l2, l1); t < n2; ++t) {
          const int gi = SubStart(in, l1) + s, gj = SubStart(in, l2) + t;
          const Complesso g1 = in.green.G1[gi][gj], g5 = in.green.G5[gi][gj];
          // -(tmK2 g1 + teK2 g5) / kt^2; the tail splits it into the TM part (charge, 1/f,
          // stored times f) and the TE part (current, f, stored over f).
          const Complesso tm = Scale(g1, tmK2), te = Scale(g5, teK2);
          const Complesso w = Scale({tm.Re + te.Re, tm.Im + te.Im}, -1 / kt2);
          const Complesso w1 = Scale(tm, -f / kt2), w2 = Scale(te, -1 / (f * kt2));
          for (int c1 = 0; c1 < v1; ++c1) {
            const int r = u1 + s * v1 + c1;
            const double t1 = T[cell1 + c1];
            for (int c2 = CellLoopStart(c1, l2, l1, t, s); c2 < v2; ++c2) {
              const int k = u2 + t * v2 + c2;
              const double t12 = t1 * T[cell2 + c2];
              const Complesso term = Scale(w, t12);
              if (in.tail) {
                AddTo(M1[r][k], Scale(w1, t12));
                AddTo(M2[r][k], Scale(w2, t12));
              } else {
                AddTo(Z[r][k], term);
              }
              if (!active) continue;
              const bool a1 = IsActive(in, cell1 + c1), a2 = IsActive(in, cell2 + c2);
              if (a1) ActiveOnHorizontal(Z, M3, in, fam, l1, c1, r, fam, l2, t, c2, k);
              if (r != k && a2) ActiveOnHorizontal(Z, M3, in, fam, l2, c2, k, fam, l1, s, c1, r);
              if (r != k && (a1 || a2) && !in.tail) AddTo(Z[k][r], term);
            }
          }
        }
      }
    }
  }
}

// Horizontal rows (x) against vertical columns (y), or vertical rows (y) against horizontal
// columns (z): ordinary term w (-T1 T2) with w = k_h G2(h, v) / (E_h E_v).
void HorizontalVertical(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M3, const TBlockInputs& in,
                        const Family& rows, const Family& cols, bool rowsHorizontal) {
  const double f = in.freqGHz;
  const bool active = in.activeTerms;
  const double* T = in.CellModeCoefficients;
  const double kh = rowsHorizontal ? in.mode.kx : in.mode.kz;
  for (int l1 = 1; l1 <= in.levels->NumConductorLevels; ++l1) {
    const int n1 = in.levels->NfyLevel[At(l1)], v1 = rows.vDim[At(l1)];
    const int u1 = rows.unknownOffset[At(l1)], cell1 = rows.cellOffset[At(l1)];
    for (int l2 = 1; l2 <= in.levels->NumConductorLevels; ++l2) {
      const int n2 = in.levels->NfyLevel[At(l2)], v2 = cols.vDim[At(l2)];
      const int u2 = cols.unknownOffset[At(l2)], cell2 = cols.cellOffset[At(l2)];
      const Complesso e12 = Mul(in.levels->OmegaEpsLevel[At(l1)], in.levels->OmegaEpsLevel[At(l2)]);
      for (int s = 0; s < n1; ++s) {
        for (int t = 0; t < n2; ++t) {
          const int gi = SubStart(in, l1) + s, gj = SubStart(in, l2) + t;
          const Complesso g2 = rowsHorizontal ? in.green.G2[gi][gj] : in.green.G2[gj][gi];
          const Complesso w = Div(Scale(g2, kh), e12);
          for (int c1 = 0; c1 < v1; ++c1) {
            const int r = u1 + s * v1 + c1;
            const double t1 = T[cell1 + c1];
            for (int c2 = 0; c2 < v2; ++c2) {
              const int k = u2 + t * v2 + c2;
              const Complesso term = Scale(w, -(t1 * T[cell2 + c2]));
              if (in.tail) {
                AddTo(M1[r][k], Scale(term, f));
              } else {
                AddTo(Z[r][k], term);
              }
              if (!active) continue;
              if (rowsHorizontal) {
                if (!IsActive(in, cell1 + c1)) continue;
                ActiveOnVertical(Z, M3, in, rows, l1, c1, r, cols, l2, t, c2, k);
              } else {
                if (!IsActive(in, cell2 + c2)) continue;
                ActiveOnVertical(Z, M3, in, cols, l2, c2, k, rows, l1, s, c1, r);
              }
              if (!in.tail) AddTo(Z[k][r], term);
            }
          }
        }
      }
    }
  }
}

} // namespace

void AccumulateXX(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M2, PComplexMatrix M3,
                  const TBlockInputs& in) {
  HorizontalDiagonal(Z, M1, M2, M3, in, XFamily(in), in.mode.kx2, in.mode.kz2);
}

void AccumulateZZ(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M2, PComplexMatrix M3,
                  const TBlockInputs& in) {
  HorizontalDiagonal(Z, M1, M2, M3, in, ZFamily(in), in.mode.kz2, in.mode.kx2);
}

void AccumulateXY(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M3, const TBlockInputs& in) {
  HorizontalVertical(Z, M1, M3, in, XFamily(in), YFamily(in), true);
}

void AccumulateYZ(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M3, const TBlockInputs& in) {
  HorizontalVertical(Z, M1, M3, in, YFamily(in), ZFamily(in), false);
}

void AccumulateXZ(PComplexMatrix Z, PComplexMatrix M1, PComplexMatrix M3, const TBlockInputs& in) {
  const double f = in.freqGHz;
  const bool active = in.activeTerms;
  const double* T = in.CellModeCoefficients;
  const Family xs = XFamily(in), zs = ZFamily(in);
  const double factor = -in.mode.kz * in.mode.kx / in.mode.kt2;
  for (int l1 = 1; l1 <= in.levels->NumConductorLevels; ++l1) {
    const int n1 = in.levels->NfyLevel[At(l1)], v1 = xs.vDim[At(l1)];
    const int u1 = xs.unknownOffset[At(l1)], cell1 = xs.cellOffset[At(l1)];
    for (int l2 = 1; l2 <= in.levels->NumConductorLevels; ++l2) {
      const int n2 = in.levels->NfyLevel[At(l2)], v2 = zs.vDim[At(l2)];
      const int u2 = zs.unknownOffset[At(l2)], cell2 = zs.cellOffset[At(l2)];
      for (int s = 0; s < n1; ++s) {
        for (int t = 0; t < n2; ++t) {
          // g3 (-T1 T2 kz kx / kt^2), g3 = G1 - G5 between the x and the z sub-level
          const Complesso w = Scale(in.green.G3[SubStart(in, l1) + s][SubStart(in, l2) + t], factor);
          for (int c1 = 0; c1 < v1; ++c1) {
            const int r = u1 + s * v1 + c1;
            const double t1 = T[cell1 + c1];
            for (int c2 = 0; c2 < v2; ++c2) {
              const int k = u2 + t * v2 + c2;
              const Complesso term = Scale(w, t1 * T[cell2 + c2]);
              if (in.tail) {
                AddTo(M1[r][k], Scale(term, f));
              } else {
                AddTo(Z[r][k], term);
              }
              if (!active) continue;
              const bool a1 = IsActive(in, cell1 + c1), a2 = IsActive(in, cell2 + c2);
              if (a1) ActiveOnHorizontal(Z, M3, in, xs, l1, c1, r, zs, l2, t, c2, k);
              if (a2) ActiveOnHorizontal(Z, M3, in, zs, l2, c2, k, xs, l1, s, c1, r);
              if ((a1 || a2) && !in.tail) AddTo(Z[k][r], term);
            }
          }
        }
      }
    }
  }
}

void AccumulateYY(PComplexMatrix Z, PComplexMatrix M1, const TBlockInputs& in) {
  const double f = in.freqGHz;
  const double* T = in.CellModeCoefficients;
  const Family ys = YFamily(in);
  for (int l1 = 1; l1 <= in.levels->NumConductorLevels; ++l1) {
    const std::size_t e1 = At(l1);
    const int n1 = in.levels->NfyLevel[e1], v1 = ys.vDim[At(l1)];
    const int u1 = ys.unknownOffset[At(l1)], cell1 = ys.cellOffset[At(l1)];
    for (int l2 = l1; l2 <= in.levels->NumConductorLevels; ++l2) {
      const int n2 = in.levels->NfyLevel[At(l2)], v2 = ys.vDim[At(l2)];
      const int u2 = ys.unknownOffset[At(l2)], cell2 = ys.cellOffset[At(l2)];
      for (int s = 0; s < n1; ++s) {
        for (int t = SubLevelLoopStart(s, l2, l1); t < n2; ++t) {
          Complesso w = Scale(in.green.G4[SubStart(in, l1) + s][SubStart(in, l2) + t], -in.mode.kt2);
          if (l1 == l2 && s == t) {
            // Self term of the vertical current's own section: thickness / (j omega eps).
            const double hf = in.levels->HLevel[e1];
            const double ff = in.levels->NfFactorLevel[e1];
            const double d = (s > 0 && s < n1 - 1) ? hf * (1 - 2 * ff) / (n1 - 2) : hf * ff;
            const Complesso dTerm = Scale(in.levels->InvJOmegaEpsLevel[e1], d);
            w = {w.Re - dTerm.Re, w.Im - dTerm.Im};
          }
          for (int c1 = 0; c1 < v1; ++c1) {
            const int r = u1 + s * v1 + c1;
            const double t1 = T[cell1 + c1];
            for (int c2 = CellLoopStart(c1, l2, l1, t, s); c2 < v2; ++c2) {
              const int k = u2 + t * v2 + c2;
              const Complesso term = Scale(w, t1 * T[cell2 + c2]);
              if (in.tail) {
                AddTo(M1[r][k], Scale(term, f));
              } else {
                AddTo(Z[r][k], term);
              }
            }
          }
        }
      }
    }
  }
}

} // namespace quelmar
