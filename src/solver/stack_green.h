// Spectral Green's function of the layered stack for one box mode (kx, kz): along y the stack is
// a TM and a TE transmission line (characteristic immittances gamma / (omega eps) and
// (omega mu) / gamma), terminated at the top and bottom walls. Per mode the routines fill the
// per-layer propagation constants (every root by CSQRT), the immittances seen up and down from
// every conductor level (2.5D variant) or sub-level (general variant), the 2 x 2 transfer
// matrices between them and the transfer ratios R, and give five Green's values per pair:
// G1 (TM, horizontal-horizontal), G2 (horizontal-vertical), G3 = G1 - G5, G4 (vertical-vertical),
// G5 (TE, horizontal-horizontal). Lengths in metres, immittances in ohm. The routines take the
// frequency's stack values (layer count, thicknesses, permittivity, omega eps and omega mu, K0^2)
// and the layers' sub-sections, with the end walls and the attenuation limit, from a
// TFrequencyState and the conductor levels from the run's TLevelTables, and write only their outputs.
// Divisions are unguarded: a zero gamma or immittance sum gives IEEE infinities that the run's
// numerical-error check catches. Run CheckKernelStack once before a fill: it refuses stacks whose heights
// cannot be ordered, sub-level counts the fixed tables cannot hold, and an attenuation limit outside (0, 20).
#pragma once

#include <array>
#include <span>
#include <string>

#include "numerics/complex.h"
#include "numerics/complex_matrix.h"
#include "solver/kernel_arrays.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// Per-layer tables (layer i at entry i) and per-level (2.5D: entry L) or per-sub-level (general:
// entry r, the table index counting down from 0 = the highest sub-level) immittance tables.
using ImmittanceTable = std::array<Complesso, MaxLayers + 1>;

// Transfer ratios between two levels (2.5D, indexed by level) or sub-levels (general, indexed by
// the Green's matrix row i = LevelSubStart[L] + s); at most 49 sub-levels in all.
inline constexpr int MaxSubLevels = 49;
using TransferRatioTable = std::array<std::array<Complesso, MaxSubLevels>, MaxSubLevels>;

// Text shown once when the layer heights of the stack cannot be ordered (kept with its blank).
inline constexpr const char* InternalError0001 = "Internal Error 0001 ";

// Status of the kernel checks and of the Green's function of one pair.
enum class StackStatus {
  Ok = 0,
  HeightsUnordered = 1,    // a height is not finite or negative: "Internal Error 0001 "
  BadSubSections = 2,      // Nfy below 1, more than 49 sub-levels, or a non-finite factor
  BadLevels = 3,           // conductor levels outside the stack's inner layers
  UndefinedPair = 4,       // two distinct points at one height and sub-level, different sections
  BadAttenuationLimit = 5, // EvanescentFactor outside (0, 20)
};

// Checks `stack` before a fill: inner layer heights finite and non-negative, every inner
// layer's Nfy at least 1 and at most 49 and its factor finite, at most 49 sub-levels over the
// conductor levels, 1 <= numConductorLevels <= NSubs - 3, and 0 < evanescentFactor < 20 (the
// run's attenuation limit). On failure errorText receives the message to show once (for heights
// exactly InternalError0001); nothing is changed.
StackStatus CheckKernelStack(std::string& errorText, const TLayerStack& stack, int numConductorLevels,
                             double evanescentFactor);

// gamma := CSQRT(Re(eps) Re(mu) K0^2 - kx^2 - kz^2 + j Im(eps) K0^2): only Re(mu) enters, and
// the loss term is Im(eps) K0^2 whatever mu is.
void LayerPropagation(Complesso eps, Complesso mu, double kx2, double kz2, double K0sq, Complesso& gamma);
// kind 0 (TM): gamma / OmegaEps; kind 1 (TE): OmegaMu / gamma; any other kind leaves Z as it is.
void LayerImmittance(int kind, Complesso gamma, Complesso OmegaEps, Complesso OmegaMu, Complesso& Z);

// sin z and cos z with |Im z| limited to `limit` (the run's EvanescentFactor, carried by the
// TFrequencyState), so that strongly evanescent sections cannot overflow the hyperbolic
// functions. Two forms: a Complesso or its two parts.
void ClampedSin(Complesso z, double limit, Complesso& w);
void ClampedSin(double re, double im, double limit, Complesso& w);
void ClampedCos(Complesso z, double limit, Complesso& w);
void ClampedCos(double re, double im, double limit, Complesso& w);
// ClampedSin(gamma (e + d)) - ClampedSin(gamma e), the change over the section [e, e + d];
// CosDifference likewise.
void SinDifference(double e, double d, Complesso gamma, double limit, Complesso& w);
void CosDifference(double e, double d, Complesso gamma, double limit, Complesso& w);

// Depth [m] of conductor level L below level 1: the sum of hLayer[nSubs - k - 2], k = 1 .. L - 1.
double LevelDepth(int L, const TFrequencyState& fs);

// Input immittance of a line section of thickness d [m] loaded by ZL:
// Z0 (ZL + j Z0 tan theta) / (Z0 + j ZL tan theta), theta = gamma d with Im theta limited to
// `limit` from above; the ratio is exactly 1 when numerator and denominator are equal.
void TransmissionLineStep(int kind, Complesso ZL, Complesso gamma, double d, Complesso OmegaEps,
                          Complesso OmegaMu, double limit, Complesso& Zin);

