// Transfer matrices of the line sections between conductor levels (or sub-levels) and the
// transfer ratios R between every pair of them.
#include <algorithm>
#include <stdexcept>

#include "solver/stack_green.h"

namespace quelmar {

namespace {

// Section of electrical length theta = gamma d and immittance Z as a 2 x 2 chain matrix:
// [cos theta, j Z sin theta; (j / Z) sin theta, cos theta], sines and cosines clamped.
void SectionMatrix(Complesso gamma, double d, Complesso Z, double limit, PComplexMatrix T) {
  Complesso theta, c, s, w;
  CRMULT(gamma, d, theta);
  ClampedCos(theta, limit, c);
  ClampedSin(theta, limit, s);
  T[0][0] = c;
  T[1][1] = c;
  CMULT(Z, s, w);
  CIMULT(w, 1.0, T[0][1]);
  CDIV(ComplexJ, Z, w);
  CMULT(w, s, T[1][0]);
}

void Identity(PComplexMatrix T) {
  T[0][0] = ComplexOne;
  T[0][1] = ComplexZero;
  T[1][0] = ComplexZero;
  T[1][1] = ComplexOne;
}

// C := A B with the summation of the general matrix product (from zero, k ascending), so the
// result is the same as ComplexMatrixProduct's without its per-call allocation. C may be B.
void Product2x2(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C) {
  Complesso t[2][2];
  Complesso term;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      t[r][c] = ComplexZero;
      for (int k = 0; k < 2; ++k) {
        CMULT(A[r][k], B[k][c], term);
        CSUM(t[r][c], term, t[r][c]);
      }
    }
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      C[r][c] = t[r][c];
}

void Copy2x2(PComplexMatrix Src, PComplexMatrix Dst) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      Dst[r][c] = Src[r][c];
}

// R = P[0][0] - P[0][1] / Zup: voltage ratio across the chain P loaded by Zup.
Complesso Ratio(PComplexMatrix P, Complesso Zup) {
  Complesso q, r;
  CDIV(P[0][1], Zup, q);
  CSUB(P[0][0], q, r);
  return r;
}

void RequireMatrices(std::span<const PComplexMatrix> T, int last) {
  if (last >= static_cast<int>(T.size()))
    throw std::out_of_range("too few transfer matrices for the stack's levels");
}

// Transfer ratios of every pair (a, b), lo <= a, b - 2 >= a, b <= hi, through the chain
// T[a + off] ... T[b - 2 + off] loaded by Zup[b - 1]. For each far end b the chain starts as its
// last section and grows by multiplying on the left as a walks up, so every pair gets exactly
// the left-to-right product it needs, in O(S^2) products instead of O(S^3).
template <typename Store>
void Ratios(std::span<const PComplexMatrix> T, const ImmittanceTable& Zup, int lo, int hi, int off,
            PComplexMatrix P, Store store) {
  for (int b = lo + 2; b <= hi; ++b) {
    Copy2x2(T[b - 2 + off], P);
    store(b - 2, b, Ratio(P, Zup[b - 1]));
    for (int a = b - 3; a >= lo; --a) {
      Product2x2(T[a + off], P, P);
      store(a, b, Ratio(P, Zup[b - 1]));
    }
  }
}

} // namespace

void StackTransfer25D(const ImmittanceTable& gamma, const TFrequencyState& fs, const TLevelTables& levels,
                      const ImmittanceTable& ZupTM, const ImmittanceTable&, const ImmittanceTable& ZupTE,
                      const ImmittanceTable&, const ImmittanceTable& ZTM, const ImmittanceTable& ZTE,
                      const ImmittanceTable&, const ImmittanceTable&, std::span<const PComplexMatrix> T_TM,
                      std::span<const PComplexMatrix> T_TE, PComplexMatrix Scratch1,
                      PComplexMatrix /*Scratch2*/, TransferRatioTable& R_TM, TransferRatioTable& R_TE) {
  const int NCL = levels.NumConductorLevels;
  if (NCL > 2) {
    RequireMatrices(T_TM, NCL - 2);
    RequireMatrices(T_TE, NCL - 2);
    // T[i] is the section below level i: the layer above level i + 1, which has electrical
    // thickness only when i + 1 is even.
    for (int i = 1; i <= NCL - 2; ++i) {
      if (i % 2 == 0) {
        Identity(T_TM[i]);
        Identity(T_TE[i]);
      } else {
        const int m = fs.nSubs - i - 2;
        SectionMatrix(gamma[m], fs.hLayer[m], ZTM[m], fs.evanescentFactor, T_TM[i]);
        SectionMatrix(gamma[m], fs.hLayer[m], ZTE[m], fs.evanescentFactor, T_TE[i]);
      }
    }
  }
  for (int v = 1; v <= NCL; ++v)
    for (int w = 1; w <= NCL; ++w)
      if (std::abs(v - w) < 2) R_TM[v][w] = R_TE[v][w] = ComplexOne;
  // Levels v, w >= v + 2: P = T[v] ... T[w - 2].
  Ratios(T_TM, ZupTM, 1, NCL, 0, Scratch1, [&](int a, int b, Complesso r) { R_TM[a][b] = r; });
  Ratios(T_TE, ZupTE, 1, NCL, 0, Scratch1, [&](int a, int b, Complesso r) { R_TE[a][b] = r; });
  for (int v = 1; v <= NCL; ++v)
    for (int w = 1; w <= v - 2; ++w) {
      R_TM[v][w] = R_TM[w][v];
      R_TE[v][w] = R_TE[w][v];
    }
}

