// Layer values no frequency of a run can be computed with. Each layer is a TM and a TE line whose
// characteristic immittances divide by omega eps and by gamma (where omega mu makes gamma): a
// permittivity (losses included) or permeability of 0 leaves them without a value, whatever the
// arithmetic then makes of it. A negative permittivity or permeability is defined (the layer is
// evanescent, or double negative) and is computed; a negative conductivity or loss tangent is a
// layer that hands out power, which no passive material does, and its results would pass for
// those of a lossy structure.
#pragma once

#include <string>

#include "solver_settings/dielectric_stack.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// Layer `layer` of a stack of `nSubs` (1 at the bottom) as the substrate window names it: inner
// layer i is its tab "Layer nSubs - i - 1", the outermost ones are the end layers. Every message
// that names a layer uses these words, so that the user finds the layer it means.
std::string LayerWords(int layer, int nSubs);

// The first layer value for which the stack's line model is undefined at one frequency, as
// "the relative permeability of layer 2 is 0": a relative permittivity (losses included) or
// permeability of 0, or one that is not a number, in a layer the model reads (every inner layer;
// an end layer only where the stack goes on in its material). Empty when every value is defined.
// `s` holds the frequency's values with their losses filled in.
std::string UndefinedLayerValue(const TFrequencyState& s);

// The same for the values of `stack` that no expression changes: such a value is undefined at
// every frequency of any sweep.
std::string ConstantUndefinedLayerValue(const TLayerStack& stack, const TEnclosureWalls& walls);

// A layer value that cannot be computed with, and why: `what` as "the conductivity of layer 2 is
// negative (-0.001 S/m)", `why` the reason the messages give after it. Empty `what`: none.
struct TLayerValueFault {
  std::string what, why;
  bool empty() const { return what.empty(); }
};

// The first layer (in the order of UndefinedLayerValue) with an undefined value or a negative
// conductivity or loss tangent at one frequency, in a layer the model reads.
TLayerValueFault LayerValueFault(const TFrequencyState& s);
// The same for the values of `stack` that no expression changes.
TLayerValueFault ConstantLayerValueFault(const TLayerStack& stack, const TEnclosureWalls& walls);

} // namespace quelmar
