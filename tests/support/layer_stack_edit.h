// Tests set up the program's layer stack by editing a copy and putting it in place whole.
#pragma once

#include "solver_settings/dielectric_stack.h"

namespace quelmar {

template <typename Edit> void EditLayerStack(Edit edit) {
  TLayerStack stack = LayerStack;
  edit(stack);
  ReplaceLayerStack(stack);
}

} // namespace quelmar
