/*
 * Edits the program's one layer stack, on top of copy operations that work on any stack value.
 * Whole layers travel as a TStackLayer, so inserting and deleting shift numbers and expression
 * texts together through Layer and SetLayer, both of which check the layer number first. The free
 * functions apply these operations to the shared stack, replace or reset it, or store a run's
 * evaluated numbers beside the expressions that gave them.
 */
#include "solver_settings/dielectric_stack.h"

#include <stdexcept>

#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

std::size_t Slot(int layer) {
  if (layer < 1 || layer > MaxLayers)
    throw std::out_of_range("layer " + std::to_string(layer) + " outside 1.." + std::to_string(MaxLayers));
  return static_cast<std::size_t>(layer);
}

} // namespace

TStackLayer TLayerStack::Layer(int layer) const {
  const std::size_t i = Slot(layer);
  // The initialisers are positional and must follow the member order of TStackLayer.
  return {EpsLayer[i],      MuLayer[i], SigmaLayer[i], TandLayer[i], HLayer[i],   NfyLayer[i],
          NfFactorLayer[i], EpsExpr[i], MuExpr[i],     SigmaExpr[i], TandExpr[i], HExpr[i]};
}

void TLayerStack::SetLayer(int layer, const TStackLayer& v) {
  const std::size_t i = Slot(layer);
  EpsLayer[i] = v.Eps;
  MuLayer[i] = v.Mu;
  SigmaLayer[i] = v.Sigma;
  TandLayer[i] = v.Tand;
  HLayer[i] = v.H;
  NfyLayer[i] = v.Nfy;
  NfFactorLayer[i] = v.NfFactor;
  EpsExpr[i] = v.EpsExpr;
  MuExpr[i] = v.MuExpr;
  SigmaExpr[i] = v.SigmaExpr;
  TandExpr[i] = v.TandExpr;
  HExpr[i] = v.HExpr;
}

void TLayerStack::InsertLayer(int layer, const TStackLayer& values) {
  if (NSubs >= MaxLayers)
    throw std::length_error("the stack already has " + std::to_string(MaxLayers) + " layers");
  if (layer < 1 || layer > NSubs + 1)
    throw std::out_of_range("layer " + std::to_string(layer) + " outside 1.." + std::to_string(NSubs + 1));
  NSubs += 1;
  // Works from the top down so that each layer is copied before it is overwritten: inserting at 3
  // in a stack of 5 copies 4 to 5 only after 5 to 6. At the old NSubs + 1 nothing moves.
  for (int i = NSubs; i > layer; --i)
    SetLayer(i, Layer(i - 1));
  SetLayer(layer, values);
}

void TLayerStack::DeleteLayer(int layer) {
  // A count above MaxLayers is refused before the loop, where Layer(i + 1) would otherwise throw
  // with part of the stack already shifted.
  if (layer < 1 || layer > NSubs || NSubs > MaxLayers)
    throw std::out_of_range("layer " + std::to_string(layer) + " outside 1.." + std::to_string(NSubs));
  for (int i = layer; i <= NSubs - 1; ++i)
    SetLayer(i, Layer(i + 1));
  NSubs -= 1;
}

void SetStackLayer(int layer, const TStackLayer& values) {
  TProgramLayerStack::stack_.SetLayer(layer, values);
}

void InsertStackLayer(int layer, const TStackLayer& values) {
  TProgramLayerStack::stack_.InsertLayer(layer, values);
}

void DeleteStackLayer(int layer) {
  TProgramLayerStack::stack_.DeleteLayer(layer);
}

void ReplaceLayerStack(const TLayerStack& stack) {
  TProgramLayerStack::stack_ = stack;
}

void ResetLayerStack() {
  TLayerStack& s = TProgramLayerStack::stack_;
  s.NSubs = 5;
  for (int i = 0; i <= MaxLayers; ++i) {
    // Clears Im as well, since the defaults below assign only Re.
    s.EpsLayer[i] = ComplexZero;
    s.MuLayer[i] = ComplexZero;
  }
  // Element 0 and the sub-section counts above the five default layers are left as they were.
  for (int i = 1; i <= MaxLayers; ++i) {
    s.EpsExpr[i].clear();
    s.HExpr[i].clear();
    s.MuExpr[i].clear();
    s.SigmaExpr[i].clear();
    s.TandExpr[i].clear();
    s.HLayer[i] = 0;
    s.NfFactorLayer[i] = 0;
    s.SigmaLayer[i] = 0;
    s.TandLayer[i] = 0;
  }
  constexpr double defaultEps[6] = {0, 1, 12.9, 1, 1, 1};
  constexpr double defaultH[6] = {0, 1000, 0.001, 1e-8, 0.001, 1000}; // [m]
  for (int i = 1; i <= 5; ++i) {
    s.EpsLayer[i].Re = defaultEps[i];
    s.MuLayer[i].Re = 1;
    s.TandLayer[i] = 0;
    s.NfyLayer[i] = 1;
    s.HLayer[i] = defaultH[i];
    s.NfFactorLayer[i] = 1;
  }
}

void KeepEvaluatedLayerValues(const TFrequencyState& fs) {
  TLayerStack& s = TProgramLayerStack::stack_;
  for (int i = 1; i <= fs.nSubs && i <= MaxLayers; ++i) {
    const auto l = static_cast<std::size_t>(i);
    // Only Re is taken over, so the imaginary part in the run's state never reaches the stack.
    if (!s.EpsExpr[l].empty()) s.EpsLayer[l].Re = fs.epsLayer[l].Re;
    if (!s.MuExpr[l].empty()) s.MuLayer[l].Re = fs.muLayer[l].Re;
    if (!s.SigmaExpr[l].empty()) s.SigmaLayer[l] = fs.sigmaLayer[l];
    if (!s.TandExpr[l].empty()) s.TandLayer[l] = fs.tandLayer[l];
    if (!s.HExpr[l].empty()) s.HLayer[l] = fs.hLayer[l];
  }
}

} // namespace quelmar