void StackTransfer(const ImmittanceTable& gamma, const TLevelTables& levels, const TFrequencyState& fs,
                   const ImmittanceTable& ZupTM, const ImmittanceTable&, const ImmittanceTable& ZupTE,
                   const ImmittanceTable&, const ImmittanceTable& ZTM, const ImmittanceTable& ZTE,
                   const ImmittanceTable&, const ImmittanceTable&, std::span<const PComplexMatrix> T_TM,
                   std::span<const PComplexMatrix> T_TE, PComplexMatrix Scratch1, PComplexMatrix /*Scratch2*/,
                   TransferRatioTable& R_TM, TransferRatioTable& R_TE) {
  const int NCL = levels.NumConductorLevels;
  const NfyType &NfyLevel = levels.NfyLevel, &LevelSubStart = levels.LevelSubStart;
  const LevelRealArray& NfFactorLevel = levels.NfFactorLevel;
  int S = 0;
  for (int L = 1; L <= NCL; ++L)
    S += LevelValue(NfyLevel, L);
  if (S > MaxSubLevels) throw std::out_of_range("more sub-levels than the transfer tables hold");
  RequireMatrices(T_TM, S - 1);
  RequireMatrices(T_TE, S - 1);
  // rowOf[r]: the Green's matrix row of the sub-level with table index r.
  std::array<int, MaxSubLevels> rowOf{};
  for (int L = 1; L <= NCL; ++L) {
    const int m = LevelValue(NfyLevel, L);
    const int j = fs.nSubs - L - 1;
    const double h = fs.hLayer[j];
    const double F = LevelValue(NfFactorLevel, L);
    for (int s = 0; s < m; ++s) {
      const int r = LevelValue(LevelSubStart, L) + m - s - 1;
      rowOf[r] = LevelValue(LevelSubStart, L) + s;
      // T[r] is the section above sub-level r.
      const double d = (s == 0 || s == m - 1) ? h * F : h * (1.0 - 2.0 * F) / std::max(m - 2, 1);
      SectionMatrix(gamma[j], d, ZTM[j], fs.evanescentFactor, T_TM[r]);
      SectionMatrix(gamma[j], d, ZTE[j], fs.evanescentFactor, T_TE[r]);
    }
  }
  for (int r1 = 0; r1 < S; ++r1)
    for (int r2 = 0; r2 < S; ++r2)
      if (std::abs(r1 - r2) < 2) R_TM[rowOf[r1]][rowOf[r2]] = R_TE[rowOf[r1]][rowOf[r2]] = ComplexOne;
  // Sub-levels r2 >= r1 + 2: P = T[r1 + 1] ... T[r2 - 1].
  Ratios(T_TM, ZupTM, 0, S - 1, 1, Scratch1,
         [&](int a, int b, Complesso r) { R_TM[rowOf[a]][rowOf[b]] = r; });
  Ratios(T_TE, ZupTE, 0, S - 1, 1, Scratch1,
         [&](int a, int b, Complesso r) { R_TE[rowOf[a]][rowOf[b]] = r; });
  for (int r1 = 0; r1 < S; ++r1)
    for (int r2 = 0; r2 <= r1 - 2; ++r2) {
      R_TM[rowOf[r1]][rowOf[r2]] = R_TM[rowOf[r2]][rowOf[r1]];
      R_TE[rowOf[r1]][rowOf[r2]] = R_TE[rowOf[r2]][rowOf[r1]];
    }
}

} // namespace quelmar
