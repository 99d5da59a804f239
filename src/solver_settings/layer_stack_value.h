// The dielectric stack as a value (TLayerStack): per-layer arrays indexed by the layer number
// 1..NSubs (layer 1 at the bottom, element 0 carries no layer) with the expression texts beside
// them. Lengths in metres; thickness expressions are in display length units. The program's own
// stack and its doors are in dielectric_stack.h; this header names no program-wide state, so that
// a reader of stacks can be built without reaching the program's.
#pragma once

#include <array>
#include <string>

#include "numerics/complex.h"

namespace quelmar {

inline constexpr int MaxLayers = 50;

using LayerComplexArray = std::array<Complesso, MaxLayers + 1>;
using LayerRealArray = std::array<double, MaxLayers + 1>;
using LayerIntArray = std::array<int, MaxLayers + 1>;
using LayerTextArray = std::array<std::string, MaxLayers + 1>;

// One layer's values as the stack holds them.
struct TStackLayer {
  Complesso Eps{}, Mu{};             // relative permittivity and permeability
  double Sigma = 0, Tand = 0, H = 0; // [S/m], loss tangent, [m]
  int Nfy = 0;                       // vertical sub-sections
  double NfFactor = 0;               // fraction of the thickness of each outermost sub-section
  std::string EpsExpr, MuExpr, SigmaExpr, TandExpr, HExpr;
  friend bool operator==(const TStackLayer&, const TStackLayer&) = default; // exact values and texts
};

struct TLayerStack {
  int NSubs = 5;                // number of layers, 5..MaxLayers
  LayerComplexArray EpsLayer{}; // relative permittivity; a run fills Im from the losses in its copy
  LayerComplexArray MuLayer{};  // relative permeability; Re is the setting
  LayerRealArray SigmaLayer{};  // [S/m] conductivity
  LayerRealArray TandLayer{};   // loss tangent
  LayerRealArray HLayer{0.0, 1000.0, 0.001, 1e-8, 0.001, 1000.0}; // [m] thickness
  LayerIntArray NfyLayer{0, 1, 1, 1, 1, 1}; // vertical sub-sections of the layer, at least 1
  LayerRealArray NfFactorLayer{};           // fraction of the thickness of each outermost sub-section
  // Expression texts of the layer values; empty means the number stands alone.
  LayerTextArray EpsExpr{};
  LayerTextArray MuExpr{};
  LayerTextArray SigmaExpr{};
  LayerTextArray TandExpr{};
  LayerTextArray HExpr{};

  TStackLayer Layer(int layer) const;
  void SetLayer(int layer, const TStackLayer& values);
  // A new layer at `layer` (1..NSubs + 1): the layers from there up move up by one and NSubs
  // grows. A full stack (NSubs == MaxLayers) is refused with std::length_error.
  void InsertLayer(int layer, const TStackLayer& values);
  // Removes layer `layer` (1..NSubs): the layers above move down by one and NSubs shrinks. The
  // slot freed at the top keeps its old values, as every reader stops at NSubs.
  void DeleteLayer(int layer);
};

} // namespace quelmar