// Start immittance at the top (Up) or bottom wall: conductor 0, magnetic (0, -1e100), open
// 377 ohm for both kinds, else the conjugate of the end layer's own immittance (layer nSubs or 1).
void WallTermination(int kind, bool Up, const ImmittanceTable& gamma, const TFrequencyState& fs,
                     Complesso& Z);

// Immittance seen from sub-level s of level L looking up (Up) or down, through every section.
void SideImmittance(int kind, const ImmittanceTable& gamma, const LayerRealArray& NfFactorLayer,
                    const LayerIntArray& NfyLayer, const TFrequencyState& fs, bool Up, int L, int s,
                    Complesso& Z);
// 2.5D: whole layers, and only the layers above even levels (nSubs - i - 1 even) have thickness.
void SideImmittance25D(int kind, const ImmittanceTable& gamma, const TFrequencyState& fs, bool Up, int L,
                       Complesso& Z);

// Fill gamma, ZTM, ZTE (per layer) and the up, down and parallel tables for one mode at the
// frequency of fs. The general variant also takes the sub-level counts and starts.
void StackImmittance25D(ImmittanceTable& ZupTM, ImmittanceTable& ZdnTM, ImmittanceTable& ZupTE,
                        ImmittanceTable& ZdnTE, ImmittanceTable& ZTM, ImmittanceTable& ZTE,
                        ImmittanceTable& ZpTM, ImmittanceTable& ZpTE, ImmittanceTable& gamma,
                        const TFrequencyState& fs, const TLevelTables& levels, double kx2, double kz2);
void StackImmittance(ImmittanceTable& ZupTM, ImmittanceTable& ZdnTM, ImmittanceTable& ZupTE,
                     ImmittanceTable& ZdnTE, ImmittanceTable& ZTM, ImmittanceTable& ZTE,
                     ImmittanceTable& ZpTM, ImmittanceTable& ZpTE, ImmittanceTable& gamma,
                     const TFrequencyState& fs, const TLevelTables& levels, double kx2, double kz2);

// Transfer matrices and ratios. T_TM[i], T_TE[i] are the caller's 2 x 2 matrices (2.5D: index
// 1 .. levels.NumConductorLevels - 2; general: 0 .. S - 1); Scratch1 receives the running product and
// Scratch2 is work space. The down and parallel tables are not read; of fs, the layer count and
// thicknesses.
void StackTransfer25D(const ImmittanceTable& gamma, const TFrequencyState& fs, const TLevelTables& levels,
                      const ImmittanceTable& ZupTM, const ImmittanceTable& ZdnTM,
                      const ImmittanceTable& ZupTE, const ImmittanceTable& ZdnTE, const ImmittanceTable& ZTM,
                      const ImmittanceTable& ZTE, const ImmittanceTable& ZpTM, const ImmittanceTable& ZpTE,
                      std::span<const PComplexMatrix> T_TM, std::span<const PComplexMatrix> T_TE,
                      PComplexMatrix Scratch1, PComplexMatrix Scratch2, TransferRatioTable& R_TM,
                      TransferRatioTable& R_TE);
void StackTransfer(const ImmittanceTable& gamma, const TLevelTables& levels, const TFrequencyState& fs,
                   const ImmittanceTable& ZupTM, const ImmittanceTable& ZdnTM, const ImmittanceTable& ZupTE,
                   const ImmittanceTable& ZdnTE, const ImmittanceTable& ZTM, const ImmittanceTable& ZTE,
                   const ImmittanceTable& ZpTM, const ImmittanceTable& ZpTE,
                   std::span<const PComplexMatrix> T_TM, std::span<const PComplexMatrix> T_TE,
                   PComplexMatrix Scratch1, PComplexMatrix Scratch2, TransferRatioTable& R_TM,
                   TransferRatioTable& R_TE);

// The five Green's values between levels u and v (2.5D) or between sub-levels (u, s_u) and
// (v, s_v) with Green's matrix rows i_u, i_v and table indices r_u, r_v (general). Returns Ok,
// HeightsUnordered (a level height is NaN; GY is left without its height-dependent part) or, in the general
// variant, UndefinedPair (the results are then NaN).
StackStatus StackGreenFunction25D(const ImmittanceTable& gamma, const TFrequencyState& fs,
                                  const TLevelTables& levels, const ImmittanceTable& ZTM,
                                  const ImmittanceTable& ZTE, const ImmittanceTable& ZupTM,
                                  const ImmittanceTable& ZdnTM, const ImmittanceTable& ZupTE,
                                  const ImmittanceTable& ZdnTE, const ImmittanceTable& ZpTM,
                                  const ImmittanceTable& ZpTE, const TransferRatioTable& R_TM,
                                  const TransferRatioTable& R_TE, int u, int v, Complesso& G1, Complesso& G2,
                                  Complesso& G3, Complesso& G4, Complesso& G5);
StackStatus
StackGreenFunction(const ImmittanceTable& gamma, const TFrequencyState& fs, const TLevelTables& levels,
                   const ImmittanceTable& ZTM, const ImmittanceTable& ZTE, const ImmittanceTable& ZupTM,
                   const ImmittanceTable& ZdnTM, const ImmittanceTable& ZupTE, const ImmittanceTable& ZdnTE,
                   const ImmittanceTable& ZpTM, const ImmittanceTable& ZpTE, const TransferRatioTable& R_TM,
                   const TransferRatioTable& R_TE, int s_u, int s_v, int u, int v, int i_u, int i_v, int r_u,
                   int r_v, Complesso& G1, Complesso& G2, Complesso& G3, Complesso& G4, Complesso& G5);

} // namespace quelmar
