#include "solver_settings/layer_values.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/number_text.h"

namespace quelmar {

namespace {

// The stack model reads an end layer only as the material the stack goes on in (no wall there).
bool LayerEntersModel(int layer, int nSubs, const TEnclosureWalls& w) {
  if (layer == nSubs) return !w.TopWallClosed && !w.TopWallPMC && !w.TopWallOpen;
  if (layer == 1) return !w.BottomWallClosed && !w.BottomWallPMC && !w.BottomWallOpen;
  return true;
}

bool Finite(const Complesso& v) {
  return std::isfinite(v.Re) && std::isfinite(v.Im);
}

// The smallest magnitude of a relative permittivity or permeability the stack is computed with. A
// layer's immittances go as 1/eps and 1/mu times the wavenumbers of the box's modes, and their
// products overflow from far below any material on: mu 1e-300 ended the sweep in a bare
// "Numerical Error".
constexpr double kSmallestRelativeValue = 1e-100;

// "the relative permittivity of layer 2 is 0", or empty. `magnitude`: of the value, or of its
// lossless part only (0 when it has losses).
std::string ValueFault(const char* quantity, int layer, int nSubs, double value, double magnitude,
                       bool finite) {
  const std::string which = std::string("the relative ") + quantity + " of " + LayerWords(layer, nSubs);
  if (!finite) return which + " is not a number";
  if (magnitude == 0 && value == 0) return which + " is 0";
  if (magnitude > 0 && magnitude < kSmallestRelativeValue)
    return which + " is " + FloatToStr(value) + ", nearer 0 than " + FloatToStr(kSmallestRelativeValue);
  return {};
}

const char* const kUndefinedWhy = "the fields of the layered stack are undefined for it";
const char* const kActiveWhy = "a passive material has no negative losses";

// "the conductivity of layer 2 is negative (-0.001 S/m)", or empty. A value that is not a number
// is the permittivity's fault (its losses are not a number then).
std::string LossFault(int layer, int nSubs, double sigma, bool sigmaFixed, double tand, bool tandFixed) {
  if (sigmaFixed && sigma < 0)
    return "the conductivity of " + LayerWords(layer, nSubs) + " is negative (" + FloatToStr(sigma) + " S/m)";
  if (tandFixed && tand < 0)
    return "the loss tangent of " + LayerWords(layer, nSubs) + " is negative (" + FloatToStr(tand) + ")";
  return {};
}

} // namespace

std::string LayerWords(int layer, int nSubs) {
  if (layer == nSubs) return "the top end layer (infinite waveguide)";
  if (layer == 1) return "the bottom end layer (infinite waveguide)";
  return "layer " + std::to_string(nSubs - layer - 1);
}

std::string UndefinedLayerValue(const TFrequencyState& s) {
  for (int i = 1; i <= s.nSubs && i <= MaxLayers; ++i) {
    if (!LayerEntersModel(i, s.nSubs, s.walls)) continue;
    const Complesso eps = s.epsLayer[static_cast<std::size_t>(i)];
    const Complesso mu = s.muLayer[static_cast<std::size_t>(i)];
    std::string fault =
        ValueFault("permittivity", i, s.nSubs, eps.Re, std::hypot(eps.Re, eps.Im), Finite(eps));
    if (fault.empty())
      fault = ValueFault("permeability", i, s.nSubs, mu.Re, std::hypot(mu.Re, mu.Im), Finite(mu));
    if (!fault.empty()) return fault;
  }
  return {};
}

std::string ConstantUndefinedLayerValue(const TLayerStack& stack, const TEnclosureWalls& walls) {
  for (int i = 1; i <= stack.NSubs && i <= MaxLayers; ++i) {
    if (!LayerEntersModel(i, stack.NSubs, walls)) continue;
    const std::size_t l = static_cast<std::size_t>(i);
    // A permittivity without losses at any frequency: its value and its conductivity both fixed.
    if (stack.EpsExpr[l].empty()) {
      const double eps = stack.EpsLayer[l].Re;
      const bool lossless = stack.SigmaExpr[l].empty() && stack.SigmaLayer[l] == 0;
      std::string fault =
          ValueFault("permittivity", i, stack.NSubs, eps, lossless ? std::fabs(eps) : -1, std::isfinite(eps));
      if (!fault.empty()) return fault;
    }
    if (stack.MuExpr[l].empty()) {
      const double mu = stack.MuLayer[l].Re;
      std::string fault = ValueFault("permeability", i, stack.NSubs, mu, std::fabs(mu), std::isfinite(mu));
      if (!fault.empty()) return fault;
    }
  }
  return {};
}

TLayerValueFault LayerValueFault(const TFrequencyState& s) {
  if (std::string what = UndefinedLayerValue(s); !what.empty()) return {std::move(what), kUndefinedWhy};
  for (int i = 1; i <= s.nSubs && i <= MaxLayers; ++i) {
    if (!LayerEntersModel(i, s.nSubs, s.walls)) continue;
    const std::size_t l = static_cast<std::size_t>(i);
    if (std::string what = LossFault(i, s.nSubs, s.sigmaLayer[l], true, s.tandLayer[l], true); !what.empty())
      return {std::move(what), kActiveWhy};
  }
  return {};
}

TLayerValueFault ConstantLayerValueFault(const TLayerStack& stack, const TEnclosureWalls& walls) {
  if (std::string what = ConstantUndefinedLayerValue(stack, walls); !what.empty())
    return {std::move(what), kUndefinedWhy};
  for (int i = 1; i <= stack.NSubs && i <= MaxLayers; ++i) {
    if (!LayerEntersModel(i, stack.NSubs, walls)) continue;
    const std::size_t l = static_cast<std::size_t>(i);
    if (std::string what = LossFault(i, stack.NSubs, stack.SigmaLayer[l], stack.SigmaExpr[l].empty(),
                                     stack.TandLayer[l], stack.TandExpr[l].empty());
        !what.empty())
      return {std::move(what), kActiveWhy};
  }
  return {};
}

} // namespace quelmar
