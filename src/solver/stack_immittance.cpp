// Line model of the stack: propagation constants, characteristic immittances, clamped sines and
// cosines, the line step, wall terminations and the up/down immittance tables of one mode.
#include <algorithm>
#include <cmath>
#include <string>

#include "numerics/physical_constants.h"
#include "solver/stack_green.h"
#include "solver_settings/layer_values.h"

namespace quelmar {

namespace {

// Layer above conductor level L of a stack of nSubs layers.
int LayerAboveLevel(int nSubs, int L) {
  return nSubs - L - 1;
}

// A layer of n sub-sections with factor F: outer sections h F, middle ones h (1 - 2F) / (n - 2).
double OuterSection(double h, double F) {
  return h * F;
}
double MiddleSection(double h, double F, int n) {
  return h * (1.0 - 2.0 * F) / std::max(n - 2, 1);
}

} // namespace

StackStatus CheckKernelStack(std::string& errorText, const TLayerStack& stack, int numConductorLevels,
                             double evanescentFactor) {
  errorText.clear();
  // The limit clamps Im(gamma d) of every section. At 0 (or below) an evanescent layer has no
  // electrical length at all: every below-cutoff mode sees shorted lines and the matrix loses
  // its true scale, so no result could be right.
  if (!(evanescentFactor > 0.0 && evanescentFactor < 20.0)) {
    errorText = "The attenuation limit of evanescent modes (Max Att. Factor) must be greater than "
                "zero and less than 20.";
    return StackStatus::BadAttenuationLimit;
  }
  if (stack.NSubs < 5 || stack.NSubs > MaxLayers || numConductorLevels < 1 ||
      numConductorLevels > stack.NSubs - 3) {
    errorText = "The stack has " + std::to_string(stack.NSubs) + " layers and " +
                std::to_string(numConductorLevels) +
                " conductor levels: every conductor level must lie between the outermost layers.";
    return StackStatus::BadLevels;
  }
  // The outermost layers only terminate the stack; their thickness never enters.
  for (int i = 2; i <= stack.NSubs - 1; ++i)
    if (!std::isfinite(stack.HLayer[i]) || stack.HLayer[i] < 0.0) {
      errorText = InternalError0001;
      return StackStatus::HeightsUnordered;
    }
  int subLevels = 0;
  for (int i = 2; i <= stack.NSubs - 1; ++i) {
    if (stack.NfyLayer[i] < 1 || stack.NfyLayer[i] > MaxSubLevels || !std::isfinite(stack.NfFactorLayer[i])) {
      errorText = "The number of sub-sections (Nfy) of " + LayerWords(i, stack.NSubs) +
                  " must lie between 1 and " + std::to_string(MaxSubLevels) +
                  ", with a finite sub-layer factor.";
      return StackStatus::BadSubSections;
    }
  }
  for (int L = 1; L <= numConductorLevels; ++L)
    subLevels += stack.NfyLayer[LayerAboveLevel(stack.NSubs, L)];
  if (subLevels > MaxSubLevels) {
    errorText = "The conductor levels have " + std::to_string(subLevels) + " sub-levels in all; at most " +
                std::to_string(MaxSubLevels) +
                " are allowed. Reduce the sub-section counts (Nfy) of the layers.";
    return StackStatus::BadSubSections;
  }
  return StackStatus::Ok;
}

void LayerPropagation(Complesso eps, Complesso mu, double kx2, double kz2, double K0sq, Complesso& gamma) {
  const Complesso arg{eps.Re * mu.Re * K0sq - kx2 - kz2, eps.Im * K0sq};
  CSQRT(arg, gamma); // the solver's branch: phase in [-pi/4, 3pi/4)
}

void LayerImmittance(int kind, Complesso gamma, Complesso OmegaEps, Complesso OmegaMu, Complesso& Z) {
  if (kind == 0)
    CDIV(gamma, OmegaEps, Z);
  else if (kind == 1)
    CDIV(OmegaMu, gamma, Z);
}

namespace {
double ClampedImag(double im, double limit) {
  if (std::fabs(im) > limit) return im < 0.0 ? -limit : limit;
  return im;
}
} // namespace

void ClampedSin(double re, double im, double limit, Complesso& w) {
  const double y = ClampedImag(im, limit);
  w = {std::sin(re) * std::cosh(y), std::cos(re) * std::sinh(y)};
}
void ClampedSin(Complesso z, double limit, Complesso& w) {
  ClampedSin(z.Re, z.Im, limit, w);
}

void ClampedCos(double re, double im, double limit, Complesso& w) {
  const double y = ClampedImag(im, limit);
  w = {std::cos(re) * std::cosh(y), -(std::sin(re) * std::sinh(y))};
}
void ClampedCos(Complesso z, double limit, Complesso& w) {
  ClampedCos(z.Re, z.Im, limit, w);
}

void SinDifference(double e, double d, Complesso gamma, double limit, Complesso& w) {
  Complesso a, b, z;
  CRMULT(gamma, e + d, z);
  ClampedSin(z, limit, a);
  CRMULT(gamma, e, z);
  ClampedSin(z, limit, b);
  CSUB(a, b, w);
}

void CosDifference(double e, double d, Complesso gamma, double limit, Complesso& w) {
  Complesso a, b, z;
  CRMULT(gamma, e + d, z);
  ClampedCos(z, limit, a);
  CRMULT(gamma, e, z);
  ClampedCos(z, limit, b);
  CSUB(a, b, w);
}

double LevelDepth(int L, const TFrequencyState& fs) {
  double depth = 0.0;
  for (int k = 1; k <= L - 1; ++k)
    depth += fs.hLayer[fs.nSubs - k - 2];
  return depth;
}

void TransmissionLineStep(int kind, Complesso ZL, Complesso gamma, double d, Complesso OmegaEps,
                          Complesso OmegaMu, double limit, Complesso& Zin) {
  Complesso Z0;
  LayerImmittance(kind, gamma, OmegaEps, OmegaMu, Z0);
  Complesso theta;
  CRMULT(gamma, d, theta);
  // Only growth is limited here: the tangent saturates at j for a large positive Im theta.
  if (theta.Im > limit) theta.Im = limit;
  Complesso t, w, num, den;
  CTAN(theta, t);
  CMULT(Z0, t, w);
  CIMULT(w, 1.0, w);
  CSUM(ZL, w, num); // ZL + j Z0 t
  CMULT(ZL, t, w);
  CIMULT(w, 1.0, w);
  CSUM(Z0, w, den); // Z0 + j ZL t
  Complesso ratio = ComplexOne;
  if (!(num == den)) CDIV(num, den, ratio);
  CMULT(Z0, ratio, Zin);
}

void WallTermination(int kind, bool Up, const ImmittanceTable& gamma, const TFrequencyState& fs,
                     Complesso& Z) {
  const TEnclosureWalls& w = fs.walls;
  const bool closed = Up ? w.TopWallClosed : w.BottomWallClosed;
  const bool magnetic = Up ? w.TopWallPMC : w.BottomWallPMC;
  const bool open = Up ? w.TopWallOpen : w.BottomWallOpen;
  if (closed) {
    Z = ComplexZero;
  } else if (magnetic) {
    Z = MagneticWallImmittance;
  } else if (open) {
    Z = {OpenWallImmittance, 0.0};
  } else {
    // The end layer continues without end: its own immittance, conjugated.
    const int layer = Up ? fs.nSubs : 1;
    Complesso own = ComplexZero;
    LayerImmittance(kind, gamma[layer], fs.omegaEpsLayer[layer], fs.omegaMuLayer[layer], own);
    CONIUGATO(own, Z);
  }
}

void SideImmittance(int kind, const ImmittanceTable& gamma, const LayerRealArray& NfFactorLayer,
                    const LayerIntArray& NfyLayer, const TFrequencyState& fs, bool Up, int L, int s,
                    Complesso& Z) {
  WallTermination(kind, Up, gamma, fs, Z);
  auto step = [&](int layer, double d) {
    TransmissionLineStep(kind, Z, gamma[layer], d, fs.omegaEpsLayer[layer], fs.omegaMuLayer[layer],
                         fs.evanescentFactor, Z);
  };
  const int nSubs = fs.nSubs;
  const LayerRealArray& hLayer = fs.hLayer;
  // Whole layer i: one outer section, n - 2 middle ones, the other outer section.
  auto wholeLayer = [&](int i) {
    const double h = hLayer[i], F = NfFactorLayer[i];
    const int n = NfyLayer[i];
    step(i, OuterSection(h, F));
    if (n > 1) {
      for (int m = 0; m < n - 2; ++m)
        step(i, MiddleSection(h, F, n));
      step(i, OuterSection(h, F));
    }
  };
  const int j = LayerAboveLevel(nSubs, L);
  const double h = hLayer[j], F = NfFactorLayer[j];
  const int n = NfyLayer[j];
  if (!Up) {
    for (int i = 2; i <= nSubs - L - 2; ++i)
      wholeLayer(i);
    // Sub-level s sits s sections above the bottom of layer j.
    if (s > 0) {
      step(j, OuterSection(h, F));
      for (int m = 0; m < s - 1; ++m)
        step(j, MiddleSection(h, F, n));
    }
  } else {
    for (int i = nSubs - 1; i >= nSubs - L; --i)
      wholeLayer(i);
    step(j, OuterSection(h, F));
    if (s == 0) {
      for (int m = 0; m < n - 2; ++m)
        step(j, MiddleSection(h, F, n));
      if (n > 1) step(j, OuterSection(h, F));
    } else {
      for (int m = n - 2; m >= s; --m)
        step(j, MiddleSection(h, F, n));
    }
  }
}

void SideImmittance25D(int kind, const ImmittanceTable& gamma, const TFrequencyState& fs, bool Up, int L,
                       Complesso& Z) {
  WallTermination(kind, Up, gamma, fs, Z);
  const int nSubs = fs.nSubs;
  // Only the layers above even levels have electrical thickness in the 2.5D model.
  auto layer = [&](int i) {
    if ((nSubs - i - 1) % 2 == 0)
      TransmissionLineStep(kind, Z, gamma[i], fs.hLayer[i], fs.omegaEpsLayer[i], fs.omegaMuLayer[i],
                           fs.evanescentFactor, Z);
  };
  if (!Up) {
    for (int i = 2; i <= nSubs - L - 2; ++i)
      layer(i);
  } else {
    for (int i = nSubs - 1; i >= nSubs - L - 1; --i)
      layer(i);
  }
}

namespace {

void Parallel(Complesso a, Complesso b, Complesso& p) {
  Complesso prod, sum;
  CMULT(a, b, prod);
  CSUM(a, b, sum);
  CDIV(prod, sum, p);
}

void LayerPropagations(ImmittanceTable& gamma, const TFrequencyState& fs, double kx2, double kz2) {
  for (int i = 1; i <= fs.nSubs; ++i)
    LayerPropagation(fs.epsLayer[i], fs.muLayer[i], kx2, kz2, fs.k0Squared, gamma[i]);
}

void LayerImmittances(int layer, const ImmittanceTable& gamma, const TFrequencyState& fs,
                      ImmittanceTable& ZTM, ImmittanceTable& ZTE) {
  LayerImmittance(0, gamma[layer], fs.omegaEpsLayer[layer], fs.omegaMuLayer[layer], ZTM[layer]);
  LayerImmittance(1, gamma[layer], fs.omegaEpsLayer[layer], fs.omegaMuLayer[layer], ZTE[layer]);
}

} // namespace

void StackImmittance25D(ImmittanceTable& ZupTM, ImmittanceTable& ZdnTM, ImmittanceTable& ZupTE,
                        ImmittanceTable& ZdnTE, ImmittanceTable& ZTM, ImmittanceTable& ZTE,
                        ImmittanceTable& ZpTM, ImmittanceTable& ZpTE, ImmittanceTable& gamma,
                        const TFrequencyState& fs, const TLevelTables& levels, double kx2, double kz2) {
  LayerPropagations(gamma, fs, kx2, kz2);
  const int NCL = levels.NumConductorLevels;
  const int last = std::max(NCL - 1, 1);
  for (int L = 1; L <= last; ++L) {
    if (L % 2 == 0 || L == 1) {
      SideImmittance25D(0, gamma, fs, true, L, ZupTM[L]);
      SideImmittance25D(0, gamma, fs, false, L, ZdnTM[L]);
      SideImmittance25D(1, gamma, fs, true, L, ZupTE[L]);
      SideImmittance25D(1, gamma, fs, false, L, ZdnTE[L]);
      Parallel(ZupTM[L], ZdnTM[L], ZpTM[L]);
      Parallel(ZupTE[L], ZdnTE[L], ZpTE[L]);
    } else {
      // The two faces of a layer without electrical thickness see the same stack.
      ZupTM[L] = ZupTM[L - 1];
      ZdnTM[L] = ZdnTM[L - 1];
      ZupTE[L] = ZupTE[L - 1];
      ZdnTE[L] = ZdnTE[L - 1];
      ZpTM[L] = ZpTM[L - 1];
      ZpTE[L] = ZpTE[L - 1];
    }
    LayerImmittances(LayerAboveLevel(fs.nSubs, L), gamma, fs, ZTM, ZTE);
  }
  LayerImmittances(LayerAboveLevel(fs.nSubs, NCL), gamma, fs, ZTM, ZTE);
}

void StackImmittance(ImmittanceTable& ZupTM, ImmittanceTable& ZdnTM, ImmittanceTable& ZupTE,
                     ImmittanceTable& ZdnTE, ImmittanceTable& ZTM, ImmittanceTable& ZTE,
                     ImmittanceTable& ZpTM, ImmittanceTable& ZpTE, ImmittanceTable& gamma,
                     const TFrequencyState& fs, const TLevelTables& levels, double kx2, double kz2) {
  // Whole layers step through every layer's own sub-sections, not only those above the levels.
  const LayerRealArray& NfFactorLayer = fs.nfFactorLayer;
  const LayerIntArray& NfyLayer = fs.nfyLayer;
  LayerPropagations(gamma, fs, kx2, kz2);
  for (int L = 1; L <= levels.NumConductorLevels; ++L) {
    LayerImmittances(LayerAboveLevel(fs.nSubs, L), gamma, fs, ZTM, ZTE);
    const int m = LevelValue(levels.NfyLevel, L);
    for (int s = m - 1; s >= 0; --s) {
      // Table indices count down through the stack: 0 is the highest sub-level.
      const int r = LevelValue(levels.LevelSubStart, L) + m - s - 1;
      SideImmittance(0, gamma, NfFactorLayer, NfyLayer, fs, true, L, s, ZupTM[r]);
      SideImmittance(0, gamma, NfFactorLayer, NfyLayer, fs, false, L, s, ZdnTM[r]);
      SideImmittance(1, gamma, NfFactorLayer, NfyLayer, fs, true, L, s, ZupTE[r]);
      SideImmittance(1, gamma, NfFactorLayer, NfyLayer, fs, false, L, s, ZdnTE[r]);
      Parallel(ZupTM[r], ZdnTM[r], ZpTM[r]);
      Parallel(ZupTE[r], ZdnTE[r], ZpTE[r]);
    }
  }
}

} // namespace quelmar
