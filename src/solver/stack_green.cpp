// Green's values of one pair of conductor levels (2.5D) or sub-levels (general) for one mode,
// combined from the immittance and transfer tables. Every product and sum is evaluated left to
// right as written beside it, with the solver's complex routines, so results repeat bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "solver/stack_green.h"

namespace quelmar {

namespace {

Complesso J(Complesso a) {
  Complesso c;
  CIMULT(a, 1.0, c);
  return c;
} // j a
Complesso Sin(Complesso z, double limit) {
  Complesso w;
  ClampedSin(z, limit, w);
  return w;
}
Complesso Cos(Complesso z, double limit) {
  Complesso w;
  ClampedCos(z, limit, w);
  return w;
}

// Ratios of the layer immittances to the side immittances at the two points.
struct Ratios {
  Complesso Q1, Q2, Q3, Q4; // TE upper, TM upper, TE lower, TM lower
};

Ratios MakeRatios(const ImmittanceTable& ZTE, const ImmittanceTable& ZTM, int jUp, int jDn,
                  const ImmittanceTable& ZupTE, const ImmittanceTable& ZupTM, int up,
                  const ImmittanceTable& ZdnTE, const ImmittanceTable& ZdnTM, int dn) {
  return {Div(ZTE[jUp], ZupTE[up]), Div(ZTM[jUp], ZupTM[up]), Div(ZTE[jDn], ZdnTE[dn]),
          Div(ZTM[jDn], ZdnTM[dn])};
}

constexpr Complesso NaNValue{std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::quiet_NaN()};

} // namespace

StackStatus StackGreenFunction25D(const ImmittanceTable& gamma, const TFrequencyState& fs,
                                  const TLevelTables& levels, const ImmittanceTable& ZTM,
                                  const ImmittanceTable& ZTE, const ImmittanceTable& ZupTM,
                                  const ImmittanceTable& ZdnTM, const ImmittanceTable& ZupTE,
                                  const ImmittanceTable& ZdnTE, const ImmittanceTable& ZpTM,
                                  const ImmittanceTable& ZpTE, const TransferRatioTable& R_TM,
                                  const TransferRatioTable& R_TE, int u, int v, Complesso& G1, Complesso& G2,
                                  Complesso& G3, Complesso& G4, Complesso& G5) {
  StackStatus status = StackStatus::Ok;
  const int NCL = levels.NumConductorLevels;
  const LayerRealArray& H = fs.hLayer;
  const int ju = fs.nSubs - u - 1, jv = fs.nSubs - v - 1;
  const Complesso gu = gamma[ju], gv = gamma[jv];
  const double hu = H[ju], hv = H[jv];
  const double yu = -LevelDepth(u, fs), yv = -LevelDepth(v, fs);

  // The last level has no side tables of its own: it uses those of the level above it, seen
  // from the top of its layer (offset -h).
  const bool shifted = (u == v) && !(u == 1 || u < NCL);
  Ratios q;
  double eu = 0.0, ev = 0.0;
  if (u < v) {
    q = MakeRatios(ZTE, ZTM, ju, jv, ZupTE, ZupTM, u, ZdnTE, ZdnTM, v - 1);
    ev = -hv;
  } else if (u == v) {
    const int t = shifted ? u - 1 : u;
    q = MakeRatios(ZTE, ZTM, ju, jv, ZupTE, ZupTM, t, ZdnTE, ZdnTM, t);
    if (shifted) {
      eu = -hu;
      ev = -hv;
    }
  } else {
    q = MakeRatios(ZTE, ZTM, jv, ju, ZupTE, ZupTM, v, ZdnTE, ZdnTM, u - 1);
    eu = -hu;
  }
  const Complesso ZZ = Mul(ZTM[ju], ZTM[jv]);

  // Line factors: the parallel immittance at the nearer level, times R for levels two or more
  // apart.
  Complesso PTM, PTE;
  if (std::abs(u - v) < 2) {
    const int t = v < u ? v : (u < v ? u : (shifted ? u - 1 : u));
    PTM = ZpTM[t];
    PTE = ZpTE[t];
  } else {
    const int t = v >= u + 2 ? v - 1 : u - 1;
    PTM = Mul(ZpTM[t], R_TM[u][v]);
    PTE = Mul(ZpTE[t], R_TE[u][v]);
  }

  // Vertical currents exist only on even levels and span the layer above the level.
  Complesso E1 = ComplexZero, E2 = ComplexZero, E3 = ComplexZero, E4 = ComplexZero;
  if (u % 2 == 0) {
    SinDifference(eu, hu, gu, fs.evanescentFactor, E1);
    CosDifference(eu, hu, gu, fs.evanescentFactor, E2);
  }
  if (v % 2 == 0) {
    SinDifference(ev, hv, gv, fs.evanescentFactor, E3);
    CosDifference(ev, hv, gv, fs.evanescentFactor, E4);
  }
  const bool ordered = yu < yv || yu > yv || yu == yv;
  if (u % 2 == 0 && !ordered) status = StackStatus::HeightsUnordered;

  Complesso GY = ComplexZero;
  if (u % 2 == 0 && v % 2 == 0) {
    GY = Add(Mul(Mul(Mul(E1, E3), q.Q4), q.Q2), Mul(E2, E4));
    if (yu < yv) {
      GY = Add(GY, J(Sub(Mul(Mul(E1, E4), q.Q4), Mul(Mul(E3, E2), q.Q2))));
    } else if (yu > yv) {
      GY = Add(GY, J(Sub(Mul(Mul(E3, E2), q.Q4), Mul(Mul(E1, E4), q.Q2))));
    } else if (yu == yv) {
      const Complesso t0 = Scale(gv, -hv);
      const Complesso M = Mul(Add(q.Q2, q.Q4), t0);
      const Complesso c1 = Cos(Scale(gv, ev), fs.evanescentFactor),
                      s1 = Sin(Scale(gv, ev), fs.evanescentFactor);
      const Complesso c2 = Cos(Scale(gv, hv + ev), fs.evanescentFactor),
                      s2 = Sin(Scale(gv, hv + ev), fs.evanescentFactor);
      const Complesso a = Mul(Add(Mul(q.Q2, c1), Mul(q.Q4, c2)), E1);
      const Complesso b = Mul(Add(Mul(q.Q2, s2), Mul(q.Q4, s1)), E2);
      GY = Add(GY, J(Add(Sub(a, b), M)));
    }
  }

  Complesso GXY = ComplexZero;
  if (u % 2 == 1 && v % 2 == 0) {
    if (yu < yv)
      GXY = Scale(Mul(Sub(Mul(J(E3), q.Q2), E4), gu), hu);
    else if (yu > yv)
      GXY = Scale(Mul(Add(E4, Mul(J(E3), q.Q4)), gu), -hu);
  }

  G1 = Scale(Scale(PTM, hu), hv);
  G5 = Scale(Scale(PTE, hu), hv);
  G3 = Sub(G1, G5);
  G2 = Mul(Div(Div(GXY, gv), ZZ), PTM);
  const Complesso W = Mul(gu, gv);
  G4 = Mul(Div(Div(GY, W), W), PTM);
  return status;
}

StackStatus
StackGreenFunction(const ImmittanceTable& gamma, const TFrequencyState& fs, const TLevelTables& levels,
                   const ImmittanceTable& ZTM, const ImmittanceTable& ZTE, const ImmittanceTable& ZupTM,
                   const ImmittanceTable& ZdnTM, const ImmittanceTable& ZupTE, const ImmittanceTable& ZdnTE,
                   const ImmittanceTable& ZpTM, const ImmittanceTable& ZpTE, const TransferRatioTable& R_TM,
                   const TransferRatioTable& R_TE, int s_u, int s_v, int u, int v, int i_u, int i_v, int r_u,
                   int r_v, Complesso& G1, Complesso& G2, Complesso& G3, Complesso& G4, Complesso& G5) {
  const int NCL = levels.NumConductorLevels;
  const LayerRealArray& H = fs.hLayer;
  const int ju = fs.nSubs - u - 1, jv = fs.nSubs - v - 1;
  const Complesso gu = gamma[ju], gv = gamma[jv];
  const double hu = H[ju], hv = H[jv];
  const double yu = -LevelDepth(u, fs), yv = -LevelDepth(v, fs);
  // Thickness of the section above a sub-level of level L (in the layer j above it): outer
  // sections h F, middle ones h (1 - 2F) / max(n - 2, 1).
  auto section = [&](int L, int j, int s) {
    const double h = H[j], F = LevelValue(levels.NfFactorLevel, L);
    const int n = LevelValue(levels.NfyLevel, L);
    return (s == 0 || s == n - 1) ? h * F : h * (1.0 - 2.0 * F) / std::max(n - 2, 1);
  };
  const double du = section(u, ju, s_u), dv = section(v, jv, s_v);

  const bool shifted = (r_u == r_v) && !(u == 1 || u < NCL || s_u > 0);
  Ratios q;
  double eu = 0.0, ev = 0.0;
  if (r_u < r_v) {
    q = MakeRatios(ZTE, ZTM, ju, jv, ZupTE, ZupTM, r_u, ZdnTE, ZdnTM, r_v - 1);
    ev = -dv;
  } else if (r_u == r_v) {
    q = shifted ? MakeRatios(ZTE, ZTM, ju, jv, ZupTE, ZupTM, r_u - 1, ZdnTE, ZdnTM, r_v - 1)
                : MakeRatios(ZTE, ZTM, ju, jv, ZupTE, ZupTM, r_u, ZdnTE, ZdnTM, r_v);
    if (shifted) {
      eu = -du;
      ev = -dv;
    }
  } else {
    q = MakeRatios(ZTE, ZTM, jv, ju, ZupTE, ZupTM, r_v, ZdnTE, ZdnTM, r_u - 1);
    eu = -du;
  }
  const Complesso ZZ = Mul(ZTM[ju], ZTM[jv]);

  Complesso PTM, PTE;
  if (std::abs(r_u - r_v) < 2) {
    const int t = r_v < r_u ? r_v : (r_u < r_v ? r_u : (shifted ? r_u - 1 : r_u));
    PTM = ZpTM[t];
    PTE = ZpTE[t];
  } else {
    const int t = r_v >= r_u + 2 ? r_v - 1 : r_u - 1;
    PTM = Mul(ZpTM[t], R_TM[i_u][i_v]);
    PTE = Mul(ZpTE[t], R_TE[i_u][i_v]);
  }

  // Integrals of the section's sines and cosines (times gamma) at both points.
  Complesso Su, Cu, Sv, Cv;
  SinDifference(eu, du, gu, fs.evanescentFactor, Su);
  CosDifference(eu, du, gu, fs.evanescentFactor, Cu);
  SinDifference(ev, dv, gv, fs.evanescentFactor, Sv);
  CosDifference(ev, dv, gv, fs.evanescentFactor, Cv);
  const Complesso F1 = Mul(Su, Sv), F2 = Mul(Cu, Cv), F3 = Mul(Cu, Sv), F4 = Mul(Su, Cv);
  const Complesso X1 = Add(F1, Mul(Mul(F2, q.Q3), q.Q1)); // TE
  const Complesso X2 = Add(F1, Mul(Mul(F2, q.Q4), q.Q2)); // TM
  Complesso X3 = Sub(Mul(Mul(F3, q.Q4), q.Q2), F4);
  Complesso X4 = Add(F2, Mul(Mul(F1, q.Q4), q.Q2));

  Complesso T1, T2;
  const bool uAbove = (s_v < s_u && yu == yv) || yv < yu;
  const bool vAbove = (s_u < s_v && yu == yv) || yu < yv;
  auto crossTerms = [&](Complesso a, Complesso b) {
    T1 = Add(X1, J(Sub(Mul(a, q.Q1), Mul(b, q.Q3))));
    T2 = Add(X2, J(Sub(Mul(a, q.Q2), Mul(b, q.Q4))));
    X4 = Add(X4, J(Sub(Mul(a, q.Q4), Mul(b, q.Q2))));
  };
  if (uAbove) {
    crossTerms(Mul(Sv, Cu), Mul(Su, Cv));
    X3 = Sub(X3, J(Add(Mul(F1, q.Q4), Mul(F2, q.Q2))));
  } else if (vAbove) {
    crossTerms(Mul(Su, Cv), Mul(Sv, Cu));
    X3 = Add(X3, J(Add(Mul(F2, q.Q4), Mul(F1, q.Q2))));
  } else if (s_u == s_v && yu == yv && hu == hv) {
    // Both currents in the same section: the self term of the section.
    const Complesso t0 = Scale(gv, -dv);
    const Complesso M1 = Mul(Add(q.Q1, q.Q3), t0);
    const Complesso M2 = Mul(Add(q.Q2, q.Q4), t0);
    const Complesso c1 = Cos(Scale(gv, ev), fs.evanescentFactor),
                    s1 = Sin(Scale(gv, ev), fs.evanescentFactor);
    const Complesso c2 = Cos(Scale(gv, ev + dv), fs.evanescentFactor),
                    s2 = Sin(Scale(gv, ev + dv), fs.evanescentFactor);
    T1 = Add(X1, J(Sub(Add(M1, Mul(Add(Mul(q.Q3, c1), Mul(q.Q1, c2)), Su)),
                       Mul(Add(Mul(q.Q3, s2), Mul(q.Q1, s1)), Cu))));
    T2 = Add(X2, J(Sub(Add(M2, Mul(Add(Mul(q.Q4, c1), Mul(q.Q2, c2)), Su)),
                       Mul(Add(Mul(q.Q4, s2), Mul(q.Q2, s1)), Cu))));
    X3 = Add(X3,
             J(Add(Mul(Add(Mul(c2, q.Q4), Mul(c1, q.Q2)), Cu), Mul(Add(Mul(s1, q.Q4), Mul(s2, q.Q2)), Su))));
    X4 = Add(
        X4, J(Add(Sub(Mul(Add(Mul(q.Q2, c1), Mul(q.Q4, c2)), Su), Mul(Add(Mul(q.Q2, s2), Mul(q.Q4, s1)), Cu)),
                  M2)));
  } else {
    // Two distinct points at one height and sub-level under sections of different thickness
    // (only across a zero-thickness layer), or heights that cannot be ordered: no defined value.
    G1 = G2 = G3 = G4 = G5 = NaNValue;
    const bool ordered = yu < yv || yu > yv || yu == yv;
    return ordered ? StackStatus::UndefinedPair : StackStatus::HeightsUnordered;
  }

  const Complesso W = Mul(gu, gv);
  G5 = Mul(Div(T1, W), PTE);
  G1 = Mul(Div(T2, W), PTM);
  G3 = Sub(G1, G5);
  G2 = Mul(Div(Div(X3, gv), ZZ), PTM);
  G4 = Mul(Div(Div(X4, W), W), PTM);
  return StackStatus::Ok;
}

} // namespace quelmar
