// The dielectric stack as one value: per-layer arrays indexed by the layer number 1..NSubs (layer 1
// at the bottom, element 0 carries no layer) with the expression texts beside them. The program
// holds one stack, LayerStack. Everything reads it, or the array names below, which are read-only
// views of it; it changes only through the functions declared after them, so a layer's values and
// its expressions always move together. Lengths in metres; thickness expressions are in display
// length units. Layer indices outside 1..MaxLayers are refused with std::out_of_range.
#pragma once

#include <array>
#include <string>

#include "numerics/complex.h"
#include "solver_settings/layer_stack_value.h"

namespace quelmar {

void SetStackLayer(int layer, const TStackLayer& values);
void InsertStackLayer(int layer, const TStackLayer& values);
void DeleteStackLayer(int layer);
void ReplaceLayerStack(const TLayerStack& stack);
// The stack of a new project: five layers (air, a 1 mm substrate of 12.9, a thin layer, 1 mm of
// air, air), every other layer's values and expressions cleared.
void ResetLayerStack();

struct TFrequencyState;
// The values the layers' expressions gave at fs's frequency (real parts of permittivity and
// permeability, conductivity, loss tangent, thickness), for the layers 1..fs.nSubs that have an
// expression; nothing else of the stack is written.
void KeepEvaluatedLayerValues(const TFrequencyState& fs);

// Holds the program's stack: only the functions above write it (a const_cast of LayerStack aside).
class TProgramLayerStack {
  static inline TLayerStack stack_{};
  friend void SetStackLayer(int, const TStackLayer&);
  friend void InsertStackLayer(int, const TStackLayer&);
  friend void DeleteStackLayer(int);
  friend void ReplaceLayerStack(const TLayerStack&);
  friend void ResetLayerStack();
  friend void KeepEvaluatedLayerValues(const TFrequencyState&);

public:
  static constexpr const TLayerStack& Value = stack_;
};

inline constexpr const TLayerStack& LayerStack = TProgramLayerStack::Value;

inline constexpr const int& NSubs = LayerStack.NSubs;
inline constexpr const LayerComplexArray& EpsLayer = LayerStack.EpsLayer;
inline constexpr const LayerComplexArray& MuLayer = LayerStack.MuLayer;
inline constexpr const LayerRealArray& SigmaLayer = LayerStack.SigmaLayer;
inline constexpr const LayerRealArray& TandLayer = LayerStack.TandLayer;
inline constexpr const LayerRealArray& HLayer = LayerStack.HLayer;
inline constexpr const LayerIntArray& NfyLayer = LayerStack.NfyLayer;
inline constexpr const LayerRealArray& NfFactorLayer = LayerStack.NfFactorLayer;
inline constexpr const LayerTextArray& EpsExpr = LayerStack.EpsExpr;
inline constexpr const LayerTextArray& MuExpr = LayerStack.MuExpr;
inline constexpr const LayerTextArray& SigmaExpr = LayerStack.SigmaExpr;
inline constexpr const LayerTextArray& TandExpr = LayerStack.TandExpr;
inline constexpr const LayerTextArray& HExpr = LayerStack.HExpr;

} // namespace quelmar
